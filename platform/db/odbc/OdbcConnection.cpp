/*
 * Runs SQL through ODBC and returns whole results in memory. A Run checks the text, opens the
 * connection on demand and binds parameters. It reuses the connection's one prepared handle when
 * the text repeats, executes under a Watchdog that cancels past the command timeout, and reads
 * every result to its end; a MemoryCursor then serves the kept rows. OdbcConnection owns the
 * environment and connection handles and switches autocommit off and on for transactions. When a
 * statement fails in a transaction on a SQL Server source, a @@TRANCOUNT probe decides whether the
 * server already rolled back, and Commit then refuses.
 */
#include "platform/db/odbc/OdbcConnection.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "platform/db/dialect/DateTime.h"
#include "platform/db/odbc/OdbcText.h"

namespace tolvaren::db::odbc {

namespace {

// An ODBC handle, freed with its owner.
class Handle {
 public:
  // An environment handle is allocated under SQL_NULL_HANDLE, a connection handle under the
  // environment and a statement handle under the connection.
  Handle(SQLSMALLINT type, SQLHANDLE input) : type_(type) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(type, input, &handle_))) {
      handle_ = SQL_NULL_HANDLE;
      throw DbError("ODBC: cannot allocate a handle (is unixODBC installed?)");
    }
  }
  ~Handle() {
    if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
  }
  // Copies are deleted so that each handle is freed exactly once, by its one owner.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  SQLHANDLE get() const { return handle_; }
  SQLSMALLINT type() const { return type_; }

 private:
  SQLSMALLINT type_;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

struct Diagnostic {
  std::string state;  // of the first record
  std::string text;
};

// Reads the handle's diagnostic records from number 1 until SQLGetDiagRec stops succeeding. Each
// record adds "[state] message" to text, joined by "; ", and only the first record's state is kept
// for the timeout check. The reported length is the full message length, so it is clamped to
// 0..4095 to stay inside the buffer.
Diagnostic Diagnose(const Handle& handle) {
  Diagnostic d;
  for (SQLSMALLINT i = 1;; ++i) {
    // A SQLSTATE is five characters plus the terminator.
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[4096] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetDiagRec(handle.type(), handle.get(), i, state, &native, message,
                                       sizeof message, &length);
    if (!SQL_SUCCEEDED(rc)) break;
    if (d.state.empty()) d.state = reinterpret_cast<const char*>(state);
    if (!d.text.empty()) d.text += "; ";
    d.text +=
        "[" + std::string(reinterpret_cast<const char*>(state)) + "] " +
        std::string(reinterpret_cast<const char*>(message),
                    std::min<std::size_t>(std::max<SQLSMALLINT>(length, 0), sizeof message - 1));
  }
  if (d.text.empty()) d.text = "the ODBC driver reported a failure without a message";
  return d;
}

// The standard states for an expired timeout, an expired connection timeout and a cancelled
// operation; Fail turns these into DbTimeout just like a watchdog cancel.
bool IsTimeoutState(const std::string& state) {
  return state == "HYT00" || state == "HYT01" || state == "HY008";
}

enum class ColumnKind { Integer, Float, DateTime, Binary, Text };

// Chooses how ReadValue fetches a column from the SQL type the driver describes; any type not
// listed, such as the character types, is read as text.
ColumnKind KindOf(SQLSMALLINT type) {
  switch (type) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
      return ColumnKind::Integer;
    case SQL_DECIMAL:  // decimal and money come as floats, as the embedded store gives them
    case SQL_NUMERIC:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return ColumnKind::Float;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATETIME:
    case SQL_TIMESTAMP:
      return ColumnKind::DateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return ColumnKind::Binary;
    default:
      return ColumnKind::Text;
  }
}

struct Column {
  std::string name;
  ColumnKind kind = ColumnKind::Text;
};

