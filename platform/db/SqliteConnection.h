#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/db/Connection.h"
#include "platform/db/RoutineRegistry.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tolvaren::db {

namespace dialect {
class Session;
struct Plan;
}  // namespace dialect

// The embedded store: one SQLite file per database. Every statement is SQL Server text; the
// dialect layer (dialect/) translates it and runs it with the server's meaning. EXEC reaches
// the routines of Routines(); a routine may run statements on this connection while it runs.
class SqliteConnection : public Connection {
 public:
  enum class OpenMode { ExistingOnly, CreateIfMissing };

  explicit SqliteConnection(std::filesystem::path file, OpenMode mode = OpenMode::ExistingOnly);
  ~SqliteConnection() override;

  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  void Open() override;
  void Close() override;
  bool IsOpen() const override { return db_ != nullptr; }

  std::int64_t Execute(std::string_view sql, const Params& params = {}) override;
  std::unique_ptr<RowCursor> Query(std::string_view sql, const Params& params = {}) override;

  void SetCommandTimeout(int seconds) override { timeoutSeconds_ = seconds; }
  // Once `stop` is set, a statement under way stops as after its timeout (with another
  // message); set from any thread, for a connection read on a thread of its own.
  void SetStop(std::shared_ptr<const std::atomic<bool>> stop) { stop_ = std::move(stop); }
  int CommandTimeout() const override { return timeoutSeconds_; }
  // While statements run, `beat` is called on their thread at once and then about every
  // `interval` (as a statement starts or while it runs), so that a window showing the work
  // keeps painting; an empty `beat` stops the calls. It must leave this connection alone; what it
  // raises is dropped, as a missed paint must not stop the statement.
  void SetHeartbeat(std::function<void()> beat,
                    std::chrono::milliseconds interval = std::chrono::milliseconds(100));

  void BeginTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override;

  std::string Describe() const override { return "sqlite:" + file_.string(); }

  // Work tables are created in the connection's temporary schema: never synced to disk, gone
  // with the connection, and no lock on the database file while a fill writes them.
  void SetWorkTables(std::vector<std::string> names) override;
  SqliteConnection* EmbeddedStore() override { return this; }

  const std::filesystem::path& File() const { return file_; }
  // The raw handle, for registering the suite's scalar functions (reached from statements
  // as dbo.Name(..)). Opens the session on demand.
  sqlite3* Handle();
  // SQLite's own text, run as it stands. Only for the suite's routines, our C++ stand-in for
  // server code, where SQL Server text has no equivalent (the row number behind storage order)
  // or for loading their own work tables; never for a statement or a fragment from outside:
  // those are SQL Server text and go through Execute and Query.
  void ExecuteNativeSqlite(const std::string& sqliteSql);
  // Inserts rows of `width` values each, one row after another in `values`, into `target` (a
  // table in SQLite's own text, with its column list where the rows give fewer columns), many
  // rows to a statement. Values are stored as given: they must already be in the forms the
  // dialect layer stores.
  void InsertNativeRows(const std::string& target, std::size_t width,
                        const std::vector<DbValue>& values);
  // The stored procedures that EXEC reaches on this connection.
  RoutineRegistry& Routines() { return routines_; }
  // The dialect layer's state: its clock (GETDATE) is set here.
  dialect::Session& Dialect() { return *session_; }

 private:
  class Statement;
  class Cursor;
  class ClockScope;

  std::unique_ptr<Statement> Prepare(std::string_view sql, const std::vector<std::string>& names,
                                     const Params& params);
  dialect::Plan Translate(std::string_view sql, const Params& params);
  std::int64_t ExecutePlan(const dialect::Plan& plan, const Params& params);
  std::int64_t StepAll(std::string_view sql, const std::vector<std::string>& names,
                       const Params& params);
  std::vector<DbValue> Row(std::string_view sql, const std::vector<std::string>& names,
                           const Params& params);
  void RawExecute(const char* sql);
  // Texts and blobs are copied unless `outlives` says the value stays put until the
  // statement is stepped and bound anew.
  void Bind(sqlite3_stmt* statement, int i, const DbValue& value, bool outlives = false);
  void StartClock();
  [[noreturn]] void ThrowStepError(int rc);
  void Beat();
  static int ProgressHandler(void* self);
  static int BusyHandler(void* self, int count);
  bool StopAsked();

  std::filesystem::path file_;
  OpenMode mode_;
  sqlite3* db_ = nullptr;
  int timeoutSeconds_ = 120;
  std::chrono::steady_clock::time_point deadline_{};
  bool timedOut_ = false;
  std::shared_ptr<const std::atomic<bool>> stop_;
  bool stopped_ = false;
  std::function<void()> heartbeat_;
  std::chrono::milliseconds beatInterval_{100};
  std::chrono::steady_clock::time_point nextBeat_{};
  bool beating_ = false;
  bool clockPaused_ = false;
  int depth_ = 0;  // statements running (EXEC runs routines that run statements)
  RoutineRegistry routines_;
  std::unique_ptr<dialect::Session> session_;
};

}  // namespace tolvaren::db
