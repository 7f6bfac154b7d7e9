#include "roster/sql/Transaction.h"

#include <exception>
#include <string>

#include "foundation/session/DMConn.h"
#include "foundation/session/Log.h"
#include "platform/db/Connection.h"

namespace tolvaren {

bool RunInTransaction(const std::function<void()>& body) {
  db::Connection& connection = DMConn().Connection();
  bool begun = false;
  try {
    connection.BeginTransaction();
    begun = true;
    body();
    connection.Commit();
    return true;
  } catch (const std::exception& e) {
    LogMessage(std::string("transaction rolled back: ") + e.what());
    if (begun) {
      try {
        connection.Rollback();
      } catch (const std::exception&) {
        // A connection that is gone has rolled back on the server's side.
      }
    }
    return false;
  }
}

}  // namespace tolvaren
