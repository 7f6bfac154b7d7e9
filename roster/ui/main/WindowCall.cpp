/*
 * Sets up Qt for one call of the module's window exports and runs the windows those exports show.
 * QtWindowCall uses the host's QApplication, or makes one when there is none and a display is
 * present. It then installs the desktop UiHost, the sibling dialogs, the Qt print backend and the
 * report windows, and its destructor puts the previous host and dialogs back. When the constructor
 * returns early, nothing is installed, Ready() is false and the destructor undoes nothing.
 * QtFontsCall makes an offscreen QGuiApplication when none exists, so a sheet measures text with
 * Qt's fonts for the call. The Run functions each open a window and pass it to the call's Own.
 */
#include "roster/ui/main/WindowCall.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>

#include "foundation/seams/UiHost.h"
#include "foundation/session/Log.h"
#include "platform/Error.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/view/QtTextMeasure.h"
#include "qtui/QtChineseTexts.h"
#include "qtui/QtUiHost.h"
#include "report/base/PrintWait.h"
#include "report/book/ReportWindows.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/QtPrintBackend.h"
#include "roster/model/TextParams.h"
#include "roster/session/RefreshParam.h"
#include "roster/session/RefreshPresenter.h"
#include "roster/session/RosterCatalogue.h"
#include "roster/session/RosterSession.h"
#include "roster/sql/SqlText.h"
#include "roster/ui/design/TolvarenDesignForm.h"
#include "roster/ui/main/TolvarenMainForm.h"
#include "roster/ui/main/WindowOwner.h"
#include "roster/ui/refresh/PersonScriptCheck.h"
#include "roster/ui/refresh/TolvarenRefreshForm.h"
#include "siblings/QtSiblingDialogs.h"

namespace tolvaren {

namespace {

// True when any of the three variables is set and non-empty; QT_QPA_PLATFORM counts because an
// explicitly chosen platform may need neither X nor Wayland.
bool DisplayAvailable() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

// True when the roster list reads without the host's condition: the condition is what fails.
bool HostConditionAtFault(const std::string& condition) {
  // A blank condition cannot be the culprit, so false here makes the caller rethrow the original
  // failure.
  if (TrimBlanks(condition).empty()) return false;
  try {
    // "1=1" lists every roster with no filter: if this also throws, the database is at fault and
    // the original error is rethrown.
    LoadRosterEntries("1=1");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The host's window as a foreign window, or null (logged) when the id names no window here.
std::unique_ptr<QWindow> HostWindow(std::uint64_t id) {
  const auto wid = static_cast<WId>(id);
  bool exists = true;
  // Only under X is the id checked. A geometry request for an id that names no window gets a null
  // reply, so fromWinId is never handed it; other platforms take the id as it stands.
  if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
    xcb_connection_t* connection = x11->connection();
    xcb_generic_error_t* error = nullptr;
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, wid), &error);
    exists = reply != nullptr;
    // xcb allocates both the reply and the error with malloc; free on a null pointer does nothing.
    std::free(reply);
    std::free(error);
  }
  std::unique_ptr<QWindow> window(exists ? QWindow::fromWinId(wid) : nullptr);
  if (!window)
    LogMessage("the host's window " + std::to_string(id) + " is no window on this display (" +
               QGuiApplication::platformName().toStdString() +
               "): the module's windows are shown without an owner");
  return window;
}

}  // namespace

QtWindowCall::QtWindowCall(std::uint64_t hostWindow) : hostWindow_(hostWindow) {
  // An existing application object is used, never replaced; one that is only a QCoreApplication or
  // QGuiApplication leaves ready_ false.
  if (QCoreApplication* existing = QCoreApplication::instance()) {
    if (!qobject_cast<QApplication*>(existing)) {
      LogMessage("the host's application object has no widgets: no window can be shown");
      return;
    }
  } else {
    // Without a display Qt would abort the process; a window export then does nothing.
    if (!DisplayAvailable()) {
      LogMessage("no display: no window can be shown");
      return;
    }
    // Static because QApplication keeps argc and argv by reference, so they must outlive it.
    static int argc = 1;
    static char name[] = "tolvaren";
    static char* argv[] = {name, nullptr};
    application_ = std::make_unique<QApplication>(argc, argv);
  }
  // Set before the installs below, since the destructor undoes them only when this is true.
  ready_ = true;
  // Without the translations installed Qt's own texts stay English; nothing else is lost.
  chinese_ = std::make_unique<QtChineseTexts>();
  auto ui = std::make_shared<QtUiHost>();
  if (hostWindow_ != 0) {
    hostHandle_ = HostWindow(hostWindow_);
    ui->SetHostWindow(hostHandle_.get());
  }
  // The previous host is returned and kept so that the destructor can restore it.
  previousHost_ = SetCurrentUiHost(ui);
  previousDialogs_ =
      SetCurrentSiblingDialogs(std::make_shared<QtSiblingDialogs>(PersonScriptChecker()));
  InstallQtPrintBackend();
  InstallQtReportWindows();
}

