// Printing the 30-column demo roster filled for 2,000 and 10,000 persons to PDF, against
// LibreOffice converting our Excel file of the same filled roster to PDF. Both run as child
// processes that read the filled roster from disk (ours the data file, LibreOffice the workbook
// with the roster's page setup), so each is timed and its peak memory read alike.
// LibreOffice's conversion of a one-page workbook is its start-up, taken off its times.
// Goal: at least twice LibreOffice's pages per second ("ratio", ours over theirs).
//
// Measured (8 cores, shared with other builds), landscape A4 with the header rows repeated:
// 2,000 persons: ours 639 pages in 1.5 s (424 pages/s, 40 MB peak), LibreOffice 848 pages at
// 175 pages/s after its 2.6 s start-up (209 MB peak): 2.4 times. 10,000 persons: ours 3,183
// pages in 6.2 s (513 pages/s, 66 MB), LibreOffice 4,224 pages at 230 pages/s (254 MB): 2.2
// times. Before the painting joined cell sides into long strokes and kept font metrics, ours
// printed 200-270 pages/s, below LibreOffice's speed. Without a display (Qt offscreen), JSON
// output: 2,000 persons, ours 933 pages/s (40 MB), LibreOffice 336 pages/s: ratio 2.78.
// The whole-or-marks rule of numbers (BM_NumberRule: the decision and the fit of every text the
// page draws, with the desktop's fonts) takes 36 ms of the 10,000-person print, about 1 % of it
// (share_of_print 0.009-0.012 over runs); it took about 77 ms (22 ms deciding on texts turned
// into UTF-32, 55 ms making a font measure for every number) before it read the shown text and
// format alone and made one measure per font.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "bench/common/FilledRoster.h"
#include "foundation/utils/TextOps.h"
#include "platform/sheet/NumberShown.h"
#include "platform/sheet/view/QtTextMeasure.h"
#include "report/book/F1BookReport.h"
#include "report/device/PrintDevice.h"
#include "report/ui/QtPrintBackend.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tolvaren;

fs::path BenchDir() {
  auto dir = fs::temp_directory_path() / "tolvaren-bench-report";
  fs::create_directories(dir);
  return dir;
}

// The report the main window prints: landscape A4, the title and header rows on every page.
void SetUpReport(TvoF1BookReport& report, TF1Book6& sheet) {
  report.F1Book = &sheet;
  report.SetMaxRow(sheet.MaxRow());
  report.SetMaxCol(sheet.MaxCol());
  int headerRow = 0;
  for (int r = 1; r <= 10 && headerRow == 0; ++r)
    if (sheet.Text(r, 2) == "姓名") headerRow = r;
  report.SetFixedRow(headerRow);
  report.Info().PageWidth = 297;
  report.Info().PageHeight = 210;
  report.Info().Orientation = 1;
  report.Info().Refresh();
  report.TitleLeft.Strings = {"单位：江城市人事局"};
  report.FooterCenter.Strings = {"第&[页码]页 共&[总页数]页"};
}

// The child that prints: bench_report --print DATAFILE PDF.
int PrintChild(const std::string& dataFile, const std::string& pdf) {
  int argc = 1;
  char name[] = "bench_report";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  SetPrintBackend(std::make_shared<QtPrintBackend>());
  PrintDevice().SetFileName(pdf);
  TF1Book6 sheet;
  sheet.Read(dataFile);
  TvoF1BookReport report;
  SetUpReport(report, sheet);
  report.Print(false);
  return fs::exists(pdf) ? 0 : 1;
}

struct Run {
  double seconds = 0;
  double peakMb = 0;
};

// Runs a program, waits for it, and reads its wall time and peak resident memory. Its console
// output goes to log, so that it never mixes with the benchmark's own (JSON, for instance).
Run RunChild(const std::vector<std::string>& args, const fs::path& log) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMb = usage.ru_maxrss / 1024.0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(args[0] + " failed; its output is in " + log.string());
  return run;
}

int PdfPages(const fs::path& pdf) {
  int pages = 0;
  if (FILE* pipe = popen(("pdfinfo '" + pdf.string() + "'").c_str(), "r")) {
    char line[512];
    while (fgets(line, sizeof line, pipe))
      if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
    pclose(pipe);
  }
  return pages;
}

// The workbook LibreOffice converts: the filled roster with the report's page setup.
fs::path WorkbookOf(const fs::path& dataFile) {
  const fs::path xlsx = fs::path(dataFile).replace_extension(".xlsx");
  TF1Book6 sheet;
  sheet.Read(dataFile.string());
  TvoPrintDevice device(std::make_shared<NoPrintBackend>());
  TReportInfo info(device);
  TvoF1BookReport report(info);
  SetUpReport(report, sheet);
  sheet.SetPrintSetup(report.SheetPrintSettings(0));
  sheet.Write(xlsx.string(), kFileExcel);
  return xlsx;
}

