#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exchange/database/ExchangeDatabase.h"
#include "exchange/transfer/RosterReceive.h"
#include "exchange/transfer/RosterSend.h"
#include "qtui/FormBase.h"

class QLabel;
class QMenu;
class QProgressDialog;
class QPushButton;
class QStackedWidget;

namespace tolvaren {

class TvoDCTree;
class TvoWizard;

// The folder dialog of the wizards: its caption and the folder it starts in; the chosen folder,
// or empty when cancelled. Tests replace it.
using FolderDialogFn =
    std::function<std::string(const std::string& caption, const std::string& startDir)>;
// The dialog new wizards start with (null: the desktop's folder dialog); returns the one before.
FolderDialogFn SetDefaultFolderDialog(FolderDialogFn dialog);

// What the send and receive wizards share: two pages turned by the wizard bar, each with a
// read-only check-box tree of rosters whose pop-up menu checks or unchecks them all, and the
// folder the exchange file goes to or comes from (the user's home folder at first).
class TExchangeWizardForm : public TFormDlgEsc {
  Q_OBJECT
 public:
  TvoWizard* voWizard() const { return m_wizard; }
  QStackedWidget* NoteBook() const { return m_noteBook; }
  TvoDCTree* RosterTree(int page) const { return page == 0 ? m_tree1 : m_tree2; }
  QLabel* FolderLabel() const { return m_folderLabel; }
  QPushButton* FolderButton() const { return m_folderButton; }

  const std::string& Folder() const { return m_folder; }
  void SetFolderDialog(FolderDialogFn dialog) { m_folderDialog = std::move(dialog); }

  // The ids of the checked rosters of a page's tree.
  std::vector<int> CheckedIDs(int page) const;
  // Checks or unchecks every roster of a tree (its pop-up menu).
  void CheckAll(TvoDCTree* tree, bool checked);
  // "设置路径": asks for the folder.
  void ChooseFolder();

 protected:
  // The page with the folder (0 or 1); the other shows the tree. For the send wizard, the rosters
  // come first; for the receive wizard, the folder. The folder starts as startFolder; the tree
  // shows treeHint as its tip.
  TExchangeWizardForm(const QString& caption, const QString& firstHeading,
                      const QString& secondHeading, int folderPage, const QString& treeHint,
                      const std::string& startFolder, QWidget* parent);

  void ShowRosters(TvoDCTree* tree, const std::vector<exchange::ExchangeRosterEntry>& rosters);
  // Runs a handler so that nothing it throws reaches Qt: the user sees failure, the log the
  // reason.
  void Guarded(const char* failure, const std::function<void()>& work);

 private:
  TvoDCTree* NewTree(QWidget* page, const QString& hint);
  QWidget* NewFolderPanel(QWidget* page);
  void ShowFolder();

  TvoWizard* m_wizard = nullptr;
  QStackedWidget* m_noteBook = nullptr;
  TvoDCTree* m_tree1 = nullptr;
  TvoDCTree* m_tree2 = nullptr;
  QLabel* m_folderLabel = nullptr;
  QPushButton* m_folderButton = nullptr;
  std::string m_folder;
  FolderDialogFn m_folderDialog;
};

// "发送名册": the rosters to send on page 1, the target folder on page 2.
class TfrmTolvarenSend : public TExchangeWizardForm {
  Q_OBJECT
 public:
  explicit TfrmTolvarenSend(QWidget* parent = nullptr);
  // Lists the rosters the user may send.
  void LoadRosterList();

 private:
  exchange::TRosterSend m_send;
};

// "接收名册": the folder holding the exchange file on page 1, its rosters on page 2.
class TfrmTolvarenRecive : public TExchangeWizardForm {
  Q_OBJECT
 public:
  explicit TfrmTolvarenRecive(QWidget* parent = nullptr);
  ~TfrmTolvarenRecive() override;
  // Whether any roster went in while the wizard was open.
  bool Received() const { return m_receive.Received(); }

 private:
  // While another receive of the home holds the receive folder: a window over the wizard names
  // it, until this one may go on, the wait's bound passes or the user cancels.
  bool WaitForTurn(const std::string& holder, std::chrono::steady_clock::duration waited);

  exchange::TRosterReceive m_receive;
  std::unique_ptr<QProgressDialog> m_turnWait;
};

// Shows the send wizard modally on the call's data module.
void ShowSendForm(QWidget* parent = nullptr);
// Shows the receive wizard modally; true when rosters were received.
bool ShowReciveForm(QWidget* parent = nullptr);

}  // namespace tolvaren
