#pragma once

#include <vector>

#include "qtui/FormBase.h"
#include "roster/session/DesignDialogs.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tolvaren {

// The roster list ("名册"): choose a roster to open, or the name (and perhaps a roster to
// replace) to save under.
class TfrmTolvarenOpenSave : public TFormDlgEsc {
  Q_OBJECT
 public:
  // Lists the rosters; the record is written only when the dialog closes with OK.
  explicit TfrmTolvarenOpenSave(TRosterListRecord& record, QWidget* parent = nullptr);

  QListWidget* lbItems() const { return m_lbItems; }
  QLineEdit* edtName() const { return m_edtName; }
  QCheckBox* cbxPublic() const { return m_cbxPublic; }
  QPushButton* Button1() const { return m_button1; }
  QPushButton* Button2() const { return m_button2; }

  void accept() override;

 private:
  TRosterListRecord& m_record;
  std::vector<TRosterListEntry> m_list;
  QGroupBox* m_group;
  QListWidget* m_lbItems;
  QLabel* m_label;
  QLineEdit* m_edtName;
  QCheckBox* m_cbxPublic;
  QPushButton* m_button1;
  QPushButton* m_button2;
};

// Modal over parent (the application's window when null); true on OK, the record then updated.
bool ShowRosterList(TRosterListRecord& record, QWidget* parent = nullptr);

}  // namespace tolvaren
