/*
 * Creates and reads the SQLite database of an exchange, whose three tables are fixed by the column
 * arrays below. Create makes a new file with the journal off, opens a transaction, creates the
 * tables and writes one version row. Append adds rows inside that same transaction, and Close
 * commits and closes, turning disk-full and system errors into WriteError. OpenChecked opens a
 * received file read-only, runs quick_check and checks every table and column. Select reads rows
 * in rowid order for ListRosters, RosterRows and CellRows.
 */
#include "exchange/database/ExchangeDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <utility>

#include "platform/files/WholeFile.h"
#include "platform/text/Ascii.h"

namespace tolvaren::exchange {

namespace {

// The array order is the row order: Append binds values by it and Select returns them by it, and
// RosterColumn gives positions within it.
constexpr ExchangeColumn kRosterColumns[] = {
    {"OwnerUser", "TEXT"},
    {"MCID", "INTEGER"},
    {"MCOrder", "INTEGER"},
    {"MCName", "TEXT"},
    {"Descript", "TEXT"},
    {"ClsID", "TEXT"},
    {"IsPublic", "INTEGER"},
    {"MaxRow", "INTEGER"},
    {"MaxCol", "INTEGER"},
    {"DataMaxRow", "INTEGER"},
    {"DataMaxCol", "INTEGER"},
    {"ShowGridLine", "INTEGER"},
    {"ShowZeroValue", "INTEGER"},
    {"UseModal", "TEXT"},
    {"PersonSource", "TEXT"},
    {"SortFields", "TEXT"},
    {"BandSetup", "TEXT"},
    {"PrintSetup", "TEXT"},
    {"Range", "BLOB"},
    {"DataRange", "BLOB"},
    {"Reserve", "TEXT"},
};

constexpr ExchangeColumn kCellColumns[] = {
    {"MCID", "INTEGER NOT NULL"}, {"Row", "INTEGER"},    {"Col", "INTEGER"},
    {"ExprType", "INTEGER"},      {"Condition", "TEXT"}, {"Reserve", "TEXT"},
};

constexpr ExchangeColumn kVersionColumns[] = {
    {"DataVersion", "TEXT"},  {"SysVersion", "TEXT"}, {"Programmer", "TEXT"},
    {"LastModified", "TEXT"}, {"Reserve", "TEXT"},
};

// A Statement finalizes its statement when it leaves scope, including when an exception is thrown.
struct StatementCloser {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

std::string Quoted(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

std::string Message(sqlite3* db) {
  // A handle can be null when SQLite could not allocate one.
  return db ? sqlite3_errmsg(db) : "out of memory";
}

// A write SQLite refused: a full disk, or another reason the system gave, as the write error
// of the files it could not write, so that a caller can tell the user.
[[noreturn]] void WriteFailed(sqlite3* db, const std::string& text) {
  // SQLITE_FULL becomes ENOSPC; otherwise the system errno is used if SQLite kept one. Only when
  // neither applies is a plain Error thrown.
  if (db && sqlite3_errcode(db) == SQLITE_FULL) throw files::WriteError(text, ENOSPC);
  if (const int error = db ? sqlite3_system_errno(db) : 0; error != 0)
    throw files::WriteError(text, error);
  throw Error(text);
}

Statement Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  // A failed prepare is a plain Error and not a write error.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    throw Error(Message(db));
  return Statement(statement);
}

void Run(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // The message is copied before sqlite3_free releases it.
    const std::string text = error ? error : Message(db);
    sqlite3_free(error);
    WriteFailed(db, text);
  }
}

// Parameter indexes start at 1. SQLITE_TRANSIENT makes SQLite copy text and blobs, so the value
// need not outlive the call.
void Bind(sqlite3_stmt* statement, int index, const db::DbValue& value) {
  int rc = SQLITE_OK;
  const auto& raw = value.Raw();
  if (value.IsNull()) {
    rc = sqlite3_bind_null(statement, index);
  } else if (value.IsInteger()) {
    rc = sqlite3_bind_int64(statement, index, std::get<std::int64_t>(raw));
  } else if (value.IsFloat()) {
    rc = sqlite3_bind_double(statement, index, std::get<double>(raw));
  } else if (value.IsText()) {
    const std::string& text = std::get<std::string>(raw);
    rc = sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8);
  } else {
    const db::Blob& blob = std::get<db::Blob>(raw);
    rc = sqlite3_bind_blob64(statement, index, blob.data(), blob.size(), SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) throw Error("cannot bind a value: " + std::string(sqlite3_errstr(rc)));
}

db::DbValue Column(sqlite3_stmt* statement, int index) {
  switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
      return db::DbValue(static_cast<std::int64_t>(sqlite3_column_int64(statement, index)));
    case SQLITE_FLOAT:
      return db::DbValue(sqlite3_column_double(statement, index));
    case SQLITE_TEXT: {
      // The length is taken from sqlite3_column_bytes, not from a terminating zero, so zero bytes
      // inside the text are kept. Any other type, NULL included, gives a null value.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
      return db::DbValue(
          std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, index))));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, index));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, index));
      return db::DbValue(db::Blob(bytes, bytes + size));
    }
    default:
      return db::DbValue();
  }
}

