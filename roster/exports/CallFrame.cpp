#include "roster/exports/CallFrame.h"

#include "foundation/session/Log.h"
#include "foundation/session/OtherFun.h"
#include "foundation/session/PublicVars.h"

namespace tolvaren {

bool CallFrame::Connect(const CommParam& comm) {
  TvoOtherFun().SetConnectInfo(comm);
  connection_.emplace();
  return DMConn().TestConnect();
}

void LogExportFailure(const char* exportName, const char* what) noexcept {
  LogMessage(std::string(exportName) + " failed: " + what);
}

std::string DataFileName() { return PublicVar().GetTempDir() + "WRDPKHMCEx.vts"; }

}  // namespace tolvaren
