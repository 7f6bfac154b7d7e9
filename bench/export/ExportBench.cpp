// The files users open, written from the 30-column demo roster filled for 20,000 persons:
// HTML and Excel. "bytes_per_cell" is the file's size over the filled (non-blank) cells.
// Goal for HTML: at most a fifth of the bytes per cell of per-cell inline styles (about 240),
// with write time no worse than theirs.
//
// Measured (8 cores, shared, load 45-55), the same filled sheet (580,678 filled cells):
// per-cell inline styles gave 282 bytes a cell (163.7 MB) written in 1.14-1.48 s; one style
// sheet of classes gives 31.4 bytes a cell (18.3 MB) written in 0.18-0.31 s. Excel: 6.1 bytes a
// cell (3.6 MB) in 0.9-1.4 s.
//
// BM_HtmlLoadInChromium: the HTML as written (rows in blocks a browser may skip) against a plain
// table of the same cells (the blocks joined into one table, as the file was before), each
// loaded by headless Chromium until its first screenshot; the start-up (an empty page) is taken
// off both. Goal: "load_ratio" (blocks over plain) at most 0.5, the two screenshots the same
// ("same_screenshot" 1; the window, 8,000 pixels tall, holds the first block boundary), under 35
// bytes a filled cell. Where the fonts make rows a fraction of a pixel taller than the file
// asks (Noto Sans CJK beside WenQuanYi), a block starts a pixel off the plain table's row; the
// screenshots still count as the same, and "block_shifts" says how many boundaries moved. Without
// Chromium on the PATH it says so and measures nothing.
//
// BM_SaveAs/N: tolvaren-host filling the roster for N persons (10,000 and 60,000) through the
// data-file export, without and with --save-as (the data file placed as .vts, the sheet written
// as .xlsx and .html), five times each in turns; each a child process whose wall time and peak
// resident memory are read. "time_ratio" is the median with over the median without; goal at
// most 2.5 at 60,000 persons. "memory_ratio" is the largest peak with over the largest without;
// goal at most 1.25. TOLVAREN_HOST names another tolvaren-host to measure (an older build).
//
// Measured (8 cores shared with other builds, load 30-80), two runs: Chromium took 205.9 and
// 248.3 s for the plain table, 6.9 and 3.8 s for the blocks (load_ratio 0.033 and 0.015), the
// screenshots the same, 31.7 bytes a cell. Peak memory 180.5 MB without --save-as and 185.1 MB with
// it (1.03); before the files were streamed, 198.7 and 357.8 MB (1.80).
//
// Measured with Chromium 156 (load 11-15): plain table 67.3 s, blocks 1.8-2.1 s (load_ratio
// 0.026-0.031); with WenQuanYi alone the screenshots are equal, with Noto Sans CJK added to
// Chromium's fonts they are equal but for one block shifted by a pixel (block_shifts 1, where
// an exact comparison gives 0).
//
// BM_SaveAs, the files written one after another and the data file written again (before), and
// the data file copied with .xlsx and .html written side by side (after), each pair in one run
// of this program (load 9-11), time_ratio (with / without seconds) and memory_ratio:
//   10,000 before 5.03 (0.84 / 0.17 s), 4.14 (0.81 / 0.20 s); memory 0.99, 1.01
//   10,000 after  3.37 (0.66 / 0.20 s), 3.80 (0.55 / 0.14 s); memory 1.03, 1.02
//   60,000 before 4.55 (4.24 / 0.93 s), 5.45 (4.38 / 0.80 s); memory 0.98, 1.02
//   60,000 after  3.62 (3.57 / 0.99 s), 4.03 (3.25 / 0.81 s); memory 0.97, 1.01
// The goal of 2.5 is not reached: the .xlsx alone takes about 2.4 times the fill at 60,000
// persons, half of it in deflate at the level libxlsxwriter 1.1.4 fixes (Z_DEFAULT_COMPRESSION;
// it has no setting for it), the rest in its writing of the sheet's XML, one thread per workbook.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>

#include "bench/common/FilledRoster.h"
#include "platform/sheet/TF1Book6.h"

