/*
 * Builds and tracks the data module through which one exported call reaches its database. A
 * TDMConn chooses an embedded store or an ODBC server from the public strings. It wraps the
 * connection so statements carry national text, and records any failure at creation as the last
 * error. Statement helpers turn failures into lastError_ and a timeout flag, while queries go
 * through Connection() and throw. DMConnScope makes a module current for its lifetime and restores
 * the previous one on exit, so scopes must end in the reverse order of their creation.
 */
#include "foundation/session/DMConn.h"

#include "foundation/seams/SysInfo.h"
#include "foundation/seams/UiHost.h"
#include "foundation/session/Log.h"
#include "foundation/session/PublicVars.h"
#include "foundation/utils/QXIniUtils.h"
#include "platform/db/ConnectionFactory.h"
#include "platform/db/NationalText.h"

namespace tolvaren {

namespace {

// This is the current call's module, kept as a function-local static so it exists before any scope
// installs one. It is not owned here: DMConnScope owns the module.
TDMConn*& Current() {
  static TDMConn* current = nullptr;
  return current;
}

// The ODBC driver and TDS version of a site, from the [ODBC] section of the ini file.
db::odbc::OdbcOptions OdbcOptionsFromIni() {
  db::odbc::OdbcOptions options;
  const std::string ini = PublicVar().GetIniFileName();
  // Each setting keeps the OdbcOptions default when the ini file lacks the key; the login timeout
  // is always kConnectionTimeout and is not read from the ini file.
  options.driver = TQXIniUtils().ReadString(ini, "ODBC", "Driver", options.driver);
  options.tdsVersion = TQXIniUtils().ReadString(ini, "ODBC", "TDS_Version", options.tdsVersion);
  options.loginTimeoutSeconds = TDMConn::kConnectionTimeout;
  return options;
}

std::unique_ptr<db::Connection> ConnectionFromPublicStrings() {
  const PublicStrings& p = Pub();
  const db::ConnectTarget target{p.ServerName, p.DatabaseName, p.DBUserID, p.Password};
  // An embedded server name needs no ODBC settings, so the ini file is read only for a real
  // server.
  if (db::IsEmbeddedServer(target.serverName))
    return db::CreateConnection(target, CurrentSysInfo().HomeDir());
  return db::CreateConnection(target, CurrentSysInfo().HomeDir(), OdbcOptionsFromIni());
}

// Every statement of the module goes out with its Chinese literals as N'..'.
std::unique_ptr<db::Connection> National(std::unique_ptr<db::Connection> connection) {
  // A null connection passes through unwrapped, so Connection() and Execute still see that there
  // is no connection.
  if (!connection) return connection;
  return std::make_unique<db::NationalTextConnection>(std::move(connection));
}

}  // namespace

// The connection is made in the body, so a throwing factory leaves connection_ null and puts the
// reason in lastError_, while connectionString_ is already set.
TDMConn::TDMConn() : connectionString_(GetConnectionString()) {
  try {
    connection_ = National(ConnectionFromPublicStrings());
  } catch (const std::exception& e) {
    // A server this build cannot reach: every statement and the connection test fail.
    lastError_ = e.what();
  }
}

TDMConn::TDMConn(std::unique_ptr<db::Connection> connection)
    : connection_(National(std::move(connection))), connectionString_(GetConnectionString()) {}

TDMConn::~TDMConn() {
  if (connection_) connection_->Close();
}

db::Connection& TDMConn::Connection() {
  // With no connection, the reason kept from creation becomes the query's error. Each call resets
  // the command timeout to kQueryTimeout, because Execute sets executeTimeout_ on the same
  // connection.
  if (!connection_) throw db::DbError(lastError_);
  connection_->SetCommandTimeout(kQueryTimeout);
  return *connection_;
}

bool TDMConn::Execute(std::string_view sql, const db::Params& params, bool busyCursor) {
  if (!connection_) return false;
  std::unique_ptr<BusyCursor> busy;
  // Only ExecSQL asks for the hourglass; the parameter forms run without it.
  if (busyCursor) busy = std::make_unique<BusyCursor>(CurrentUiHost());
  try {
    connection_->SetCommandTimeout(executeTimeout_);
    connection_->Execute(sql, params);
    lastError_.clear();
    lastTimedOut_ = false;
    return true;
  } catch (const std::exception& e) {
    lastError_ = e.what();
    // Only a db::DbTimeout sets the flag, and the next statement through Execute overwrites it
    // either way.
    lastTimedOut_ = dynamic_cast<const db::DbTimeout*>(&e) != nullptr;
    LogMessage("statement failed: " + lastError_ + "\n  " + std::string(sql));
    return false;
  }
}

bool TDMConn::ExecSQL(std::string_view sql) {
  return Execute(sql, {}, true);
}

bool TDMConn::ExecSQLParam(std::string_view sql, const std::string& p0) {
  return Execute(sql, {db::DbValue(p0)}, false);
}

bool TDMConn::ExecSQL3(std::string_view sql, const std::string& p0, const std::string& p1,
                       const std::string& p2) {
  return Execute(sql, {db::DbValue(p0), db::DbValue(p1), db::DbValue(p2)}, false);
}

int TDMConn::QueryInteger(std::string_view sql, const db::Params& params) {
  auto cursor = Connection().Query(sql, params);
  // No row or no columns gives 0 rather than an error; a failed query still throws.
  if (!cursor->Next() || cursor->ColumnCount() == 0) return 0;
  return static_cast<int>(cursor->Value(0).AsInteger());
}

int TDMConn::GetSQLInteger(std::string_view sql) {
  return QueryInteger(sql, {});
}

int TDMConn::GetSQLIntegerParam(std::string_view sql, const std::string& p0) {
  return QueryInteger(sql, {db::DbValue(p0)});
}

bool TDMConn::TestConnect() {
  if (!connection_) {
    // The reason the connection could not be made, kept since creation.
    LogMessage("connection test failed: " + lastError_);
    return false;
  }
  try {
    // An open connection is closed first, so the test always performs a fresh login.
    if (connection_->IsOpen()) connection_->Close();
    connection_->Open();
    connection_->Close();
    lastError_.clear();
    return true;
  } catch (const std::exception& e) {
    lastError_ = e.what();
    LogMessage("connection test failed: " + lastError_);
    return false;
  }
}

TDMConn& DMConn() {
  // Throws rather than creating a module: only a DMConnScope installs one.
  if (!Current()) throw Error("no database connection is open in this call");
  return *Current();
}

bool HasDMConn() {
  return Current() != nullptr;
}

DMConnScope::DMConnScope() : DMConnScope(std::make_unique<TDMConn>()) {}

DMConnScope::DMConnScope(std::unique_ptr<TDMConn> module)
    : module_(std::move(module)), previous_(Current()) {
  Current() = module_.get();
}

DMConnScope::~DMConnScope() {
  // module_ is destroyed after this body, closing its connection once the previous module is
  // current again.
  Current() = previous_;
}

}  // namespace tolvaren
