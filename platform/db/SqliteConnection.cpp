#include "platform/db/SqliteConnection.h"

#include <sqlite3.h>

#include <cctype>

namespace tolvaren::db {

namespace {

// Busy wait for a locked file: the connection timeout of the suite's connection.
constexpr int kBusyTimeoutMs = 8000;

bool OnlyBlanksAndSemicolons(const char* tail) {
  for (; tail && *tail; ++tail) {
    if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';') return false;
  }
  return true;
}

}  // namespace

class SqliteConnection::Statement {
 public:
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* Get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;
};

class SqliteConnection::Cursor : public RowCursor {
 public:
  Cursor(SqliteConnection& owner, std::unique_ptr<Statement> statement)
      : owner_(owner), statement_(std::move(statement)) {}

  bool Next() override {
    if (done_) return false;
    const int rc = sqlite3_step(statement_->Get());
    if (rc == SQLITE_ROW) return true;
    done_ = true;
    if (rc == SQLITE_DONE) return false;
    owner_.ThrowStepError(rc);
  }
  int ColumnCount() const override { return sqlite3_column_count(statement_->Get()); }
  std::string ColumnName(int column) const override {
    const char* name = sqlite3_column_name(statement_->Get(), column);
    return name ? name : "";
  }
  DbValue Value(int column) const override {
    sqlite3_stmt* s = statement_->Get();
    switch (sqlite3_column_type(s, column)) {
      case SQLITE_INTEGER:
        return DbValue(static_cast<std::int64_t>(sqlite3_column_int64(s, column)));
      case SQLITE_FLOAT:
        return DbValue(sqlite3_column_double(s, column));
      case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        return DbValue(std::string(text, sqlite3_column_bytes(s, column)));
      }
      case SQLITE_BLOB: {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, column));
        return DbValue(Blob(data, data + sqlite3_column_bytes(s, column)));
      }
      default:
        return DbValue();
    }
  }

 private:
  SqliteConnection& owner_;
  std::unique_ptr<Statement> statement_;
  bool done_ = false;
};

SqliteConnection::SqliteConnection(std::filesystem::path file, OpenMode mode)
    : file_(std::move(file)), mode_(mode) {}

SqliteConnection::~SqliteConnection() {
  Close();
}

void SqliteConnection::Open() {
  if (db_) return;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (mode_ == OpenMode::CreateIfMissing) flags |= SQLITE_OPEN_CREATE;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file_.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw DbError("cannot open database " + file_.string() + ": " + message);
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_progress_handler(db, 1000, &SqliteConnection::ProgressHandler, this);
  db_ = db;
}

void SqliteConnection::Close() {
  if (!db_) return;
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

sqlite3* SqliteConnection::Handle() {
  Open();
  return db_;
}

int SqliteConnection::ProgressHandler(void* self) {
  auto* connection = static_cast<SqliteConnection*>(self);
  if (connection->timeoutSeconds_ > 0 && std::chrono::steady_clock::now() > connection->deadline_) {
    connection->timedOut_ = true;
    return 1;
  }
  return 0;
}

void SqliteConnection::StartClock() {
  timedOut_ = false;
  deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds_);
}

[[noreturn]] void SqliteConnection::ThrowStepError(int rc) {
  if (timedOut_) {
    throw DbTimeout("statement stopped after the command timeout of " +
                    std::to_string(timeoutSeconds_) + " s");
  }
  throw DbError(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
}

std::unique_ptr<SqliteConnection::Statement> SqliteConnection::Prepare(std::string_view sql,
                                                                       const Params& params) {
  Open();
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
  auto statement = std::make_unique<Statement>(raw);
  if (rc != SQLITE_OK) throw DbError(std::string(sqlite3_errmsg(db_)) + " in: " + std::string(sql));
  if (!raw) throw DbError("empty statement");
  const std::string_view rest = tail ? std::string_view(tail, sql.data() + sql.size() - tail) : "";
  if (!OnlyBlanksAndSemicolons(std::string(rest).c_str()))
    throw DbError("one statement per call; text follows the first statement: " + std::string(rest));
  const int count = sqlite3_bind_parameter_count(raw);
  if (static_cast<int>(params.size()) > count) {
    throw DbError("statement takes " + std::to_string(count) + " parameters, " +
                  std::to_string(params.size()) + " given");
  }
  for (int i = 0; i < static_cast<int>(params.size()); ++i) {
    const DbValue& p = params[i];
    int bound = SQLITE_OK;
    if (p.IsNull()) {
      bound = sqlite3_bind_null(raw, i + 1);
    } else if (p.IsInteger()) {
      bound = sqlite3_bind_int64(raw, i + 1, p.AsInteger());
    } else if (p.IsFloat()) {
      bound = sqlite3_bind_double(raw, i + 1, p.AsFloat());
    } else if (p.IsBlob()) {
      const Blob& b = std::get<Blob>(p.Raw());
      bound = sqlite3_bind_blob64(raw, i + 1, b.data(), b.size(), SQLITE_TRANSIENT);
    } else {
      const std::string& t = std::get<std::string>(p.Raw());
      bound = sqlite3_bind_text64(raw, i + 1, t.data(), t.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (bound != SQLITE_OK) throw DbError(sqlite3_errmsg(db_));
  }
  return statement;
}

std::int64_t SqliteConnection::Execute(std::string_view sql, const Params& params) {
  auto statement = Prepare(sql, params);
  StartClock();
  int rc;
  while ((rc = sqlite3_step(statement->Get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) ThrowStepError(rc);
  return sqlite3_changes64(db_);
}

std::unique_ptr<RowCursor> SqliteConnection::Query(std::string_view sql, const Params& params) {
  auto statement = Prepare(sql, params);
  StartClock();
  return std::make_unique<Cursor>(*this, std::move(statement));
}

void SqliteConnection::BeginTransaction() {
  Execute("BEGIN IMMEDIATE");
}
void SqliteConnection::Commit() {
  Execute("COMMIT");
}
void SqliteConnection::Rollback() {
  if (InTransaction()) Execute("ROLLBACK");
}
bool SqliteConnection::InTransaction() const {
  return db_ && !sqlite3_get_autocommit(db_);
}

QueryResult QueryAll(Connection& connection, std::string_view sql, const Params& params) {
  QueryResult result;
  auto cursor = connection.Query(sql, params);
  for (int i = 0; i < cursor->ColumnCount(); ++i) result.columns.push_back(cursor->ColumnName(i));
  while (cursor->Next()) {
    std::vector<DbValue> row;
    row.reserve(result.columns.size());
    for (int i = 0; i < cursor->ColumnCount(); ++i) row.push_back(cursor->Value(i));
    result.rows.push_back(std::move(row));
  }
  return result;
}

}  // namespace tolvaren::db
