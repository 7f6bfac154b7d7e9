/*
 * Keeps the dialect layer's state for one SQLite handle and answers the catalog questions that
 * OBJECT_ID and OBJECTPROPERTY ask. Attach must run before any lookup: it stores the handle, reads
 * SQLite's built-in function names once, and registers the runtime functions on the handle.
 * TableExists queries SQLite's schema tables directly. ObjectId and ObjectProperty build on it,
 * with ids handed out by IdFor and mapped both ways in ids_ and names_, so an id leads back to the
 * canonical name it was made for. CanonicalObjectName reduces each written name to the form these
 * maps and the work-table set are keyed by.
 */
#include "platform/db/dialect/Session.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>

#include "platform/db/DbError.h"
#include "platform/db/dialect/Lexer.h"
#include "platform/text/Ascii.h"

namespace tolvaren::db::dialect {

void RegisterRuntimeFunctions(sqlite3* db, Session& session);  // Functions.cpp

Session::Session(const RoutineRegistry& routines) : routines_(routines) {}

void Session::Attach(sqlite3* db) {
  db_ = db;
  // The built-in names are read on the first Attach only; a later Attach on another handle keeps
  // the list already read.
  if (builtins_.empty()) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT DISTINCT name FROM pragma_function_list", -1, &stmt,
                           nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        // Stored in lower case because IsSqliteBuiltin is asked with a lower-case name.
        if (name) builtins_.insert(ascii::Lower(name));
      }
    }
    sqlite3_finalize(stmt);
  }
  // Functions belong to the handle, so they are registered on every Attach, including the first
  // one.
  RegisterRuntimeFunctions(db, *this);
}

DateTime Session::Now() const {
  if (clock_) return clock_();
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // Only the milliseconds past the whole second are wanted: for 12.345 s since the epoch, 12345 %
  // 1000 leaves 345.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  return DateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min, local.tm_sec, static_cast<int>(ms.count()));
}

// Trace of "tempdb..[#x]": "tempdb" is collected, each '.' clears it, '[' opens a bracket, "#x" is
// collected and ']' closes it, giving "#x". Dots and spaces inside brackets or quotes stay part of
// the name, so "[a.b]" gives "a.b". Empty text, or text ending in a dot, gives "".
std::string CanonicalObjectName(std::string_view text) {
  // Split on dots outside brackets; the last part is the name.
  std::string part;
  bool inBracket = false;
  bool inQuote = false;
  for (char c : text) {
    if (inBracket) {
      if (c == ']') {
        inBracket = false;
      } else {
        part += c;
      }
    } else if (inQuote) {
      if (c == '"') {
        inQuote = false;
      } else {
        part += c;
      }
    } else if (c == '[') {
      inBracket = true;
    } else if (c == '"') {
      inQuote = true;
    } else if (c == '.') {
      // A dot outside brackets ends a qualifier, so only the part after the last such dot
      // survives.
      part.clear();
    } else if (c != ' ') {
      part += c;
    }
  }
  return ascii::Lower(part);
}

bool Session::TableExists(std::string_view name, bool* isView) const {
  if (!db_) return false;
  // Unqualified names reach the temp schema first, "#" names nothing else.
  const bool temp = !name.empty() && name[0] == '#';
  const char* sql = temp ? "SELECT type FROM sqlite_temp_master WHERE type IN ('table','view') "
                           "AND name = ?1 COLLATE NOCASE"
                         : "SELECT type FROM sqlite_temp_master WHERE type IN ('table','view') "
                           "AND name = ?1 COLLATE NOCASE UNION ALL SELECT type FROM "
                           "sqlite_master WHERE type IN ('table','view') AND name = ?1 COLLATE "
                           "NOCASE";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return false;
  }
  // The name is bound with its length, so it needs no terminating NUL, and SQLITE_TRANSIENT has
  // SQLite take its own copy.
  sqlite3_bind_text(stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  bool found = false;
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    found = true;
    // Only the first row is read, and it decides whether the name is a view.
    if (isView) {
      const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      *isView = type && std::string_view(type) == "view";
    }
  }
  sqlite3_finalize(stmt);
  return found;
}

void Session::SetWorkTables(std::vector<std::string> names) {
  workTables_.clear();
  // The set is replaced as a whole, and each name is stored in canonical form, so "[dbo].[T]" and
  // "t" match the same entry.
  for (const auto& name : names) workTables_.insert(CanonicalObjectName(name));
}

bool Session::IsWorkTable(std::string_view name) const {
  if (workTables_.empty()) return false;
  const std::string canonical = CanonicalObjectName(name);
  // A "#" name never counts as a work table, even when it was passed to SetWorkTables.
  return !canonical.empty() && canonical[0] != '#' && workTables_.count(canonical) != 0;
}

std::int64_t Session::IdFor(const std::string& canonical) {
  const auto it = ids_.find(canonical);
  if (it != ids_.end()) return it->second;
  // Ids start at 1000 and rise by one for each new name: the first name gets 1000, the second
  // 1001. A name keeps its id for the life of the session.
  const std::int64_t id = 1000 + static_cast<std::int64_t>(ids_.size());
  ids_[canonical] = id;
  names_[id] = canonical;
  return id;
}

std::optional<std::int64_t> Session::ObjectId(std::string_view text) {
  const std::string name = CanonicalObjectName(text);
  if (name.empty()) return std::nullopt;
  // A "#" name is checked only against tables, never against the routine registry. Ids are made
  // only for names that exist now.
  if (TableExists(name) || (name[0] != '#' && routines_.Has(name))) return IdFor(name);
  return std::nullopt;
}

std::optional<int> Session::ObjectProperty(std::int64_t id, std::string_view property) {
  const auto it = names_.find(id);
  // Only ids that IdFor handed out can be resolved; any other id gives nullopt.
  if (it == names_.end()) return std::nullopt;
  const std::string& name = it->second;
  bool isView = false;
  // The object is looked up again, so an id whose table has since been dropped gives nullopt.
  const bool table = TableExists(name, &isView);
  const bool procedure = name[0] != '#' && routines_.Has(name);
  if (!table && !procedure) return std::nullopt;
  // A name that is both a table and a registered routine counts as a table, so IsProcedure gives 0
  // for it.
  if (ascii::EqualsNoCase(property, "IsProcedure")) return procedure && !table ? 1 : 0;
  if (ascii::EqualsNoCase(property, "IsUserTable")) return table && !isView ? 1 : 0;
  if (ascii::EqualsNoCase(property, "IsTable")) return table && !isView ? 1 : 0;
  if (ascii::EqualsNoCase(property, "IsView")) return table && isView ? 1 : 0;
  return std::nullopt;
}

}  // namespace tolvaren::db::dialect
