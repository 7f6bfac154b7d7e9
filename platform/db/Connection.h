#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DbError.h"
#include "platform/db/DbValue.h"

namespace tolvaren::db {

class SqliteConnection;

// Forward-only rows of one query. Value(i) reads column i (from 0) of the current row.
class RowCursor {
 public:
  virtual ~RowCursor() = default;
  // Moves to the next row; false when there is none.
  virtual bool Next() = 0;
  virtual int ColumnCount() const = 0;
  virtual std::string ColumnName(int column) const = 0;
  virtual DbValue Value(int column) const = 0;
};

using Params = std::vector<DbValue>;

// One database session. Statements are SQL Server text as the system builds it; the backend
// gives them SQL Server meaning. Parameters (":Name") are bound in the order in which distinct
// names first appear in the statement. Every failure raises DbError.
class Connection {
 public:
  virtual ~Connection() = default;

  // Opens the session; a database that does not exist is an error, never created here.
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // Runs one statement; returns the rows it changed. Opens the session on demand.
  virtual std::int64_t Execute(std::string_view sql, const Params& params = {}) = 0;
  // Runs one query. Opens the session on demand.
  virtual std::unique_ptr<RowCursor> Query(std::string_view sql, const Params& params = {}) = 0;

  // Seconds a statement may run before it is stopped with DbTimeout; 0 = no limit.
  virtual void SetCommandTimeout(int seconds) = 0;
  virtual int CommandTimeout() const = 0;

  virtual void BeginTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;

  // Where the session goes, for messages and logs.
  virtual std::string Describe() const = 0;

  // Tables of these names (compared without case) are this session's own work tables: nothing
  // outside the session reads them, and losing them in a crash loses nothing saved. A backend
  // may keep them out of its durable store; statements go on naming them as ordinary tables.
  // Replaces the names given before; by default they are ordinary tables.
  virtual void SetWorkTables(std::vector<std::string> names) { (void)names; }

  // The embedded store this session runs on, or null when it goes to a server of its own.
  virtual SqliteConnection* EmbeddedStore() { return nullptr; }
};

// All rows of a query, for small reads.
struct QueryResult {
  std::vector<std::string> columns;
  std::vector<std::vector<DbValue>> rows;
};
QueryResult QueryAll(Connection& connection, std::string_view sql, const Params& params = {});

}  // namespace tolvaren::db