// row_ starts at the largest size_t, so the first Next wraps it to 0. Value throws before the
// first Next and after Next has returned false, since row_ is then at least the row count.
class MemoryCursor : public RowCursor {
 public:
  MemoryCursor(std::vector<Column> columns, std::vector<std::vector<DbValue>> rows)
      : columns_(std::move(columns)), rows_(std::move(rows)) {}
  bool Next() override { return ++row_ < rows_.size(); }
  int ColumnCount() const override { return static_cast<int>(columns_.size()); }
  std::string ColumnName(int column) const override { return columns_.at(column).name; }
  DbValue Value(int column) const override {
    if (row_ >= rows_.size()) throw DbError("no current row");
    return rows_[row_].at(column);
  }

 private:
  std::vector<Column> columns_;
  std::vector<std::vector<DbValue>> rows_;
  std::size_t row_ = static_cast<std::size_t>(-1);
};

// A text or binary value read piece by piece, so that long values come back whole. The first
// piece is small: some drivers fill the whole buffer they are given.
template <typename Out>
bool ReadPieces(const Handle& stmt, SQLUSMALLINT column, SQLSMALLINT cType, Out& out,
                const std::function<void(const Diagnostic&)>& fail) {
  // The first piece goes into a 512-byte stack buffer; only a value longer than that allocates.
  char small[512];
  std::vector<char> large;
  char* buffer = small;
  std::size_t capacity = sizeof small;
  // For SQL_C_CHAR the driver ends each piece with a zero byte that is not data; binary pieces use
  // the whole buffer.
  const std::size_t terminator = cType == SQL_C_CHAR ? 1 : 0;
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc =
        SQLGetData(stmt.get(), column, cType, buffer, static_cast<SQLLEN>(capacity), &indicator);
    // SQL_NO_DATA means nothing of the value is left to read; what was appended so far is the
    // value.
    if (rc == SQL_NO_DATA) return true;
    if (!SQL_SUCCEEDED(rc)) fail(Diagnose(stmt));
    // A null leaves out untouched and returns false, which the callers turn into a null DbValue.
    if (indicator == SQL_NULL_DATA) return false;
    const std::size_t room = capacity - terminator;
    // A piece is whole when the driver reports a known length that fits. With SQL_NO_TOTAL or a
    // longer length the buffer is full, minus the terminator. E.g. 700 bytes of text in the
    // 512-byte buffer: indicator 700 > room 511, so 511 bytes are taken and more follows.
    const bool whole =
        indicator != SQL_NO_TOTAL && indicator >= 0 && static_cast<std::size_t>(indicator) <= room;
    const std::size_t got = whole ? static_cast<std::size_t>(indicator) : room;
    out.insert(out.end(), buffer, buffer + got);
    if (rc == SQL_SUCCESS) return true;  // SQL_SUCCESS_WITH_INFO: more to come
    if (large.empty()) {
      // The large buffer is sized once, from what remains plus the terminator, clamped to 64
      // KiB..4 MiB. Longer values take several large pieces. In the example, rest = 700 - 511 =
      // 189, and 190 rounds up to 65536.
      const std::size_t rest = indicator > 0 ? static_cast<std::size_t>(indicator) - got : 0;
      large.resize(std::clamp<std::size_t>(rest + terminator, 65536, 1 << 22));
      buffer = large.data();
      capacity = large.size();
    }
  }
}

}  // namespace

// Members are destroyed in reverse order of declaration: the prepared statement first, then the
// connection, then the environment, each child before its parent.
struct OdbcConnection::Handles {
  Handle env{SQL_HANDLE_ENV, SQL_NULL_HANDLE};
  std::unique_ptr<Handle> dbc;
  // Set only once SQLDriverConnect has succeeded; Close disconnects only then.
  bool connected = false;
  // The last statement run with parameters stays prepared: the same text runs again without
  // a new prepare.
  std::unique_ptr<Handle> prepared;
  std::string preparedSql;
};