// Example: table T with the single column {A, INTEGER} gives CREATE TABLE "T" ("A" INTEGER).
std::string CreateStatement(std::string_view table, std::span<const ExchangeColumn> columns) {
  std::string sql = "CREATE TABLE " + Quoted(table) + " (";
  for (std::size_t i = 0; i < columns.size(); ++i)
    sql += (i ? ", " : "") + Quoted(columns[i].name) + " " + std::string(columns[i].type);
  return sql + ")";
}

std::string ColumnList(std::span<const ExchangeColumn> columns) {
  std::string list;
  for (std::size_t i = 0; i < columns.size(); ++i)
    list += (i ? ", " : "") + Quoted(columns[i].name);
  return list;
}

// Names are compared without case. A name that is not in the array throws.
std::size_t IndexOf(std::span<const ExchangeColumn> columns, std::string_view name) {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (ascii::EqualsNoCase(columns[i].name, name)) return i;
  throw Error("no exchange column " + std::string(name));
}

// The table exists as a table (a view would run whatever its text says) and has every column
// (names compared without case).
void CheckTable(sqlite3* db, std::string_view table, std::span<const ExchangeColumn> columns) {
  Statement kind = Prepare(db, "SELECT type FROM sqlite_master WHERE name = '" +
                                   std::string(table) + "' COLLATE NOCASE");
  // An error is raised only when a row exists and its type is not "table". A missing table is
  // caught below, since table_info then returns no rows.
  if (sqlite3_step(kind.get()) == SQLITE_ROW && std::string_view(reinterpret_cast<const char*>(
                                                    sqlite3_column_text(kind.get(), 0))) != "table")
    throw ExchangeFormatError(std::string(table) + " is not a table");
  Statement info = Prepare(db, "PRAGMA table_info(" + Quoted(table) + ")");
  std::vector<std::string> found;
  int rc;
  while ((rc = sqlite3_step(info.get())) == SQLITE_ROW)
    found.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)));
  // A failed step is a plain Error; OpenChecked turns it into ExchangeFormatError.
  if (rc != SQLITE_DONE) throw Error(Message(db));
  if (found.empty()) throw ExchangeFormatError("table " + std::string(table) + " is missing");
  for (const ExchangeColumn& column : columns) {
    const bool present = std::any_of(found.begin(), found.end(), [&](const std::string& name) {
      return ascii::EqualsNoCase(name, column.name);
    });
    if (!present)
      throw ExchangeFormatError("column " + std::string(column.name) + " of table " +
                                std::string(table) + " is missing");
  }
}

}  // namespace

