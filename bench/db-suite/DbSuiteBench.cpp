// The demo database build (goal: 100,000 persons in under 10 s) and the history-item work table
// of the fill through sp_GetItemHistoryEx2 against the same work written directly in SQLite
// (reported as the counter "ratio").
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "platform/db/SqliteConnection.h"
#include "platform/db/demo/DemoDatabase.h"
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
        "INSERT INTO A07 SELECT PersonID, k, A0101 || '-' || k FROM A01, (SELECT 1 AS k UNION "
        "ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5) ORDER BY "
        "PersonID, k");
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

void HistoryItem(benchmark::State& state, const char* mode, int n, const char* direct) {
  SqliteConnection& db = HistoryDatabase();
  const auto* ex2 = db.Routines().Find("sp_GetItemHistoryEx2");
  double procedure = 0, baseline = 0;
  for (auto _ : state) {
    procedure += Seconds([&] {
      (*ex2)(db, {"A07", "A0705", mode, n, 0, "p_", "A01.PersonID IN (Select PersonID From PT)",
                  "Item", "", "", 0, 0});
    });
    baseline += Seconds([&] {
      db.Execute("DROP TABLE IF EXISTS Direct");
      db.Execute(direct);
    });
  }
  state.counters["procedure_ms"] = 1000 * procedure / state.iterations();
  state.counters["direct_ms"] = 1000 * baseline / state.iterations();
  state.counters["ratio"] = procedure / baseline;
}

// The latest record of each person.
void BM_HistoryItemLatest(benchmark::State& state) {
  HistoryItem(state, "DescPosN", 1,
              "CREATE TABLE Direct AS SELECT PersonID, A0705 AS ExprItem FROM (SELECT PersonID, "
              "A0705, ROW_NUMBER() OVER (PARTITION BY PersonID ORDER BY DispOrder DESC, rowid "
              "DESC) AS pos FROM A07 WHERE PersonID IN (SELECT PersonID FROM PT)) WHERE pos = 1");
}
BENCHMARK(BM_HistoryItemLatest)->Unit(benchmark::kMillisecond)->Iterations(3);

// All records of each person, joined by line breaks.
void BM_HistoryItemAllJoined(benchmark::State& state) {
  HistoryItem(state, "ASCN", 0,
              "CREATE TABLE Direct AS SELECT PersonID, group_concat(A0705, char(10)) AS ExprItem "
              "FROM (SELECT PersonID, A0705 FROM A07 WHERE PersonID IN (SELECT PersonID FROM PT) "
              "ORDER BY PersonID, DispOrder, rowid) GROUP BY PersonID");
}
BENCHMARK(BM_HistoryItemAllJoined)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
