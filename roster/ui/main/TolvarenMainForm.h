#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QPointer>
#include <QTimer>

#include "qtui/FormBase.h"
#include "roster/session/RosterSession.h"
#include "roster/ui/main/MainSheetEditor.h"

class QAction;
class QComboBox;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressBar;

namespace tolvaren {

class TDock97;
class TF1BookView;
class TToolbar97;
class UiHost;

// The main roster window ("高级花名册"): the roster list, the filled sheet, and the actions on
// them. A view over the roster session, which owns the sheets and does the work; the window
// turns actions into session calls and shows the result.
class TfrmTolvarenMain : public TFormBase {
  Q_OBJECT
 public:
  // Creates the session (probing the server through the call's data module).
  explicit TfrmTolvarenMain(QWidget* parent = nullptr);
  ~TfrmTolvarenMain() override;

  TRosterSession& Session() { return *m_session; }
  TF1BookView* F1Book() const { return m_f1Book; }
  QComboBox* cboVUV() const { return m_cboVUV; }
  TToolbar97* tbVUV() const { return m_tbVUV; }
  TToolbar97* tbEdit() const { return m_tbEdit; }
  TToolbar97* tbFormat() const { return m_tbFormat; }
  QMenuBar* MainMenu1() const { return m_mainMenu1; }
  QFrame* pnlProgress() const { return m_pnlProgress; }
  // Shown above the sheet while it holds a refresh that failed.
  QLabel* lblFillFailed() const { return m_lblFillFailed; }
  QProgressBar* ProgressBarRefresh() const { return m_progressBarRefresh; }
  QTimer& TimerExec() { return m_timerExec; }
  QDialog* FindDlg() const { return m_findDlg; }
  // The action of that name ("actFileSave"), or null.
  QAction* Action(const QString& name) const;

  // ---- What the exports set ----
  void SetListCondition(const std::string& condition);
  // Loads the roster list and shows it; opens the first roster with openFirst.
  void LoadRosterList(bool openFirst);
  void SelectRoster(int mcid);
  void OpenRoster(int mcid);

  // ---- Handlers, public for the tests ----
  void actVUVNewExecute();
  void actVUVModifyExecute();
  void actVUVOpenExecute();
  void actVUVReFillExecute();
  void actFileSaveExecute();
  void actFileExportExecute();
  void actPageSetupExecute();
  void actEditSearchExecute();
  void actFileSendExecute();
  // After rosters were received: the list again, and the open roster read again.
  void actFileReciveExecute();
  void actVUVDeleteExecute();
  void actParamSetupExecute();
  void actVUVNewWizExecute();
  void actVUVModifyWizExecute();
  void TimerExecTimer();
  // After the rosters changed behind the list (deletion, receiving): the list again, the
  // previous roster selected when it is still there, and the sheet made to show the selected
  // roster, so that nothing is saved over another roster.
  void RostersChanged(int previousMCID);
  // True when the sheet shows the selected roster, so that saving it goes to that roster.
  bool SheetShowsCurrentRoster();

  // The save dialog of the output: filter in "text|pattern" form, default extension, title,
  // folder and proposed name; the chosen path or empty when cancelled. Tests replace it.
  using SaveDialogFn = std::function<std::string(const std::string& filter, const std::string& ext,
                                                 const std::string& title, const std::string& dir,
                                                 const std::string& name)>;
  void SetSaveDialog(SaveDialogFn dialog) { m_saveDialog = std::move(dialog); }
  // The path "Help.chm" stands for: the user guide beside the module.
  static std::string HelpFileName();

  // The progress panel of a refresh (the window's UiHost shows it).
  void BeginProgress(const std::string& caption, int total);
  void StepProgress(int position);
  void EndProgress();
  void KeepAlive();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Unsaved edits of the sheet are saved or given up first; cancel keeps the window open.
  void reject() override;

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolbars();
  void BuildProgressPanel();
  void BuildFindDialog();
  // Runs the handler when the action is triggered; a failure is shown, never passed to Qt.
  void Connect(const char* name, void (TfrmTolvarenMain::*handler)());
  void Connect(const char* name, std::function<void()> handler);
  void EnableByRights();
  // The designer on a new roster, with or without the wizard; then the list shows it.
  void DesignNewRoster(bool wizard);
  // Makes a designer opened from here a window this one owns.
  std::function<void(QWidget&)> OwnedByThis();
  // After the designer changed roster mcid: the list again, and its definition read again.
  void RosterModified(int mcid);
  // The list, the selection, the sheet and the check actions as the session has them.
  void ShowSession();
  void ShowRosterList();
  void RefreshSheet();
  void PlaceProgressPanel();
  int TitleRows() const;
  void ExportTo(int fileType);
  // A print, preview or page setup step of the session, failures shown as messages.
  void RunReport(const std::function<void(TRosterSession&)>& step);
  void FindNextExecute();
  void F1KeyDown(int& key, int shift);
  void F1DblClick(int row, int col);
  // Copy, cut and paste: the control's refusals pass silently.
  void Clipboard(void (TF1Book6::*op)());

  void actEditClearExecute();
  void actEditInsertRowExecute();
  void actEditInsertColExecute();
  void actEditDeleteRowExecute();
  void actEditDeleteColExecute();
  void actEditMulEditExecute();
  void actRowColLockExecute();
  void actUnLockExecute();
  void actRowPageBreakExecute();
  void actColPageBreakExecute();
  void actClearAllPageBreakExecute();
  void actUniteColsExecute();
  void actUnuniteColsExecute();
  void actAutoAdjustColWidthExecute();
  void actAutoAdjustRowHeightExecute();
  void actHelpContentExecute();
  void actHelpAboutExecute();
  void acCellFontExecute();

  std::unique_ptr<TRosterSession> m_session;
  std::unique_ptr<TMainSheetEditor> m_editor;
  std::shared_ptr<UiHost> m_previousHost;
  std::map<QString, QAction*> m_actions;
  QMenuBar* m_mainMenu1 = nullptr;
  QAction* m_miVUV = nullptr;
  QAction* m_miEdit = nullptr;
  QAction* m_miFormat = nullptr;
  TDock97* m_coolBar1 = nullptr;
  TToolbar97* m_tbVUV = nullptr;
  TToolbar97* m_tbEdit = nullptr;
  TToolbar97* m_tbFormat = nullptr;
  QComboBox* m_cboVUV = nullptr;
  TF1BookView* m_f1Book = nullptr;
  QFrame* m_pnlProgress = nullptr;
  QLabel* m_lblFillFailed = nullptr;
  QLabel* m_label1 = nullptr;
  QProgressBar* m_animateRefresh = nullptr;
  QProgressBar* m_progressBarRefresh = nullptr;
  QDialog* m_findDlg = nullptr;
  QLineEdit* m_findEdit = nullptr;
  QTimer m_timerExec;
  SaveDialogFn m_saveDialog;
  bool m_syncingList = false;
};

// "帮助" → "内容": the user guide in the desktop's viewer, or a message saying why not.
void OpenHelpContent();
// The help file path in the desktop's viewer; a missing file, or no viewer to start, is said
// with the file's place.
void OpenHelpFile(const std::string& path);

}  // namespace tolvaren