// Stops a statement that runs past the command timeout with SQLCancel from a thread of its
// own, whatever the driver does with the timeout attribute.
class OdbcConnection::Watchdog {
 public:
  // stop_ is set under the lock so that Loop sees it on waking. A statement that is still armed is
  // not cancelled.
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  // A zero or negative timeout arms nothing, so the matching Disarm reports false. The thread
  // starts at the first armed statement and serves every later one. Arming replaces the earlier
  // statement and deadline and clears fired_.
  void Arm(SQLHSTMT stmt, int seconds) {
    if (seconds <= 0) return;
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    stmt_ = stmt;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    armed_ = true;
    fired_ = false;
    wake_.notify_all();
  }
  // Whether the statement was cancelled.
  bool Disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
    stmt_ = SQL_NULL_HSTMT;
    // Reading and clearing fired_ together means a cancel is reported once, to the first Disarm
    // after it.
    return std::exchange(fired_, false);
  }

 private:
  // While unarmed it waits for a notify. While armed it waits until the deadline, and any earlier
  // wake (Arm, Disarm, stop or a spurious one) loops to re-read the state. It cancels only on a
  // timed-out wait with the statement still armed and the clock past the current deadline_, which
  // a fresh Arm may have moved.
  void Loop() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      if (!armed_) {
        wake_.wait(lock);
        continue;
      }
      if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
          std::chrono::steady_clock::now() >= deadline_) {
        // SQLCancel runs on this thread while the caller is inside an execute or fetch. It is
        // called under the mutex, so Disarm cannot clear stmt_ during the call.
        SQLCancel(stmt_);
        fired_ = true;
        armed_ = false;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
  std::chrono::steady_clock::time_point deadline_;
  bool armed_ = false;
  bool fired_ = false;
  bool stop_ = false;
};

