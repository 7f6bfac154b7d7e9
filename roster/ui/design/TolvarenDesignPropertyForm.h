#pragma once

#include <string>

#include "qtui/FormBase.h"
#include "roster/session/DesignDialogs.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace tolvaren {

// The roster's properties ("花名册属性"): name, description, size, person order and view
// options on the first page; the modules that use it and whether it is public on the second.
class TfrmTolvarenDesignProperty : public TFormDlgEsc {
  Q_OBJECT
 public:
  explicit TfrmTolvarenDesignProperty(TRosterPropertyRecord& record, QWidget* parent = nullptr);

  QTabWidget* Pages() const { return m_pages; }
  QLineEdit* edtName() const { return m_edtName; }
  QPlainTextEdit* mmDescript() const { return m_mmDescript; }
  QSpinBox* udRow() const { return m_udRow; }
  QSpinBox* udCol() const { return m_udCol; }
  QPushButton* btnSort() const { return m_btnSort; }
  QLabel* lblSortDesc() const { return m_lblSortDesc; }
  QCheckBox* cbGridLine() const { return m_cbGridLine; }
  QCheckBox* cbZeroValue() const { return m_cbZeroValue; }
  QListWidget* lbModal() const { return m_lbModal; }
  QCheckBox* cbxPublic() const { return m_cbxPublic; }
  QPushButton* btnOK() const { return m_btnOK; }
  QPushButton* btnCancel() const { return m_btnCancel; }

  void accept() override;
  void done(int result) override;

 private:
  void ChooseSort();

  TRosterPropertyRecord& m_record;
  std::string m_sortText;
  QTabWidget* m_pages;
  QLineEdit* m_edtName;
  QPlainTextEdit* m_mmDescript;
  QSpinBox* m_udRow;
  QSpinBox* m_udCol;
  QPushButton* m_btnSort;
  QLabel* m_lblSortDesc;
  QCheckBox* m_cbGridLine;
  QCheckBox* m_cbZeroValue;
  QListWidget* m_lbModal;
  QCheckBox* m_cbxPublic;
  QPushButton* m_btnOK;
  QPushButton* m_btnCancel;
};

// Modal over parent; true on OK, the record then updated.
bool ShowRosterProperty(TRosterPropertyRecord& record, QWidget* parent = nullptr);

}  // namespace tolvaren
