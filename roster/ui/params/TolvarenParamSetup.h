#pragma once

#include <string>

#include "qtui/FormBase.h"
#include "roster/params/RosterDeletion.h"
#include "roster/params/TextParamSetup.h"

class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace tolvaren {

class TvoEdit2;

// "参数设置": the text parameters of the main window; what the dialog changed is stored when it
// closes.
class TfrmTolvarenParamSetup : public TFormDlgEsc {
  Q_OBJECT
 public:
  TfrmTolvarenParamSetup(TMCTextParamList& list, std::string owner, QWidget* parent = nullptr);

  QTreeWidget* lvMain() const { return m_lvMain; }
  const TParamSetupModel& Model() const { return m_model; }

  void btnAddClick();
  void btnModifyClick();
  void btnDeleteClick();

 protected:
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int CurrentRow() const;
  void ShowRows(int select);

  TMCTextParamList& m_list;
  std::string m_owner;
  TParamSetupModel m_model;
  QTreeWidget* m_lvMain;
  QMenu* m_popup;
  bool m_closed = false;
};

// "添加参数" / "修改参数".
class TfrmTolvarenParamSetupEdit : public TFormDlgEsc {
  Q_OBJECT
 public:
  TfrmTolvarenParamSetupEdit(TParamEditRecord& record, QWidget* parent = nullptr);

  void btnOKClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TParamEditRecord& m_record;
  TvoEdit2* m_edtName;
  TvoEdit2* m_edtValue;
  QPlainTextEdit* m_mmDesc;
};

// "删除名册": deletes rosters of the main window's list, one at a time.
class TfrmTolvarenDelete : public TFormDlgEsc {
  Q_OBJECT
 public:
  explicit TfrmTolvarenDelete(const std::string& listCondition, QWidget* parent = nullptr);

  QListWidget* lbMC() const { return m_lbMC; }
  const TRosterDeletion& Deletion() const { return m_deletion; }
  void btnDeleteClick();

 private:
  TRosterDeletion m_deletion;
  QListWidget* m_lbMC;
};

// Shows the parameter list for list (owned by the main window), read again from the stored rows
// of the module's owner; when it closes, what it changed is stored and list read again.
void ShowParamSetup(TMCTextParamList& list, QWidget* parent = nullptr);
// The edit dialog; true on OK, with the record holding the texts.
bool ShowParamEdit(TParamEditRecord& record, QWidget* parent = nullptr);
// The delete dialog over the main window's list condition; true when a roster was deleted.
bool ShowDeleteRoster(const std::string& cond, QWidget* parent = nullptr);

}  // namespace tolvaren
