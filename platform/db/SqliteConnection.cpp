#include "platform/db/SqliteConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <thread>

#include "platform/db/dialect/Session.h"
#include "platform/db/dialect/Translator.h"
#include "platform/db/suite/SuiteObjects.h"

namespace tolvaren::db {

namespace {

// Busy wait for a locked file: the connection timeout of the suite's connection.
constexpr int kBusyTimeoutMs = 8000;

class EmptyCursor : public RowCursor {
 public:
  bool Next() override { return false; }
  int ColumnCount() const override { return 0; }
  std::string ColumnName(int) const override { return {}; }
  DbValue Value(int) const override { return {}; }
};

// The translation writes each :Name as "?N", N its place among the statement's names. SQLite
// finds a numbered placeholder's name by a linear search when it compiles the statement, so a
// thousand of them cost a million steps; bare "?" cost none. This gives the text with bare "?"
// and, in `order`, the place of each. Quoted texts and names are passed over.
std::string BarePlaceholders(std::string_view sql, std::vector<std::size_t>& order) {
  std::string out;
  out.reserve(sql.size());
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      const std::size_t close = sql.find(c, i + 1);
      const std::size_t end = close == std::string_view::npos ? sql.size() : close + 1;
      out.append(sql.substr(i, end - i));
      i = end - 1;  // a doubled quote reads as two quoted runs
      continue;
    }
    if (c == '?' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
      std::size_t number = 0;
      while (i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
        number = number * 10 + static_cast<std::size_t>(sql[++i] - '0');
      }
      order.push_back(number - 1);
      out += '?';
      continue;
    }
    out += c;
  }
  return out;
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

// The command timeout runs from the outermost statement; statements that a routine runs
// inside an EXEC share its deadline.
class SqliteConnection::ClockScope {
 public:
  explicit ClockScope(SqliteConnection& owner) : owner_(owner) {
    if (owner_.depth_++ == 0) owner_.StartClock();
    owner_.Beat();  // statements too short for the progress handler keep the beat too
  }
  ~ClockScope() { --owner_.depth_; }
  ClockScope(const ClockScope&) = delete;
  ClockScope& operator=(const ClockScope&) = delete;

 private:
  SqliteConnection& owner_;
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
    : file_(std::move(file)), mode_(mode), session_(std::make_unique<dialect::Session>(routines_)) {
  // The embedded store stands in for the suite's database, whose procedures always exist.
  AddSuiteRoutines(routines_);
}

SqliteConnection::~SqliteConnection() {
  Close();
}

void SqliteConnection::Open() {
  if (db_) return;
  // SQLite counts every allocation under one lock of the whole process unless told otherwise
  // before it starts, and connections read in several threads then wait on each other; nothing
  // here asks for those counts. Once SQLite has started (another part of the process may have
  // started it) the setting is refused and things stay as they are.
  static const int countsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)countsOff;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (mode_ == OpenMode::CreateIfMissing) flags |= SQLITE_OPEN_CREATE;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file_.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw DbError("cannot open database " + file_.string() + ": " + message);
  }
  // Waits for another connection's lock as sqlite3_busy_timeout would, but a stop ends the wait.
  sqlite3_busy_handler(db, &SqliteConnection::BusyHandler, this);
  sqlite3_extended_result_codes(db, 1);
  // A quoted name that names nothing must be an error, never a string.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  sqlite3_progress_handler(db, 1000, &SqliteConnection::ProgressHandler, this);
  session_->Attach(db);
  db_ = db;
  // Functions live on the handle, so every open registers them anew.
  RegisterSuiteFunctions(db_);
  // Freed pages of the work tables need no overwriting: the temporary file is this
  // connection's alone and is gone with it. The database file keeps the build's setting.
  RawExecute("PRAGMA temp.secure_delete = OFF");
}

void SqliteConnection::Close() {
  if (!db_) return;
  session_->Detach();
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void SqliteConnection::SetWorkTables(std::vector<std::string> names) {
  session_->SetWorkTables(std::move(names));
}

sqlite3* SqliteConnection::Handle() {
  Open();
  return db_;
}

bool SqliteConnection::StopAsked() {
  if (stop_ && stop_->load(std::memory_order_relaxed)) stopped_ = true;
  return stopped_;
}

void SqliteConnection::SetHeartbeat(std::function<void()> beat,
                                    std::chrono::milliseconds interval) {
  heartbeat_ = std::move(beat);
  beatInterval_ = interval;
  nextBeat_ = {};
}

void SqliteConnection::Beat() {
  if (!heartbeat_ || beating_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextBeat_) return;
  nextBeat_ = now + beatInterval_;
  beating_ = true;
  try {
    heartbeat_();
  } catch (...) {
  }
  beating_ = false;
}

int SqliteConnection::ProgressHandler(void* self) {
  auto* connection = static_cast<SqliteConnection*>(self);
  if (connection->StopAsked()) return 1;
  connection->Beat();
  if (connection->clockPaused_) return 0;
  if (connection->timeoutSeconds_ > 0 && std::chrono::steady_clock::now() > connection->deadline_) {
    connection->timedOut_ = true;
    return 1;
  }
  return 0;
}

// SQLite's own back-off (its busy timeout's steps), in waits of at most 100 ms so that a stop is
// seen soon; 0 gives up and the statement fails as busy (or as stopped).
int SqliteConnection::BusyHandler(void* self, int count) {
  static constexpr int kStepsMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  constexpr int kSteps = static_cast<int>(std::size(kStepsMs));
  auto* connection = static_cast<SqliteConnection*>(self);
  if (connection->StopAsked()) return 0;
  int waited = 0;
  for (int i = 0; i < std::min(count, kSteps); ++i) waited += kStepsMs[i];
  if (count > kSteps) waited += (count - kSteps) * kStepsMs[kSteps - 1];
  const int step =
      std::min(count < kSteps ? kStepsMs[count] : kStepsMs[kSteps - 1], kBusyTimeoutMs - waited);
  if (step <= 0) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(step));
  return 1;
}

