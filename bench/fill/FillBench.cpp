// The fill of the 30-column demo roster for a growing number of persons, against a baseline
// that fetches the same values with one hand-written SQLite query and writes them into a sheet.
// Goals: cost linear in persons, "ratio" (fill / baseline of the same size) below 3, 10,000
// persons under 3 s. "rss_mb" is the process's peak resident size after the case (the cases
// run from small to large); for one size alone run with --benchmark_filter under
// /usr/bin/time -v.
//
// Measured (8 cores, shared, load 2-3), baseline and fill in one run: baseline 62-66 ms /
// 0.77-1.16 s / 4.6-5.4 s, fill 128-133 ms / 1.17-1.19 s / 7.2-8.8 s for 1,000 / 10,000 /
// 60,000 persons (ratios 1.9-2.1 / 1.0-1.5 / 1.35-1.9). The fill's cost is linear in persons
// (about a million instructions a person for the 30 columns) with no fixed wait on the disk:
// its work tables stay out of the database file. What remains is SQLite's own work for the
// set-based statements of each column: the history routine's pick (about half), the read-back
// join on the item table (a quarter), loading the item table (a sixth), nearly all of it B-tree
// searches and inserts whose keys compare under the text collation. Peak 172 MB at 60,000.
//
// A sheet holds 65,536 rows, so the largest fill is 60,000 persons: a roster of 100,000 persons
// is refused with "刷新失败" before anything is copied (BM_FillRefused measures that).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "foundation/seams/HeadlessUiHost.h"
#include "foundation/seams/SysInfo.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/PublicVars.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/demo/DemoDatabase.h"
#include "platform/sheet/TF1Book6.h"
#include "roster/session/RosterSession.h"

namespace {

namespace fs = std::filesystem;
using namespace tolvaren;

constexpr const char* kRoster = "人员信息总表（30列）";

// A folder of this process's own, so that runs at the same time never share a database; it
// goes when the process ends.
fs::path BenchDir() {
  static const struct Folder {
    fs::path path =
        fs::temp_directory_path() / ("tolvaren-bench-fill-" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } folder;
  return folder.path;
}

// One demo database per size, built once per process.
fs::path Database(std::int64_t persons) {
  static std::map<std::int64_t, fs::path> built;
  auto& file = built[persons];
  if (file.empty()) {
    file = BenchDir() / ("demo-" + std::to_string(persons) + ".db");
    db::DemoOptions options;
    options.persons = persons;
    options.seed = 1;
    options.computerName = "BENCH";
    db::BuildDemoDatabase(file, options);
  }
  return file;
}

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// A home folder, a headless desktop and the call's data module on the database.
class Call {
 public:
  explicit Call(const fs::path& file) {
    auto info = std::make_shared<FixedSysInfo>();
    info->home = BenchDir() / "home";
    fs::create_directories(info->home);
    previousInfo_ = SetCurrentSysInfo(info);
    previousUi_ = SetCurrentUiHost(std::make_shared<HeadlessUiHost>());
    ResetPublicStrings();
    Pub().UserName = "demo";
    scope_ = std::make_unique<DMConnScope>(
        std::make_unique<TDMConn>(std::make_unique<db::SqliteConnection>(file)));
  }
  ~Call() {
    scope_.reset();
    SetCurrentUiHost(previousUi_);
    SetCurrentSysInfo(previousInfo_);
  }

  int RosterID() {
    return DMConn().GetSQLInteger(std::string("SELECT MCID FROM Pub_MCExInfo WHERE MCName = N'") +
                                  kRoster + "'");
  }

 private:
  std::shared_ptr<SysInfo> previousInfo_;
  std::shared_ptr<UiHost> previousUi_;
  std::unique_ptr<DMConnScope> scope_;
};

std::map<std::int64_t, double>& BaselineSeconds() {
  static std::map<std::int64_t, double> seconds;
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

// The timed parts stand alone, so that a profiler can count their instructions by name (the
// machine may have no counters; callgrind counts the same instructions everywhere):
//   valgrind --tool=callgrind --toggle-collect='*RunBaseline*' --toggle-collect='*RunFill*'
//            bench_fill --benchmark_filter='BM_(Baseline|Fill)/1000/'
// then callgrind_annotate --inclusive=yes gives each one's instructions.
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
    const auto start = std::chrono::steady_clock::now();
    std::int64_t rows = 0;
    const std::string error = RunBaseline(file, sql, rows);
    if (!error.empty() || rows != state.range(0)) {
      state.SkipWithError(("the query gave " + std::to_string(rows) + " rows: " + error).c_str());
      return;
    }
    BaselineSeconds()[state.range(0)] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["rss_mb"] = PeakRssMb();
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
  double seconds = 0;
  for (auto _ : state) {
    Call call(file);
    const int mcid = call.RosterID();
    const auto start = std::chrono::steady_clock::now();
    const bool filled = RunFill(mcid);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!filled) {
      state.SkipWithError("the roster was not filled");
      return;
    }
  }
  state.counters["rss_mb"] = PeakRssMb();
  state.counters["persons_per_s"] = state.range(0) / seconds;
  const auto baseline = BaselineSeconds().find(state.range(0));
  if (baseline != BaselineSeconds().end()) state.counters["ratio"] = seconds / baseline->second;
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

// Baselines first, so that each fill can report its ratio.
BENCHMARK(BM_Baseline)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Fill)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FillRefused)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