QtWindowCall::~QtWindowCall() {
  if (!ready_) return;
  // Report windows and print wait are cleared to null rather than restored; the dialogs and the
  // host go back to what the constructor found.
  SetCurrentReportWindows(nullptr);
  SetCurrentPrintWait(nullptr);
  SetCurrentSiblingDialogs(previousDialogs_);
  SetCurrentUiHost(previousHost_);
  hostHandle_.reset();
  chinese_.reset();
}

QtFontsCall::QtFontsCall(TF1Book6& sheet) : sheet_(sheet) {
  if (QCoreApplication* existing = QCoreApplication::instance()) {
    if (!qobject_cast<QGuiApplication*>(existing)) {
      LogMessage("the host's application object has no fonts: widths and heights are estimated");
      return;
    }
  } else {
    // "-platform offscreen" lets the made application measure fonts with no display at all.
    static int argc = 3;
    static char name[] = "tolvaren";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, platformOption, platform, nullptr};
    application_ = std::make_unique<QGuiApplication>(argc, argv);
  }
  // Reached only with a GUI application; after the early return the sheet keeps its own
  // approximation.
  sheet_.SetTextMeasure(&QtTextMeasure::Instance());
}

QtFontsCall::~QtFontsCall() {
  // Also runs after the early return, when no measure was set.
  sheet_.SetTextMeasure(nullptr);
}

void QtWindowCall::Own(QWidget& window) {
  // With no host window given, or one not found, windows stay without an owner.
  if (hostHandle_) OwnWindow(window, *hostHandle_);
}

void RunMainWindow(const TolvarenParam& param, bool personSourceIsParam, QtWindowCall& call) {
  // Optional so the busy cursor can be dropped before the message box and before the modal exec.
  std::optional<BusyCursor> busy(std::in_place, CurrentUiHost());
  TfrmTolvarenMain form;
  TRosterSession& session = form.Session();
  // Set first: HostListCondition reads the chosen ids back through ChooseMCIDs().
  session.SetChooseMCIDs(param.MCIDList);
  try {
    form.SetListCondition(HostListCondition(param.Condition, session.ChooseMCIDs()));
  } catch (const std::exception& e) {
    // Said in the operator's words when the host's condition is at fault, not the database.
    if (!HostConditionAtFault(param.Condition)) throw;
    // The database's own words go to the log only.
    const std::string text =
        "主程序给出的花名册条件“" + param.Condition + "”无法执行，不能列出花名册。";
    busy.reset();
    CurrentUiHost().ShowMessage(text, "提示", MessageIcon::Warning);
    throw Error(text + "\n" + e.what());
  }
  session.PersonSourceText = param.PersonSource;
  session.AutoRefresh = param.AutoRefresh;
  session.StartMCID = param.MCID;
  session.PersonSourceIsParam = personSourceIsParam;
  // An empty module list falls back to the same group the designer gives new rosters.
  session.ModuleList = param.ModuleList.empty() ? ",人员管理," : param.ModuleList;
  // Owned before exec, so the window is transient for the host's window when it first shows.
  call.Own(form);
  busy.reset();
  // Maximised by state: showing it before exec would leave it not modal.
  form.setWindowState(form.windowState() | Qt::WindowMaximized);
  form.exec();
}

void RunDesignerWindow(int& mcid, QtWindowCall& call) {
  TRosterCatalogue catalogue;
  TMCTextParamList textParams;
  LoadDesignerTextParams(textParams);
  // mcid is passed on by reference, so the designer can write back the id it ended with.
  ShowDesignForm(&textParams, &catalogue.Fields(), &catalogue.Tables(), true, mcid, ",人员管理,",
                 [&call](QWidget& form) { call.Own(form); });
}

bool RunRefreshDialog(std::string& personSource, QtWindowCall& call) {
  TTolvarenRefreshParam param;
  // personSource is rewritten only after OK; a cancelled dialog leaves the caller's text as it
  // was.
  param.LoadFromText(personSource);
  QtRefreshDialogView view;
  view.SetPrepare([&call](QWidget& form) { call.Own(form); });
  if (!ShowRefreshForm(param, view)) return false;
  personSource = param.SaveToText();
  return true;
}

}  // namespace tolvaren
