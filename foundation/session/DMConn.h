#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/db/Connection.h"

namespace tolvaren {

// The one connection data module of an exported call. Statements run through ExecSQL and its
// siblings fail silently (False) as callers expect; the last error stays readable for logs and
// the developer tools. Queries raise.
class TDMConn {
 public:
  // Timeouts of the original module's command objects, in seconds.
  static constexpr int kQueryTimeout = 120;
  // Seconds a login may take.
  static constexpr int kConnectionTimeout = 8;
  static constexpr int kExecuteTimeout = 300;
  static constexpr int kHistoryFillTimeout = 1200;

  // A connection to the database that the public strings name; it does not connect yet.
  TDMConn();
  // Over a given connection (tests, tools).
  explicit TDMConn(std::unique_ptr<db::Connection> connection);
  ~TDMConn();

  TDMConn(const TDMConn&) = delete;
  TDMConn& operator=(const TDMConn&) = delete;

  bool ExecSQL(std::string_view sql);
  bool ExecSQLParam(std::string_view sql, const std::string& p0);
  bool ExecSQL3(std::string_view sql, const std::string& p0, const std::string& p1,
                const std::string& p2);
  // The first field of the first row as an integer; NULL, empty text or no row give 0.
  int GetSQLInteger(std::string_view sql);
  int GetSQLIntegerParam(std::string_view sql, const std::string& p0);
  // Opens and closes the connection; false on any failure, with no message.
  bool TestConnect();

  // The timeout of the execute command (ExecSQL and its siblings); the history fill raises it.
  void SetExecuteTimeout(int seconds) { executeTimeout_ = seconds; }
  int ExecuteTimeout() const { return executeTimeout_; }

  // For queries and statements that other parts run on the data module's data sets; the
  // query timeout applies.
  db::Connection& Connection();
  // The embedded store behind the connection, or null (a server, or no connection).
  db::SqliteConnection* EmbeddedStore() {
    return connection_ ? connection_->EmbeddedStore() : nullptr;
  }

  const std::string& ConnectionString() const { return connectionString_; }
  // The error of the last failed statement or connection test; empty after a success.
  const std::string& LastError() const { return lastError_; }
  // Whether the last failed statement of the execute command ran out of its time.
  bool LastErrorTimedOut() const { return lastTimedOut_; }

 private:
  bool Execute(std::string_view sql, const db::Params& params, bool busyCursor);
  int QueryInteger(std::string_view sql, const db::Params& params);

  std::unique_ptr<db::Connection> connection_;
  std::string connectionString_;
  std::string lastError_;
  bool lastTimedOut_ = false;
  int executeTimeout_ = kExecuteTimeout;
};

// The data module of the current call, installed by DMConnScope.
TDMConn& DMConn();
bool HasDMConn();

// Creates the call's data module (step 4 of the call frame) and frees it at the end.
class DMConnScope {
 public:
  DMConnScope();
  explicit DMConnScope(std::unique_ptr<TDMConn> module);
  ~DMConnScope();
  DMConnScope(const DMConnScope&) = delete;
  DMConnScope& operator=(const DMConnScope&) = delete;

 private:
  std::unique_ptr<TDMConn> module_;
  TDMConn* previous_;
};

}  // namespace tolvaren
