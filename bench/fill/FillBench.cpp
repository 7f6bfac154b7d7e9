// The fill of the 30-column demo roster for a growing number of persons, against a baseline
// that fetches the same values with one hand-written SQLite query and writes them into a sheet.
// Goals: cost linear in persons, fill / baseline of the same size at most 1.5 ("ratio" in wall
// time, "cpu_ratio" in processor time, and in instructions counted with callgrind, below), and
// the fill at most 4 times the raw ordered read of every row of the roster's sets at 60,000
// persons ("raw_read_ratio"; "raw_read_cpu_ratio" in processor time).
// "rss_mb" is the process's peak resident size after the case (the cases run from small to
// large); for one size alone run with --benchmark_filter under /usr/bin/time -v.
//
// Where the fill's work goes: on the embedded store the history items that read one set under
// one condition are read in one ordered pass over the set, each distinct expression evaluated
// on every record as it streams by and each person's picks taken from that person's records;
// no work table is written or read back (a server of its own still gets each item's procedure
// call). The set is walked in key order beside the sorted list of the fill's persons, found
// once for all sets; while one set's values are placed, row after row, the next sets are read
// on connections of their own and turned into cell texts there. Earlier, with the procedure
// and a work table per item, instructions were 1.14 / 0.93 / 0.88 x the baseline at 1,000 /
// 10,000 / 60,000 persons.
//
// The raw read (raw SQLite, each set ordered by person, every column as text) against the
// fill at 10,000 / 60,000 persons, medians of three runs, the builds one after the other on a
// quiet machine:
//   before (a procedure call and a work table per item): raw read 34 / 202 ms, fill 419 /
//   2,909 ms, raw_read_ratio 11.8 / 14.5 (in processor time 11.8 / 14.5);
//   after: raw read 35 / 203 ms, fill 73 / 440 ms, raw_read_ratio 2.0 / 2.2 (in processor time
//   of the whole process 5.0 / 4.6: the sets read at once shorten the wait more than the work).
// Instructions with callgrind (below) at 1,000 persons: the fill 154 M, every thread counted,
// the baseline 363 M. Peak for the fill of 60,000 alone (/usr/bin/time -v): 170 MB before,
// 256 MB after (the sets read at once hold their values together).
// One history reader for the fill and the routines (no read cache; reads apart started,
// judged and stopped by the suite layer; joins without the store's Bloom filter): fill at
// 10,000 / 60,000 persons, the median of five rounds of five runs each, before and after
// alternating on a machine loaded by other builds (load 8 to 10 on 8 cores): before 85 / 464 ms
// (main thread's processor time 72 / 442 ms), after 80 / 473 ms (69 / 432 ms): the same within
// the noise.
//
// A sheet holds 65,536 rows, so the largest fill is 60,000 persons: a roster of 100,000 persons
// is refused with "刷新失败" before anything is copied (BM_FillRefused measures that).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/common/BenchCall.h"
#include "bench/common/DemoDatabases.h"
#include "demo/DemoDatabase.h"
#include "foundation/session/DMConn.h"
#include "platform/db/SqliteConnection.h"
#include "platform/sheet/TF1Book6.h"
#include "roster/session/RosterSession.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TOLVAREN_PROFILE(request) request
#else
#define TOLVAREN_PROFILE(request)
#endif

namespace {

namespace fs = std::filesystem;
using namespace tolvaren;

constexpr const char* kRoster = "人员信息总表（30列）";

fs::path BenchDir() {
  return bench::ProcessBenchDir("fill");
}

fs::path Database(std::int64_t persons) {
  return bench::DemoDatabaseOf(BenchDir(), persons);
}

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// The call's surroundings, as the exports set them up.
class Call : public bench::BenchCall {
 public:
  explicit Call(const fs::path& file) : BenchCall(BenchDir() / "home", file, "demo") {}

