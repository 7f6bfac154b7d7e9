// The main window's refresh of the 30-column demo roster for every person, with "自动调整列宽"
// and "自动调整行高" checked and without them, measuring text as the window's sheet does
// (real font metrics, Qt offscreen when no display is set). Goal: fitting adds at most 30 % to
// the refresh at 20,000 persons ("fit_overhead", 0.3 meaning 30 %, from the medians of wall
// time; "cpu_fit_overhead" from processor time). Both refreshes take turns in every
// iteration, so that both meet the same load.
//
// Measured (8 cores shared with other builds), medians of three: before, the refresh took 1.1-1.3
// s without fitting and 3.56 s with it (every cell's text shaped anew); measuring each distinct
// text of a font once, each font resolved once per fit, brought the fit to about 0.45 s. Then the
// fill became four times faster (plain refresh 0.24-0.27 s), and that fit was fit_overhead
// 1.93-1.97. Now the fit shares its rows out to up to eight threads, each with its own memo and
// fonts, numbers are written without printf, and texts of digits and the signs of numbers and
// dates are summed from their characters' advances where the font's layout rules provably leave
// those alone: the fit alone (BM_Fit) 0.053-0.063 s against 0.44-0.47 s (processor time of all
// threads 0.17-0.21 s against 0.44-0.47 s), fit_overhead 0.11-0.21, in runs taking turns with
// the previous build. The fill then became faster again (plain refresh 0.15-0.18 s), and the
// fit took 0.26-0.33 of it; with summed lines added up rather than remembered and each font's
// layout rules read once for all threads and fits, BM_Fit takes 0.030-0.038 s and
// fit_overhead is 0.18-0.28 in eight runs on a quiet machine (median 0.20). Single runs vary
// by a factor of two with the load of the shared machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "bench/common/BenchCall.h"
#include "bench/common/DemoDatabases.h"
#include "bench/common/FilledRoster.h"
#include "foundation/rights/Privilege.h"
#include "foundation/session/DMConn.h"
#include "platform/db/Connection.h"
#include "platform/sheet/view/QtTextMeasure.h"
#include "platform/sheet/view/WindowsFonts.h"
#include "roster/session/RefreshParam.h"
#include "roster/session/RosterSession.h"

