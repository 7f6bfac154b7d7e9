#pragma once

#include "platform/db/Connection.h"

namespace tolvaren::db {

// One transaction of a connection, begun when the guard is made and committed by Commit; rolled
// back when the scope ends uncommitted, however it ends. A connection that is gone has rolled
// back on the server's side: a failed rollback is not reported over the error that caused it.
class TransactionGuard {
 public:
  // Join: a connection already in a transaction is joined, and its holder commits or rolls back.
  enum class Nesting { Own, Join };

  explicit TransactionGuard(Connection& connection, Nesting nesting = Nesting::Own)
      : connection_(connection) {
    if (nesting == Nesting::Join && connection.InTransaction()) return;
    connection.BeginTransaction();
    open_ = true;
  }
  ~TransactionGuard() {
    if (!open_) return;
    try {
      connection_.Rollback();
    } catch (...) {
    }
  }
  TransactionGuard(const TransactionGuard&) = delete;
  TransactionGuard& operator=(const TransactionGuard&) = delete;

  void Commit() {
    if (!open_) return;
    connection_.Commit();
    open_ = false;
  }

 private:
  Connection& connection_;
  bool open_ = false;
};

}  // namespace tolvaren::db
