// The ten exports and what each does around the common call frame. Windows and the fill join
// these bodies as they are built; until then a call returns after connecting.
#include <filesystem>

#include "foundation/seams/UiHost.h"
#include "foundation/session/WideString.h"
#include "roster/exports/CallFrame.h"
#include "roster/exports/Tolvaren.h"
#include "roster/session/ModuleMode.h"
#include "roster/ui/main/WindowCall.h"

using namespace tolvaren;

namespace {

// The headless fill: ShowRefreshDataForm(2) and Out..DidaVarDataFile.
void WriteDataFile(const char* exportName, const TTolvarenParam* record,
                   std::optional<ModuleMode> mode, int32_t* maxRow, int32_t* maxCol,
                   int32_t* fixedRows, TolvarenWideString* fileName) {
  Guarded(exportName, [&] {
    if (!record) throw Error("no parameter record");
    const TolvarenParam param = CopyIn(*record);
    if (mode) SetModuleMode(*mode);
    const std::string dataFile = DataFileName();
    // A stale file from an earlier call must not pass for this call's result.
    std::filesystem::remove(dataFile);
    if (fileName) *fileName = wide::Allocate(dataFile);

    BusyCursor busy(CurrentUiHost());
    CallFrame frame;
    if (!frame.Connect(param.Comm)) return;
    (void)maxRow, (void)maxCol, (void)fixedRows;
  });
}

// The designer exports; result True when the connection test passed.
bool ShowDesigner(const char* exportName, const TCommParam* record, std::optional<ModuleMode> mode,
                  int32_t* mcid) {
  bool shown = false;
  Guarded(exportName, [&] {
    if (!record) throw Error("no parameter record");
    const CommParam comm = CopyIn(*record);
    if (mode) SetModuleMode(*mode);
    CallFrame frame;
    if (!frame.Connect(comm)) return;
    (void)mcid;
    shown = true;
  });
  return shown;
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
    if (!qt.Ready()) return;
    CallFrame frame;
    if (!frame.Connect(comm)) return;
    if (!RunRefreshDialog(text, qt)) return;
    // The host's string stays the host's; the new text is a string of ours.
    if (personSource) *personSource = wide::Allocate(text);
    confirmed = true;
  });
  return confirmed;
}

void ShowTolvarenMainForm2(const TTolvarenParam* param, bool personSourceIsParam) {
  Guarded("ShowTolvarenMainForm2", [&] {
    if (!param) throw Error("no parameter record");
    const TolvarenParam copy = CopyIn(*param);
    QtWindowCall qt(copy.Comm.AppHandle);
    if (!qt.Ready()) return;
    BusyCursor busy(CurrentUiHost());
    CallFrame frame;
    if (!frame.Connect(copy.Comm)) return;
    RunMainWindow(copy, personSourceIsParam, qt);
  });
}

void ShowTolvarenMainForm(const TTolvarenParam* param) {
  ShowTolvarenMainForm2(param, false);
}

void ShowAddTolvarenForm(const TCommParam* param) {
  Guarded("ShowAddTolvarenForm", [&] {
    if (!param) throw Error("no parameter record");
    const CommParam comm = CopyIn(*param);
    CallFrame frame;
    if (!frame.Connect(comm)) return;
  });
}

}  // extern "C"