std::span<const ExchangeColumn> RosterColumns() {
  return kRosterColumns;
}
std::span<const ExchangeColumn> CellColumns() {
  return kCellColumns;
}
std::span<const ExchangeColumn> VersionColumns() {
  return kVersionColumns;
}

std::size_t RosterColumn(std::string_view name) {
  return IndexOf(kRosterColumns, name);
}
std::size_t CellColumn(std::string_view name) {
  return IndexOf(kCellColumns, name);
}

// Takes ownership of the handle, even a null one.
ExchangeDatabase::ExchangeDatabase(sqlite3* handle, std::filesystem::path path)
    : db_(handle), path_(std::move(path)) {}

ExchangeDatabase::ExchangeDatabase(ExchangeDatabase&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)) {}

ExchangeDatabase& ExchangeDatabase::operator=(ExchangeDatabase&& other) noexcept {
  if (this != &other) {
    // Releases its own handle before taking the other's; the moved-from object is left holding
    // null.
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

ExchangeDatabase::~ExchangeDatabase() {
  sqlite3_close_v2(db_);
}

ExchangeDatabase ExchangeDatabase::Create(const std::filesystem::path& path) {
  sqlite3* handle = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &handle,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE, nullptr);
  // The handle is wrapped before rc is checked, so a handle returned with an error is still closed
  // as the throw unwinds.
  ExchangeDatabase database(handle, path);
  if (rc != SQLITE_OK)
    WriteFailed(handle, "cannot create " + path.string() + ": " + Message(handle));
  // Written once and packed at once: no journal to sync or leave behind.
  Run(handle, "PRAGMA journal_mode = OFF");
  // The transaction stays open across the Append calls and is committed by Close.
  Run(handle, "BEGIN");
  Run(handle, CreateStatement(kVersionTable, kVersionColumns));
  Run(handle, CreateStatement(kCellTable, kCellColumns));
  Run(handle, CreateStatement(kRosterTable, kRosterColumns));
  database.Append(kVersionTable, kVersionColumns,
                  {db::DbValue("1.0"), db::DbValue("3.8"), db::DbValue("Merriwen"),
                   db::DbValue("2002-11-14"), db::DbValue()});
  return database;
}

ExchangeDatabase ExchangeDatabase::OpenChecked(const std::filesystem::path& path) {
  sqlite3* handle = nullptr;
  // Opens read-only. Every failure below reaches the caller as ExchangeFormatError, so a damaged
  // file gives one error type.
  const int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
  ExchangeDatabase database(handle, path);
  if (rc != SQLITE_OK) throw ExchangeFormatError(Message(handle));
  try {
    // Nothing in a received schema runs with more than its own rights.
    Run(handle, "PRAGMA trusted_schema = OFF");
    Statement check = Prepare(handle, "PRAGMA quick_check");
    // quick_check's first row reads "ok" when the file is sound; otherwise that first row
    // describes a problem, and only it is reported.
    if (sqlite3_step(check.get()) != SQLITE_ROW) throw Error(Message(handle));
    const std::string verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (verdict != "ok") throw ExchangeFormatError("the database is damaged: " + verdict);
    CheckTable(handle, kVersionTable, kVersionColumns);
    CheckTable(handle, kCellTable, kCellColumns);
    CheckTable(handle, kRosterTable, kRosterColumns);
  } catch (const ExchangeFormatError&) {
    throw;
  } catch (const Error& e) {
    throw ExchangeFormatError(e.what());
  }
  return database;
}

void ExchangeDatabase::Append(std::string_view table, std::span<const ExchangeColumn> columns,
                              const ExchangeRow& row) {
  // Example: three columns give the placeholders "?, ?, ?", bound to positions 1 to 3 in order.
  // The statement is prepared again on every call.
  if (row.size() != columns.size())
    throw Error("a row of " + std::string(table) + " is incomplete");
  std::string marks;
  for (std::size_t i = 0; i < columns.size(); ++i) marks += i ? ", ?" : "?";
  Statement insert = Prepare(db_, "INSERT INTO " + Quoted(table) + " (" + ColumnList(columns) +
                                      ") VALUES (" + marks + ")");
  for (std::size_t i = 0; i < row.size(); ++i) Bind(insert.get(), static_cast<int>(i) + 1, row[i]);
  if (sqlite3_step(insert.get()) != SQLITE_DONE) WriteFailed(db_, Message(db_));
}

void ExchangeDatabase::AppendRoster(const ExchangeRow& row) {
  Append(kRosterTable, kRosterColumns, row);
}

void ExchangeDatabase::AppendCell(const ExchangeRow& row) {
  Append(kCellTable, kCellColumns, row);
}

void ExchangeDatabase::Close() {
  if (!db_) return;
  // Commits the transaction Create opened, if it is still open.
  if (!sqlite3_get_autocommit(db_)) Run(db_, "COMMIT");
  // db_ is cleared first, so the destructor never closes this handle a second time.
  sqlite3* handle = std::exchange(db_, nullptr);
  if (sqlite3_close(handle) != SQLITE_OK) {
    // The message, code and errno are read before sqlite3_close_v2 releases the handle.
    std::string text = Message(handle);
    const bool full = sqlite3_errcode(handle) == SQLITE_FULL;
    const int error = sqlite3_system_errno(handle);
    sqlite3_close_v2(handle);
    text = "cannot finish " + path_.string() + ": " + text;
    if (full || error != 0) throw files::WriteError(text, full ? ENOSPC : error);
    throw Error(text);
  }
}

std::vector<ExchangeRow> ExchangeDatabase::Select(std::string_view table,
                                                  std::span<const ExchangeColumn> columns,
                                                  const std::string& where) const {
  Statement select = Prepare(
      db_, "SELECT " + ColumnList(columns) + " FROM " + Quoted(table) + where + " ORDER BY rowid");
  std::vector<ExchangeRow> rows;
  int rc;
  while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
    ExchangeRow& row = rows.emplace_back();
    for (std::size_t i = 0; i < columns.size(); ++i)
      row.push_back(Column(select.get(), static_cast<int>(i)));
  }
  if (rc != SQLITE_DONE) throw ExchangeFormatError(Message(db_));
  return rows;
}

