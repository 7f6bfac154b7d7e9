/*
 * Tests CalculatedSheet, a view of a TF1Book6 that calculates its formulas when it is made. The
 * first test checks that the view's reads show those results and throw SheetError once the sheet
 * has changed. The second test has one view feed three writer threads at once, then compares their
 * output with the same sheet written in turn. Both build sheets through TF1Book6's setters, so a
 * view must be made after the last change it is meant to show.
 */
#include "platform/sheet/CalculatedSheet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/tests/XlsxFacts.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;

// Formulas left to calculate when the view is made; its reads show them calculated, and a sheet
// changed after the view was made is refused rather than read stale.
TEST(CalculatedSheet, ReadsTheSheetCalculatedAndRefusesItChangedSince) {
  TF1Book6 sheet;
  sheet.SetNumber(1, 1, 2.5);
  sheet.SetFormula(1, 2, "A1*2");
  sheet.SetFormula(1, 3, "A1&\"元\"");
  sheet.SetNumber(2, 1, -3);
  sheet.SetSelection(2, 1, 2, 1);
  sheet.SetNumberFormat("0.00;[Red]-0.00");
  // The view is made only after every value and format is set; any later change to the sheet makes
  // its reads throw.
  const CalculatedSheet view(sheet);
  struct Case {
    int row, col;
    const char* shown;
    double number;
    int type;
  };
  // A formula cell is expected to report the negated type of its result, so B1 (A1*2 = 5) gives
  // -kCellNumber. A2's -3 takes the format's second section, giving "-3.00". The untouched cell C3
  // reads as empty text, 0 and kCellEmpty.
  const Case cases[] = {
      {1, 1, "2.5", 2.5, kCellNumber}, {1, 2, "5", 5, -kCellNumber},
      {1, 3, "2.5元", 0, -kCellText},  {2, 1, "-3.00", -3, kCellNumber},
      {3, 3, "", 0, kCellEmpty},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view.FormattedText(c.row, c.col), c.shown) << c.row << "," << c.col;
    EXPECT_EQ(view.Number(c.row, c.col), c.number) << c.row << "," << c.col;
    EXPECT_EQ(view.CellType(c.row, c.col), c.type) << c.row << "," << c.col;
  }
  EXPECT_EQ(view.FormattedColor(2, 1), 0xFF0000u);
  EXPECT_EQ(view.FormattedColor(1, 1), std::nullopt);

  // Changing A1 after the view was made must make every kind of read refuse. A fresh view then
  // shows the new result, 4*2 = 8.
  sheet.SetNumber(1, 1, 4);
  const std::function<void()> reads[] = {[&] { view.FormattedText(1, 2); },
                                         [&] { view.Number(1, 2); }, [&] { view.CellType(1, 2); },
                                         [&] { view.FormattedColor(1, 2); }};
  for (const auto& read : reads) EXPECT_THROW(read(), SheetError);
  EXPECT_EQ(CalculatedSheet(sheet).FormattedText(1, 2), "8");
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file reads as an empty string, which is why the comparison below first requires the
  // sequential file to be non-empty.
  return {std::istreambuf_iterator<char>(in), {}};
}

// The three files written at once from one view, each on a thread, are the files the sheet writes
// one after another: HTML and workbook byte for byte, Excel part for part. The sheet comes with
// its formulas still to calculate, as a data file is read.
TEST(CalculatedSheet, FilesWrittenSideBySideAreTheFilesWrittenOneAfterAnother) {
  // The process id keeps concurrent test runs from sharing or deleting each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("calculated-sheet-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "apart");
  fs::create_directories(dir / "together");
  {
    constexpr int kRows = 1500;
    TF1Book6 source;
    source.SetText(1, 1, "人员名单");
    source.SetSelection(1, 1, 1, 5);
    CellFormat title;
    title.merge.Set(true);
    title.bold.Set(true);
    source.ApplyFormat(title);
    for (int row = 2; row <= kRows; ++row) {
      source.SetText(row, 1, "姓名" + std::to_string(row % 97));
      source.SetNumber(row, 2, row * 1.5);
      source.SetFormula(row, 3, "B" + std::to_string(row) + "*2");
      source.SetText(row, 4, "2001-02-" + std::to_string(10 + row % 18));
      source.SetText(row, 5, row % 7 ? "x" : "两行\n文字");
    }
    source.SetSelection(2, 4, kRows, 4);
    source.SetNumberFormat("yyyy-mm-dd");
    source.SetFormula(kRows + 1, 2, "SUM(B2:B" + std::to_string(kRows) + ")");
    source.Write((dir / "source.vts").string(), kFileWorkbook);
  }
  const int types[] = {kFileWorkbook, kFileExcel, kFileHtml};
  const char* names[] = {"roster.vts", "roster.xlsx", "roster.html"};

  TF1Book6 apart;
  apart.Read((dir / "source.vts").string());
  for (int i = 0; i < 3; ++i) apart.Write((dir / "apart" / names[i]).string(), types[i]);

  TF1Book6 together;
  together.Read((dir / "source.vts").string());
  {
    const CalculatedSheet view(together);
    // Declared after the view, the jthreads are destroyed first and join when the block closes, so
    // every file is finished and the view outlives all three writers.
    std::vector<std::jthread> writers;
    for (int i = 0; i < 3; ++i)
      writers.emplace_back(
          [&, i] { view.Write((dir / "together" / names[i]).string(), types[i]); });
  }
  for (const char* name : {"roster.vts", "roster.html"}) {
    const std::string one = ReadAll(dir / "apart" / name);
    EXPECT_FALSE(one.empty()) << name;
    // EXPECT_TRUE on the comparison keeps a failure from printing both whole files.
    EXPECT_TRUE(one == ReadAll(dir / "together" / name)) << name;
  }
  // The Excel files are compared through the XlsxParts text rather than as raw bytes. With kRows =
  // 1500, the total formula appears as SUM(B2:B1500).
  const std::string parts = testing::XlsxParts(dir / "apart" / "roster.xlsx");
  EXPECT_NE(parts.find("xl/worksheets/sheet1.xml\n"), std::string::npos) << parts;
  EXPECT_NE(parts.find("<f>SUM(B2:B1500)</f>"), std::string::npos);
  EXPECT_EQ(parts, testing::XlsxParts(dir / "together" / "roster.xlsx"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tolvaren