// One statement: bound, run, and every result read to its end.
class OdbcConnection::Run {
 public:
  // The text is checked and every name resolved before Open, so a missing value throws without
  // touching the server. Text without parameters runs through SQLExecDirect on a handle of its
  // own. Text with parameters runs on the connection's prepared handle, prepared again only when
  // the text differs from last time.
  Run(OdbcConnection& owner, std::string_view sql, const Params& params, bool checked)
      : owner_(owner) {
    const Placeholders text = owner_.Checked(sql, checked);
    // order gives, for each "?" in turn, the index of its name, which is also the index into
    // params. Values follow the first appearance of each name: ":a, :b, :a" gives order 0, 1, 0
    // and needs two values.
    for (std::size_t k = 0; k < text.order.size(); ++k)
      if (text.order[k] >= params.size())
        throw DbError("no value given for the parameter :" + text.names[text.order[k]]);
    owner_.Open();
    Handles& h = *owner_.handles_;
    if (text.order.empty()) {
      local_ = std::make_unique<Handle>(SQL_HANDLE_STMT, h.dbc->get());
      stmt_ = local_.get();
    } else {
      if (!h.prepared || h.preparedSql != text.sql) {
        // The old handle is dropped before preparing, so a failed prepare leaves nothing cached
        // and the next Run prepares again.
        h.prepared.reset();
        h.preparedSql.clear();
        auto fresh = std::make_unique<Handle>(SQL_HANDLE_STMT, h.dbc->get());
        if (!SQL_SUCCEEDED(SQLPrepare(fresh->get(), Chars(text.sql),
                                      static_cast<SQLINTEGER>(text.sql.size()))))
          Fail(Diagnose(*fresh));
        h.prepared = std::move(fresh);
        h.preparedSql = text.sql;
      }
      stmt_ = h.prepared.get();
      // Closes any cursor still open on the reused handle before new parameters are bound.
      SQLFreeStmt(stmt_->get(), SQL_CLOSE);
      Bind(text.order, params);
    }
    // The driver's own query timeout is set as well; a value of 0 means no limit to ODBC and arms
    // no watchdog.
    SQLSetStmtAttr(stmt_->get(), SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(owner_.timeoutSeconds_)), 0);
    owner_.watchdog_->Arm(stmt_->get(), owner_.timeoutSeconds_);
    const SQLRETURN rc =
        text.order.empty()
            ? SQLExecDirect(stmt_->get(), Chars(text.sql), static_cast<SQLINTEGER>(text.sql.size()))
            : SQLExecute(stmt_->get());
    // "No data" is a statement that changed no rows.
    if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc)) Fail(Diagnose(*stmt_));
  }

  // Closing the cursor leaves a cached prepared handle ready for the next Run; a handle of its own
  // is freed with local_.
  ~Run() {
    owner_.watchdog_->Disarm();
    if (stmt_) SQLFreeStmt(stmt_->get(), SQL_CLOSE);
  }

  // Reads every result; the rows of the first result with columns are kept when asked.
  std::int64_t ReadAll(bool keepRows) {
    // changed sums the positive row counts of results without columns; -1 (unknown) and 0 add
    // nothing. E.g. an insert of 3 rows and then an update of 2 give 5.
    std::int64_t changed = 0;
    bool kept = false;
    for (;;) {
      SQLSMALLINT columnCount = 0;
      SQLNumResultCols(stmt_->get(), &columnCount);
      if (columnCount > 0) {
        const bool keep = keepRows && !kept;
        ReadRows(columnCount, keep);
        kept = kept || keep;
      } else {
        SQLLEN count = 0;
        if (SQL_SUCCEEDED(SQLRowCount(stmt_->get(), &count)) && count > 0) changed += count;
      }
      const SQLRETURN rc = SQLMoreResults(stmt_->get());
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) Fail(Diagnose(*stmt_));
    }
    // A cancel that fired while results were read still ends as a timeout, even when every call
    // succeeded.
    if (owner_.watchdog_->Disarm()) TimedOut();
    return changed;
  }

  std::vector<Column> columns;
  std::vector<std::vector<DbValue>> rows;

 private:
  // ODBC takes input strings as non-const SQLCHAR pointers.
  static SQLCHAR* Chars(const std::string& s) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.data()));
  }

  [[noreturn]] void TimedOut() {
    throw DbTimeout("statement stopped after the command timeout of " +
                    std::to_string(owner_.timeoutSeconds_) + " s");
  }

  // Disarm must come first. NoteFailureInTransaction may run a probe Run, whose own Disarm would
  // otherwise consume a fired cancel and turn this timeout into a plain error.
  [[noreturn]] void Fail(const Diagnostic& d) {
    const bool cancelled = owner_.watchdog_->Disarm();
    owner_.NoteFailureInTransaction();
    if (cancelled || IsTimeoutState(d.state)) TimedOut();
    throw DbError(d.text);
  }

  // Binds each "?" in turn, with k + 1 as its ODBC number. The pointers must stay valid through
  // the execute. Numbers live in bound_, which is sized once so its slots never move. Text and
  // blobs point into the caller's params, and empty values point at a static byte.
  void Bind(const std::vector<std::size_t>& order, const Params& params) {
    static char empty = 0;
    bound_.assign(order.size(), {});
    for (std::size_t k = 0; k < order.size(); ++k) {
      const DbValue& v = params[order[k]];
      Slot& slot = bound_[k];
      SQLSMALLINT cType = SQL_C_CHAR, sqlType = SQL_WVARCHAR;
      SQLULEN size = 1;
      SQLPOINTER data = &empty;
      SQLLEN length = 0;
      SQLSMALLINT digits = 0;
      // A null asks the driver for the parameter's type. If SQLDescribeParam fails, described 0
      // makes BindingForNull use the null type the DbValue carries. Binary SQL types bind from C
      // binary, the rest from C char.
      if (v.IsNull()) {
        SQLSMALLINT described = 0, describedDigits = 0, nullable = 0;
        SQLULEN describedSize = 0;
        if (!SQL_SUCCEEDED(SQLDescribeParam(stmt_->get(), static_cast<SQLUSMALLINT>(k + 1),
                                            &described, &describedSize, &describedDigits,
                                            &nullable)))
          described = 0;
        const NullBinding b =
            BindingForNull(described, describedSize, describedDigits, v.NullTypeOf());
        const bool binary =
            b.sqlType == SQL_BINARY || b.sqlType == SQL_VARBINARY || b.sqlType == SQL_LONGVARBINARY;
        cType = binary ? SQL_C_BINARY : SQL_C_CHAR;
        sqlType = b.sqlType;
        size = b.size;
        digits = b.digits;
        slot.indicator = SQL_NULL_DATA;
      } else if (v.IsInteger()) {
        slot.integer = v.AsInteger();
        cType = SQL_C_SBIGINT;
        sqlType = SQL_BIGINT;
        // 19 digits cover any signed 64-bit value; 15 below is the column size ODBC gives
        // SQL_DOUBLE.
        size = 19;
        data = &slot.integer;
        slot.indicator = 0;
      } else if (v.IsFloat()) {
        slot.number = v.AsFloat();
        cType = SQL_C_DOUBLE;
        sqlType = SQL_DOUBLE;
        size = 15;
        data = &slot.number;
        slot.indicator = 0;
      } else if (v.IsBlob()) {
        const Blob& b = std::get<Blob>(v.Raw());
        cType = SQL_C_BINARY;
        sqlType = SQL_LONGVARBINARY;
        // The column size is at least 1 even for an empty blob, whose length is 0.
        size = std::max<SQLULEN>(b.size(), 1);
        if (!b.empty()) data = const_cast<std::uint8_t*>(b.data());
        length = static_cast<SQLLEN>(b.size());
        slot.indicator = length;
      } else {
        // Text goes as C char bytes to a wide SQL type, which leaves the conversion to the driver.
        // Beyond 4000 bytes the long type is used, so a 5000-byte string binds SQL_WLONGVARCHAR
        // with size 5000.
        const std::string& t = std::get<std::string>(v.Raw());
        sqlType = t.size() <= 4000 ? SQL_WVARCHAR : SQL_WLONGVARCHAR;
        size = std::max<SQLULEN>(t.size(), 1);
        if (!t.empty()) data = const_cast<char*>(t.data());
        length = static_cast<SQLLEN>(t.size());
        slot.indicator = length;
      }
      const SQLRETURN rc =
          SQLBindParameter(stmt_->get(), static_cast<SQLUSMALLINT>(k + 1), SQL_PARAM_INPUT, cType,
                           sqlType, size, digits, data, length, &slot.indicator);
      if (!SQL_SUCCEEDED(rc)) Fail(Diagnose(*stmt_));
    }
  }

  // Columns are described only for a kept result. Rows of every other result are still fetched to
  // the end, so that SQLMoreResults can move on.
  void ReadRows(SQLSMALLINT columnCount, bool keep) {
    if (keep) {
      for (SQLUSMALLINT i = 1; i <= columnCount; ++i) {
        SQLCHAR name[512] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(stmt_->get(), i, name, sizeof name, &nameLength, &type, &size, &digits,
                       &nullable);
        // The name is taken up to its terminator; nameLength is not used.
        columns.push_back({reinterpret_cast<const char*>(name), KindOf(type)});
      }
    }
    for (;;) {
      const SQLRETURN rc = SQLFetch(stmt_->get());
      if (rc == SQL_NO_DATA) return;
      if (!SQL_SUCCEEDED(rc)) Fail(Diagnose(*stmt_));
      if (!keep) continue;
      std::vector<DbValue> row;
      row.reserve(columns.size());
      for (std::size_t i = 0; i < columns.size(); ++i)
        row.push_back(ReadValue(static_cast<SQLUSMALLINT>(i + 1), columns[i].kind));
      rows.push_back(std::move(row));
    }
  }

  // Each fixed-size kind is a single SQLGetData into a local, so no buffer length is needed; text
  // and binary go through ReadPieces.
  DbValue ReadValue(SQLUSMALLINT column, ColumnKind kind) {
    const auto fail = [this](const Diagnostic& d) { Fail(d); };
    SQLLEN indicator = 0;
    switch (kind) {
      case ColumnKind::Integer: {
        SQLBIGINT v = 0;
        if (!SQL_SUCCEEDED(SQLGetData(stmt_->get(), column, SQL_C_SBIGINT, &v, 0, &indicator)))
          Fail(Diagnose(*stmt_));
        return indicator == SQL_NULL_DATA ? DbValue() : DbValue(static_cast<std::int64_t>(v));
      }
      case ColumnKind::Float: {
        double v = 0;
        if (!SQL_SUCCEEDED(SQLGetData(stmt_->get(), column, SQL_C_DOUBLE, &v, 0, &indicator)))
          Fail(Diagnose(*stmt_));
        return indicator == SQL_NULL_DATA ? DbValue() : DbValue(v);
      }
      case ColumnKind::DateTime: {
        SQL_TIMESTAMP_STRUCT t{};
        if (!SQL_SUCCEEDED(
                SQLGetData(stmt_->get(), column, SQL_C_TYPE_TIMESTAMP, &t, 0, &indicator)))
          Fail(Diagnose(*stmt_));
        if (indicator == SQL_NULL_DATA) return {};
        // ODBC gives the fraction in nanoseconds, and dividing by 1000000 keeps whole
        // milliseconds: 123456789 becomes 123.
        return DbValue(dialect::FormatStored(
            dialect::DateTime::FromParts(t.year, t.month, t.day, t.hour, t.minute, t.second,
                                         static_cast<int>(t.fraction / 1000000))));
      }
      case ColumnKind::Binary: {
        Blob bytes;
        if (!ReadPieces(*stmt_, column, SQL_C_BINARY, bytes, fail)) return {};
        return DbValue(std::move(bytes));
      }
      case ColumnKind::Text:
        break;
    }
    std::string text;
    if (!ReadPieces(*stmt_, column, SQL_C_CHAR, text, fail)) return {};
    return DbValue(std::move(text));
  }

  // Holds what a numeric parameter points at, and the indicator ODBC reads at execute:
  // SQL_NULL_DATA for null, otherwise the byte length (0 for numbers).
  struct Slot {
    SQLLEN indicator = 0;
    SQLBIGINT integer = 0;
    double number = 0;
  };

  OdbcConnection& owner_;
  std::unique_ptr<Handle> local_;
  // Points at either local_ or the connection's prepared handle; the Run owns only local_.
  Handle* stmt_ = nullptr;
  std::vector<Slot> bound_;
};