std::vector<ExchangeRosterEntry> ExchangeDatabase::ListRosters() const {
  const std::size_t id = RosterColumn("MCID");
  const std::size_t name = RosterColumn("MCName");
  std::vector<ExchangeRosterEntry> list;
  for (const ExchangeRow& row : Select(kRosterTable, kRosterColumns, "")) {
    // MCID must be an integer within int's range, or the file is refused.
    if (!row[id].IsInteger() || row[id].AsInteger() < INT32_MIN || row[id].AsInteger() > INT32_MAX)
      throw ExchangeFormatError("a roster id is not an integer: " + row[id].AsText());
    list.push_back({static_cast<int>(row[id].AsInteger()), row[name].AsText()});
  }
  return list;
}

std::vector<ExchangeRow> ExchangeDatabase::RosterRows(std::span<const int> mcids) const {
  std::string ids;
  // The ids are joined with commas: {3, 7} gives IN (3,7).
  for (int mcid : mcids) ids += (ids.empty() ? "" : ",") + std::to_string(mcid);
  return Select(kRosterTable, kRosterColumns, " WHERE \"MCID\" IN (" + ids + ")");
}

std::vector<ExchangeRow> ExchangeDatabase::CellRows(std::int64_t mcid) const {
  // Selects the rows of one roster, in insertion order.
  return Select(kCellTable, kCellColumns, " WHERE \"MCID\" = " + std::to_string(mcid));
}

}  // namespace tolvaren::exchange
