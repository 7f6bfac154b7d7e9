// The dialect layer's overhead on a fill's expression item: the same SELECT .. INTO work as
// SQL Server text through the layer and as SQLite written by hand, on one database.
//
//   bench_db_dialect [--persons=N]   (default 100000 persons, 5 history records each)
//
// The ratio Layer/Direct is the translation and run-time function overhead (goal: below 1.3).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/db/SqliteConnection.h"

namespace {

using tolvaren::db::SqliteConnection;

// Read from --persons=N in main before any benchmark runs, so it sets the size of the database and
// the row count CheckRows expects.
int g_persons = 100000;

// The database lives in a temporary folder named after the process id, so benchmark runs at the
// same time never share a file.
struct Fixture {
  std::filesystem::path dir;
  std::unique_ptr<SqliteConnection> connection;

  Fixture() {
    dir = std::filesystem::temp_directory_path() /
          ("tolvaren-bench-dialect-" + std::to_string(::getpid()));
    // Emptying the folder first means the CREATE TABLE statements below never meet tables left by
    // an earlier run with the same process id.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    connection = std::make_unique<SqliteConnection>(dir / "bench.db",
                                                    SqliteConnection::OpenMode::CreateIfMissing);
    auto& c = *connection;
    c.Execute(
        "CREATE TABLE A01 (PersonID VARCHAR(10) PRIMARY KEY, B0001 VARCHAR(20), A0101 VARCHAR(40), "
        "A0105 FLOAT, A0111 DATETIME, DispOrder INT)");
    c.Execute(
        "CREATE TABLE A04 (PersonID VARCHAR(10), DispOrder INT, A0405 VARCHAR(50), A0410 "
        "DATETIME)");
    c.Execute("CREATE INDEX IX_A04 ON A04 (PersonID, DispOrder)");
    // Written in SQL Server syntax (IDENTITY) and passed through the connection's Execute, like
    // the layer's own statements.
    c.Execute(
        "Create Table P_VUVExRefresh (PersonID varchar(10), DispOrder Int IDENTITY (1, 1) NOT "
        "Null)");
    // The rows go in on the raw handle inside one transaction, with two prepared statements reused
    // for every row; without BEGIN each insert would be its own SQLite transaction.
    sqlite3* db = c.Handle();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* person = nullptr;
    sqlite3_stmt* history = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO A01 VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &person, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO A04 VALUES (?1, ?2, ?3, ?4)", -1, &history, nullptr);
    static const char* kNames[] = {"张", "李", "王", "赵", "刘", "陈", "杨", "黄"};
    for (int i = 0; i < g_persons; ++i) {
      // For i = 42: id "00000042", name "王陈42", birth "1992-07-15" (50+42, 1+42%12, 1+42%28).
      char id[16];
      std::snprintf(id, sizeof id, "%08d", i);
      const std::string name =
          std::string(kNames[i % 8]) + kNames[(i / 8) % 8] + std::to_string(i % 100);
      char birth[16];
      std::snprintf(birth, sizeof birth, "19%02d-%02d-%02d", 50 + i % 50, 1 + i % 12, 1 + i % 28);
      // SQLITE_TRANSIENT makes SQLite copy the id, name and birth buffers, which the next loop
      // rewrites; SQLITE_STATIC is used only for string literals.
      sqlite3_bind_text(person, 1, id, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(person, 2, i % 3 ? "U1" : "U2", -1, SQLITE_STATIC);
      sqlite3_bind_text(person, 3, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(person, 4, i * 0.5);
      sqlite3_bind_text(person, 5, birth, -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(person, 6, i);
      sqlite3_step(person);
      sqlite3_reset(person);
      // Each person gets five records with DispOrder 1 to 5, so the latest record is always k = 5,
      // "学历5".
      for (int k = 1; k <= 5; ++k) {
        sqlite3_bind_text(history, 1, id, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(history, 2, k);
        const std::string degree = "学历" + std::to_string(k);
        sqlite3_bind_text(history, 3, degree.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(history, 4, "2000-09-01", -1, SQLITE_STATIC);
        sqlite3_step(history);
        sqlite3_reset(history);
      }
    }
    sqlite3_finalize(person);
    sqlite3_finalize(history);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Every person is listed, so the expression item must yield exactly g_persons rows.
    c.Execute(
        "Insert Into P_VUVExRefresh (PersonID) select A01.PersonID From A01 ORDER BY A01.B0001, "
        "A01.DispOrder");
  }
  ~Fixture() {
    connection.reset();
    std::filesystem::remove_all(dir);
  }
};

// Built on the first call, outside the timed loops, and destroyed at exit, which removes the
// folder.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// The fill's expression item: a text formula over A01 and the latest A04 record.
const char* kLayer =
    "Select A01.PersonID, (IsNull(A0101,'') + '(' + Convert(varchar(50), Year(A0111), 102) + ')' "
    "+ IsNull(A04.A0405,'')) As ExprItem Into P_VUVExRefreshItem  FROM A01  LEFT JOIN "
    "(SELECT a.PersonID,A0405 FROM A04 AS a WHERE ((a.DispOrder=(SELECT MAX(b.DispOrder) FROM A04 "
    "as b  WHERE a.PersonID=b.PersonID)))) AS A04 on A01.PersonID=A04.PersonID  Where "
    "A01.PersonID in (Select PersonID From P_VUVExRefresh)";

// The same work in plain SQLite: || for +, ifnull for IsNull, and the year as the first four
// characters of the stored text made an integer ("1992-07-15" gives 1992). CREATE TABLE AS stands
// in for SELECT INTO.
const char* kDirect =
    "CREATE TABLE P_VUVExRefreshItem AS SELECT A01.PersonID, (ifnull(A0101,'') || '(' || "
    "CAST(CAST(substr(A0111, 1, 4) AS INTEGER) AS TEXT) || ')' || ifnull(A04.A0405,'')) AS "
    "ExprItem "
    "FROM A01 LEFT JOIN (SELECT a.PersonID, A0405 FROM A04 AS a WHERE a.DispOrder = (SELECT "
    "MAX(b.DispOrder) FROM A04 AS b WHERE a.PersonID = b.PersonID)) AS A04 ON A01.PersonID = "
    "A04.PersonID WHERE A01.PersonID IN (SELECT PersonID FROM P_VUVExRefresh)";

// Both queries create the table, so it is dropped before each iteration, with timing paused.
void DropItem(SqliteConnection& c) {
  sqlite3_exec(c.Handle(), "DROP TABLE IF EXISTS P_VUVExRefreshItem", nullptr, nullptr, nullptr);
}

// Checked once, after the last iteration. Each person has one A01 row and one record with the
// highest DispOrder, so the count equals g_persons.
void CheckRows(benchmark::State& state, SqliteConnection& c) {
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(c.Handle(), "SELECT COUNT(*) FROM P_VUVExRefreshItem", -1, &count, nullptr);
  sqlite3_step(count);
  if (sqlite3_column_int(count, 0) != g_persons) state.SkipWithError("wrong row count");
  sqlite3_finalize(count);
}

// Execute takes the SQL Server text on every iteration, so translating it is part of the time
// measured.
void BM_ExpressionItemThroughLayer(benchmark::State& state) {
  auto& c = *Shared().connection;
  for (auto _ : state) {
    state.PauseTiming();
    DropItem(c);
    state.ResumeTiming();
    c.Execute(kLayer);
  }
  CheckRows(state, c);
}

void BM_ExpressionItemDirectSqlite(benchmark::State& state) {
  auto& c = *Shared().connection;
  for (auto _ : state) {
    state.PauseTiming();
    DropItem(c);
    state.ResumeTiming();
    char* error = nullptr;
    // The message from sqlite3_exec is freed after it is reported; returning here skips the row
    // check.
    if (sqlite3_exec(c.Handle(), kDirect, nullptr, nullptr, &error) != SQLITE_OK) {
      state.SkipWithError(error ? error : "failed");
      sqlite3_free(error);
      return;
    }
  }
  CheckRows(state, c);
}

// Registered first, so the direct run comes before the layer run; each repeats for at least 2 s.
BENCHMARK(BM_ExpressionItemDirectSqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ExpressionItemThroughLayer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // Parsed before Initialize and before Shared builds the database; "--persons=" is 10 characters,
  // so atoi reads from the eleventh.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--persons=", 0) == 0) g_persons = std::atoi(arg.c_str() + 10);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
