// The person table built from a person condition written as a script against the same
// selection written as a search-condition text, both through BuildPersonTable, for a growing
// number of demo persons. Goals: "ratio" (script / text of the same size) below 3, cost linear
// in persons. Both cases check that they select the same number of persons.
//
// Measured (8 cores shared by the team, load average 54-57), text and script in one run:
// text 31 ms / 193 ms, script 115 ms / 2.06 s for 10,000 / 100,000 persons (2,481 / 24,470
// selected; ratios 2.9 / 9.0). The script's fixed shape costs the difference: the variable table
// of every person with its unique index (sorted under the text collation), then the calculation
// table joined person by person to A01. From 10,000 to 100,000 persons the join's lookups into
// A01 stop fitting SQLite's page cache, so the script's cost grows faster than the persons.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/common/DemoDatabases.h"
#include "foundation/rights/Privilege.h"
#include "foundation/seams/HeadlessUiHost.h"
#include "foundation/seams/SysInfo.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/PublicVars.h"
#include "foundation/texts/StringVar.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/demo/DemoDatabase.h"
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

// A home folder, a headless desktop, the administrator's rights and the call's data module.
class Call {
 public:
  explicit Call(const fs::path& file) {
    auto info = std::make_shared<FixedSysInfo>();
    info->home = BenchDir() / "home";
    info->computer = "BENCH";
    fs::create_directories(info->home);
    previousInfo_ = SetCurrentSysInfo(info);
    previousUi_ = SetCurrentUiHost(std::make_shared<HeadlessUiHost>());
    ResetPublicStrings();
    Pub().UserName = "SA";
    scope_ = std::make_unique<DMConnScope>(
        std::make_unique<TDMConn>(std::make_unique<db::SqliteConnection>(file)));
    LoadPrivilege(DMConn().Connection(), "SA");
  }
  ~Call() {
    FreePrivilege();
    scope_.reset();
    SetCurrentUiHost(previousUi_);
    SetCurrentSysInfo(previousInfo_);
  }

 private:
  std::shared_ptr<SysInfo> previousInfo_;
  std::shared_ptr<UiHost> previousUi_;
  std::unique_ptr<DMConnScope> scope_;
};

struct Result {
  double seconds = 0;
  int persons = 0;
};
std::map<std::int64_t, Result>& TextResults() {
  static std::map<std::int64_t, Result> results;
  return results;
}

void Build(benchmark::State& state, bool script) {
  const fs::path file = Database(state.range(0));
  Call call(file);
  TRosterCatalogue catalogue;
  catalogue.QXFields();  // the catalogue is the window's, loaded once before any refresh
  catalogue.QXTables();
  TTolvarenRefreshParam param;
  param.PersonClass = {"01", "02", "03"};
  param.IsHighSearch = script;
  param.Condition = script ? kScript : ConditionText();
  const std::string table = PublicVar().GetTempTableName() + "VUVExRefresh";
  DMConn().Connection().SetWorkTables({table});
  Result result;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TPersonTable persons(catalogue, "");
    persons.SetSessionWorkTables({table});
    if (!persons.BuildPersonTable(table, param)) {
      state.SkipWithError("the person table was not built");
      return;
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.persons = DMConn().GetSQLInteger("SELECT COUNT(*) FROM " + table);
  }
  state.counters["persons"] = result.persons;
  if (!script) {
    TextResults()[state.range(0)] = result;
    return;
  }
  const auto text = TextResults().find(state.range(0));
  if (text == TextResults().end()) return;
  if (text->second.persons != result.persons || result.persons == 0) {
    state.SkipWithError(("the script selected " + std::to_string(result.persons) +
                         " persons, the text " + std::to_string(text->second.persons))
                            .c_str());
    return;
  }
  state.counters["ratio"] = result.seconds / text->second.seconds;
}

void BM_ConditionText(benchmark::State& state) {
  Build(state, false);
}
void BM_Script(benchmark::State& state) {
  Build(state, true);
}

}  // namespace

// Each size's text case runs before its script case, which reports the ratio.
BENCHMARK(BM_ConditionText)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Script)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConditionText)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Script)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