  int RosterID() {
    return DMConn().GetSQLInteger(std::string("SELECT MCID FROM Pub_MCExInfo WHERE MCName = N'") +
                                  kRoster + "'");
  }
};

using bench::Seconds;
using bench::Stopwatch;

std::map<std::int64_t, Seconds>& BaselineSeconds() {
  static std::map<std::int64_t, Seconds> seconds;
  return seconds;
}

// ---------------------------------------------------------------- baseline

// One column of the roster in plain SQLite: a correlated pick over the set's records.
struct Pick {
  const char* table;
  std::string value;  // SQLite expression over the record
  const char* order;  // "ASC" from the first record, "DESC" from the latest
  int offset;
  int count;
};

std::string Column(const Pick& p) {
  return std::string("(SELECT group_concat(v, char(10)) FROM (SELECT ") + p.value + " AS v FROM " +
         p.table + " r WHERE r.PersonID = a.PersonID ORDER BY r.DispOrder " + p.order + " LIMIT " +
         std::to_string(p.count) + " OFFSET " + std::to_string(p.offset) + "))";
}

std::string Code(const char* codeID, const char* column) {
  return std::string("(SELECT ItemName FROM CodeItem WHERE CodeID = '") + codeID +
         "' AND ItemID = r." + column + ")";
}

std::string BaselineQuery() {
  const Pick picks[] = {
      {"A01", "r.A0101", "ASC", 0, 1},           {"A01", Code("AX", "A0107"), "ASC", 0, 1},
      {"A01", "r.A0111", "ASC", 0, 1},           {"A01", "r.A0177", "ASC", 0, 1},
      {"A01", "r.A0105", "ASC", 0, 1},           {"A01", Code("UN", "B0001"), "ASC", 0, 1},
      {"A01", Code("BM", "B0002"), "ASC", 0, 1}, {"A04", Code("AM", "A0405"), "DESC", 0, 1},
      {"A04", "r.A0410", "DESC", 0, 1},          {"A04", "r.A0415", "DESC", 0, 1},
      {"A04", Code("AM", "A0405"), "ASC", 0, 1}, {"A04", "r.A0410", "ASC", 0, 1},
      {"A04", "r.A0415", "ASC", 0, 1},           {"A05", "r.A0505", "DESC", 0, 1},
      {"A05", "r.A0510", "DESC", 0, 1},          {"A05", Code("ZJ", "A0515"), "DESC", 0, 1},
      {"A05", "r.A0505", "DESC", 1, 1},          {"A05", "r.A0510", "DESC", 1, 1},
      {"A05", "r.A0505", "ASC", 0, 1},           {"A05", "r.A0510", "ASC", 0, 1},
      {"A05", "r.A0505", "ASC", 1, 1},           {"A05", "r.A0505", "ASC", 0, 5},
      {"A06", "r.A0605", "DESC", 0, 1},          {"A06", "r.A0610", "DESC", 0, 1},
      {"A06", "r.A0615", "DESC", 0, 1},          {"A06", "r.A0605", "DESC", 1, 1},
      {"A06", "r.A0605", "ASC", 0, 1},           {"A06", "r.A0610", "ASC", 0, 1},
      {"A06", "r.A0605", "DESC", 0, 3},
  };

  std::string sql = "SELECT ";
  bool first = true;
  for (const Pick& p : picks) {
    sql += (first ? "" : ", ") + Column(p);
    first = false;
  }
  return sql + " FROM A01 a ORDER BY a.PClassID, a.B0001, a.B0002, a.DispOrder";
}

// The timed parts run instrumented alone, so that a profiler counts their instructions (the
// machine may have no counters; callgrind counts the same instructions everywhere), those of
// every thread they start included:
//   valgrind --tool=callgrind --instr-atstart=no bench_fill --benchmark_filter='BM_Fill/1000/'
// and the same with BM_Baseline; each run's total is the one part's instructions, and
// callgrind_annotate --inclusive=yes shows where they go. Building a large demo database
// under the profiler would outlast the statements' timeouts, so nothing else is instrumented.
// (Collection toggled by function name would count the calling thread alone.)
// Instruments what it covers when the process runs under callgrind; nothing otherwise.
class Profiled {
 public:
  Profiled() { TOLVAREN_PROFILE(CALLGRIND_START_INSTRUMENTATION); }
  ~Profiled() { TOLVAREN_PROFILE(CALLGRIND_STOP_INSTRUMENTATION); }
  Profiled(const Profiled&) = delete;
  Profiled& operator=(const Profiled&) = delete;
};

// The baseline's rows; an error text when the query fails.
[[gnu::noinline]] std::string RunBaseline(const fs::path& file, const std::string& sql,
                                          std::int64_t& rowsRead) {
  // The store's own handle, for its collations of dates and texts; the query is SQLite's.
  db::SqliteConnection connection(file);
  sqlite3* db = connection.Handle();
  // No command timeout for a statement the store does not run itself.
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  sqlite3_stmt* rows = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &rows, nullptr) != SQLITE_OK)
    return sqlite3_errmsg(db);
  TF1Book6 sheet;
  int row = 2;
  while (sqlite3_step(rows) == SQLITE_ROW) {
    ++row;
    sheet.SetText(row, 1, std::to_string(row - 2));
    for (int col = 0; col < sqlite3_column_count(rows); ++col) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, col));
      sheet.SetText(row, col + 2, text ? text : "");
    }
  }
  rowsRead = row - 2;
  if (sqlite3_finalize(rows) != SQLITE_OK) return sqlite3_errmsg(db);
  return {};
}

