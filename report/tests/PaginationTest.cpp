#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/sheet/TF1Book6.h"
#include "report/book/F1BookReport.h"
#include "report/device/PrintDevice.h"

namespace tolvaren {
namespace {

using Bands = std::vector<std::pair<int, int>>;

// A4 portrait without a printer; the available width or height is set through the margins.
class Pagination : public ::testing::Test {
 protected:
  TvoPrintDevice device{std::make_shared<NoPrintBackend>()};
  TReportInfo info{device};
  TvoF1BookReport report{info};
  TF1Book6 sheet;

  void SetUp() override { report.F1Book = &sheet; }

  void SetAvailableWidth(int width) {
    report.Margin.Left = 0;
    report.Margin.Right = info.ExtentWidth - width;
  }
  void SetAvailableHeight(int height) {
    report.Margin.Top = report.Margin.title = 0;
    report.Margin.Bottom = report.Margin.Footer = info.ExtentHeight - height;
  }
  Bands ColBands() const {
    Bands bands;
    for (const auto& p : report.Pages().All()) bands.emplace_back(p.StartCol, p.EndCol);
    return bands;
  }
  Bands RowBands() const {
    Bands bands;
    for (const auto& p : report.Pages().All()) bands.emplace_back(p.StartRow, p.EndRow);
    return bands;
  }
};

struct ColCase {
  const char* name;
  std::vector<int> widths;  // twips; 1440 twips = 254 (0.1 mm)
  std::vector<int> hidden;
  std::vector<int> breaks;
  int fixedCol;
  int available;  // 0.1 mm
  Bands expected;
};

TEST_F(Pagination, ColumnBandsFollowWidthsBreaksAndFixedColumns) {
  const ColCase cases[] = {
      {"fits exactly", {1440, 1440, 1440, 1440}, {}, {}, 0, 1016, {{1, 4}}},
      {"one over", {1440, 1440, 1440, 1440}, {}, {}, 0, 1015, {{1, 3}, {4, 4}}},
      {"a wide column gets a band of its own",
       {1440, 14400, 1440},
       {},
       {},
       0,
       1000,
       {{1, 1}, {2, 2}, {3, 3}}},
      {"a too wide first column gives no empty page",
       {14400, 1440},
       {},
       {},
       0,
       1000,
       {{1, 1}, {2, 2}}},
      {"hidden columns add nothing but stay in their band",
       {1440, 1440, 1440, 1440},
       {3},
       {},
       0,
       600,
       {{1, 3}, {4, 4}}},
      {"forced break", {1440, 1440, 1440, 1440}, {}, {3}, 0, 5000, {{1, 2}, {3, 4}}},
      {"forced break on the first body column", {1440, 1440}, {}, {1}, 0, 5000, {{1, 2}}},
      {"fixed columns repeat", {1440, 1440, 1440, 1440, 1440}, {}, {}, 1, 800, {{2, 3}, {4, 5}}},
      {"three columns of 360 twips are 3 x 64, not 191",
       {360, 360, 360},
       {},
       {},
       0,
       191,
       {{1, 2}, {3, 3}}},
      {"three columns of 360 twips fit in 192", {360, 360, 360}, {}, {}, 0, 192, {{1, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TF1Book6 fresh;
    report.F1Book = &fresh;
    for (std::size_t i = 0; i < c.widths.size(); ++i)
      fresh.SetColWidth(static_cast<int>(i) + 1, c.widths[i]);
    for (int col : c.hidden) fresh.SetColHidden(col, true);
    for (int col : c.breaks) fresh.SetColPageBreak(col);
    report.SetMaxRow(1);
    report.SetMaxCol(static_cast<int>(c.widths.size()));
    report.SetFixedRow(0);
    report.SetFixedCol(c.fixedCol);
    SetAvailableWidth(c.available);
    report.CalcPages();
    EXPECT_EQ(ColBands(), c.expected);
    EXPECT_EQ(report.Macro.GetValue("[总页数]", ""), std::to_string(c.expected.size()));
  }
}

TEST_F(Pagination, RowBandsByHeightMirrorTheColumns) {
  for (int r = 1; r <= 6; ++r) sheet.SetRowHeight(r, 1440);
  sheet.SetRowHidden(2, true);
  sheet.SetRowPageBreak(6);
  report.SetMaxCol(1);
  report.SetMaxRow(6);
  report.SetFixedRow(1);
  SetAvailableHeight(800);  // the fixed row and two visible body rows
  report.CalcPages();
  // Row 2 is hidden and stays in the first band; row 6 is forced onto a page of its own.
  EXPECT_EQ(RowBands(), (Bands{{2, 4}, {5, 5}, {6, 6}}));
}

TEST_F(Pagination, FixedRangesEqualToTheLastRowOrColumn) {
  sheet.SetColWidth(1, 1440);
  report.SetMaxRow(3);
  report.SetMaxCol(3);
  report.SetFixedRow(3);  // fixed rows up to MaxRow: no fixed rows at all
  report.SetFixedCol(3);  // fixed columns up to MaxCol: kept, one empty column band
  report.CalcPages();
  EXPECT_EQ(report.FixedRow(), 0);
  EXPECT_EQ(report.FixedCol(), 3);
  ASSERT_EQ(report.PageCount(), 1);
  EXPECT_EQ(*report.Pages().Get(0), (TvoF1BookReportPage{1, 3, 4, 3}));
}

struct CountCase {
  const char* name;
  int perPage;
  int fixedRow;
  int maxRow;
  std::vector<int> breaks;
  Bands expected;
};

TEST_F(Pagination, RowsPerPage) {
  const CountCase cases[] = {
      {"20 rows with one fixed row show 19 body rows",
       20,
       1,
       50,
       {},
       {{2, 20}, {21, 39}, {40, 50}}},
      {"a break restarts the count", 3, 0, 10, {2}, {{1, 1}, {2, 4}, {5, 7}, {8, 10}}},
      {"the last row lies in the last band", 5, 0, 12, {8}, {{1, 5}, {6, 7}, {8, 12}}},
      {"a break right after a full band adds no empty page", 5, 0, 8, {6}, {{1, 5}, {6, 8}}},
      {"a break on the last row", 30, 0, 10, {10}, {{1, 9}, {10, 10}}},
      // The count takes in the fixed rows; one that leaves no body row (stored before, or
      // received) gives the fewest rows a page can have, not pages filled by height.
      {"fewer rows than fixed rows: one body row a page, across a break",
       2,
       3,
       10,
       {7},
       {{4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}}},
      {"as many rows as fixed rows", 2, 2, 5, {}, {{3, 3}, {4, 4}, {5, 5}}},
      {"one row with two fixed rows", 1, 2, 5, {}, {{3, 3}, {4, 4}, {5, 5}}},
      {"the fixed rows and one body row", 3, 2, 5, {}, {{3, 3}, {4, 4}, {5, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TF1Book6 fresh;
    report.F1Book = &fresh;
    for (int row : c.breaks) fresh.SetRowPageBreak(row);
    report.SetAutoCalcRowCount(false);
    report.SetRowCountPerPage(c.perPage);
    report.SetMaxCol(1);
    report.SetMaxRow(c.maxRow);
    report.SetFixedCol(0);
    report.SetFixedRow(c.fixedRow);
    report.CalcPages();
    EXPECT_EQ(RowBands(), c.expected);
  }
}

// A page takes at most RowCountPerPage rows, and fewer where their heights would reach past the
// body of the paper: the next band then counts from its own first row. Null rows fill only the
// room that is left.
TEST_F(Pagination, RowsPerPageStayInsideThePaper) {
  struct HeightCase {
    const char* name;
    int perPage;
    int fixedRow;
    std::vector<int> heights;  // 0.1 mm, from row 1
    std::vector<int> breaks;
    Bands expected;
  };
  const HeightCase cases[] = {
      {"tall rows end the page before the count",
       20,
       1,
       {100, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200},
       {},
       {{2, 5}, {6, 9}, {10, 11}}},
      {"the count, then the height, then the count from the page's first row",
       4,
       1,
       {100, 100, 100, 100, 500, 500, 100, 100, 100},
       {},
       {{2, 4}, {5, 5}, {6, 8}, {9, 9}}},
      {"after a forced break",
       4,
       0,
       {100, 100, 100, 100, 950, 100, 100, 100},
       {3},
       {{1, 2}, {3, 4}, {5, 5}, {6, 8}}},
      {"after a forced break the count closes a band of tall rows: the next counts its first",
       3,
       0,
       {100, 100, 100, 100, 400, 400, 400, 400, 400},
       {2},
       {{1, 1}, {2, 4}, {5, 6}, {7, 8}, {9, 9}}},
      {"rows that fill the body exactly all stay on its page",
       20,
       1,
       {200, 200, 200, 200, 200, 200, 200, 200, 200},
       {},
       {{2, 5}, {6, 9}}},
      {"a row taller than the paper has a page of its own",
       20,
       0,
       {100, 1500, 100},
       {},
       {{1, 1}, {2, 2}, {3, 3}}},
  };
  SetAvailableHeight(1000);
  report.SetAutoCalcRowCount(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TF1Book6 fresh;
    report.F1Book = &fresh;
    for (std::size_t i = 0; i < c.heights.size(); ++i)
      fresh.SetRowHeight(static_cast<int>(i) + 1, c.heights[i] * 1440 / 254);
    for (int row : c.breaks) fresh.SetRowPageBreak(row);
    report.SetRowCountPerPage(c.perPage);
    report.SetMaxCol(1);
    report.SetMaxRow(static_cast<int>(c.heights.size()));
    report.SetFixedCol(0);
    report.SetFixedRow(c.fixedRow);
    report.CalcPages();
    EXPECT_EQ(RowBands(), c.expected);
  }
  // Null rows up to the count, as many as the paper still holds.
  for (int r = 1; r <= 5; ++r) sheet.SetRowHeight(r, 567);  // 100
  report.F1Book = &sheet;
  report.SetRowCountPerPage(10);
  report.SetFixedRow(0);
  report.SetMaxRow(5);
  report.SetDrawNullRow(true);
  SetAvailableHeight(800);
  report.CalcPages();
  ASSERT_EQ(report.PageCount(), 1);
  EXPECT_EQ(report.NullRowCount(*report.Pages().Get(0)), 3);
  EXPECT_EQ(report.BodyHeight(*report.Pages().Get(0)), 800);
}

// Margins stored together larger than the paper leaves (received, or saved before) are cut in
// proportion until the repeated rows and one body row fit between them, and the fixed column and
// one body column: no page is drawn over its header or footer.
TEST_F(Pagination, MarginsThatLeaveNoBodyAreCutToFit) {
  for (int r = 1; r <= 12; ++r) sheet.SetRowHeight(r, 567);  // 100
  for (int c = 1; c <= 3; ++c) sheet.SetColWidth(c, 1440);   // 254
  report.SetMaxRow(12);
  report.SetMaxCol(3);
  report.SetFixedRow(2);
  report.SetFixedCol(1);
  report.Margin = {
      .Footer = 1400, .Top = 1000, .Left = 1050, .Right = 1050, .Bottom = 200, .title = 1400};
  report.CalcPages();
  // 2970 - 300 left for the margins of 2800 (title and footer), 2100 - 508 for those of 2100.
  EXPECT_EQ(
      report.Margin,
      (TMarginInfo{
          .Footer = 1335, .Top = 953, .Left = 796, .Right = 796, .Bottom = 190, .title = 1335}));
  EXPECT_EQ(report.PageCount(), 20);
  for (const auto& page : report.Pages().All()) {
    EXPECT_LE(report.BodyHeight(page),
              info.ExtentHeight - report.Margin.TopSpace() - report.Margin.BottomSpace());
    EXPECT_LE(report.BodyWidth(page), info.ExtentWidth - report.Margin.Left - report.Margin.Right);
  }
  // Margins that leave the room alone stay as they are.
  const TMarginInfo sound{
      .Footer = 1000, .Top = 250, .Left = 500, .Right = 500, .Bottom = 150, .title = 1000};
  report.Margin = sound;
  report.CalcPages();
  EXPECT_EQ(report.Margin, sound);
}

// The trailing rows (a roster's footer) are not printed on pages of their own: the last body
// row goes with them, unless the band above would lose its only row, a break lies between, or
// the grown band would not fit the count or the paper.
TEST_F(Pagination, TrailingRowsTakeTheLastBodyRowAlong) {
  struct Case {
    const char* name;
    int perPage;  // 0: by height (every row 254, 0.1 mm)
    int maxRow;
    int trailing;
    std::vector<int> breaks;
    Bands expected;
  };
  const Case cases[] = {
      {"a footer row alone", 5, 10, 1, {}, {{2, 5}, {6, 8}, {9, 10}}},
      {"a footer on two pages", 5, 11, 3, {}, {{2, 5}, {6, 7}, {8, 11}}},
      {"by height", 0, 8, 1, {}, {{2, 4}, {5, 6}, {7, 8}}},
      {"no footer", 5, 10, 0, {}, {{2, 5}, {6, 9}, {10, 10}}},
      {"a footer with body rows already", 5, 11, 1, {}, {{2, 5}, {6, 9}, {10, 11}}},
      {"the band above keeps its row", 2, 4, 2, {}, {{2, 2}, {3, 3}, {4, 4}}},
      {"a break before the footer", 5, 8, 1, {8}, {{2, 5}, {6, 7}, {8, 8}}},
      {"a footer too long for the count", 3, 7, 2, {}, {{2, 3}, {4, 5}, {6, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TF1Book6 fresh;
    report.F1Book = &fresh;
    for (int row = 1; row <= c.maxRow; ++row) fresh.SetRowHeight(row, 1440);
    for (int row : c.breaks) fresh.SetRowPageBreak(row);
    // By height a page holds the fixed row and three more; by count the paper is no limit.
    SetAvailableHeight(254 * (c.perPage == 0 ? 4 : 40));
    report.SetAutoCalcRowCount(c.perPage == 0);
    if (c.perPage) report.SetRowCountPerPage(c.perPage);
    report.SetMaxCol(1);
    report.SetMaxRow(c.maxRow);
    report.SetFixedCol(0);
    report.SetFixedRow(1);
    report.TrailingRows = c.trailing;
    report.CalcPages();
    EXPECT_EQ(RowBands(), c.expected);
  }
}

TEST_F(Pagination, PageOrder) {
  for (int c = 1; c <= 3; ++c) sheet.SetColWidth(c, 1440);
  for (int r = 1; r <= 2; ++r) sheet.SetRowHeight(r, 1440);
  sheet.SetColPageBreak(2);
  sheet.SetColPageBreak(3);
  sheet.SetRowPageBreak(2);
  report.SetMaxRow(2);
  report.SetMaxCol(3);
  auto order = [&] {
    Bands pages;
    for (const auto& p : report.Pages().All()) pages.emplace_back(p.StartRow, p.StartCol);
    return pages;
  };
  report.SetRowAfterCol(true);
  report.CalcPages();
  EXPECT_EQ(order(), (Bands{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}));
  report.SetRowAfterCol(false);
  report.CalcPages();
  EXPECT_EQ(order(), (Bands{{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}}));

  int startRow = 0, startCol = 0, endRow = 0, endCol = 0;
  report.GetPageRange(3, startRow, startCol, endRow, endCol);
  EXPECT_EQ((std::vector<int>{startRow, startCol, endRow, endCol}), (std::vector<int>{1, 2, 1, 2}));
  EXPECT_EQ(report.Pages().Get(6), nullptr);
}

TEST_F(Pagination, BreaksComeFromTheSheetOnlyWithAutoPageBreak) {
  for (int c = 1; c <= 4; ++c) sheet.SetColWidth(c, 1440);
  sheet.SetColPageBreak(3);
  report.SetMaxRow(1);
  report.SetMaxCol(4);
  report.AutoPageBreak = false;
  report.PageBreaks.ColPageBreaks = {2};
  report.CalcPages();
  EXPECT_EQ(ColBands(), (Bands{{1, 1}, {2, 4}}));
  report.AutoPageBreak = true;
  report.CalcPages();
  EXPECT_EQ(report.PageBreaks.ColPageBreaks, std::vector<int>{3});
  EXPECT_EQ(ColBands(), (Bands{{1, 2}, {3, 4}}));
}

TEST_F(Pagination, PropertyLimitsAndDefaults) {
  report.SetFixedRow(-2);
  report.SetFixedCol(-1);
  report.SetMaxRow(70000);
  report.SetMaxCol(300);
  EXPECT_EQ(report.FixedRow(), 0);
  EXPECT_EQ(report.FixedCol(), 0);
  EXPECT_EQ(report.MaxRow(), 65536);
  EXPECT_EQ(report.MaxCol(), 256);
  // A report that never read a settings text.
  EXPECT_EQ(report.RowCountPerPage(), 30);
  EXPECT_FALSE(report.RowAfterCol());
  EXPECT_TRUE(report.AutoCalcRowCount());
  report.Attrib.SetValue("RowCountPerPage", "abc");
  EXPECT_EQ(report.RowCountPerPage(), 30);
  report.Attrib.SetValue("RowCountPerPage", "0");
  EXPECT_EQ(report.RowCountPerPage(), 1);
  report.Attrib.SetValue("ckbHCenter", "true");
  EXPECT_FALSE(report.HortCenter());
}

TEST_F(Pagination, NoSheetIsAnError) {
  report.F1Book = nullptr;
  EXPECT_THROW(report.CalcPages(), Error);
}

}  // namespace
}  // namespace tolvaren