void SqliteConnection::StartClock() {
  timedOut_ = false;
  deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds_);
}

[[noreturn]] void SqliteConnection::ThrowStepError(int rc) {
  if (stopped_) throw DbError("statement stopped: its result is no longer wanted");
  if (timedOut_ && (rc & 0xff) == SQLITE_INTERRUPT) {
    throw DbTimeout("statement stopped after the command timeout of " +
                    std::to_string(timeoutSeconds_) + " s");
  }
  const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  // SQLite's words for a statement nested past its parser's stack or its expression depth.
  if (message == "parser stack overflow" || message.starts_with("Expression tree is too large"))
    throw DbTooDeep(message);
  throw DbError(message);
}

std::unique_ptr<SqliteConnection::Statement> SqliteConnection::Prepare(
    std::string_view sql, const std::vector<std::string>& names, const Params& params) {
  Open();
  std::vector<std::size_t> order;
  const std::string text = BarePlaceholders(sql, order);
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db_, text.data(), static_cast<int>(text.size()), &raw, nullptr);
  auto statement = std::make_unique<Statement>(raw);
  if (rc != SQLITE_OK) ThrowStepError(rc);
  if (!raw) throw DbError("empty statement");
  for (std::size_t k = 0; k < order.size(); ++k) {
    const int i = static_cast<int>(k + 1);
    const std::size_t index = order[k];
    if (index >= params.size()) {
      throw DbError("no value given for the parameter :" +
                    (index < names.size() ? names[index] : std::string("?")));
    }
    Bind(raw, i, params[index]);
  }
  return statement;
}

void SqliteConnection::Bind(sqlite3_stmt* statement, int i, const DbValue& p, bool outlives) {
  const auto lifetime = outlives ? SQLITE_STATIC : SQLITE_TRANSIENT;
  int bound = SQLITE_OK;
  if (p.IsNull()) {
    bound = sqlite3_bind_null(statement, i);
  } else if (p.IsInteger()) {
    bound = sqlite3_bind_int64(statement, i, p.AsInteger());
  } else if (p.IsFloat()) {
    bound = sqlite3_bind_double(statement, i, p.AsFloat());
  } else if (p.IsBlob()) {
    const Blob& b = std::get<Blob>(p.Raw());
    bound = sqlite3_bind_blob64(statement, i, b.data(), b.size(), lifetime);
  } else {
    const std::string& t = std::get<std::string>(p.Raw());
    bound = sqlite3_bind_text64(statement, i, t.data(), t.size(), lifetime, SQLITE_UTF8);
  }
  if (bound != SQLITE_OK) throw DbError(sqlite3_errmsg(db_));
}

void SqliteConnection::RawExecute(const char* sql) {
  Open();
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) ThrowStepError(rc);
}

void SqliteConnection::ExecuteNativeSqlite(const std::string& sqliteSql) {
  ClockScope clock(*this);
  RawExecute(sqliteSql.c_str());
}

void SqliteConnection::InsertNativeRows(const std::string& target, std::size_t width,
                                        const std::vector<DbValue>& values) {
  if (width == 0 || values.size() % width != 0) {
    throw DbError(std::to_string(values.size()) + " values are no rows of " +
                  std::to_string(width));
  }
  if (values.empty()) return;
  Open();
  ClockScope clock(*this);
  // One statement carries many rows, so that the cost of a step is shared by all of them; not
  // too many, since preparing it costs more the longer it is. The last few go one by one.
  const std::size_t perStatement = std::max<std::size_t>(1, 64 / width);
  auto prepare = [&](std::size_t count) {
    std::string row = "(?";
    for (std::size_t i = 1; i < width; ++i) row += ",?";
    row += ")";
    std::string sql = "INSERT INTO " + target + " VALUES " + row;
    for (std::size_t i = 1; i < count; ++i) sql += "," + row;
    sqlite3_stmt* raw = nullptr;
    const int rc =
        sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
    auto statement = std::make_unique<Statement>(raw);
    if (rc != SQLITE_OK) ThrowStepError(rc);
    return statement;
  };
  const std::size_t rows = values.size() / width;
  std::unique_ptr<Statement> many, one;
  for (std::size_t first = 0; first < rows;) {
    const std::size_t count = rows - first >= perStatement ? perStatement : 1;
    auto& statement = count == perStatement ? many : one;
    if (!statement) statement = prepare(count);
    sqlite3_stmt* raw = statement->Get();
    // The values stay put until the statement has run with them.
    for (std::size_t i = 0; i < count * width; ++i) {
      Bind(raw, static_cast<int>(i + 1), values[first * width + i], true);
    }
    const int step = sqlite3_step(raw);
    if (step != SQLITE_DONE && step != SQLITE_ROW) ThrowStepError(step);
    sqlite3_reset(raw);
    first += count;
  }
}

