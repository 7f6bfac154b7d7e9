// The demo database build (goal: 100,000 persons in under 10 s) and the history-item work table
// of the fill through sp_GetItemHistoryEx2 against the same work written directly in SQLite:
// the counter "ratio" against the procedure's algorithm written by hand (goal: below 1.3),
// "sql_ratio" against one hand-written SQLite statement that gives the same table.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "demo/DemoDatabase.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/suite/SuiteObjects.h"

namespace {

using tolvaren::db::DbValue;
using tolvaren::db::SqliteConnection;

std::filesystem::path BenchDir() {
  auto dir = std::filesystem::temp_directory_path() / "tolvaren-bench-db-suite";
  std::filesystem::create_directories(dir);
  return dir;
}

tolvaren::db::DemoOptions Options(std::int64_t persons) {
  tolvaren::db::DemoOptions options;
  options.persons = persons;
  options.seed = 1;
  options.computerName = "BENCH";
  return options;
}

void BM_BuildDemoDatabase(benchmark::State& state) {
  const auto file = BenchDir() / "build.db";
  for (auto _ : state) tolvaren::db::BuildDemoDatabase(file, Options(state.range(0)));
  state.counters["persons_per_s"] = benchmark::Counter(
      static_cast<double>(state.range(0)) * state.iterations(), benchmark::Counter::kIsRate);
  std::filesystem::remove(file);
}
BENCHMARK(BM_BuildDemoDatabase)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// 100,000 persons with exactly 5 records each in A07, all of them in the person table.
SqliteConnection& HistoryDatabase() {
  static const auto file = [] {
    auto f = BenchDir() / "history.db";
    tolvaren::db::BuildDemoDatabase(f, Options(100000));
    SqliteConnection db(f);
    db.Execute("CREATE TABLE A07 (PersonID VARCHAR(10), DispOrder INT, A0705 VARCHAR(40))");
    db.Execute(
        "INSERT INTO A07 SELECT PersonID, k, A0101 + '-' + CONVERT(varchar(1), k) FROM A01, "
        "(SELECT 1 AS k UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL "
        "SELECT 5) AS K ORDER BY PersonID, k");
    db.Execute("CREATE INDEX IX_A07 ON A07 (PersonID, DispOrder)");
    db.Execute("CREATE TABLE PT (PersonID VARCHAR(10), DispOrder INT)");
    db.Execute("INSERT INTO PT SELECT PersonID, DispOrder FROM A01");
    return f;
  }();
  static SqliteConnection db(file);
  static const bool installed = (tolvaren::db::InstallSuiteObjects(db), true);
  (void)installed;
  return db;
}

template <typename F>
double Seconds(F&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The procedure's own algorithm written by hand on the handle: the records of the persons in
// pick order, counted per person, the picked values joined, the rows loaded with one prepared
// statement. Positions first..last (last 0: to the end).
void HandWritten(sqlite3* db, bool descending, int first, int last) {
  const std::string dir = descending ? " DESC" : " ASC";
  sqlite3_exec(db,
               "DROP TABLE IF EXISTS Direct; CREATE TABLE Direct (PersonID VARCHAR(50), ExprItem "
               "VARCHAR(200)); BEGIN",
               nullptr, nullptr, nullptr);
  // The person filter is a condition on A01, as the procedure takes it.
  const std::string read =
      "SELECT PersonID, A0705 FROM A07 WHERE PersonID IN (SELECT A01.PersonID FROM A01 WHERE "
      "A01.PersonID IN (SELECT PersonID FROM PT)) ORDER BY PersonID" +
      dir + ", DispOrder" + dir + ", rowid" + dir;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, read.c_str(), -1, &select, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO Direct VALUES (?1, ?2)", -1, &insert, nullptr);
  std::string person, value;
  int position = 0, picked = 0;
  auto flush = [&] {
    if (picked == 0) return;
    sqlite3_bind_text(insert, 1, person.data(), static_cast<int>(person.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  };
  while (sqlite3_step(select) == SQLITE_ROW) {
    const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
    if (person != id) {
      flush();
      person = id;
      value.clear();
      position = picked = 0;
    }
    ++position;
    if (position < first || (last > 0 && position > last)) continue;
    if (picked++ > 0) value += '\n';
    value += reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
  }
  flush();
  sqlite3_finalize(select);
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// ratio: the procedure against its algorithm written by hand in SQLite (the layer's and the
// routine's overhead); sql_ratio: against one SQL statement that gives the same table.
void HistoryItem(benchmark::State& state, const char* mode, int n, bool descending, int first,
                 int last, const char* statement) {
  SqliteConnection& db = HistoryDatabase();
  const auto* ex2 = db.Routines().Find("sp_GetItemHistoryEx2");
  double procedure = 0, hand = 0, sql = 0;
  for (auto _ : state) {
    procedure += Seconds([&] {
      (*ex2)(db, {"A07", "A0705", mode, n, 0, "p_", "A01.PersonID IN (Select PersonID From PT)",
                  "Item", "", "", 0, 0});
    });
    hand += Seconds([&] { HandWritten(db.Handle(), descending, first, last); });
    sql += Seconds([&] {
      const std::string text = std::string("DROP TABLE IF EXISTS Direct; ") + statement;
      if (sqlite3_exec(db.Handle(), text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db.Handle()));
      }
    });
  }
  state.counters["procedure_ms"] = 1000 * procedure / state.iterations();
  state.counters["direct_ms"] = 1000 * hand / state.iterations();
  state.counters["sql_ms"] = 1000 * sql / state.iterations();
  state.counters["ratio"] = procedure / hand;
  state.counters["sql_ratio"] = procedure / sql;
}

// The latest record of each person.
void BM_HistoryItemLatest(benchmark::State& state) {
  HistoryItem(state, "DescPosN", 1, true, 1, 1,
              "CREATE TABLE Direct AS SELECT PersonID, A0705 AS ExprItem FROM (SELECT PersonID, "
              "A0705, ROW_NUMBER() OVER (PARTITION BY PersonID ORDER BY DispOrder DESC, rowid "
              "DESC) AS pos FROM A07 WHERE PersonID IN (SELECT PersonID FROM PT)) WHERE pos = 1");
}
BENCHMARK(BM_HistoryItemLatest)->Unit(benchmark::kMillisecond)->Iterations(3);

// All records of each person, joined by line breaks.
void BM_HistoryItemAllJoined(benchmark::State& state) {
  HistoryItem(state, "ASCN", 0, false, 1, 0,
              "CREATE TABLE Direct AS SELECT PersonID, group_concat(A0705, char(10)) AS ExprItem "
              "FROM (SELECT PersonID, A0705 FROM A07 WHERE PersonID IN (SELECT PersonID FROM PT) "
              "ORDER BY PersonID, DispOrder, rowid) GROUP BY PersonID");
}
BENCHMARK(BM_HistoryItemAllJoined)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