// A reparse is skipped only for checked text equal to the last checked text. An unchecked call
// always reparses and clears checkedSql_. Run copies the result, and that matters: Open, which
// runs after it, sends the session settings through Checked again.
const Placeholders& OdbcConnection::Checked(std::string_view sql, bool check) {
  // The same text again (a loop of inserts) needs no second reading.
  if (!check || sql != checkedSql_) {
    if (check) CheckOneStatement(sql);
    checked_ = QuestionMarks(sql);
    checkedSql_ = check ? std::string(sql) : std::string();
  }
  return checked_;
}

// Nothing connects here; the first Open or statement does. The watchdog lives as long as the
// connection.
OdbcConnection::OdbcConnection(std::string connectionString, std::string describe,
                               int loginTimeoutSeconds)
    : connectionString_(std::move(connectionString)),
      describe_(std::move(describe)),
      loginTimeoutSeconds_(loginTimeoutSeconds),
      watchdog_(std::make_unique<Watchdog>()) {}

OdbcConnection::~OdbcConnection() {
  try {
    Close();
  } catch (...) {
    // Closing a broken connection has nothing left to report to.
  }
}

bool OdbcConnection::IsOpen() const {
  return handles_ && handles_->connected;
}

// The handles are built in a local and stored only after connecting, so a failed connect frees
// them and leaves the connection closed. The DBMS name sets isSqlServer_, which turns on the
// session settings and the transaction probe.
void OdbcConnection::Open() {
  if (IsOpen()) return;
  auto h = std::make_unique<Handles>();
  // ODBC requires the version on the environment before any connection handle is allocated under
  // it.
  SQLSetEnvAttr(h->env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  h->dbc = std::make_unique<Handle>(SQL_HANDLE_DBC, h->env.get());
  SQLSetConnectAttr(h->dbc->get(), SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds_)), 0);
  // SQLDriverConnect takes a non-const pointer, so a copy is passed.
  std::string text = connectionString_;
  const SQLRETURN rc = SQLDriverConnect(
      h->dbc->get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
      static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    const Diagnostic d = Diagnose(*h->dbc);
    throw DbError("cannot connect to " + describe_ + ": " + d.text);
  }
  h->connected = true;
  SQLCHAR dbms[256] = {};
  SQLSMALLINT length = 0;
  SQLGetInfo(h->dbc->get(), SQL_DBMS_NAME, dbms, sizeof dbms, &length);
  isSqlServer_ = std::string_view(reinterpret_cast<const char*>(dbms)).find("SQL Server") !=
                 std::string_view::npos;
  // handles_ must be set before the session settings run. Each Run calls Open, which returns early
  // only when IsOpen.
  handles_ = std::move(h);
  if (isSqlServer_)
    for (const char* setting : SessionSettings()) Run(*this, setting, {}, false).ReadAll(false);
}

