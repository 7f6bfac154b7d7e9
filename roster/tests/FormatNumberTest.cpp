/*
 * Checks number formats in three ways. TvoNumberFormat builds a format string from the dialog's
 * category fields and reads one back from a CellFormat. The offered formats must pass
 * numfmt::Check. TF1Book6 must render them as LibreOffice renders the same Excel cells, both in
 * its own cell text and in its HTML output. A last test covers line-break handling in
 * CellTextToMemo and MemoTextToCell, and the LibreOffice comparison is skipped when soffice is not
 * installed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/TF1Book6.h"
#include "roster/sheetformat/MultiLineText.h"
#include "roster/sheetformat/TvoNumberFormat.h"

namespace tolvaren {
namespace {

TEST(FormatNumber, FormatStringOfEachCategory) {
  struct Case {
    int type;
    int decimals;
    bool thousands;
    const char* symbol;
    const char* expected;
  };
  // Decimals, thousands and symbol matter only where the category uses them. Text is always @, a
  // date takes DateFormat alone, and a custom format is CustomFormat as given. For numbers, 2
  // decimals with thousands give #,##0.00.
  const Case cases[] = {
      {kNumberText, 3, true, "￥", "@"},
      {kNumberNumber, 0, false, "", "0"},
      {kNumberNumber, 2, true, "", "#,##0.00"},
      {kNumberNumber, 20, false, "", "0.00000000000000000000"},
      {kNumberCurrency, 0, false, "＄", "＄0"},
      {kNumberCurrency, 1, true, "￥", "￥#,##0.0"},
      {kNumberDate, 2, true, "", "yyyy年m月d日"},
      {kNumberCustom, 2, true, "", "0.00%"},
  };
  for (const auto& c : cases) {
    TvoNumberFormat f;
    f.NumberType = c.type;
    f.Decimals = c.decimals;
    f.UseThousands = c.thousands;
    f.CurrencySymbol = c.symbol;
    f.DateFormat = "yyyy年m月d日";
    f.CustomFormat = "0.00%";
    EXPECT_EQ(f.ToFormatString(), c.expected) << c.type << " " << c.decimals;
  }
}

TEST(FormatNumber, SelectionWithANumberFormatOpensAsCustom) {
  TvoNumberFormat f;
  CellFormat format;
  // An unset number format leaves every field at its default. A set one, even an empty one,
  // chooses the category: empty reads as text, and anything else reads as custom with the string
  // kept.
  f.FromCellFormat(format);  // no number format: nothing changes
  EXPECT_EQ(f, TvoNumberFormat());
  format.numberFormat.Set("");
  f.FromCellFormat(format);
  EXPECT_EQ(f.NumberType, kNumberText);
  format.numberFormat.Set("#,##0.00");
  f.FromCellFormat(format);
  EXPECT_EQ(f.NumberType, kNumberCustom);
  EXPECT_EQ(f.CustomFormat, "#,##0.00");
}

// Every choice the dialog offers must be one the sheet takes.
TEST(FormatNumber, OfferedFormatsAreAcceptedByTheSheet) {
  for (auto format : kCustomFormats) EXPECT_EQ(numfmt::Check(format), "") << format;
  for (const auto& d : kDateChoices) EXPECT_EQ(numfmt::Check(d.format), "") << d.format;
}

// Each offered format over values of every kind: the window (and so paper, which draws its
// texts) and the HTML file show what LibreOffice shows for the same cell of the Excel file.
// Values outside the days a date format can show are left out of the date formats: spreadsheets
// show "#####", LibreOffice days before 1899-12-30 and "#FMT" after 9999-12-31.
TEST(FormatNumber, OfferedFormatsShowWhatLibreOfficeShowsForTheExcelFile) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "LibreOffice is not installed (soffice is not on the PATH)";
  const std::vector<double> values = {0,
                                      1,
                                      -1,
                                      0.5,
                                      1.5,
                                      99.5,
                                      1234.5,
                                      -1234.5,
                                      0.25,
                                      3.14159265358979,
                                      0.001,
                                      -0.001,
                                      12345678.9,
                                      0.05,
                                      0.95,
                                      2.675,
                                      37000.75,
                                      0.1,
                                      7.0625,
                                      -0.5,
                                      123456789.123,
                                      0.333333333333333,
                                      8238.7155};
  // A directory named by process id keeps parallel runs apart, and it is emptied first in case an
  // earlier run left files there.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tolvaren-offered-formats-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  TF1Book6 sheet;
  const int columns = static_cast<int>(kCustomFormats.size());
  // One column per offered format and one row per value, each cell selected alone so that
  // SetNumberFormat reaches only that cell.
  for (int col = 1; col <= columns; ++col) {
    const std::string format(kCustomFormats[col - 1]);
    sheet.SetColWidth(col, 6000);
    for (int row = 1; row <= static_cast<int>(values.size()); ++row) {
      sheet.SetNumber(row, col, values[row - 1]);
      sheet.SetSelection(row, col, row, col);
      sheet.SetNumberFormat(format);
    }
  }
  const std::string excel = (dir / "formats.xlsx").string();
  const std::string html = (dir / "formats.html").string();
  sheet.Write(excel, kFileExcel);
  sheet.Write(html, kFileHtml);
  // Tab-separated, each cell as shown; a profile of its own so that runs never share one.
  const std::string command =
      "soffice -env:UserInstallation=file://" + (dir / "office").string() +
      " --headless --convert-to 'csv:Text - txt - csv (StarCalc):9,34,76,1,,0,false,true,true' "
      "--outdir '" +
      dir.string() + "' '" + excel + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream csv(dir / "formats.csv");
  std::vector<std::vector<std::string>> office;
  for (std::string line; std::getline(csv, line);) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) {
      // Fields LibreOffice wrapped in quotes are unwrapped so they compare as shown.
      if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = field.substr(1, field.size() - 2);
      cells.push_back(field);
    }
    office.push_back(cells);
  }
  // Every value row must come back as one CSV line before any cell is compared.
  ASSERT_EQ(office.size(), values.size());

  // What an HTML parser finds in each cell.
  const char* root = std::getenv("TOLVAREN_SOURCE_DIR");
  const std::string reader = "/usr/bin/python3 '" + std::string(root ? root : ".") +
                             "/platform/sheet/tests/read_html.py' '" + html + "' 2>&1";
  std::map<std::string, std::string> htmlCells;
  {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(reader.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string all;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe.get())) all += buffer;
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);) {
      // Only lines starting with "cell " count: the name is the next word, and the cell text is
      // whatever follows the word after it.
      if (line.rfind("cell ", 0) != 0) continue;
      const auto name = line.find(' ', 5);
      const auto text = line.find(' ', name + 1);
      htmlCells[line.substr(5, name - 5)] = line.substr(text + 1);
    }
  }
  ASSERT_FALSE(htmlCells.empty());

  int compared = 0;
  for (int row = 1; row <= static_cast<int>(values.size()); ++row) {
    for (int col = 1; col <= columns; ++col) {
      const std::string format(kCustomFormats[col - 1]);
      // Values outside the range a date format can show skip only the date formats.
      const bool aDay = values[row - 1] >= 0 && values[row - 1] < 2958466;
      if (!aDay && numfmt::IsDateFormat(format)) continue;
      SCOPED_TRACE(std::to_string(values[row - 1]) + " with " + format);
      ASSERT_LT(static_cast<std::size_t>(col - 1), office[row - 1].size());
      const std::string& shown = office[row - 1][col - 1];
      EXPECT_EQ(sheet.FormattedText(row, col), shown);
      // Builds the column's spreadsheet name of one or two letters. Column 28 gives 'A' + 27/26 -
      // 1 = A and 'A' + 27%26 = B, so AB, while column 26 gives Z alone.
      const std::string cell =
          (col > 26 ? std::string(1, static_cast<char>('A' + (col - 1) / 26 - 1)) : "") +
          std::string(1, static_cast<char>('A' + (col - 1) % 26)) + std::to_string(row);
      EXPECT_EQ(htmlCells[cell], shown) << cell;
      ++compared;
    }
  }
  // Fails a run in which most cells were skipped or nothing was read.
  EXPECT_GT(compared, 600);
  std::filesystem::remove_all(dir);
}

TEST(MultiLineText, EveryKindOfLineBreakBecomesOneLineFeed) {
  struct Case {
    const char* cell;
    const char* memo;
  };
  const Case cases[] = {
      {"a\nb\nc", "a\nb\nc"},
      {"a\n\rb", "a\nb"},  // a line feed + carriage return pair is one break
      {"a\r\nb", "a\nb"},  // as is the Windows pair
      {"a\rb", "a\nb"},
      {"a\n\n\rb", "a\n\nb"},  // two breaks stay two
      {"a\r\r\nb", "a\n\nb"},
      {"", ""},
      {"姓名\n", "姓名\n"},
  };
  // MemoTextToCell must leave memo text unchanged, so only CellTextToMemo rewrites breaks.
  for (const auto& c : cases) {
    EXPECT_EQ(CellTextToMemo(c.cell), c.memo) << c.cell;
    EXPECT_EQ(MemoTextToCell(c.memo), c.memo);
  }
  // Repeated edits leave the text as it was.
  std::string text = "一\n二\r\n三";
  // Three round trips still leave plain line feeds.
  for (int i = 0; i < 3; ++i) text = MemoTextToCell(CellTextToMemo(text));
  EXPECT_EQ(text, "一\n二\n三");
}

}  // namespace
}  // namespace tolvaren
