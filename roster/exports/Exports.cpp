// The ten exports and what each does around the common call frame.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "foundation/seams/UiHost.h"
#include "foundation/session/Log.h"
#include "foundation/session/PublicVars.h"
#include "foundation/session/WideString.h"
#include "include/Tolvaren.h"
#include "platform/files/FileLock.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/TF1Book6.h"
#include "roster/exports/CallFrame.h"
#include "roster/session/ModuleMode.h"
#include "roster/session/RosterSession.h"
#include "roster/ui/main/WindowCall.h"

using namespace tolvaren;

namespace {

// A window call that cannot do its work ends as a failed call: logged as "<export> failed: ..."
// (the mark by which a host tells it from what a working call logs) and otherwise silent.
constexpr const char* kNoWindow = "no window can be shown";
constexpr const char* kNoConnection = "no connection";

// The data-file exports show nothing: what the fill would say to the operator goes to the log
// as well, so that the host's side can see why no file came.
class LoggingUiHost : public UiHost {
 public:
  LoggingUiHost(std::string exportName, std::shared_ptr<UiHost> next)
      : exportName_(std::move(exportName)), next_(std::move(next)) {}

  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
    LogMessage(exportName_ + ": " + caption + ": " + text);
    next_->ShowMessage(text, caption, icon);
  }
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    return next_->AskYesNo(text, caption);
  }
  Answer AskYesNoCancel(const std::string& text, const std::string& caption) override {
    return next_->AskYesNoCancel(text, caption);
  }
  void SetBusy(bool busy) override { next_->SetBusy(busy); }
  void BeginProgress(const std::string& caption, int total) override {
    next_->BeginProgress(caption, total);
  }
  void StepProgress(int position, const std::string& text) override {
    next_->StepProgress(position, text);
  }
  void EndProgress() override { next_->EndProgress(); }
  void KeepAlive() override { next_->KeepAlive(); }
  bool OpenInViewer(const std::string& path) override { return next_->OpenInViewer(path); }

 private:
  std::string exportName_;
  std::shared_ptr<UiHost> next_;
};

// Installs the logging host for one call and puts the previous one back.
class LoggedMessages {
 public:
  explicit LoggedMessages(const char* exportName) : previous_(SetCurrentUiHost(nullptr)) {
    SetCurrentUiHost(std::make_shared<LoggingUiHost>(exportName, previous_));
  }
  ~LoggedMessages() { SetCurrentUiHost(previous_); }
  LoggedMessages(const LoggedMessages&) = delete;
  LoggedMessages& operator=(const LoggedMessages&) = delete;

 private:
  std::shared_ptr<UiHost> previous_;
};

// Removes the data file when the call ends without having written it, however it ends.
class DataFileOfThisCall {
 public:
  explicit DataFileOfThisCall(std::string path) : path_(std::move(path)) {}
  ~DataFileOfThisCall() {
    std::error_code ignored;
    if (!written_) std::filesystem::remove(path_, ignored);
  }
  DataFileOfThisCall(const DataFileOfThisCall&) = delete;
  DataFileOfThisCall& operator=(const DataFileOfThisCall&) = delete;
  void Written() { written_ = true; }

 private:
  std::string path_;
  bool written_ = false;
};

// The turn of one data-file call on the data file: taken before anything else is looked at, so
// that a call that fails for any reason can remove the earlier call's file. A call that waits
// logs for whom at once, and fails after the bound.
files::FileLock DataFileTurn(const char* exportName, const std::string& dataFile) {
  // A bound that is not a number of seconds is the host's to refuse; here it is the default.
  const std::chrono::seconds bound =
      files::TurnWaitFromEnvironment().value_or(files::kDefaultTurnWait);
  const auto whom = [](const std::string& holder) {
    return "another call of this home" + (holder.empty() ? "" : " (" + holder + ")");
  };
  try {
    return files::FileLock(dataFile + ".lock", bound, [&](const std::string& holder) {
      LogMessage(std::string(exportName) + ": waiting for " + whom(holder) +
                 " to finish with the data file; giving up after " + std::to_string(bound.count()) +
                 " s");
    });
  } catch (const files::LockWaitExpired& e) {
    throw Error("gave up after " + std::to_string(bound.count()) + " s waiting for " +
                whom(e.Holder()) + "; nothing was written");
  }
}

// The headless fill: ShowRefreshDataForm(2) and Out..DidaVarDataFile.
void WriteDataFile(const char* exportName, const TTolvarenParam* record,
                   std::optional<ModuleMode> mode, int32_t* maxRow, int32_t* maxCol,
                   int32_t* fixedRows, TolvarenWideString* fileName) {
  Guarded(exportName, [&] {
    // The name goes back before anything else, also when the record proves unreadable.
    const std::string dataFile = PublicVar().GetDataFileName();
    if (fileName) *fileName = wide::Allocate(dataFile);

    // The data file has one name per home: the data-file exports of all processes take turns
    // on it, so that one call's file is never written over by another's half way.
    const files::FileLock turn = DataFileTurn(exportName, dataFile);
    // A call that writes no file leaves none, so that an earlier call's workbook never passes
    // for this call's result. The earlier file stays until then, for its host to read.
    DataFileOfThisCall output(dataFile);
    if (!record) throw Error("no parameter record");
    const TolvarenParam param = CopyIn(*record);
    if (mode) SetModuleMode(*mode);

    const LoggedMessages logged(exportName);
    BusyCursor busy(CurrentUiHost());
    CallFrame frame;
    if (!frame.Connect(param.Comm)) return;
    TRosterSession session;
    const QtFontsCall fonts(session.F1Book());
    const RefreshResult result = session.OpenAndRefresh(param.MCID, param.PersonSource);
    if (result != RefreshResult::Filled) {
      // A partial or unfilled roster is never handed over as a filled one.
      LogMessage(std::string(exportName) + ": roster " + std::to_string(param.MCID) +
                 (result == RefreshResult::Failed ? " failed to fill" : " was not filled") +
                 "; no data file is written");
      return;
    }
    TF1Book6& sheet = session.F1Book();
    // The files made of the data file print as the roster's page setup says.
    session.ApplyPrintSetupToSheet();
    // Written whole under a name of its own and renamed into place; a failed write raises, and
    // no counts are handed back as if filled.
    sheet.Write(dataFile, kFileWorkbook);
    output.Written();
    if (maxRow) *maxRow = sheet.MaxRow();
    if (maxCol) *maxCol = sheet.MaxCol();
    if (fixedRows) *fixedRows = sheet.FixedRows();
  });
}