namespace {

namespace fs = std::filesystem;
using namespace tolvaren;

fs::path BenchDir() {
  return bench::ProcessBenchDir("refresh");
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One refresh as the window runs it for the roster's every person class, with a person
// condition script when one is given; the filled rows, or -1 when the roster was not filled.
int RefreshOnce(int mcid, const std::vector<std::string>& classes, bool fit,
                bench::Seconds& seconds, const std::string& script = {}) {
  TTolvarenRefreshParam param;
  param.PersonClass = classes;
  param.IsAutoAdjustWidth = fit;
  param.AutoAdjustLineHeight = fit;
  param.IsHighSearch = !script.empty();
  param.Condition = script;
  TRosterSession session;
  session.F1Book().SetTextMeasure(&QtTextMeasure::Instance());
  session.PersonSourceIsParam = true;
  const bench::Stopwatch stopwatch;
  const RefreshResult result = session.OpenAndRefresh(mcid, param.SaveToText());
  seconds = stopwatch.Elapsed();
  const int rows = session.F1Book().MaxRow();
  session.F1Book().SetTextMeasure(nullptr);
  return result == RefreshResult::Filled ? rows : -1;
}

// The demo database of persons, opened as the administrator, who may see every person class;
// the 30-column roster and every person class.
struct AdministratorCall {
  explicit AdministratorCall(int persons)
      : call(BenchDir() / "home", bench::DemoDatabaseOf(BenchDir(), persons), "SA", "BENCH") {
    LoadPrivilege(DMConn().Connection(), "SA");
    mcid = bench::ThirtyColumnRosterId();
    for (const auto& row :
         db::QueryAll(DMConn().Connection(), "SELECT DISTINCT PClassID FROM A01 ORDER BY 1").rows)
      classes.push_back(row[0].AsText());
  }
  ~AdministratorCall() { FreePrivilege(); }

  const bench::BenchCall call;
  int mcid = -1;
  std::vector<std::string> classes;
};

void BM_RefreshFitting(benchmark::State& state) {
  const AdministratorCall admin(static_cast<int>(state.range(0)));
  const int mcid = admin.mcid;
  const std::vector<std::string>& classes = admin.classes;
  std::vector<double> plainWall, plainCpu, fitWall, fitCpu;
  int rows = 0;
  for (auto _ : state) {
    bench::Seconds plain, fitted;
    const int plainRows = RefreshOnce(mcid, classes, false, plain);
    const int fittedRows = RefreshOnce(mcid, classes, true, fitted);
    if (plainRows < state.range(0) || fittedRows != plainRows) {
      state.SkipWithError(("the refresh filled " + std::to_string(plainRows) +
                           " rows without fitting, " + std::to_string(fittedRows) + " with it")
                              .c_str());
      return;
    }
    rows = plainRows;
    plainWall.push_back(plain.wall);
    plainCpu.push_back(plain.cpu);
    fitWall.push_back(fitted.wall);
    fitCpu.push_back(fitted.cpu);
  }
  state.counters["rows"] = rows;
  state.counters["plain_s"] = Median(plainWall);
  state.counters["fitted_s"] = Median(fitWall);
  state.counters["fit_overhead"] = Median(fitWall) / Median(plainWall) - 1;
  state.counters["cpu_fit_overhead"] = Median(fitCpu) / Median(plainCpu) - 1;
}

// The fit alone, as the two check actions run it on the refreshed roster, from the layout's
// column widths each time: its own time, which the refresh's quotient hides ("fit_s", the median
// of wall time; "cpu_fit_s" of the process's processor time, worker threads included).
void BM_Fit(benchmark::State& state) {
  const AdministratorCall admin(static_cast<int>(state.range(0)));
  TTolvarenRefreshParam param;
  param.PersonClass = admin.classes;
  TRosterSession session;
  TF1Book6& sheet = session.F1Book();
  sheet.SetTextMeasure(&QtTextMeasure::Instance());
  session.PersonSourceIsParam = true;
  if (session.OpenAndRefresh(admin.mcid, param.SaveToText()) != RefreshResult::Filled ||
      sheet.MaxRow() < state.range(0)) {
    state.SkipWithError("the roster was not filled");
    sheet.SetTextMeasure(nullptr);
    return;
  }
  std::vector<int> layoutWidths;
  for (int col = 1; col <= sheet.MaxCol(); ++col) layoutWidths.push_back(sheet.ColWidth(col));
  std::vector<double> wall, cpu;
  for (auto _ : state) {
    for (int col = 1; col <= sheet.MaxCol(); ++col) sheet.SetColWidth(col, layoutWidths[col - 1]);
    const bench::Stopwatch stopwatch;
    session.ToggleAutoAdjustRowHeight();
    session.ToggleAutoAdjustColWidth();
    const bench::Seconds fit = stopwatch.Elapsed();
    session.ToggleAutoAdjustRowHeight();
    session.ToggleAutoAdjustColWidth();
    wall.push_back(fit.wall);
    cpu.push_back(fit.cpu);
  }
  sheet.SetTextMeasure(nullptr);
  state.counters["rows"] = sheet.MaxRow();
  state.counters["fit_s"] = Median(wall);
  state.counters["cpu_fit_s"] = Median(cpu);
}

// The refresh of the person list (人员名单) with a person condition that reads the history
// through the script's Select, against the same refresh without a condition. Goal: at 20,000
// persons the refresh with the condition takes at most 3 times the plain one
// ("select_ratio", from the medians of wall time); "selected" persons are listed.
//
// Measured (shared machine): before, the history routine looked at the script's person filter
// again for each record of the set, persons x records: the routine alone took 10.9 s at 4,000
// persons (through tolvaren-sql), and the refresh at 20,000 ran into the 300 s command timeout.
// Now the persons are found once: the routine takes 0.07 s at 20,000 persons, and select_ratio
// is 0.96-1.31 in three runs (plain refresh 0.11-0.15 s, 2,570 persons selected).
void BM_SelectCondition(benchmark::State& state) {
  const AdministratorCall admin(static_cast<int>(state.range(0)));
  const int mcid = bench::RosterIdNamed("人员名单");
  const std::string script =
      "Declare last String\n"
      "last := Select([A05.A0505], [A05.A0510] < #2010-01-01#, \"Last\")\n"
      "查询条件 := last = \"科长\"";
  std::vector<double> plainWall, selectWall;
  int selected = 0;
  for (auto _ : state) {
    bench::Seconds plain, withSelect;
    const int plainRows = RefreshOnce(mcid, admin.classes, false, plain);
    selected = RefreshOnce(mcid, admin.classes, false, withSelect, script);
    if (plainRows < state.range(0) || selected <= 0 || selected >= plainRows) {
      state.SkipWithError(("the refresh filled " + std::to_string(plainRows) +
                           " rows without the condition, " + std::to_string(selected) + " with it")
                              .c_str());
      return;
    }
    plainWall.push_back(plain.wall);
    selectWall.push_back(withSelect.wall);
  }
  state.counters["selected"] = selected;
  state.counters["plain_s"] = Median(plainWall);
  state.counters["select_s"] = Median(selectWall);
  state.counters["select_ratio"] = Median(selectWall) / Median(plainWall);
}

}  // namespace

BENCHMARK(BM_SelectCondition)->Arg(20000)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_RefreshFitting)->Arg(20000)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_Fit)->Arg(20000)->Unit(benchmark::kSecond)->Iterations(5);

int main(int argc, char** argv) {
  // The window's fonts without a display.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  InstallWindowsFontSubstitutes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
