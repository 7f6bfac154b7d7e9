#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/db/Connection.h"
#include "platform/db/RoutineRegistry.h"

struct sqlite3;

namespace tolvaren::db {

// The embedded store: one SQLite file per database.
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
  int CommandTimeout() const override { return timeoutSeconds_; }

  void BeginTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override;

  std::string Describe() const override { return "sqlite:" + file_.string(); }

  const std::filesystem::path& File() const { return file_; }
  // The raw handle, for the dialect layer's function and collation registration.
  sqlite3* Handle();
  // The stored procedures that EXEC reaches on this connection.
  RoutineRegistry& Routines() { return routines_; }

 private:
  class Statement;
  class Cursor;

  std::unique_ptr<Statement> Prepare(std::string_view sql, const Params& params);
  void StartClock();
  [[noreturn]] void ThrowStepError(int rc);
  static int ProgressHandler(void* self);

  std::filesystem::path file_;
  OpenMode mode_;
  sqlite3* db_ = nullptr;
  int timeoutSeconds_ = 120;
  std::chrono::steady_clock::time_point deadline_{};
  bool timedOut_ = false;
  RoutineRegistry routines_;
};

}  // namespace tolvaren::db
