#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/RoutineRegistry.h"
#include "platform/db/dialect/DateTime.h"

struct sqlite3;

namespace tolvaren::db::dialect {

// Collations the layer puts on columns: text without case and trailing blanks in code page 936
// order, and dates (stored as text) compared as dates.
inline constexpr std::string_view kTextCollation = "TVTEXT";
inline constexpr std::string_view kDateCollation = "TVDATE";

// The dialect layer's state on one open SQLite handle: the run-time functions and collations
// registered on it, the clock behind GETDATE(), the object ids that OBJECT_ID hands out, and the
// SQLite built-in function names (which a statement may not reach under SQL Server names).
class Session {
 public:
  using Clock = std::function<DateTime()>;

  explicit Session(const RoutineRegistry& routines);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Registers the functions and collations on a freshly opened handle.
  void Attach(sqlite3* db);
  void Detach() { db_ = nullptr; }
  sqlite3* Db() const { return db_; }

  // GETDATE() reads this clock (local time); the default is the system clock.
  void SetClock(Clock clock) { clock_ = std::move(clock); }
  DateTime Now() const;

  const RoutineRegistry& Routines() const { return routines_; }
  bool IsSqliteBuiltin(std::string_view lowerName) const {
    return builtins_.count(std::string(lowerName)) != 0;
  }

  // OBJECT_ID: the id of a table (a "#" name: in the temp schema), view or procedure, or nullopt.
  std::optional<std::int64_t> ObjectId(std::string_view name);
  // The id the layer gives an object of that canonical name (lower case, "#" kept).
  std::int64_t IdFor(const std::string& canonical);
  // OBJECTPROPERTY(id, property): 1/0, or nullopt for an unknown id or property.
  std::optional<int> ObjectProperty(std::int64_t id, std::string_view property);

  // Whether a table or view of that name exists: "#" names in the temp schema, others as
  // SQLite finds an unqualified name (the temp schema first, then the database).
  bool TableExists(std::string_view name, bool* isView = nullptr) const;

  // The session's work tables (Connection::SetWorkTables): created in the temp schema.
  void SetWorkTables(std::vector<std::string> names);
  bool IsWorkTable(std::string_view name) const;

 private:
  const RoutineRegistry& routines_;
  sqlite3* db_ = nullptr;
  Clock clock_;
  std::set<std::string> builtins_;
  std::map<std::string, std::int64_t> ids_;
  std::map<std::int64_t, std::string> names_;
  std::set<std::string> workTables_;  // lower case
};

// "tempdb..[#x]", "[dbo].[t]", "dbo.t", "[t]" to the canonical object name ("#x", "t").
std::string CanonicalObjectName(std::string_view text);

}  // namespace tolvaren::db::dialect
