// The files users open, written from the 30-column demo roster filled for 20,000 persons:
// HTML and Excel. "bytes_per_cell" is the file's size over the filled (non-blank) cells.
// Goal for HTML: at most a fifth of the bytes per cell of per-cell inline styles (about 240),
// with write time no worse than theirs.
//
// Measured (8 cores, shared, load 45-55), the same filled sheet (580,678 filled cells):
// per-cell inline styles gave 282 bytes a cell (163.7 MB) written in 1.14-1.48 s; one style
// sheet of classes gives 31.4 bytes a cell (18.3 MB) written in 0.18-0.31 s. Excel: 6.1 bytes a
// cell (3.6 MB) in 0.9-1.4 s.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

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

}  // namespace

BENCHMARK(BM_WriteHtml)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteExcel)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