std::int64_t SqliteConnection::StepAll(std::string_view sql, const std::vector<std::string>& names,
                                       const Params& params) {
  auto statement = Prepare(sql, names, params);
  int rc;
  while ((rc = sqlite3_step(statement->Get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) ThrowStepError(rc);
  return sqlite3_changes64(db_);
}

std::vector<DbValue> SqliteConnection::Row(std::string_view sql,
                                           const std::vector<std::string>& names,
                                           const Params& params) {
  Cursor cursor(*this, Prepare(sql, names, params));
  std::vector<DbValue> values;
  if (cursor.Next()) {
    for (int i = 0; i < cursor.ColumnCount(); ++i) values.push_back(cursor.Value(i));
  }
  return values;
}

std::int64_t SqliteConnection::ExecutePlan(const dialect::Plan& plan, const Params& params) {
  using Kind = dialect::Plan::Kind;
  const auto& names = plan.parameters;
  switch (plan.kind) {
    case Kind::Statements: {
      if (!plan.atomic) {
        std::int64_t changed = 0;
        for (const auto& sql : plan.statements) changed = StepAll(sql, names, params);
        return changed;
      }
      RawExecute("SAVEPOINT tolvaren_statement");
      try {
        std::int64_t changed = 0;
        for (const auto& sql : plan.statements) changed = StepAll(sql, names, params);
        RawExecute("RELEASE tolvaren_statement");
        return changed;
      } catch (...) {
        clockPaused_ = true;
        try {
          RawExecute("ROLLBACK TO tolvaren_statement");
          RawExecute("RELEASE tolvaren_statement");
        } catch (...) {
        }
        clockPaused_ = false;
        throw;
      }
    }
    case Kind::Exec: {
      const Routine* routine = routines_.Find(plan.procedure);
      if (!routine) throw DbError("Could not find stored procedure '" + plan.procedure + "'.");
      std::vector<DbValue> args;
      if (!plan.arguments.empty()) args = Row(plan.arguments, names, params);
      (*routine)(*this, args);
      return 0;
    }
    case Kind::ExecText: {
      const std::vector<DbValue> text = Row(plan.arguments, names, params);
      if (text.empty() || text[0].IsNull()) return 0;
      return Execute(text[0].AsText());
    }
    case Kind::If: {
      const std::vector<DbValue> value = Row(plan.condition, names, params);
      if (!value.empty() && value[0].AsInteger() == 1) return ExecutePlan(*plan.then, params);
      return 0;
    }
    case Kind::Begin:
      BeginTransaction();
      return 0;
    case Kind::Commit:
      Commit();
      return 0;
    case Kind::Rollback:
      Rollback();
      return 0;
  }
  return 0;
}

dialect::Plan SqliteConnection::Translate(std::string_view sql, const Params& params) {
  Open();
  dialect::Plan plan = dialect::Translate(*session_, sql);
  if (params.size() > plan.parameters.size()) {
    throw DbError("statement takes " + std::to_string(plan.parameters.size()) + " parameters, " +
                  std::to_string(params.size()) + " given");
  }
  return plan;
}

std::int64_t SqliteConnection::Execute(std::string_view sql, const Params& params) {
  const dialect::Plan plan = Translate(sql, params);
  ClockScope clock(*this);
  return ExecutePlan(plan, params);
}

std::unique_ptr<RowCursor> SqliteConnection::Query(std::string_view sql, const Params& params) {
  const dialect::Plan plan = Translate(sql, params);
  ClockScope clock(*this);
  if (plan.kind != dialect::Plan::Kind::Statements || plan.atomic || plan.statements.size() != 1) {
    ExecutePlan(plan, params);
    return std::make_unique<EmptyCursor>();
  }
  return std::make_unique<Cursor>(*this, Prepare(plan.statements[0], plan.parameters, params));
}

void SqliteConnection::BeginTransaction() {
  ClockScope clock(*this);
  RawExecute("BEGIN IMMEDIATE");
}
void SqliteConnection::Commit() {
  ClockScope clock(*this);
  RawExecute("COMMIT");
}
void SqliteConnection::Rollback() {
  if (!InTransaction()) return;
  clockPaused_ = true;
  try {
    RawExecute("ROLLBACK");
  } catch (...) {
    clockPaused_ = false;
    throw;
  }
  clockPaused_ = false;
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