// Rolls back an open transaction and frees the prepared statement before disconnecting. A second
// call does nothing.
void OdbcConnection::Close() {
  if (!handles_) return;
  if (inTransaction_) {
    SQLEndTran(SQL_HANDLE_DBC, handles_->dbc->get(), SQL_ROLLBACK);
    inTransaction_ = false;
  }
  handles_->prepared.reset();
  if (handles_->connected) SQLDisconnect(handles_->dbc->get());
  handles_.reset();
}

// Work is marked only after every result was read without error; a later failure then prompts the
// @@TRANCOUNT probe.
std::int64_t OdbcConnection::Execute(std::string_view sql, const Params& params) {
  Run run(*this, sql, params, true);
  const std::int64_t changed = run.ReadAll(false);
  if (inTransaction_) workInTransaction_ = true;
  return changed;
}

// All rows are read before returning, so the cursor holds no ODBC state and outlives later
// statements.
std::unique_ptr<RowCursor> OdbcConnection::Query(std::string_view sql, const Params& params) {
  Run run(*this, sql, params, true);
  run.ReadAll(true);
  if (inTransaction_) workInTransaction_ = true;
  return std::make_unique<MemoryCursor>(std::move(run.columns), std::move(run.rows));
}

void OdbcConnection::BeginTransaction() {
  Open();
  if (inTransaction_) throw DbError("a transaction is already open");
  if (!SQL_SUCCEEDED(SQLSetConnectAttr(handles_->dbc->get(), SQL_ATTR_AUTOCOMMIT,
                                       reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
    throw DbError(Diagnose(*handles_->dbc).text);
  inTransaction_ = true;
  transactionLost_ = false;
  workInTransaction_ = false;
}

void OdbcConnection::Commit() {
  EndTransaction(true);
}

void OdbcConnection::Rollback() {
  EndTransaction(false);
}

// The flags are cleared before the server is called, so the connection leaves the transaction even
// when SQLEndTran fails. A lost transaction is rolled back even on Commit, which throws once
// autocommit is back on. Diagnose runs before SQLSetConnectAttr, whose call would clear the
// handle's records.
void OdbcConnection::EndTransaction(bool commit) {
  if (!inTransaction_ || !handles_) throw DbError("no transaction is open");
  const bool lost = transactionLost_;
  inTransaction_ = false;
  transactionLost_ = false;
  const SQLRETURN rc =
      SQLEndTran(SQL_HANDLE_DBC, handles_->dbc->get(), commit && !lost ? SQL_COMMIT : SQL_ROLLBACK);
  const Diagnostic d = SQL_SUCCEEDED(rc) ? Diagnostic{} : Diagnose(*handles_->dbc);
  SQLSetConnectAttr(handles_->dbc->get(), SQL_ATTR_AUTOCOMMIT,
                    reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  if (!SQL_SUCCEEDED(rc)) throw DbError(d.text);
  if (commit && lost)
    throw DbError("the server rolled the transaction back after an error; nothing was committed");
}

// Called from Fail before the error is thrown. The probe runs unchecked, and a count of 0, no row
// or a failing probe all mark the transaction lost.
void OdbcConnection::NoteFailureInTransaction() {
  if (!inTransaction_ || !isSqlServer_ || !workInTransaction_ || transactionLost_) return;
  // Some errors end the server's transaction; the statements after them would start a new one,
  // and a commit would keep only those.
  try {
    Run probe(*this, "SELECT @@TRANCOUNT", {}, false);
    probe.ReadAll(true);
    transactionLost_ =
        probe.rows.empty() || probe.rows[0].empty() || probe.rows[0][0].AsInteger() == 0;
  } catch (const std::exception&) {
    transactionLost_ = true;
  }
}

}  // namespace tolvaren::db::odbc
