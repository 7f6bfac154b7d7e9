// The sheet model under the fill's load: 100,000 rows by 20 columns of text, a 3-row band
// pasted 30,000 times, the own workbook written and read back, and an Excel file written.
//
// A sheet holds at most 65536 rows, so the 100,000 rows are spread over two sheets (65,536 and
// 34,464 rows), and the 30,000 pastes of the band cycle through the rows of one sheet.
// Baselines measured in the same run: the same texts in plain vectors of strings, and the same
// texts compressed and unpacked by zlib alone.
//
// Run with /usr/bin/time -v for the peak memory of the whole process.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sheet/TF1Book6.h"

namespace tolvaren {
namespace {

constexpr int kRows = 100000;
constexpr int kCols = 20;

std::string CellText(int row, int col) {
  switch (col % 4) {
    case 0:
      return "张三" + std::to_string(row % 977);
    case 1:
      return std::to_string(row * 7 % 100000);  // numeric text: becomes a number
    case 2:
      return "11010519" + std::to_string(49000000 + row) + "21";  // identity number: stays text
    default:
      return "部门" + std::to_string(col) + "-" + std::to_string(row % 31);
  }
}

std::size_t HeapInUse() {
  return mallinfo2().uordblks;
}

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

// Fills the 100,000 rows over two sheets.
std::vector<std::unique_ptr<TF1Book6>> FillSheets() {
  std::vector<std::unique_ptr<TF1Book6>> sheets;
  int done = 0;
  while (done < kRows) {
    auto sheet = std::make_unique<TF1Book6>();
    int rows = std::min(kSheetMaxRows, kRows - done);
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= kCols; ++c) sheet->SetText(r, c, CellText(done + r, c));
    sheet->SetMaxRow(rows);
    sheet->SetMaxCol(kCols);
    done += rows;
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

void BM_PutText(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t before = HeapInUse();
    auto sheets = FillSheets();
    std::size_t after = HeapInUse();
    state.counters["bytes_per_cell"] =
        static_cast<double>(after - before) / (double(kRows) * kCols);
    benchmark::DoNotOptimize(sheets);
  }
  state.counters["cells"] = double(kRows) * kCols;
}

void BM_BaselinePlainStrings(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t before = HeapInUse();
    std::vector<std::vector<std::string>> rows(kRows);
    for (int r = 0; r < kRows; ++r) {
      rows[r].reserve(kCols);
      for (int c = 1; c <= kCols; ++c) rows[r].push_back(CellText(r + 1, c));
    }
    state.counters["bytes_per_cell"] =
        static_cast<double>(HeapInUse() - before) / (double(kRows) * kCols);
    benchmark::DoNotOptimize(rows);
  }
}

void BM_PasteBand(benchmark::State& state) {
  TF1Book6 layout, visible;
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= kCols; ++c) layout.SetText(r, c, CellText(r, c));
  layout.SetSelection(1, 1, 3, kCols);
  CellFormat f;
  for (int side : {0, 1, 2, 3, -1, -2}) f.Border(side).style.Set(1);
  f.hAlign.Set(3);
  layout.ApplyFormat(f);
  layout.SetSelection(2, 1, 3, 2);
  CellFormat merge;
  merge.merge.Set(true);
  layout.ApplyFormat(merge);
  for (auto _ : state) {
    layout.SetSelection(1, 1, 3, kCols);
    layout.Copy();
    for (int i = 0; i < 30000; ++i) {
      int top = 1 + (i * 3) % (kSheetMaxRows - 3);
      visible.SetSelection(top, 1, top + 2, kCols);
      visible.Paste();
    }
  }
  state.counters["pastes"] = 30000;
}

void BM_WriteReadWorkbook(benchmark::State& state) {
  auto sheets = FillSheets();
  std::string path = TempPath("sheet-bench.vts");
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    for (auto& s : sheets) {
      s->Write(path, kFileWorkbook);
      bytes += std::filesystem::file_size(path);
      TF1Book6 back;
      back.Read(path);
      benchmark::DoNotOptimize(back);
    }
  }
  state.counters["file_bytes"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations());
  std::filesystem::remove(path);
}

void BM_BaselineZlibOnly(benchmark::State& state) {
  std::string raw;
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      raw += CellText(r, c);
      raw += '\t';
    }
  for (auto _ : state) {
    uLongf bound = compressBound(raw.size());
    std::string packed(bound, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &bound,
              reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 1);
    std::string back(raw.size(), '\0');
    uLongf len = raw.size();
    uncompress(reinterpret_cast<Bytef*>(back.data()), &len,
               reinterpret_cast<const Bytef*>(packed.data()), bound);
    benchmark::DoNotOptimize(back);
  }
}

void BM_WriteExcel(benchmark::State& state) {
  auto sheets = FillSheets();
  std::string path = TempPath("sheet-bench.xlsx");
  for (auto _ : state) {
    for (auto& s : sheets) s->Write(path, kFileExcel);
  }
  std::filesystem::remove(path);
}

BENCHMARK(BM_BaselinePlainStrings)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PutText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PasteBand)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BaselineZlibOnly)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WriteReadWorkbook)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WriteExcel)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tolvaren

BENCHMARK_MAIN();
