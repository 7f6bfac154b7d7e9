/*
 * Tests that a sheet-backed report draws each page into a display list through a fake printer
 * backend, and prints page ranges through a scripted printer and a wait window. The PageDraw
 * fixture builds a fake backend, then a print device, report info and report, each from the one
 * before. It fixes every row and column size so drawn positions can be predicted, and Draw renders
 * one page onto a fresh canvas. Helpers then pick texts and border lines out of that list by
 * content and exact coordinates. PrintRangeTest adds a headless UI host and a print wait,
 * installed for each test and undone in TearDown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/seams/HeadlessUiHost.h"
#include "foundation/seams/UiHost.h"
#include "platform/sheet/TF1Book6.h"
#include "report/base/PrintWait.h"
#include "report/book/F1BookReport.h"
#include "report/tests/Fakes.h"
#include "testsupport/CallScope.h"

namespace tolvaren {
namespace {

using testing::FakeBackend;
using testing::FakeMeasurer;

// 567 twips high rows are 100 (0.1 mm), 1134 twips wide columns 200.
constexpr int kRowTwips = 567;
constexpr int kColTwips = 1134;

// Applies one format to a cell range. The range is selected first because ApplyFormat takes none.
// Each callback sets only the fields its case needs, on top of a blank format.
void Format(TF1Book6& sheet, int row1, int col1, int row2, int col2,
            const std::function<void(CellFormat&)>& set) {
  sheet.SetSelection(row1, col1, row2, col2);
  CellFormat format = TF1Book6::BlankFormat();
  set(format);
  sheet.ApplyFormat(format);
}

// A printer of 254 dpi: one device pixel is 0.1 mm, so drawn positions read as report lengths.
class PageDraw : public ::testing::Test {
 protected:
  // Shared with the device built in SetUp, so a test can change printers, metrics or errors here
  // and then Refresh the device or info to pick them up.
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  std::unique_ptr<TvoPrintDevice> device;
  std::unique_ptr<TReportInfo> info;
  std::unique_ptr<TvoF1BookReport> report;
  TF1Book6 sheet;
  FakeMeasurer measurer;

  // Gives the backend one printer with one A4 paper of 2100 by 2970, and metrics of 254 dpi with
  // both unprintable offsets at zero.
  void SetUp() override {
    backend->printers = {{"P", "drv", ""}};
    backend->defaultName = "P";
    backend->caps.papers = {{9, "A4", 2100, 2970}};
    backend->caps.devMode.fields = kDmOrientation | kDmPaperSize;
    backend->metrics = PrinterMetrics{254, 254, 2100, 2970, 0, 0};
    device = std::make_unique<TvoPrintDevice>(backend);
    info = std::make_unique<TReportInfo>(*device);
    report = std::make_unique<TvoF1BookReport>(*info);
    // Points at the fixture's own sheet; the report does not own it.
    report->F1Book = &sheet;
    // In the listed order this gives Footer 100, Top 200, Left 100, Right 100, Bottom 200 and
    // title 100, so the body's corner sits at (100, 200).
    report->Margin =
        TMarginInfo{100, 200, 100, 100, 200, 100};  // Footer Top Left Right Bottom title
    // Off here; NullRowsFrameAndZeroes turns the frame on to check it.
    report->IsDrawBorder = false;
    // Fixed sizes for 20 rows and 12 columns; the number test overrides the widths of its own
    // columns.
    for (int r = 1; r <= 20; ++r) sheet.SetRowHeight(r, kRowTwips);
    for (int c = 1; c <= 12; ++c) sheet.SetColWidth(c, kColTwips);
  }

  // Writes "R<row>C<col>" into each cell, so every text is unique and names its cell, and limits
  // the report to that range.
  void Fill(int rows, int cols) {
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= cols; ++c)
        sheet.SetText(r, c, "R" + std::to_string(r) + "C" + std::to_string(c));
    report->SetMaxRow(rows);
    report->SetMaxCol(cols);
  }

  // Each call draws onto a new 254 dpi canvas. Target 2 keeps the margin origin, while
  // kDrawTargetPrinter shifts by the device's unprintable edge.
  DisplayList Draw(int page, int target = 2) {
    ReportCanvas canvas(measurer, 254, 254);
    report->DrawPage(canvas, page, target);
    return canvas.TakeList();
  }
};

// Keyed by text, so a text drawn twice keeps only its last item; the fixture's cell texts are
// unique.
std::map<std::string, TextItem> Texts(const DisplayList& list) {
  std::map<std::string, TextItem> texts;
  for (const auto& item : list.items)
    if (const auto* t = std::get_if<TextItem>(&item)) texts[t->text] = *t;
  return texts;
}

std::vector<LineItem> Lines(const DisplayList& list) {
  std::vector<LineItem> lines;
  for (const auto& item : list.items)
    if (const auto* l = std::get_if<LineItem>(&item)) lines.push_back(*l);
  return lines;
}

// The lines along a rectangle's sides, by name, as DrawCellBorders draws them.
std::map<std::string, LineItem> SidesOf(const DisplayList& list, const ReportRect& r) {
  std::map<std::string, LineItem> sides;
  // A side counts only if it matches exactly in position and in direction, clockwise from the top
  // left corner. A line drawn the other way round, or one pixel off, is not counted.
  for (const auto& l : Lines(list)) {
    if (l.x1 == r.left && l.y1 == r.top && l.x2 == r.right && l.y2 == r.top) sides["top"] = l;
    if (l.x1 == r.right && l.y1 == r.top && l.x2 == r.right && l.y2 == r.bottom) sides["right"] = l;
    if (l.x1 == r.right && l.y1 == r.bottom && l.x2 == r.left && l.y2 == r.bottom)
      sides["bottom"] = l;
    if (l.x1 == r.left && l.y1 == r.bottom && l.x2 == r.left && l.y2 == r.top) sides["left"] = l;
  }
  return sides;
}

// Half-open, so a text on the right or bottom edge belongs to the next cell.
bool Inside(const TextItem& t, const ReportRect& r) {
  return t.x >= r.left && t.x < r.right && t.y >= r.top && t.y < r.bottom;
}

TEST_F(PageDraw, FourPassesDrawCornerFixedRowsFixedColumnsAndTheBand) {
  Fill(6, 6);
  report->SetFixedRow(1);
  report->SetFixedCol(1);
  sheet.SetRowPageBreak(4);
  sheet.SetColPageBreak(4);
  // One fixed row and column, with breaks at row 4 and column 4, give body row bands 2..3 and 4..6
  // and two column bands: four pages.
  report->CalcPages();
  ASSERT_EQ(report->PageCount(), 4);
  const auto texts = Texts(Draw(4));  // rows 4..6, columns 4..6
  std::set<std::string> drawn;
  for (const auto& [text, item] : texts) drawn.insert(text);
  const std::set<std::string> expected = {"R1C1", "R1C4", "R1C5", "R1C6", "R4C1", "R5C1",
                                          "R6C1", "R4C4", "R4C5", "R4C6", "R5C4", "R5C5",
                                          "R5C6", "R6C4", "R6C5", "R6C6"};
  EXPECT_EQ(drawn, expected);
  // Edge to edge from the margins: corner at (100, 200), the fixed sizes before the band.
  EXPECT_TRUE(Inside(texts.at("R1C1"), {100, 200, 300, 300}));
  EXPECT_TRUE(Inside(texts.at("R1C4"), {300, 200, 500, 300}));
  EXPECT_TRUE(Inside(texts.at("R4C1"), {100, 300, 300, 400}));
  // R6C6 is third in its bands: x = 300 + 2 * 200 = 700, y = 300 + 2 * 100 = 500.
  EXPECT_TRUE(Inside(texts.at("R6C6"), {700, 500, 900, 600}));
  EXPECT_TRUE(Draw(5).items.empty());  // no such page
}

TEST_F(PageDraw, CentringMovesTheBodyAndTheBlocksOnlyWithAutomaticPositions) {
  Fill(2, 2);  // body 400 x 200
  report->Title.Strings = {"TITLE"};
  report->FooterLeft.Strings = {"FOOT"};
  report->PrintGridLine = true;
  report->SetHortCenter(true);
  report->SetVertCenter(true);
  report->CalcPages();
  struct Case {
    const char* name;
    bool autoPositions;
  };
  // Both cases share one report; only the three auto-position flags change between them.
  for (const Case& c : {Case{"blocks stay", false}, Case{"blocks follow", true}}) {
    SCOPED_TRACE(c.name);
    report->SetAutoTitlePos(c.autoPositions);
    report->SetAutoFooterPos(c.autoPositions);
    report->SetAutoRightPos(c.autoPositions);
    const TMarginInfo before = report->Margin;
    const DisplayList list = Draw(1);
    // Centring moves the drawing, not the stored margins: they read the same after the page is
    // drawn.
    EXPECT_EQ(report->Margin, before);
    // Body centred: left (2100 - 400) / 2; top 200 + (2970 - 200 - 200 - 200) / 2.
    const int left = 850, top = 200 + 1185;
    // The first cell, R1C1, 200 wide and 100 high, found by its four grid lines at the centred
    // corner (850, 1385).
    EXPECT_EQ(SidesOf(list, {left, top, left + 200, top + 100}).size(), 4u);
    const auto texts = Texts(list);
    if (c.autoPositions) {
      // The title keeps its distance above the body (its band ends 100 above the top
      // margin); the footer lines start right under the body.
      EXPECT_GT(texts.at("TITLE").y, top - 200);
      // So the title's y lies between 1185 and 1285 here.
      EXPECT_LT(texts.at("TITLE").y, top - 100);
      EXPECT_GE(texts.at("FOOT").y, top + 200);
      EXPECT_LT(texts.at("FOOT").y, top + 300);
    } else {
      // Fixed blocks keep their margin places: the title within the top 100, and the footer in the
      // bottom 200 at the left.
      EXPECT_LT(texts.at("TITLE").y, 100);
      EXPECT_GE(texts.at("FOOT").y, 2970 - 200);
      EXPECT_LT(texts.at("FOOT").x, 200);
    }
  }
}

// A merged area crossing the band's edge in each pass: cut at the limit, no border on the cut
// side, blank on the page after.
TEST_F(PageDraw, MergesAreCutAtThePassLimits) {
  Fill(6, 6);
  report->SetFixedRow(1);
  report->SetFixedCol(1);
  report->PrintGridLine = true;
  sheet.SetRowPageBreak(4);
  sheet.SetColPageBreak(4);
  auto merge = [&](int r1, int c1, int r2, int c2) {
    Format(sheet, r1, c1, r2, c2, [](CellFormat& f) { f.merge.Set(true); });
  };
  merge(2, 2, 5, 2);  // body, across the row band
  merge(1, 2, 1, 5);  // fixed row, across the column band
  merge(2, 1, 5, 1);  // fixed column, across the row band
  report->CalcPages();
  // Page 1: rows 2..3, columns 2..3.
  const DisplayList first = Draw(1);
  // The body merge covers column 2 (x 300..500) and rows 2..3 (y 300..500) on this page; the cut
  // bottom gets no line.
  const auto body = SidesOf(first, {300, 300, 500, 500});
  EXPECT_TRUE(body.count("top") && body.count("left") && body.count("right"));
  EXPECT_FALSE(body.count("bottom"));
  // The fixed-row merge spans columns 2..3 here, x 300..700, and loses its right side at the cut.
  const auto fixedRow = SidesOf(first, {300, 200, 700, 300});
  EXPECT_TRUE(fixedRow.count("left") && fixedRow.count("bottom"));
  EXPECT_FALSE(fixedRow.count("right"));
  // The fixed-column merge covers rows 2..3, y 300..500, and loses its bottom.
  const auto fixedCol = SidesOf(first, {100, 300, 300, 500});
  EXPECT_TRUE(fixedCol.count("top"));
  EXPECT_FALSE(fixedCol.count("bottom"));
  // Page 2: rows 4..6; the merged cells started above and are blank.
  const auto second = Texts(Draw(2));
  // Page 2 is rows 4..6 with the first column band, because row bands come before column bands by
  // default. The fixed-row merge starts within this band's columns, so it is drawn again.
  EXPECT_FALSE(second.count("R2C2"));
  EXPECT_FALSE(second.count("R2C1"));
  EXPECT_FALSE(second.count("R4C2"));
  EXPECT_TRUE(second.count("R1C2"));
}

TEST_F(PageDraw, AMergeInTheFixedRowsStopsAtThePagesLastRow) {
  Fill(8, 2);
  report->SetFixedRow(1);
  report->SetFixedCol(1);
  report->PrintGridLine = true;
  sheet.SetRowPageBreak(4);
  Format(sheet, 1, 1, 6, 1, [](CellFormat& f) { f.merge.Set(true); });  // corner into the band
  report->CalcPages();
  const DisplayList first = Draw(1);  // rows 2..3: the corner cell grows to row 3, not 6
  // Rows 1..3 give y 200..500; uncut, the merge would reach row 6 at y 800.
  const auto corner = SidesOf(first, {100, 200, 300, 500});
  EXPECT_TRUE(corner.count("top"));
  EXPECT_FALSE(corner.count("bottom"));
  // No line reaches below the bottom of row 3.
  for (const auto& l : Lines(first)) EXPECT_LE(std::max(l.y1, l.y2), 500);
}

// One setting of the print flags, with the sides, colours and style expected around the fixed cell
// and the body cell on page 1.
struct BorderCase {
  const char* name;
  bool gridLine, gridNoFixed, lineColor, lineStyle, noColor;
  int fixedSides;         // sides drawn around the fixed cell (1, 1)
  int bodySides;          // sides drawn around the body cell (2, 1)
  std::int32_t topColor;  // of the body cell's top side
  PenStyle topStyle;
  std::int32_t textColor;
};

TEST_F(PageDraw, BordersFollowThePrintFlags) {
  Fill(2, 1);
  report->SetFixedRow(1);
  // Only the body cell gets borders: a dashed top with a colour and a bottom of style 1, plus a
  // text colour. The fixed cell has none of its own.
  Format(sheet, 2, 1, 2, 1, [](CellFormat& f) {
    f.Border(kSideTop).style.Set(3);  // dashed
    f.Border(kSideTop).color.Set(0xFF0000);
    f.Border(kSideBottom).style.Set(1);
    f.fontColor.Set(0x00FF00);
  });
  report->CalcPages();
  // Without flags the body's own two sides are drawn solid with colour 0. With line colours the
  // top reads 0x0000FF, which is the set 0xFF0000 with its outer bytes swapped. Grid lines fill in
  // the missing sides, and grid lines in the body only leave the fixed cell bare.
  const BorderCase cases[] = {
      {"sides of the format, solid black", false, false, false, false, false, 0, 2, 0,
       PenStyle::Solid, 0x00FF00},
      {"grid lines everywhere", true, false, false, false, false, 4, 4, 0, PenStyle::Solid,
       0x00FF00},
      {"grid lines in the body only", false, true, false, false, false, 0, 4, 0, PenStyle::Solid,
       0x00FF00},
      {"line colours", false, false, true, false, false, 0, 2, 0x0000FF, PenStyle::Solid, 0x00FF00},
      {"line styles keep the bottom on the page's last row", false, false, false, true, false, 0, 2,
       0, PenStyle::Dash, 0x00FF00},
      {"no colour prints black text, borders keep their colour", false, false, true, false, true, 0,
       2, 0x0000FF, PenStyle::Solid, 0},
  };
  // Every case runs on the same report, so each one sets all five flags.
  for (const BorderCase& c : cases) {
    SCOPED_TRACE(c.name);
    report->PrintGridLine = c.gridLine;
    report->PrintGridLineNoFixedRect = c.gridNoFixed;
    report->IsPrintLineColor = c.lineColor;
    report->IsPrintLineStyle = c.lineStyle;
    report->PrintNoColor = c.noColor;
    const DisplayList list = Draw(1);
    // The fixed cell R1C1 spans y 200..300, and the body cell R2C1 lies just below at 300..400.
    EXPECT_EQ(static_cast<int>(SidesOf(list, {100, 200, 300, 300}).size()), c.fixedSides);
    const auto body = SidesOf(list, {100, 300, 300, 400});
    EXPECT_EQ(static_cast<int>(body.size()), c.bodySides);
    ASSERT_TRUE(body.count("top"));
    EXPECT_EQ(body.at("top").color, c.topColor);
    EXPECT_EQ(body.at("top").style, c.topStyle);
    EXPECT_EQ(Texts(list).at("R2C1").font.color, c.textColor);
  }
}

TEST_F(PageDraw, NullRowsFrameAndZeroes) {
  Fill(3, 2);
  sheet.SetText(3, 2, "0");
  sheet.SetShowZeroValues(false);
  // A fixed count of 5 rows per page with 3 filled rows leaves 5 - 3 = 2 null rows.
  report->SetAutoCalcRowCount(false);
  report->SetRowCountPerPage(5);
  report->SetDrawNullRow(true);
  report->NullRowVertLines = false;
  report->IsDrawBorder = true;
  report->DrawBorder.reset(xdbTop);
  report->CalcPages();
  ASSERT_EQ(report->PageCount(), 1);
  const DisplayList list = Draw(1);
  // With zeros hidden, the "0" prints as nothing, and GetCellText follows the sheet's setting each
  // time it changes.
  EXPECT_FALSE(Texts(list).count("0"));
  EXPECT_EQ(report->GetCellText(3, 2), "");
  sheet.SetShowZeroValues(true);
  EXPECT_EQ(report->GetCellText(3, 2), "0");
  // Two null rows of the last row's height under the band, horizontal lines only.
  const auto nullRow = SidesOf(list, {100, 500, 300, 600});
  EXPECT_TRUE(nullRow.count("top") && nullRow.count("bottom"));
  EXPECT_FALSE(nullRow.count("left"));
  EXPECT_EQ(SidesOf(list, {100, 600, 300, 700}).count("bottom"), 1u);
  // The frame holds the null rows; its unset top is painted white, twice the line width.
  std::map<std::string, std::int32_t> frame;
  for (const auto& l : Lines(list)) {
    // The doubled width is what tells frame lines apart from cell borders on the same coordinates.
    if (l.width != 2 * info->MinLineWidth) continue;
    if (l.x1 == 100 && l.x2 == 100 && l.y2 == 700) frame["left"] = l.color;
    // Two columns of 200 starting at x 100 end the top side at 500.
    if (l.y1 == 200 && l.y2 == 200 && l.x2 == 500) frame["top"] = l.color;
    if (l.y1 == 700 && l.y2 == 700) frame["bottom"] = l.color;
  }
  EXPECT_EQ(frame, (std::map<std::string, std::int32_t>{
                       {"bottom", kColorBlack}, {"left", kColorBlack}, {"top", kColorWhite}}));
}

// A value that reads as a number never prints cut, which would read as another value: one that
// does not fit its cell prints as "#" marks filling it, on one line even in a wrapped cell.
// Numbers, dates (stored as numbers, or as the fill's date texts under a date format) and
// amounts in words read so; other texts are cut at the edge. The sheet's measure decides, as in
// the window: headless here, a digit or "#" 100 twips at 10 points, a Chinese character 200,
// and 30 twips of room on each side of the text.
TEST_F(PageDraw, AValueThatReadsAsANumberPrintsWholeOrAsMarks) {
  const std::string words = "壹拾肆元壹角捌分";  // 1600
  struct Case {
    const char* name;
    std::function<void(int col)> put;
    int twips;  // the cell's width (two columns for a merged one)
    bool merged;
    std::string shown;  // what prints; empty: marks
    int hiddenTwips = 0;  // a merged cell's hidden column between its two shown ones
  };
  // Builds a case's setter: it stores a number in row 1 of the given column, with an optional
  // number format and wrap flag.
  auto number = [&](double value, const char* format = nullptr, bool wrap = false) {
    return [&, value, format, wrap](int col) {
      sheet.SetNumber(1, col, value);
      Format(sheet, 1, col, 1, col, [&](CellFormat& f) {
        if (format) f.numberFormat.Set(format);
        f.wrap.Set(wrap);
      });
    };
  };
  auto text = [&](std::string value, const char* format = nullptr) {
    return [&, value, format](int col) {
      if (format) Format(sheet, 1, col, 1, col, [&](CellFormat& f) { f.numberFormat.Set(format); });
      sheet.SetText(1, col, value);
    };
  };
  // The expected marks are (width - 60) / 100, so 567 twips gives 5. "27825770.16" is 11
  // characters of 100 plus 60, so 1160 fits it and 1159 does not. The date text needs 1060, the
  // words 8 * 200 + 60 = 1660, and the identity number 1860.
  const Case cases[] = {
      {"a number too wide", number(27825770.16), 567, false, ""},
      {"a number exactly as wide as its room", number(27825770.16), 1160, false, "27825770.16"},
      {"a number one twip wider than its room", number(27825770.16), 1159, false, ""},
      {"a wrapped number", number(1129424730.24, nullptr, true), 567, false, ""},
      {"a date stored as a number", number(32917, "yyyy-mm-dd"), 567, false, ""},
      {"a date text under a date format", text("1967-02-11", "yyyy-mm-dd"), 1059, false, ""},
      {"a date text that fits", text("1967-02-11", "yyyy-mm-dd"), 1060, false, "1967-02-11"},
      {"a date text without a date format is a text", text("1967-02-11"), 567, false, "1967-02-11"},
      {"a number under the text format still reads as one", text("27825770.16", "@"), 567, false,
       ""},
      {"an amount in words", text(words), 1659, true, ""},
      {"an amount in words that fits", text(words), 1660, true, words},
      {"a total", [&](int col) { sheet.SetFormula(1, col, "SUM(A1:B1)"); }, 567, false, ""},
      {"salaries kept as lines of text", text("3498.51\n3209.65\n2944.64"), 759, false, ""},
      {"an identity number kept as text", text("11010519491231002X"), 1859, false, ""},
      {"an identity number that fits", text("11010519491231002X"), 1860, false,
       "11010519491231002X"},
      {"a signed amount with separators", text("-1,234.50", "@"), 959, false, ""},
      {"an amount below one yuan", text("伍角"), 459, false, ""},
      {"a text that starts as a number is a text", text("3号楼"), 267, false, "3号楼"},
      {"a hidden column gives a merged number no room", number(27825770.16), 1159, true, "", 4000},
  };
  // Each case takes its own columns from column 1 on: one column, two when merged, or three when a
  // hidden column sits between.
  int col = 1;
  std::vector<int> firstCols;
  for (const Case& c : cases) {
    firstCols.push_back(col);
    const int last = col + (c.merged ? 1 : 0) + (c.hiddenTwips > 0 ? 1 : 0);
    if (c.merged) {
      // A merged width is split over two columns, so 1159 becomes 579 and 580.
      sheet.SetColWidth(col, c.twips / 2);
      sheet.SetColWidth(last, c.twips - c.twips / 2);
      if (c.hiddenTwips > 0) {
        // The hidden column's 4000 twips add no room: the expected marks still follow c.twips, 10
        // for 1159.
        sheet.SetColWidth(col + 1, c.hiddenTwips);
        sheet.SetColHidden(col + 1, true);
      }
      Format(sheet, 1, col, 1, last, [](CellFormat& f) { f.merge.Set(true); });
    } else {
      sheet.SetColWidth(col, c.twips);
    }
    c.put(col);
    col = last + 1;
  }
  report->SetMaxRow(1);
  report->SetMaxCol(col - 1);
  report->Margin.Left = report->Margin.Right = 0;  // every case on one page
  // A wider page gives every case's columns room on a single page.
  info->PageWidth = 420;
  info->Refresh();
  report->CalcPages();
  ASSERT_EQ(report->PageCount(), 1);
  std::vector<TextItem> drawn;
  // Texts are taken in drawing order, one for each case from left to right, which is why drawn[i]
  // is matched against cases[i].
  for (const auto& item : Draw(1).items)
    if (const auto* t = std::get_if<TextItem>(&item)) drawn.push_back(*t);
  ASSERT_EQ(drawn.size(), std::size(cases));
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const TextItem& t = drawn[i];
    if (c.shown.empty()) {
      // Marks count (twips - 60) / 100 and are drawn as fitting, never cut.
      EXPECT_EQ(t.text, std::string(static_cast<std::size_t>((c.twips - 60) / 100), '#'));
      EXPECT_TRUE(t.fits);
    } else {
      EXPECT_EQ(t.text, c.shown);
    }
  }
  EXPECT_TRUE(drawn[1].fits) << "a number that fits prints whole";
  // drawn[17] is "3号楼" in 267 twips: printed whole as a text, but flagged as not fitting.
  EXPECT_FALSE(drawn[17].fits) << "a text too wide is cut";
}

TEST_F(PageDraw, ThePrinterTargetShiftsByTheUnprintableEdge) {
  Fill(1, 1);
  backend->metrics.physicalOffsetX = 30;
  backend->metrics.physicalOffsetY = 50;
  info->Refresh();
  report->PrintGridLine = true;
  report->CalcPages();
  // The printer target subtracts the 30 and 50 pixel offsets: (100 - 30, 200 - 50) = (70, 150).
  // Target 2 keeps (100, 200).
  EXPECT_EQ(SidesOf(Draw(1, kDrawTargetPrinter), {70, 150, 270, 250}).size(), 4u);
  EXPECT_EQ(SidesOf(Draw(1, 2), {100, 200, 300, 300}).size(), 4u);
}

// Printing through a scripted printer.
class PrintRangeTest : public PageDraw {
 protected:
  std::shared_ptr<HeadlessUiHost> host = std::make_shared<HeadlessUiHost>();
  std::shared_ptr<HeadlessPrintWait> wait = std::make_shared<HeadlessPrintWait>();
  std::unique_ptr<testsupport::CallScope> call;
  std::shared_ptr<PrintWait> previousWait;

  // Installs the host for the call scope and the headless wait as the current print wait, keeping
  // the previous wait to restore. Five rows with breaks at rows 2 to 5 give five one-row pages.
  void SetUp() override {
    PageDraw::SetUp();
    call = std::make_unique<testsupport::CallScope>(nullptr, host);
    previousWait = SetCurrentPrintWait(wait);
    Fill(5, 1);
    sheet.SetRowPageBreak(2);
    sheet.SetRowPageBreak(3);
    sheet.SetRowPageBreak(4);
    sheet.SetRowPageBreak(5);
    report->CalcPages();
  }
  // Drops the call scope, then puts the previous wait back, so later tests do not see this test's
  // host or wait.
  void TearDown() override {
    call.reset();
    SetCurrentPrintWait(previousWait);
  }
  // Counts exact log entries, so "end" does not match "endpage".
  long Count(const std::string& entry) const {
    return std::count(backend->log.begin(), backend->log.end(), entry);
  }
};

TEST_F(PrintRangeTest, PagesTwoToThreeOfFiveGiveTwoSheets) {
  ASSERT_EQ(report->PageCount(), 5);
  // Pages 2 and 3 go out as two sheets in one job: two endpage entries and a single end, with R2C1
  // on the first sheet.
  EXPECT_TRUE(report->PrintRange(2, 3, true));
  EXPECT_EQ(Count("endpage"), 2);
  EXPECT_EQ(Count("end"), 1);
  EXPECT_EQ(Texts(backend->pages[0]).count("R2C1"), 1u);
  EXPECT_EQ(Texts(backend->pages[1]).count("R3C1"), 1u);
  EXPECT_EQ(wait->texts, (std::vector<std::string>{"正在发送数据到打印机(1/5),请稍侯....",
                                                   "正在发送数据到打印机(2/5),请稍侯....",
                                                   "正在发送数据到打印机(3/5),请稍侯...."}));
  EXPECT_FALSE(wait->shown);
  EXPECT_FALSE(device->Printing());
}

TEST_F(PrintRangeTest, CancellingBeforeTheSecondPageAbortsTheJob) {
  // The cancel fires at the wait's second check, after one page has been sent.
  wait->cancelAtCheck = 2;
  EXPECT_FALSE(report->PrintRange(1, 5, true));
  EXPECT_EQ(Count("endpage"), 1);  // the page already sent stays sent
  EXPECT_EQ(Count("abort"), 1);
  EXPECT_EQ(Count("end"), 0);
  EXPECT_FALSE(device->Printing());
}

TEST_F(PrintRangeTest, NoPrinterMeansNoJob) {
  // With no printers after Refresh, PrintRange shows one message through the host and never starts
  // a page or the wait.
  backend->printers.clear();
  device->Refresh();
  EXPECT_FALSE(report->PrintRange(1, 5, true));
  ASSERT_EQ(host->Events().size(), 1u);
  EXPECT_EQ(host->Events()[0].text, "系统没有安装打印机");
  EXPECT_EQ(host->Events()[0].caption, "提示");
  EXPECT_EQ(Count("page"), 0);
  EXPECT_TRUE(wait->texts.empty());
}

TEST_F(PrintRangeTest, AFailedStartShowsTheDevicesMessage) {
  // The backend's start error text ends up inside the message shown.
  backend->startError = "offline";
  EXPECT_FALSE(report->PrintRange(1, 5, true));
  ASSERT_EQ(host->Events().size(), 1u);
  EXPECT_EQ(host->Events()[0].text, "无法开始打印：offline");
  EXPECT_FALSE(wait->shown);
}

TEST_F(PrintRangeTest, AThrowingPageHandlerLeavesTheDeviceIdleAndTheMarginsAsTheyWere) {
  // Centring and the automatic right position are turned on, so shifted margins or a shifted
  // origin could be left behind. After the throw on page 2, both must read as before.
  report->SetHortCenter(true);
  report->SetAutoRightPos(true);
  const TMarginInfo before = report->Margin;
  report->OnDrawOnePage = [](TvoCustomReport&, int, int page, TReportMacro&, int) {
    if (page == 2) throw std::runtime_error("handler failed");
  };
  EXPECT_THROW(report->PrintRange(1, 5, true), std::runtime_error);
  EXPECT_EQ(report->Margin, before);
  EXPECT_FALSE(device->Printing());
  EXPECT_EQ(Count("abort"), 1);
  EXPECT_FALSE(wait->shown);
  EXPECT_EQ(report->originShiftX, 0);
}

TEST_F(PrintRangeTest, PaperGoesUprightWithTheOrientation) {
  struct Case {
    int width, height, orientation;
    int code, paperWidth, paperLength, dmOrientation;
  };
  // A4 is code 9 in the backend's list. A 297 x 210 page still asks for upright A4, with
  // orientation 2. A 300 x 200 page matches no paper, so it gets another code with its size given
  // upright: 2000 wide and 3000 long, in 0.1 mm.
  for (const Case& c : {Case{210, 297, 0, 9, 0, 0, 1}, Case{297, 210, 1, 9, 0, 0, 2},
                        Case{300, 200, 1, 256, 2000, 3000, 2}}) {
    info->PageWidth = c.width;
    info->PageHeight = c.height;
    info->Orientation = c.orientation;
    TvoDevMode devMode;
    devMode.fields = kDmPaperSize;
    report->ApplyPaperToPlatformPrinter(devMode);
    EXPECT_EQ(devMode.paperSize, c.code) << c.width;
    EXPECT_EQ(devMode.paperWidth, c.paperWidth);
    EXPECT_EQ(devMode.paperLength, c.paperLength);
    EXPECT_EQ(devMode.orientation, c.dmOrientation);
    // Print passes the same orientation on to the backend's devmode.
    report->Print(false);
    EXPECT_EQ(backend->lastDevMode.orientation, c.dmOrientation);
  }
}

}  // namespace
}  // namespace tolvaren
