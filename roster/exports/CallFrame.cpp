#include "roster/exports/CallFrame.h"

#include "foundation/rights/Privilege.h"
#include "foundation/session/Log.h"
#include "foundation/session/OtherFun.h"
#include "foundation/session/PublicVars.h"
#include "platform/files/Leftovers.h"

namespace tolvaren {

bool CallFrame::Connect(const CommParam& comm) {
  // What processes that died half way left in the module's folders goes before this call adds
  // its own.
  for (const std::string& folder :
       {PublicVar().GetTempDir(), PublicVar().GetReciveDir(), PublicVar().GetSendDir()})
    files::RemoveLeftovers(folder);
  TvoOtherFun().SetConnectInfo(comm);
  connection_.emplace();
  if (!DMConn().TestConnect()) return false;
  // Its result is not looked at: an operator without a readable rights table has no rights.
  LoadPrivilege(DMConn().Connection(), Pub().UserName);
  return true;
}

void LogExportFailure(const char* exportName, const char* what) noexcept {
  LogMessage(std::string(exportName) + " failed: " + what);
}

}  // namespace tolvaren