namespace {

namespace fs = std::filesystem;
using namespace tolvaren;

constexpr int kPersons = 20000;

fs::path BenchDir() {
  auto dir = fs::temp_directory_path() / "tolvaren-bench-export";
  fs::create_directories(dir);
  return dir;
}

// The roster filled once per process.
const TF1Book6& FilledRoster() {
  static const std::unique_ptr<TF1Book6> sheet = [] {
    auto filled = std::make_unique<TF1Book6>();
    filled->Read(bench::FilledRosterFile(BenchDir(), kPersons).string());
    return filled;
  }();
  return *sheet;
}

double FilledCells(const TF1Book6& sheet) {
  double cells = 0;
  for (const RowData& row : sheet.Content().rows)
    for (const Cell& cell : row.cells) cells += cell.kind != CellKind::Empty;
  return cells;
}

void WriteFile(benchmark::State& state, int fileType, const char* name) {
  const TF1Book6& sheet = FilledRoster();
  const fs::path path = BenchDir() / name;
  for (auto _ : state) sheet.Write(path.string(), fileType);
  const auto bytes = static_cast<double>(fs::file_size(path));
  const double cells = FilledCells(sheet);
  state.counters["file_mb"] = bytes / 1e6;
  state.counters["filled_cells"] = cells;
  state.counters["bytes_per_cell"] = bytes / cells;
  fs::remove(path);
}

void BM_WriteHtml(benchmark::State& state) {
  WriteFile(state, kFileHtml, "roster.html");
}

void BM_WriteExcel(benchmark::State& state) {
  WriteFile(state, kFileExcel, "roster.xlsx");
}

struct ChildRun {
  double seconds = 0;
  double peakMb = 0;
};

// Runs args with extra environment, its output thrown away; its wall time and peak memory.
ChildRun RunQuietly(const std::vector<std::string>& args,
                    const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot start " + args[0]);
  if (pid == 0) {
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (std::freopen("/dev/null", "w", stdout) == nullptr ||
        std::freopen("/dev/null", "w", stderr) == nullptr)
      ::_exit(126);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  ChildRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMb = usage.ru_maxrss / 1024.0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(args[0] + " failed (status " + std::to_string(status) + ")");
  return run;
}

std::string Chromium() {
  for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
    const std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return name;
  }
  return {};
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The same cells as one table: the blocks' wrappers taken out, the first table's columns kept.
std::string AsOneTable(const std::string& html) {
  std::string out;
  out.reserve(html.size());
  std::size_t at = 0;
  bool first = true;
  for (;;) {
    const std::size_t open = html.find("<div class=\"b\"", at);
    if (open == std::string::npos) break;
    const std::size_t table = html.find("<table>\n", open);
    const std::size_t columns = html.find("</colgroup>\n", table);
    if (table == std::string::npos || columns == std::string::npos)
      throw std::runtime_error("a block without its table");
    out.append(html, at, open - at);
    if (first) out.append(html, table, columns + 12 - table);
    first = false;
    const std::size_t close = html.find("</table></div>\n", columns);
    if (close == std::string::npos) throw std::runtime_error("a block left open");
    out.append(html, columns + 12, close - columns - 12);
    at = close + 15;
  }
  if (first) throw std::runtime_error("no blocks in the HTML file");
  out += "</table>\n";
  out.append(html, at, std::string::npos);
  return out;
}

// Seconds until headless Chromium has the page's first screenshot.
double Screenshot(const std::string& chromium, const fs::path& page, const fs::path& png) {
  return RunQuietly(
             {"timeout", "1800", chromium, "--headless", "--no-sandbox", "--disable-gpu",
              "--hide-scrollbars", "--user-data-dir=" + (BenchDir() / "chromium-profile").string(),
              "--window-size=1600,8000", "--screenshot=" + png.string(), "file://" + page.string()})
      .seconds;
}

// Whether the page in blocks shows what the plain table shows, line of pixels for line. Where
// the fonts make rows a fraction of a pixel taller than the file asks, each table of a block is
// placed on whole pixels by itself while the one table adds the fractions up: a block may then
// start a pixel above or below the same row of the plain table. So the blocks page may move
// against the plain one by a pixel at a time, at most once per block boundary; shifts says how
// often it did. Anything else that differs makes them not the same.
bool SameBesideBlockShifts(const QImage& blocks, const QImage& plain, int boundaries, int& shifts) {
  shifts = 0;
  if (blocks.size() != plain.size()) return false;
  const auto bytes = static_cast<std::size_t>(blocks.bytesPerLine());
  const auto same = [&](int y, int plainY) {
    return plainY >= 0 && plainY < plain.height() &&
           std::memcmp(blocks.constScanLine(y), plain.constScanLine(plainY), bytes) == 0;
  };
  int offset = 0;
  for (int y = 0; y < blocks.height(); ++y) {
    if (y + offset >= plain.height()) break;  // moved past the plain page's last line
    if (same(y, y + offset)) continue;
    if (shifts == boundaries) return false;
    if (same(y, y + offset + 1)) {
      ++offset;
    } else if (same(y, y + offset - 1)) {
      --offset;
    } else {
      return false;
    }
    ++shifts;
  }
  return true;
}

void BM_HtmlLoadInChromium(benchmark::State& state) {
  const std::string chromium = Chromium();
  if (chromium.empty()) {
    state.SkipWithError(
        "no headless Chromium on the PATH (chromium, chromium-browser or google-chrome): the "
        "load times are not measured");
    return;
  }
  const TF1Book6& sheet = FilledRoster();
  const fs::path blocks = BenchDir() / "roster.html", plain = BenchDir() / "plain.html",
                 empty = BenchDir() / "empty.html";
  sheet.Write(blocks.string(), kFileHtml);
  std::ofstream(plain, std::ios::binary) << AsOneTable(ReadText(blocks));
  std::ofstream(empty, std::ios::binary) << "<!DOCTYPE html>\n<html><body></body></html>\n";
  double startUp = 0, plainSeconds = 0, blockSeconds = 0;
  for (auto _ : state) {
    startUp = Screenshot(chromium, empty, BenchDir() / "empty.png");
    plainSeconds = Screenshot(chromium, plain, BenchDir() / "plain.png");
    blockSeconds = Screenshot(chromium, blocks, BenchDir() / "blocks.png");
  }
  const QImage plainShot((BenchDir() / "plain.png").string().c_str());
  const QImage blockShot((BenchDir() / "blocks.png").string().c_str());
  if (plainShot.isNull() || blockShot.isNull()) {
    state.SkipWithError("Chromium wrote no screenshot");
    return;
  }
  const double bytes = static_cast<double>(fs::file_size(blocks));
  state.counters["startup_s"] = startUp;
  state.counters["plain_s"] = plainSeconds - startUp;
  state.counters["blocks_s"] = blockSeconds - startUp;
  state.counters["load_ratio"] = (blockSeconds - startUp) / (plainSeconds - startUp);
  const std::string page = ReadText(blocks);
  int boundaries = -1;
  for (std::size_t at = 0; (at = page.find("<div class=\"b\"", at)) != std::string::npos; ++at)
    ++boundaries;
  int shifts = 0;
  state.counters["same_screenshot"] =
      SameBesideBlockShifts(blockShot.convertToFormat(QImage::Format_RGB32),
                            plainShot.convertToFormat(QImage::Format_RGB32), boundaries, shifts);
  state.counters["block_shifts"] = shifts;
  state.counters["bytes_per_cell"] = bytes / FilledCells(sheet);
}

fs::path Self() {
  return fs::read_symlink("/proc/self/exe");
}

// The middle of values.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double LoadAverage() {
  double load[1] = {0};
  return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

void BM_SaveAs(benchmark::State& state) {
  // The build keeps programs in bin/, benchmarks in bench/<name>/; TOLVAREN_HOST names another
  // (an older build, for a before and after in one run of this program).
  fs::path host = Self().parent_path() / "tolvaren-host";
  if (!fs::exists(host)) host = Self().parent_path() / ".." / ".." / "bin" / "tolvaren-host";
  if (const char* other = std::getenv("TOLVAREN_HOST")) host = other;
  if (!fs::exists(host)) {
    state.SkipWithError("no tolvaren-host in the build (bin/) of this benchmark");
    return;
  }
  const int persons = static_cast<int>(state.range(0));
  const fs::path database = bench::KeptDemoDatabase(BenchDir(), persons);
  int mcid = 0;
  {
    const bench::BenchCall call(BenchDir() / "home", database, "demo");
    mcid = bench::ThirtyColumnRosterId();
  }
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"TOLVAREN_HOME", (BenchDir() / "host-home").string()}, {"QT_QPA_PLATFORM", "offscreen"}};
  const std::vector<std::string> job = {host.string(), "ShowRefreshDataForm2",
                                        "--server",    "sqlite:" + database.string(),
                                        "--mcid",      std::to_string(mcid)};
  std::vector<std::string> saving = job;
  saving.insert(saving.end(), {"--save-as", (BenchDir() / "saved" / "roster.vts").string()});
  // The two take turns, so that a change of the machine's load falls on both alike.
  constexpr int kRounds = 5;
  const double load = LoadAverage();
  std::vector<double> withoutSeconds, withSeconds, withoutMb, withMb;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const ChildRun without = RunQuietly(job, environment);
      const ChildRun with = RunQuietly(saving, environment);
      withoutSeconds.push_back(without.seconds);
      withSeconds.push_back(with.seconds);
      withoutMb.push_back(without.peakMb);
      withMb.push_back(with.peakMb);
    }
  }
  const double without = Median(withoutSeconds), with = Median(withSeconds);
  const double peak = *std::max_element(withoutMb.begin(), withoutMb.end());
  const double savingPeak = *std::max_element(withMb.begin(), withMb.end());
  state.counters["without_s"] = without;
  state.counters["with_s"] = with;
  state.counters["time_ratio"] = with / without;
  state.counters["peak_mb"] = peak;
  state.counters["save_as_peak_mb"] = savingPeak;
  state.counters["memory_ratio"] = savingPeak / peak;
  state.counters["load"] = (load + LoadAverage()) / 2;
}

}  // namespace

BENCHMARK(BM_WriteHtml)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteExcel)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HtmlLoadInChromium)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_SaveAs)->Unit(benchmark::kSecond)->Iterations(1)->Arg(10000)->Arg(60000);
BENCHMARK_MAIN();
