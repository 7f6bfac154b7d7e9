// The person table built from a person condition written as a script against the same
// selection written as a search-condition text, both through BuildPersonTable, for a growing
// number of demo persons. Goals: script / text of the same size below 3, cost linear in
// persons. Every iteration builds both, in turns, and checks that they select as many persons;
// "cpu_ratio" compares the medians of this thread's processor time (where SQLite works; it
// varies far less than wall time on a shared machine), "ratio" the medians of wall time.
//
// Measured (8 cores shared by the team, load average 3.5-5.5), three runs each: text 3.7-3.9 ms
// / 45-53 ms, script 8.5-8.8 ms / 95-117 ms for 10,000 / 100,000 persons (2,481 / 24,470
// selected): cpu_ratio 2.26-2.30 / 1.99-2.52. Before, 3.25-3.38 / 3.35-4.14, at 100,000 persons:
// the variable table's index was built after its rows (40 ms; built first, 25 ms), the work
// tables' freed pages were overwritten when they were dropped (9.5 ms; now 3.4 ms), and the
// condition read A01 through the variable table, an index lookup and a row read per person
// (55 ms; A01 alone takes 19 ms). What remains at 100,000 persons: the variable table 25 ms, the
// condition over A01 19 ms, the selected persons 6 ms, the person table 35 ms. The text reads
// A01 once (45 ms in all). Larger page caches, an in-memory temporary store and other journal
// modes were tried: within the noise.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/BenchCall.h"
#include "bench/common/DemoDatabases.h"
#include "demo/DemoDatabase.h"
#include "foundation/rights/Privilege.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/PublicVars.h"
#include "foundation/texts/StringVar.h"
#include "platform/db/SqliteConnection.h"
#include "roster/session/PersonTable.h"
#include "roster/session/RosterCatalogue.h"

namespace {

namespace fs = std::filesystem;
using namespace tolvaren;

// Women born before 1980, as a script and as a search-condition text.
constexpr const char* kScript = "查询条件 := [A01.A0107] = \"2\" And [A01.A0111] < #1980-01-01#";

std::string ConditionText() {
  TvoStringVar text;
  text.SetInt64("CondRowCount", 2);
  text.SetStr("Field0", "A0107");
  text.SetStr("Compare0", "=");
  text.SetStr("Value0", "2");
  text.SetStr("Field1", "A0111");
  text.SetStr("Compare1", "<");
  text.SetStr("Value1", "1980-01-01");
  return text.GetText();
}

fs::path BenchDir() {
  return bench::ProcessBenchDir("script");
}

fs::path Database(std::int64_t persons) {
  return bench::DemoDatabaseOf(BenchDir(), persons);
}

// The call's surroundings with the administrator's rights.
class Call : public bench::BenchCall {
 public:
  explicit Call(const fs::path& file) : BenchCall(BenchDir() / "home", file, "SA", "BENCH") {
    LoadPrivilege(DMConn().Connection(), "SA");
  }
  ~Call() { FreePrivilege(); }
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One person table built from the condition; the number of persons it holds, or -1 when it
// was not built.
int BuildOnce(TRosterCatalogue& catalogue, const TTolvarenRefreshParam& param,
              const std::string& table, bench::Seconds& seconds) {
  // This thread's processor time: SQLite works on it.
  const bench::Stopwatch stopwatch(CLOCK_THREAD_CPUTIME_ID);
  TPersonTable persons(catalogue, "");
  persons.SetSessionWorkTables({table});
  if (!persons.BuildPersonTable(table, param)) return -1;
  seconds = stopwatch.Elapsed();
  return DMConn().GetSQLInteger("SELECT COUNT(*) FROM " + table);
}

// Text and script take turns in every iteration, so that both meet the same load; the
// figures are the medians of the iterations.
void BM_ScriptAgainstText(benchmark::State& state) {
  const fs::path file = Database(state.range(0));
  Call call(file);
  TRosterCatalogue catalogue;
  catalogue.QXFields();  // the catalogue is the window's, loaded once before any refresh
  catalogue.QXTables();
  TTolvarenRefreshParam text;
  text.PersonClass = {"01", "02", "03"};
  text.Condition = ConditionText();
  TTolvarenRefreshParam script = text;
  script.IsHighSearch = true;
  script.Condition = kScript;
  const std::string table = PublicVar().GetTempTableName() + "VUVExRefresh";
  DMConn().Connection().SetWorkTables({table});
  std::vector<double> textWall, textCpu, scriptWall, scriptCpu;
  int persons = 0;
  for (auto _ : state) {
    bench::Seconds t, s;
    const int byText = BuildOnce(catalogue, text, table, t);
    const int byScript = BuildOnce(catalogue, script, table, s);
    if (byText <= 0 || byScript != byText) {
      state.SkipWithError(("the script selected " + std::to_string(byScript) +
                           " persons, the text " + std::to_string(byText))
                              .c_str());
      return;
    }
    persons = byText;
    textWall.push_back(t.wall);
    textCpu.push_back(t.cpu);
    scriptWall.push_back(s.wall);
    scriptCpu.push_back(s.cpu);
  }
  state.counters["persons"] = persons;
  state.counters["text_ms"] = Median(textWall) * 1e3;
  state.counters["script_ms"] = Median(scriptWall) * 1e3;
  state.counters["text_cpu_ms"] = Median(textCpu) * 1e3;
  state.counters["script_cpu_ms"] = Median(scriptCpu) * 1e3;
  state.counters["ratio"] = Median(scriptWall) / Median(textWall);
  state.counters["cpu_ratio"] = Median(scriptCpu) / Median(textCpu);
}

}  // namespace

BENCHMARK(BM_ScriptAgainstText)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_ScriptAgainstText)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(7);

BENCHMARK_MAIN();
