#include "roster/ui/main/WindowCall.h"

#include <cstdlib>
#include <optional>

#include <QApplication>
#include <QWindow>

#include "foundation/seams/UiHost.h"
#include "foundation/session/Log.h"
#include "platform/qtui/QtUiHost.h"
#include "platform/siblings/QtSiblingDialogs.h"
#include "report/base/PrintWait.h"
#include "report/book/ReportWindows.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/QtPrintBackend.h"
#include "roster/model/TextParams.h"
#include "roster/session/RefreshParam.h"
#include "roster/session/RefreshPresenter.h"
#include "roster/session/RosterCatalogue.h"
#include "roster/ui/design/TolvarenDesignForm.h"
#include "roster/ui/main/TolvarenMainForm.h"
#include "roster/ui/refresh/PersonScriptCheck.h"
#include "roster/ui/refresh/TolvarenRefreshForm.h"

namespace tolvaren {

namespace {

bool DisplayAvailable() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

}  // namespace

QtWindowCall::QtWindowCall(std::uint64_t hostWindow) : hostWindow_(hostWindow) {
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
    static int argc = 1;
    static char name[] = "tolvaren";
    static char* argv[] = {name, nullptr};
    application_ = std::make_unique<QApplication>(argc, argv);
  }
  ready_ = true;
  previousHost_ = SetCurrentUiHost(std::make_shared<QtUiHost>());
  previousDialogs_ =
      SetCurrentSiblingDialogs(std::make_shared<QtSiblingDialogs>(PersonScriptChecker()));
  InstallQtPrintBackend();
  InstallQtReportWindows();
}

QtWindowCall::~QtWindowCall() {
  if (!ready_) return;
  SetCurrentReportWindows(nullptr);
  SetCurrentPrintWait(nullptr);
  SetCurrentSiblingDialogs(previousDialogs_);
  SetCurrentUiHost(previousHost_);
  hostHandle_.reset();
}

void QtWindowCall::Own(QWidget& window) {
  if (hostWindow_ == 0) return;
  if (!hostHandle_) hostHandle_.reset(QWindow::fromWinId(static_cast<WId>(hostWindow_)));
  if (!hostHandle_) return;
  window.winId();  // the native window, so that it can have a transient parent
  if (QWindow* handle = window.windowHandle()) handle->setTransientParent(hostHandle_.get());
}

void RunMainWindow(const TolvarenParam& param, bool personSourceIsParam, QtWindowCall& call) {
  std::optional<BusyCursor> busy(std::in_place, CurrentUiHost());
  TfrmTolvarenMain form;
  TRosterSession& session = form.Session();
  session.SetChooseMCIDs(param.MCIDList);
  form.SetListCondition(HostListCondition(param.Condition, session.ChooseMCIDs()));
  session.PersonSourceText = param.PersonSource;
  session.AutoRefresh = param.AutoRefresh;
  session.StartMCID = param.MCID;
  session.PersonSourceIsParam = personSourceIsParam;
  session.ModuleList = param.ModuleList.empty() ? ",人员管理," : param.ModuleList;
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
  ShowDesignForm(&textParams, &catalogue.Fields(), &catalogue.Tables(), true, mcid, ",人员管理,",
                 [&call](QWidget& form) { call.Own(form); });
}

bool RunRefreshDialog(std::string& personSource, QtWindowCall& call) {
  TTolvarenRefreshParam param;
  param.LoadFromText(personSource);
  QtRefreshDialogView view;
  view.SetPrepare([&call](QWidget& form) { call.Own(form); });
  if (!ShowRefreshForm(param, view)) return false;
  personSource = param.SaveToText();
  return true;
}

}  // namespace tolvaren
