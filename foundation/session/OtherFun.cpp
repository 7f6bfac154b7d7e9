#include "foundation/session/OtherFun.h"

#include "foundation/session/DMConn.h"
#include "foundation/session/PublicVars.h"

namespace tolvaren {

void TvoOtherFun::SetConnectInfo(const CommParam& param) const {
  ApplicationHandle() = param.AppHandle;
  PublicStrings& p = Pub();
  p.UserName = param.UserName;
  p.ServerName = param.ServerName;
  p.Password = param.Password;
  p.DatabaseName = param.DatabaseName;
  p.DBUserID = param.DBUserID;
}

CommParam TvoOtherFun::GetConnectInfo() const {
  const PublicStrings& p = Pub();
  CommParam param;
  param.ServerName = p.ServerName;
  param.Password = p.Password;
  param.DatabaseName = p.DatabaseName;
  param.AppHandle = ApplicationHandle();
  param.UserName = p.UserName;
  param.DBUserID = p.DBUserID;
  return param;
}

void TvoOtherFun::DropTable(const std::string& tableName) const {
  // Work-table names are built from filtered names, but quote anyway: a quote must not end
  // the literal.
  std::string quoted;
  for (char c : tableName) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  DMConn().ExecSQL("Exec sp_CheckDropTable '" + quoted + "'");
}

}  // namespace tolvaren
