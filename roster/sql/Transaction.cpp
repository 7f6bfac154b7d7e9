/*
 * Runs a callback inside one transaction on the session's connection. It commits on return and
 * turns any std::exception into a logged rollback and a false result.
 */
#include "roster/sql/Transaction.h"

#include <exception>
#include <string>

#include "foundation/session/DMConn.h"
#include "foundation/session/Log.h"
#include "platform/db/TransactionGuard.h"

namespace tolvaren {

bool RunInTransaction(const std::function<void()>& body) {
  db::Connection& connection = DMConn().Connection();
  try {
    db::TransactionGuard transaction(connection);
    body();
    transaction.Commit();
    return true;
  } catch (const std::exception& e) {
    LogMessage(std::string("transaction rolled back: ") + e.what());
    return false;
  }
}

}  // namespace tolvaren