void BM_Baseline(benchmark::State& state) {
  const fs::path file = Database(state.range(0));
  const std::string sql = BaselineQuery();
  for (auto _ : state) {
    const Stopwatch stopwatch;
    std::int64_t rows = 0;
    std::string error;
    {
      const Profiled profiled;
      error = RunBaseline(file, sql, rows);
    }
    if (!error.empty() || rows != state.range(0)) {
      state.SkipWithError(("the query gave " + std::to_string(rows) + " rows: " + error).c_str());
      return;
    }
    BaselineSeconds()[state.range(0)] = stopwatch.Elapsed();
  }
  state.counters["rss_mb"] = PeakRssMb();
}

// ---------------------------------------------------------------- the raw read

std::map<std::int64_t, Seconds>& RawReadSeconds() {
  static std::map<std::int64_t, Seconds> seconds;
  return seconds;
}

// The sets the roster reads: the person set and the history sets of its items.
constexpr const char* kRosterSets[] = {"A01", "A04", "A05", "A06"};

// What no fill can undercut: every row of the roster's sets in each person's order, every
// column read as text. The rows read; an error text when a query fails.
[[gnu::noinline]] std::string RunRawRead(const fs::path& file, std::int64_t& rowsRead) {
  db::SqliteConnection connection(file);
  sqlite3* db = connection.Handle();
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  rowsRead = 0;
  std::size_t bytes = 0;
  for (const char* set : kRosterSets) {
    const std::string sql =
        std::string("SELECT * FROM ") + set + " ORDER BY PersonID, DispOrder, rowid";
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &rows, nullptr) != SQLITE_OK)
      return sqlite3_errmsg(db);
    while (sqlite3_step(rows) == SQLITE_ROW) {
      ++rowsRead;
      for (int col = 0; col < sqlite3_column_count(rows); ++col) {
        sqlite3_column_text(rows, col);
        bytes += static_cast<std::size_t>(sqlite3_column_bytes(rows, col));
      }
    }
    if (sqlite3_finalize(rows) != SQLITE_OK) return sqlite3_errmsg(db);
  }
  benchmark::DoNotOptimize(bytes);
  return {};
}

void BM_RawRead(benchmark::State& state) {
  const fs::path file = Database(state.range(0));
  std::int64_t rows = 0;
  for (auto _ : state) {
    const Stopwatch stopwatch;
    const std::string error = RunRawRead(file, rows);
    if (!error.empty() || rows < state.range(0)) {
      state.SkipWithError(
          ("the raw read gave " + std::to_string(rows) + " rows: " + error).c_str());
      return;
    }
    RawReadSeconds()[state.range(0)] = stopwatch.Elapsed();
  }
  state.counters["rows"] = static_cast<double>(rows);
}

// ---------------------------------------------------------------- the fill

[[gnu::noinline]] bool RunFill(int mcid) {
  TRosterSession session;
  const bool filled = session.OpenAndRefresh(mcid, "") == RefreshResult::Filled;
  benchmark::DoNotOptimize(session.F1Book().MaxRow());
  return filled;
}

void BM_Fill(benchmark::State& state) {
  const fs::path file = Database(state.range(0));
  Seconds seconds;
  for (auto _ : state) {
    Call call(file);
    const int mcid = call.RosterID();
    const Stopwatch stopwatch;
    bool filled = false;
    {
      const Profiled profiled;
      filled = RunFill(mcid);
    }
    seconds = stopwatch.Elapsed();
    if (!filled) {
      state.SkipWithError("the roster was not filled");
      return;
    }
  }
  state.counters["rss_mb"] = PeakRssMb();
  state.counters["persons_per_s"] = state.range(0) / seconds.wall;
  const auto baseline = BaselineSeconds().find(state.range(0));
  if (baseline != BaselineSeconds().end()) {
    state.counters["ratio"] = seconds.wall / baseline->second.wall;
    state.counters["cpu_ratio"] = seconds.cpu / baseline->second.cpu;
  }
  const auto raw = RawReadSeconds().find(state.range(0));
  if (raw != RawReadSeconds().end()) {
    state.counters["raw_read_ratio"] = seconds.wall / raw->second.wall;
    state.counters["raw_read_cpu_ratio"] = seconds.cpu / raw->second.cpu;
  }
}

void BM_FillRefused(benchmark::State& state) {
  const fs::path file = Database(state.range(0));
  for (auto _ : state) {
    Call call(file);
    TRosterSession session;
    if (session.OpenAndRefresh(call.RosterID(), "") != RefreshResult::Failed)
      state.SkipWithError("a roster beyond the sheet's rows was filled");
  }
}

}  // namespace

// Baselines and raw reads first, so that each fill can report its ratios.
BENCHMARK(BM_Baseline)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_RawRead)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Fill)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FillRefused)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
