#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/db/Connection.h"
#include "platform/db/odbc/OdbcText.h"

namespace tolvaren::db::odbc {

// A SQL Server (or any ODBC data source) through unixODBC. Statements go out unchanged after a
// check that each is exactly one statement; ":Name" parameters become "?". Text travels as
// UTF-8 through the narrow calls, so nothing depends on the process locale. One ODBC
// connection lives from Open to Close, so "#" tables last between statements.
class OdbcConnection : public Connection {
 public:
  // connectionString as the driver reads it; describe names the target in messages (never the
  // password).
  OdbcConnection(std::string connectionString, std::string describe, int loginTimeoutSeconds);
  ~OdbcConnection() override;

  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  void Open() override;
  void Close() override;
  bool IsOpen() const override;

  std::int64_t Execute(std::string_view sql, const Params& params = {}) override;
  std::unique_ptr<RowCursor> Query(std::string_view sql, const Params& params = {}) override;

  void SetCommandTimeout(int seconds) override { timeoutSeconds_ = seconds; }
  int CommandTimeout() const override { return timeoutSeconds_; }

  void BeginTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override { return inTransaction_; }

  std::string Describe() const override { return describe_; }

 private:
  struct Handles;
  class Watchdog;
  class Run;

  // The statement's text with "?" in place of its parameters; checked to be one statement
  // unless check is false (the backend's own statements).
  const Placeholders& Checked(std::string_view sql, bool check);
  void EndTransaction(bool commit);
  void NoteFailureInTransaction();

  std::string connectionString_;
  std::string describe_;
  int loginTimeoutSeconds_;
  int timeoutSeconds_ = 0;
  bool inTransaction_ = false;
  // The server rolled the transaction back after an error; a commit would commit only what
  // followed, so it is refused.
  bool transactionLost_ = false;
  bool isSqlServer_ = false;
  // A statement succeeded since the transaction began: only then can an error lose work.
  bool workInTransaction_ = false;
  std::string checkedSql_;
  Placeholders checked_;
  std::unique_ptr<Handles> handles_;
  std::unique_ptr<Watchdog> watchdog_;
};

}  // namespace tolvaren::db::odbc