// The designer exports; result True when the connection test passed and the designer was shown.
// mcid (may be null: a new roster) is the roster to open and receives the id of a new one.
bool ShowDesigner(const char* exportName, const TCommParam* record, std::optional<ModuleMode> mode,
                  int32_t* mcid) {
  bool shown = false;
  Guarded(exportName, [&] {
    if (!record) throw Error("no parameter record");
    const CommParam comm = CopyIn(*record);
    if (mode) SetModuleMode(*mode);
    QtWindowCall qt(comm.AppHandle);
    if (!qt.Ready()) throw Error(kNoWindow);
    std::optional<BusyCursor> busy(std::in_place, CurrentUiHost());
    CallFrame frame;
    if (!frame.Connect(comm)) throw Error(kNoConnection);
    shown = true;
    int id = mcid ? *mcid : -1;
    busy.reset();
    RunDesignerWindow(id, qt);
    if (mcid) *mcid = id;
  });
  return shown;
}

// The main window under the name of the export the host called, which its failures are logged by.
void ShowMainWindow(const char* exportName, const TTolvarenParam* param, bool personSourceIsParam) {
  Guarded(exportName, [&] {
    if (!param) throw Error("no parameter record");
    const TolvarenParam copy = CopyIn(*param);
    QtWindowCall qt(copy.Comm.AppHandle);
    if (!qt.Ready()) throw Error(kNoWindow);
    BusyCursor busy(CurrentUiHost());
    CallFrame frame;
    if (!frame.Connect(copy.Comm)) throw Error(kNoConnection);
    RunMainWindow(copy, personSourceIsParam, qt);
  });
}

}  // namespace

extern "C" {

bool ShowZPTolvarenForm(const TCommParam* param, int32_t* mcid) {
  return ShowDesigner("ShowZPTolvarenForm", param, ModuleMode::ZP, mcid);
}

bool ShowPXTolvarenForm(const TCommParam* param, int32_t* mcid) {
  return ShowDesigner("ShowPXTolvarenForm", param, ModuleMode::PX, mcid);
}

void OutZPDidaVarDataFile(const TTolvarenParam* param, int32_t* maxRow, int32_t* maxCol,
                          int32_t* fixedRows, TolvarenWideString* fileName) {
  WriteDataFile("OutZPDidaVarDataFile", param, ModuleMode::ZP, maxRow, maxCol, fixedRows, fileName);
}

void OutPXDidaVarDataFile(const TTolvarenParam* param, int32_t* maxRow, int32_t* maxCol,
                          int32_t* fixedRows, TolvarenWideString* fileName) {
  WriteDataFile("OutPXDidaVarDataFile", param, ModuleMode::PX, maxRow, maxCol, fixedRows, fileName);
}

void ShowRefreshDataForm2(const TTolvarenParam* param, int32_t* maxRow, int32_t* maxCol,
                          int32_t* fixedRows, TolvarenWideString* fileName) {
  WriteDataFile("ShowRefreshDataForm2", param, std::nullopt, maxRow, maxCol, fixedRows, fileName);
}

void ShowRefreshDataForm(const TTolvarenParam* param, int32_t* maxRow, int32_t* maxCol,
                         TolvarenWideString* fileName) {
  WriteDataFile("ShowRefreshDataForm", param, std::nullopt, maxRow, maxCol, nullptr, fileName);
}

bool ShowTolvarenRefreshForm(const TCommParam* param, TolvarenWideString* personSource) {
  bool confirmed = false;
  Guarded("ShowTolvarenRefreshForm", [&] {
    if (!param) throw Error("no parameter record");
    const CommParam comm = CopyIn(*param);
    std::string text = personSource && *personSource ? wide::Read(*personSource) : "";
    QtWindowCall qt(comm.AppHandle);
    if (!qt.Ready()) throw Error(kNoWindow);
    CallFrame frame;
    if (!frame.Connect(comm)) throw Error(kNoConnection);
    if (!RunRefreshDialog(text, qt)) return;
    // The host's string stays the host's; the new text is a string of ours.
    if (personSource) *personSource = wide::Allocate(text);
    confirmed = true;
  });
  return confirmed;
}

void ShowTolvarenMainForm2(const TTolvarenParam* param, bool personSourceIsParam) {
  ShowMainWindow("ShowTolvarenMainForm2", param, personSourceIsParam);
}

void ShowTolvarenMainForm(const TTolvarenParam* param) {
  ShowMainWindow("ShowTolvarenMainForm", param, false);
}

void ShowAddTolvarenForm(const TCommParam* param) {
  ShowDesigner("ShowAddTolvarenForm", param, std::nullopt, nullptr);
}

}  // extern "C"
