#pragma once

#include <string>

#include "foundation/session/CommParam.h"

namespace tolvaren {

// Record copy in and out of the public strings, and the work-table drop.
class TvoOtherFun {
 public:
  // Application handle := the host window; then operator, server, password, database and login.
  void SetConnectInfo(const CommParam& param) const;
  // A record for a sibling dialog or sub-dialog, from the public strings; spares empty.
  CommParam GetConnectInfo() const;
  // "Exec sp_CheckDropTable '<name>'" on the call's data module; the result is not looked at.
  void DropTable(const std::string& tableName) const;
};

}  // namespace tolvaren