Run ConvertWithLibreOffice(const fs::path& xlsx, const fs::path& outDir) {
  fs::create_directories(outDir);
  return RunChild(
      {"soffice", "-env:UserInstallation=file://" + (BenchDir() / "lo-profile").string(),
       "--headless", "--convert-to", "pdf", "--outdir", outDir.string(), xlsx.string()},
      BenchDir() / "libreoffice.log");
}

std::string self;
std::map<int, double> ourPagesPerSecond;
std::map<int, double> printSeconds;

void BM_PrintToPdf(benchmark::State& state) {
  const int persons = static_cast<int>(state.range(0));
  const fs::path dataFile = bench::FilledRosterFile(BenchDir(), persons);
  const fs::path pdf = BenchDir() / ("ours-" + std::to_string(persons) + ".pdf");
  Run run;
  for (auto _ : state) {
    run = RunChild({self, "--print", dataFile.string(), pdf.string()}, BenchDir() / "print.log");
    state.SetIterationTime(run.seconds);
  }
  const int pages = PdfPages(pdf);
  ourPagesPerSecond[persons] = pages / run.seconds;
  printSeconds[persons] = run.seconds;
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] = pages / run.seconds;
  state.counters["peak_mb"] = run.peakMb;
}

void BM_LibreOfficeToPdf(benchmark::State& state) {
  const int persons = static_cast<int>(state.range(0));
  const fs::path xlsx = WorkbookOf(bench::FilledRosterFile(BenchDir(), persons));
  // Start-up: a one-page workbook.
  const fs::path small = BenchDir() / "one-page.xlsx";
  {
    TF1Book6 sheet;
    sheet.SetText(1, 1, "一页");
    sheet.Write(small.string(), kFileExcel);
  }
  const fs::path outDir = BenchDir() / "libreoffice";
  Run startUp, run;
  for (auto _ : state) {
    startUp = ConvertWithLibreOffice(small, outDir);
    run = ConvertWithLibreOffice(xlsx, outDir);
    state.SetIterationTime(run.seconds);
  }
  const int pages = PdfPages(outDir / xlsx.filename().replace_extension(".pdf"));
  const double working = std::max(0.001, run.seconds - startUp.seconds);
  state.counters["pages"] = pages;
  state.counters["startup_s"] = startUp.seconds;
  state.counters["pages_per_s"] = pages / working;
  state.counters["peak_mb"] = run.peakMb;
  if (ourPagesPerSecond.count(persons))
    state.counters["ratio"] = ourPagesPerSecond[persons] / (pages / working);
}

}  // namespace

// The rule that shows a value reading as a number whole or as marks, over every text the page
// draws, read as the page reads it and measured with the desktop's fonts as the print measures
// it: its time against the print's (share_of_print) is what the rule adds to printing.
void BM_NumberRule(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "bench_report";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  const int persons = static_cast<int>(state.range(0));
  TF1Book6 sheet;
  sheet.Read(bench::FilledRosterFile(BenchDir(), persons).string());
  sheet.SetTextMeasure(&QtTextMeasure::Instance());
  struct Shown {
    int row, col, type;
    std::string text;
    const std::string* format;
  };
  std::vector<Shown> cells;
  for (int r = 1; r <= sheet.MaxRow(); ++r)
    for (int c = 1; c <= sheet.MaxCol(); ++c)
      if (std::string text = sheet.FormattedText(r, c); !text.empty())
        cells.push_back(
            {r, c, sheet.CellType(r, c), std::move(text), &sheet.StyleAt(r, c).numberFormat});
  int numbers = 0, marked = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    numbers = marked = 0;
    NumberFonts fonts(sheet);
    for (const Shown& cell : cells) {
      if (!ReadsAsNumber(cell.type, cell.text, *cell.format)) continue;
      ++numbers;
      if (!fonts.Fits(cell.row, cell.col, cell.col, textops::SplitLines(cell.text))) {
        benchmark::DoNotOptimize(fonts.Marks(cell.row, cell.col, cell.col));
        ++marked;
      }
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
  }
  state.counters["cells"] = static_cast<double>(cells.size());
  state.counters["read_as_numbers"] = numbers;
  state.counters["marked"] = marked;
  if (printSeconds.count(persons))
    state.counters["share_of_print"] = seconds / printSeconds[persons];
}

BENCHMARK(BM_PrintToPdf)
    ->Arg(2000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_NumberRule)->Arg(2000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibreOfficeToPdf)
    ->Arg(2000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  // Printing needs no screen: without a display the children print through Qt's offscreen
  // platform.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  self = fs::canonical("/proc/self/exe").string();
  if (argc == 4 && std::string(argv[1]) == "--print") return PrintChild(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
