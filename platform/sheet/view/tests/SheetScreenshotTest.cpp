#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>

#include <string>
#include <vector>

#include "platform/sheet/NumberShown.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/WidthMemo.h"
#include "platform/sheet/view/QtTextMeasure.h"
#include "platform/sheet/view/TF1BookView.h"
#include "platform/sheet/view/tests/TestApp.h"

namespace tolvaren {
namespace {

// A small roster-like sheet: a merged bold title, a bordered table with Chinese text, numbers
// and a date, a wrapped merged note.
void BuildSample(TF1Book6& sheet) {
  const char* heads[] = {"姓名", "性别", "出生日期", "单位", "工资"};
  const char* rows[][5] = {{"张三", "男", "1968-05-12", "人事处", "2350.5"},
                           {"李四", "女", "1975-11-03", "财务处", "1980"},
                           {"王小五", "男", "1980-01-30", "办公室", "2100.25"}};
  sheet.SetText(1, 1, "人员花名册");
  for (int c = 0; c < 5; ++c) sheet.SetText(2, c + 1, heads[c]);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) sheet.SetText(r + 3, c + 1, rows[r][c]);
  sheet.SetRowHeight(1, 450);
  sheet.SetColWidth(3, 1400);
  CellFormat title;
  title.merge.Set(true);
  title.hAlign.Set(3);
  title.vAlign.Set(2);
  title.bold.Set(true);
  title.fontSize.Set(14);
  sheet.SetSelection(1, 1, 1, 5);
  sheet.ApplyFormat(title);
  CellFormat grid;
  for (int side : {0, 1, 2, 3, -1, -2}) grid.Border(side).style.Set(1);
  sheet.SetSelection(2, 1, 5, 5);
  sheet.ApplyFormat(grid);
  CellFormat head;
  head.hAlign.Set(3);
  head.bold.Set(true);
  sheet.SetSelection(2, 1, 2, 5);
  sheet.ApplyFormat(head);
  CellFormat money;
  money.numberFormat.Set("#,##0.00");
  sheet.SetSelection(3, 5, 5, 5);
  sheet.ApplyFormat(money);
  sheet.SetText(7, 1, "注：本表按单位排序，工资为税前数额，单位为元。");
  CellFormat note;
  note.merge.Set(true);
  note.wrap.Set(true);
  note.vAlign.Set(1);
  sheet.SetSelection(7, 1, 8, 3);
  sheet.ApplyFormat(note);
  sheet.SetActiveCell(3, 2);
}

// The view's cells at the size given, without frame or scroll bars, kept as a screenshot.
QImage Shoot(TF1BookView& view, int width, int height, const char* fileName) {
  view.setFrameShape(QFrame::NoFrame);
  view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.resize(width, height);
  view.show();
  const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  testing::SaveScreenshot(image, fileName);
  return image;
}

TEST(SheetScreenshot, RendersMergesBordersAndChineseTextOnTheGrid) {
  testing::TestApp();
  TF1Book6 sheet;
  BuildSample(sheet);
  TF1BookView view(sheet);
  const QImage image = Shoot(view, 460, 230, "sheet-view.png");
  ASSERT_EQ(image.size(), QSize(460, 230));

  const SheetGeometry g = view.Geometry();
  const QRgb gridColor = qRgb(0xC0, 0xC0, 0xC0);
  const QRgb white = qRgb(255, 255, 255);
  const QRgb black = qRgb(0, 0, 0);
  // Column edges of the plain grid (row 10, outside the table) sit where the twips say.
  const int y10 = g.RowSpan(10)->pos + 5;
  int x = g.HeaderWidth();
  for (int col = 1; col <= 5; ++col) {
    x += TwipsToPixels(sheet.ColWidth(col));
    EXPECT_EQ(image.pixel(x - 1, y10), gridColor) << "column " << col;
    EXPECT_EQ(image.pixel(x - 3, y10), white) << "column " << col;
  }
  // Row edges likewise, in column F.
  int y = g.HeaderHeight();
  const int xF = g.ColSpan(6)->pos + 5;
  for (int row = 1; row <= 10; ++row) {
    y += TwipsToPixels(sheet.RowHeight(row));
    if (row == 7) continue;  // inside nothing, but the note's right edge is elsewhere
    EXPECT_EQ(image.pixel(xF, y - 1), gridColor) << "row " << row;
  }
  // The merged title shows no grid inside: the A|B edge at the top of row 1 is white.
  const auto a = g.ColSpan(1);
  EXPECT_EQ(image.pixel(a->pos + a->size - 1, g.RowSpan(1)->pos + 2), white);
  // The merged note (A7:C8) likewise, below its text.
  EXPECT_EQ(image.pixel(a->pos + a->size - 1, g.RowSpan(8)->pos + g.RowSpan(8)->size - 3), white);
  // Thin black borders around and inside the table (rows 2 to 5).
  const int tableTop = g.RowSpan(2)->pos - 1;
  const int tableBottom = g.RowSpan(5)->pos + g.RowSpan(5)->size - 1;
  for (int col = 1; col <= 5; ++col) {
    const int cx = g.ColSpan(col)->pos + 3;
    EXPECT_EQ(image.pixel(cx, tableTop), black) << col;
    EXPECT_EQ(image.pixel(cx, tableBottom), black) << col;
    EXPECT_EQ(image.pixel(g.ColSpan(col)->pos + g.ColSpan(col)->size - 1, g.RowSpan(3)->pos + 2),
              black)
        << col;
  }
  // Chinese text is drawn: cell A3 ("张三") holds dark pixels.
  int dark = 0;
  const auto r3 = g.RowSpan(3);
  for (int px = a->pos + 1; px < a->pos + a->size - 2; ++px)
    for (int py = r3->pos + 1; py < r3->pos + r3->size - 2; ++py)
      if (qGray(image.pixel(px, py)) < 100) ++dark;
  EXPECT_GT(dark, 20);
  // Headings in the button colour, with the letters of the columns.
  EXPECT_EQ(image.pixel(1, g.RowSpan(10)->pos + 2), view.palette().color(QPalette::Button).rgb());
}

// Text on one line that does not fit runs into empty neighbours as far as its alignment takes
// it, and the grid under it goes; numbers, wrapped text and cells next to a filled or merged
// neighbour stay in their cell.
TEST(SheetScreenshot, LongTextRunsIntoEmptyNeighbours) {
  testing::TestApp();
  TF1Book6 sheet;
  for (int col = 1; col <= 7; ++col) sheet.SetColWidth(col, 900);  // 60 pixels
  for (int row = 1; row <= 7; ++row) sheet.SetRowHeight(row, 450);
  const char* longText = "这是一段很长的说明文字超出本列";  // 15 characters, about 180 pixels
  auto format = [&](int row1, int col1, int row2, int col2, auto set) {
    CellFormat f;
    set(f);
    sheet.SetSelection(row1, col1, row2, col2);
    sheet.ApplyFormat(f);
  };
  sheet.SetText(1, 1, longText);  // left: over B1 and C1, stopped by D1
  sheet.SetText(1, 4, "x");
  sheet.SetText(2, 5, longText);  // right: over D2, stopped by the number in C2
  format(2, 5, 2, 5, [](CellFormat& f) { f.hAlign.Set(4); });
  sheet.SetNumber(2, 3, 5);
  sheet.SetNumber(3, 1, 123456789012.0);  // a number stays in its cell
  sheet.SetText(4, 1, longText);          // wrapped text too
  format(4, 1, 4, 1, [](CellFormat& f) { f.wrap.Set(true); });
  sheet.SetText(5, 4, "居中的较长文字");  // centred: both ways, about 30 pixels each
  format(5, 4, 5, 4, [](CellFormat& f) { f.hAlign.Set(3); });
  sheet.SetText(6, 1, longText);  // a merged neighbour takes nothing
  format(6, 2, 6, 3, [](CellFormat& f) { f.merge.Set(true); });
  sheet.SetText(7, 1, "短");  // fits: nothing changes
  sheet.SetActiveCell(9, 9);

  TF1BookView view(sheet);
  const QImage image = Shoot(view, 480, 240, "sheet-overflow.png");

  const SheetGeometry g = view.Geometry();
  const QRgb gridColor = qRgb(0xC0, 0xC0, 0xC0);
  // The grid line right of column col, near the top of row (above the bottom-aligned text).
  auto gridAfter = [&](int row, int col) {
    const auto c = g.ColSpan(col);
    return image.pixel(c->pos + c->size - 1, g.RowSpan(row)->pos + 2) == gridColor;
  };
  // Text pixels inside a cell.
  auto inked = [&](int row, int col) {
    const auto c = g.ColSpan(col);
    const auto r = g.RowSpan(row);
    int n = 0;
    for (int x = c->pos; x < c->pos + c->size - 1; ++x)
      for (int y = r->pos; y < r->pos + r->size - 1; ++y) n += qGray(image.pixel(x, y)) < 128;
    return n > 10;
  };
  struct Case {
    int row, col;
    bool grid, ink;  // of the grid line after col, of col
  };
  const Case cases[] = {
      {1, 1, false, true}, {1, 2, false, true},  {1, 3, true, true},  // stopped at D1
      {2, 3, true, true},  {2, 4, false, true},  // C2 is its number; D2 carries E2's text
      {3, 1, true, true},  {3, 2, true, false},  // no spill of the number
      {4, 1, true, true},  {4, 2, true, false},  // nor of wrapped text
      {5, 3, false, true}, {5, 4, false, true},  {5, 5, true, true},  // centred: C5 to E5
      {6, 1, true, true},  {6, 2, false, false},  // the merge is not written over
      {7, 1, true, true},  {7, 2, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gridAfter(c.row, c.col), c.grid) << c.row << "," << c.col;
    EXPECT_EQ(inked(c.row, c.col), c.ink) << c.row << "," << c.col;
  }
  EXPECT_FALSE(inked(5, 2));
  EXPECT_FALSE(inked(5, 6));
  // The bottom grid line of an overflowing row stays.
  EXPECT_EQ(image.pixel(g.ColSpan(2)->pos + 5, g.RowSpan(1)->pos + g.RowSpan(1)->size - 1),
            gridColor);
}

// A wrapped cell with a long unbroken run, its row fitted to the text: the window breaks the run
// where the fit breaks it, so the text fills the fitted row from top to bottom, all of it shown.
TEST(SheetScreenshot, AWrappedRunShowsWholeInTheRowFittedToIt) {
  testing::TestApp();
  TF1Book6 sheet;
  std::string run;
  for (int i = 0; i < 200; ++i) run += static_cast<char>('a' + i % 26);
  sheet.SetColWidth(2, 1500);  // 100 pixels
  sheet.SetText(2, 2, "短 " + run);
  CellFormat wrap;
  wrap.wrap.Set(true);
  sheet.SetSelection(2, 2, 2, 2);
  sheet.ApplyFormat(wrap);
  sheet.SetActiveCell(9, 9);
  TF1BookView view(sheet);  // its real font metrics measure the fit too
  sheet.FitRowHeights(2, 1, 2, 3);

  const std::vector<std::string> lines = sheet.WrappedLines(2, 2);
  ASSERT_GT(lines.size(), 4u);
  std::string joined;
  for (const auto& line : lines) joined += line;
  EXPECT_EQ(joined, "短 " + run);  // every character, none twice
  const FontSpec font = FontOf(sheet.StyleAt(2, 2));
  for (const auto& line : lines)
    EXPECT_LE(QtTextMeasure::Instance().TextWidth(line, font), 1500) << line;

  const QImage image = Shoot(view, 300, 500, "sheet-wrapped-run.png");
  const SheetGeometry g = view.Geometry();
  const auto c = g.ColSpan(2);
  const auto r = g.RowSpan(2);
  ASSERT_TRUE(c && r);
  // Text pixels in a band of the cell's height, from `from` to `to` (fractions).
  auto inked = [&](double from, double to) {
    int n = 0;
    for (int y = r->pos + static_cast<int>(from * r->size); y < r->pos + to * r->size; ++y)
      for (int x = c->pos; x < c->pos + c->size - 1; ++x) n += qGray(image.pixel(x, y)) < 128;
    return n;
  };
  EXPECT_GT(inked(0, 0.2), 10);  // no blank block above
  EXPECT_GT(inked(0.4, 0.6), 10);
  EXPECT_GT(inked(0.8, 1), 10);
  // Nothing runs past the cell's right edge.
  int beyond = 0;
  for (int y = r->pos; y < r->pos + r->size - 1; ++y)
    for (int x = c->pos + c->size + 1; x < c->pos + c->size + 40; ++x)
      beyond += qGray(image.pixel(x, y)) < 128;
  EXPECT_EQ(beyond, 0);
}

// A number that does not fit its cell shows as "#" marks filling it, never cut: cut, it would
// read as another number. Dates are numbers too, also as the fill's date texts under a date
// format, and so is an amount in words. A number that fits shows as itself.
TEST(SheetScreenshot, ANumberTooWideForItsCellShowsAsMarks) {
  testing::TestApp();
  TF1Book6 sheet;
  constexpr int kMarkRows = 16;
  for (int row = 1; row <= kMarkRows; ++row) sheet.SetRowHeight(row, 300);
  sheet.SetColWidth(1, 900);  // narrow: 60 pixels
  sheet.SetColWidth(2, 900);
  sheet.SetColWidth(3, 3000);
  sheet.SetColWidth(4, 3000);
  sheet.SetNumber(1, 1, 27825770.16);
  sheet.SetNumber(2, 1, 32917);  // 1990-02-14 as a date
  sheet.SetSelection(2, 1, 2, 1);
  sheet.SetNumberFormat("yyyy-mm-dd");
  sheet.SetSelection(3, 1, 3, 1);
  sheet.SetNumberFormat("yyyy-mm-dd");
  sheet.SetText(3, 1, "1967-02-11");
  sheet.SetText(4, 1, "壹拾肆元壹角捌分");
  sheet.SetNumber(1, 3, 27825770.16);
  sheet.SetSelection(1, 4, 1, 4);
  sheet.SetNumberFormat("@");
  sheet.SetText(1, 4, "27825770.16");
  // Columns E and F: the amount exactly as wide as E's room for text, and a twip wider than F's.
  const int exact = QtTextMeasure::Instance().TextWidth("27825770.16", FontSpec{"宋体", 10}) +
                    2 * kCellTextPaddingTwips;
  sheet.SetColWidth(5, exact);
  sheet.SetColWidth(6, exact - 1);
  sheet.SetNumber(1, 5, 27825770.16);
  sheet.SetNumber(1, 6, 27825770.16);
  // Column B: texts of 1 to kMarkRows marks, to find the one the number shows as.
  for (int k = 1; k <= kMarkRows; ++k) sheet.SetText(k, 2, std::string(k, '#'));
  CellFormat left;
  left.hAlign.Set(2);
  sheet.SetSelection(1, 1, kMarkRows, 6);
  sheet.ApplyFormat(left);
  sheet.SetActiveCell(20, 8);

  TF1BookView view(sheet);
  const QImage image = Shoot(view, 800, 400, "sheet-number-marks.png");
  const SheetGeometry g = view.Geometry();
  // Whether two cells of one size look alike inside their grid lines, and hold ink.
  auto alike = [&](int row1, int col1, int row2, int col2) {
    const auto r1 = g.RowSpan(row1), r2 = g.RowSpan(row2);
    const auto c1 = g.ColSpan(col1), c2 = g.ColSpan(col2);
    int ink = 0;
    for (int y = 0; y < r1->size - 1; ++y)
      for (int x = 0; x < c1->size - 1; ++x) {
        const QRgb a = image.pixel(c1->pos + x, r1->pos + y);
        if (a != image.pixel(c2->pos + x, r2->pos + y)) return false;
        ink += qGray(a) < 128;
      }
    return ink > 10;
  };
  // As many marks as fit the cell (a 60-pixel cell of a 10-point font takes several), for the
  // amount and the date alike.
  std::vector<int> marks;
  for (int row : {1, 2, 3, 4}) {
    marks.push_back(0);
    for (int k = 1; k <= kMarkRows; ++k)
      if (alike(row, 1, k, 2)) marks.back() = k;
  }
  EXPECT_GE(marks[0], 4) << "the number is not shown as marks filling its cell";
  EXPECT_EQ(marks[1], marks[0]) << "the date";
  EXPECT_EQ(marks[2], marks[0]) << "the date text";
  EXPECT_EQ(marks[3], marks[0]) << "the amount in words";
  EXPECT_TRUE(alike(1, 3, 1, 4)) << "a number that fits shows as itself";
  EXPECT_TRUE(alike(1, 5, 1, 3)) << "a number exactly as wide as its room shows as itself";
  EXPECT_FALSE(alike(1, 6, 1, 3)) << "a number a twip wider than its room shows as marks";
}

}  // namespace
}  // namespace tolvaren
