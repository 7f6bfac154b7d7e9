#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/tests/CommandOutput.h"
#include "foundation/utils/TextOps.h"
#include "platform/files/tests/SizeLimit.h"
#include "platform/sheet/SheetClipboard.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/tests/XlsxFacts.h"
#include "platform/text/Utf.h"
#include "report/book/F1BookReport.h"
#include "report/device/PrintDevice.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;

// Reads the workbook with openpyxl and prints what the test compares, one fact a line.
std::string ReadBack(const fs::path& xlsx) {
  const std::string script = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
def cell(ref):
    c = ws[ref]
    print(ref, type(c.value).__name__, c.value)
for ref in ('A1', 'A2', 'B2', 'A3', 'A4', 'B4', 'C4', 'B5', 'A6', 'A7'):
    cell(ref)
print('merged', sorted(str(r) for r in ws.merged_cells.ranges))
print('outline', ws['A3'].border.top.style, ws['A3'].border.left.style, ws['C5'].border.bottom.style, ws['C5'].border.right.style, ws['B4'].border.top.style)
ps = ws.page_setup
print('setup', ps.orientation, ps.paperSize, ws.print_options.horizontalCentered, ws.print_options.verticalCentered)
print('titles', ws.print_title_rows)
for name, hf in (('header', ws.oddHeader), ('footer', ws.oddFooter)):
    print(name, repr(hf.left.text), repr(hf.center.text), repr(hf.right.text))
)";
  const fs::path scriptFile = xlsx.parent_path() / "read.py";
  {
    std::FILE* f = std::fopen(scriptFile.c_str(), "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  return testing::CommandOutput("/usr/bin/python3 '" + scriptFile.string() + "' '" + xlsx.string() +
                                "' 2>&1");
}

TEST(ExcelExport, KeepsTextsAsTheSheetDoesAndCarriesThePageSetup) {
  const fs::path folder =
      fs::temp_directory_path() / ("tolvaren-export-" + std::to_string(getpid()));
  fs::create_directories(folder);
  TvoPrintDevice device(std::make_shared<NoPrintBackend>());
  TReportInfo info(device);
  info.PageWidth = 297;
  info.PageHeight = 210;
  info.Orientation = 1;
  TF1Book6 sheet;
  // Row 1 a merged heading (the fixed row), rows 2..3 the body.
  sheet.SetText(1, 1, "姓名和编号");
  sheet.SetSelection(1, 1, 1, 3);
  CellFormat merge = TF1Book6::BlankFormat();
  merge.merge.Set(true);
  sheet.ApplyFormat(merge);
  sheet.SetText(2, 1, "110101199001011234");
  sheet.SetText(2, 2, "0012");
  sheet.SetNumber(2, 3, 42);
  sheet.SetText(3, 1, "张三");
  sheet.SetText(3, 2, "3.5");
  sheet.SetSelection(3, 3, 3, 3);
  sheet.Copy();  // the user's clipboard, which the export must leave alone
  const auto clipboard = SheetClipboard::Instance().Get();

  TvoF1BookReport report(info);
  report.F1Book = &sheet;
  report.SetMaxRow(3);
  report.SetMaxCol(3);
  report.SetFixedRow(1);
  report.SetHortCenter(true);
  report.DrawBorder.reset(xdbLeft);
  report.Title.Strings = {"  职工花名册  "};
  report.TitleLeft.Strings = {"左"};
  report.TitleCenter.Strings = {"中"};
  report.TitleRight.Strings = {"右"};
  report.Footer.Strings = {"注：第&[页码]页"};
  report.Macro.SetValue("[页码]", "1");

  const fs::path xlsx = folder / "roster.xlsx";
  ASSERT_TRUE(report.ExportToExcelBook(xlsx.string()));
  EXPECT_EQ(sheet.Selection(0), (CellRange{3, 3, 3, 3}));
  const auto after = SheetClipboard::Instance().Get();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->source, clipboard->source);
  EXPECT_EQ(after->entries.size(), clipboard->entries.size());

  const std::string facts = ReadBack(xlsx);
  for (const char* expected :
       {"A1 str 职工花名册\n", "A2 str 左\n", "B2 str 中\n", "A3 str 姓名和编号\n",
        "A4 str 110101199001011234\n", "B4 str 0012\n", "C4 int 42\n", "B5 float 3.5\n",
        "A6 NoneType None\n", "A7 str 注：第1页\n", "merged ['A1:C1', 'A3:C3', 'A7:C7']\n",
        "outline medium thin medium medium None\n", "setup landscape 9 True None\n",
        "titles $3:$3\n",
        // The blocks are also the page header and footer; the page macro is Excel's own code.
        "header '左' '职工花名册\\n中' '右'\n", "footer '注：第&P页' None None\n"})
    EXPECT_NE(facts.find(expected), std::string::npos) << expected << "\n" << facts;

  // With two columns the centre and right blocks share a cell: joined, not overwritten.
  report.SetMaxCol(2);
  ASSERT_TRUE(report.ExportToExcelBook(xlsx.string()));
  EXPECT_NE(ReadBack(xlsx).find("B2 str 中 右\n"), std::string::npos);

  EXPECT_FALSE(report.ExportToExcelBook((folder / "missing" / "x.xlsx").string()));
  EXPECT_FALSE(fs::exists(folder / "missing"));

  // On a disk that fills up at one point or another: a whole file, or false and the previous
  // file kept.
  for (int row = 4; row <= 600; ++row) {
    sheet.SetText(row, 1, "人员" + std::to_string(row));
    sheet.SetNumber(row, 3, row);
  }
  report.SetMaxRow(600);
  const fs::path reference = folder / "reference.xlsx";
  ASSERT_TRUE(report.ExportToExcelBook(reference.string()));
  files::testing::ExpectWholeOrPrevious(
      folder / "limits", "roster.xlsx", {1024, 4096, 16384, 65536, 16777216},
      [&](const fs::path& target) { return report.ExportToExcelBook(target.string()); },
      testing::XlsxFacts, testing::XlsxFacts(reference));
  fs::remove_all(folder);
}

// The blocks in Excel's header codes: the macros Excel has codes for become them, any other macro
// its text of now, a lone "&" is doubled; a header past Excel's 255 characters is cut whole.
TEST(ExcelExport, BlocksBecomeThePageHeaderAndFooter) {
  TvoPrintDevice device(std::make_shared<NoPrintBackend>());
  TReportInfo info(device);
  TvoF1BookReport report(info);
  report.Macro.SetValue("[单位]", "人事处 & 档案室");
  struct Case {
    const char* block;
    const char* excel;
  };
  const Case cases[] = {
      {"第&[页码]页 共&[总页数]页", "第&P页 共&N页"},
      {"&[日期] &[时间]", "&D &T"},
      {"&[单位]", "人事处 && 档案室"},
      {"A&B &[未知]", "A&&B &&[未知]"},
      {"[页码]", "[页码]"},
      {"  两行\r\n第二行 ", "两行\n第二行"},
      {"", ""},
  };
  for (const Case& c : cases) {
    report.FooterRight.Strings = textops::SplitLines(c.block);
    EXPECT_EQ(report.ExcelPageText(report.FooterRight), c.excel) << c.block;
  }
  report.FooterRight.Strings = {"右"};
  report.Footer.Strings = {"注"};
  report.FooterLeft.Strings = {"左"};
  SheetPrintSetup setup = report.SheetPrintSettings(0);
  EXPECT_EQ(setup.header, "");
  EXPECT_EQ(setup.footer, "&L左\n注&R右");
  // The settings text travels with the setup, so that the sheet prints as the roster does.
  std::string settings;
  report.SavePrintSettings(settings);
  EXPECT_EQ(setup.reportSettings, settings);

  // "&CAB" and then "页&&" over and over: the 255th character is the first "&" of a pair,
  // which goes with its partner.
  std::string longText = "AB";
  for (int i = 0; i < 126; ++i) longText += "页&";
  report.TitleCenter.Strings = {longText};
  setup = report.SheetPrintSettings(0);
  const std::u32string cut = utf::Decode(setup.header);
  EXPECT_EQ(cut.size(), 254u);
  EXPECT_EQ(cut.back(), U'页');
}

}  // namespace
}  // namespace tolvaren
