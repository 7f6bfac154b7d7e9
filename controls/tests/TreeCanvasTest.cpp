/*
 * Pixel-level tests for the tree canvas, the free line and frame helpers, text placement and the
 * font-height cache. Each drawing test paints on a white image, then turns a row or column into a
 * string in which '#' is the pen colour, 'o' the brush colour and '.' untouched paper. Patterned
 * lines and the focus rectangle are checked for their phase. Solid lines are checked for
 * end-exclusive extents. Text is checked for alignment, clipping, flag validation and fill. The
 * cache test checks which entry is evicted when the cache is full.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "controls/ControlError.h"
#include "controls/Lines.h"
#include "controls/tests/TreeTestApp.h"
#include "controls/tree/TreeCanvas.h"

namespace tolvaren {
namespace {

// Pen and brush get distinct colours so one pixel shows which of the two a pattern bit chose, and
// paper differs from both.
const QRgb kPen = qRgb(0, 0, 0);
const QRgb kBrush = qRgb(255, 0, 0);
const QRgb kPaper = qRgb(255, 255, 255);

// RGB32 without alpha, so pixel() compares exactly against the qRgb constants above.
QImage Paper(int w = 24, int h = 24) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(kPaper);
  return image;
}

// One character a pixel: '#' pen, 'o' brush, '.' untouched; along a row or a column.
std::string Pixels(const QImage& image, bool row, int fixed, int from, int to) {
  std::string out;
  for (int i = from; i < to; ++i) {
    const QRgb p = row ? image.pixel(i, fixed) : image.pixel(fixed, i);
    // Any colour other than pen or brush reads as '.', so antialiased or blended pixels would show
    // up as a mismatch.
    out += p == kPen ? '#' : p == kBrush ? 'o' : '.';
  }
  return out;
}

std::string Row(const QImage& image, int y, int from, int to) {
  return Pixels(image, true, y, from, to);
}

std::string Column(const QImage& image, int x, int from, int to) {
  return Pixels(image, false, x, from, to);
}

// Each case draws the same span once horizontally at y = 8 and once vertically at x = 8. Because
// the fixed coordinate is 8, the phase reduces to the varying coordinate mod 8, and both images
// must give the same string. Swapping a and b must not move the pattern. For 0xF0 over 0..12, x
// 0-3 take the pen, 4-7 the brush, then 8-11 repeat the pen; the end point 12 stays paper.
TEST(TreeCanvas, PatternedLinesColourTheSamePixelsEitherWay) {
  struct Case {
    std::uint8_t pattern;
    int a, b;            // from, to along the line
    const char* pixels;  // x or y from 0 to 12
  } cases[] = {
      {TDCCanvas::kDotted, 0, 9, "#o#o#o#o#...."},
      {TDCCanvas::kDotted, 9, 0, "#o#o#o#o#...."},
      {TDCCanvas::kSolid, 2, 7, "..#####......"},
      {TDCCanvas::kSolid, 7, 2, "..#####......"},
      {0xF0, 0, 12, "####oooo####."},
      {0xF0, 12, 0, "####oooo####."},
      {TDCCanvas::kDotted, 3, 3, "............."},
  };
  test::TestApp();
  for (const Case& c : cases) {
    QImage horizontal = Paper(), vertical = Paper();
    for (QImage* image : {&horizontal, &vertical}) {
      QPainter painter(image);
      TDCCanvas canvas;
      canvas.SetPainter(&painter);
      canvas.penColor = QColor(kPen);
      canvas.brushColor = QColor(kBrush);
      canvas.SetLinePattern(c.pattern);
      if (image == &horizontal) {
        canvas.HorzLine(c.a, 8, c.b);  // the phase is (x + y) mod 8
      } else {
        canvas.VertLine(8, c.a, c.b);
      }
    }
    EXPECT_EQ(Row(horizontal, 8, 0, 13), c.pixels) << int(c.pattern) << " " << c.a << ">" << c.b;
    EXPECT_EQ(Column(vertical, 8, 0, 13), c.pixels) << int(c.pattern) << " " << c.a << ">" << c.b;
    // Row 7 staying blank shows the horizontal line is one pixel thick.
    EXPECT_EQ(Row(horizontal, 7, 0, 13), ".............");
  }
}

TEST(TreeCanvas, FocusRectangleDotsMeetInPhase) {
  test::TestApp();
  // QRect(1, 1, 2, 2) has no interior, so all four of its pixels lie on the edge.
  for (QRect rect : {QRect(2, 2, 7, 5), QRect(3, 2, 8, 6), QRect(1, 1, 2, 2)}) {
    QImage image = Paper();
    {
      QPainter painter(&image);
      TDCCanvas canvas;
      canvas.SetPainter(&painter);
      canvas.penColor = QColor(kPen);
      canvas.brushColor = QColor(kBrush);
      canvas.DrawFocusRect(rect);
    }
    const int right = rect.x() + rect.width(), bottom = rect.y() + rect.height();
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        const bool onEdge = x >= rect.x() && x < right && y >= rect.y() && y < bottom &&
                            (x == rect.x() || x == right - 1 || y == rect.y() || y == bottom - 1);
        // One checkerboard over the whole image, so the dots stay alternating where the edges meet
        // at each corner, whatever the rectangle's position and size.
        const QRgb expected = !onEdge ? kPaper : ((x + y) % 2 == 0 ? kPen : kBrush);
        ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
      }
    }
  }
}

TEST(TreeCanvas, SolidLinesAndFramesAreEndExclusive) {
  test::TestApp();
  QImage image = Paper();
  {
    QPainter painter(&image);
    // Left to right from 1 to 6 gives x 1..5.
    DrawLine(painter, 1, 1, 6, 1, QColor(kPen));
    // Right to left from 6 to 1 gives x 2..6: the start is drawn and the end is not, in either
    // direction.
    DrawLine(painter, 6, 3, 1, 3, QColor(kPen));
    DrawLine(painter, 0, 5, 4, 9, QColor(kPen));  // diagonal
    DrawFrame(painter, QRect(10, 10, 4, 3), QColor(kPen));
  }
  EXPECT_EQ(Row(image, 1, 0, 8), ".#####..");
  EXPECT_EQ(Row(image, 3, 0, 8), "..#####.");
  // Of the diagonal from (0,5) to (4,9), row 8 holds x = 3 and row 9 is empty, so the end point is
  // left out here too.
  EXPECT_EQ(Row(image, 8, 0, 6), "...#..");
  EXPECT_EQ(Row(image, 9, 0, 6), "......");
  // The frame QRect(10, 10, 4, 3) covers x 10..13 and y 10..12, matching QRect's own width and
  // height; row 13 stays blank.
  EXPECT_EQ(Row(image, 10, 9, 15), ".####.");
  EXPECT_EQ(Row(image, 11, 9, 15), ".#..#.");
  EXPECT_EQ(Row(image, 12, 9, 15), ".####.");
  EXPECT_EQ(Row(image, 13, 9, 15), "......");
}

TEST(TreeCanvas, TextPlacementAndFlags) {
  test::TestApp();
  TDCCanvas canvas;
  canvas.font = TDCFont().ToQFont();
  const QRect box(10, 10, 200, 40);
  // No painter is set here; with tfCalcRect, DrawText only returns the rectangle the text would
  // take.
  canvas.textFlags = TDCCanvas::tfCalcRect | TDCCanvas::tfSingleLine;
  const QRect left = canvas.DrawText("Abc", box);
  // Default alignment is left and vertically centred, so the top is 10 plus half the spare height.
  EXPECT_EQ(left.topLeft(), QPoint(10, 10 + (40 - left.height()) / 2));
  EXPECT_GT(left.width(), 10);
  canvas.horizontalAlignment = TDCCanvas::HAlign::Right;
  canvas.verticalAlignment = TDCCanvas::VAlign::Bottom;
  const QRect right = canvas.DrawText("Abc", box);
  EXPECT_EQ(right.x() + right.width(), 210);
  EXPECT_EQ(right.y() + right.height(), 50);
  // A text wider than the rectangle is cut to it.
  const QRect cut = canvas.DrawText(QString(100, 'W'), QRect(0, 0, 30, 20));
  EXPECT_EQ(cut.width(), 30);

  // These two ellipsis flags together are rejected with a ControlError rather than one of them
  // being chosen.
  canvas.textFlags = TDCCanvas::tfEndEllipsis | TDCCanvas::tfPathEllipsis;
  try {
    canvas.DrawText("x", box);
    FAIL();
  } catch (const ControlError& e) {
    EXPECT_STREQ(e.what(), "Invalid flags");
  }

  // Drawing fills the rest of the rectangle with the brush and the text in the text colour.
  QImage image = Paper(220, 60);
  {
    QPainter painter(&image);
    canvas.SetPainter(&painter);
    canvas.textFlags = TDCCanvas::tfSingleLine;
    canvas.horizontalAlignment = TDCCanvas::HAlign::Left;
    canvas.brushColor = QColor(kBrush);
    canvas.textColor = QColor(kPen);
    canvas.DrawText(QString::fromUtf8("中文"), box);
  }
  // (205, 12) lies inside the box but well right of two characters, so it shows the brush fill.
  // (5, 5) lies outside the box and stays paper.
  EXPECT_EQ(image.pixel(205, 12), kBrush);
  EXPECT_EQ(image.pixel(5, 5), kPaper);
  int dark = 0;
  for (int y = 10; y < 50; ++y) {
    // Counting dark pixels avoids depending on exact glyph shapes of the CJK text.
    for (int x = 10; x < 40; ++x) dark += qGray(image.pixel(x, y)) < 60;
  }
  EXPECT_GT(dark, 10);
}

TEST(TreeCanvas, FontHeightCacheReplacesTheLeastUsed) {
  test::TestApp();
  // The cache is reached through class-level calls and outlives a single test, so it is emptied
  // before counting entries.
  TDCTextMetrics::ClearCache();
  std::vector<TDCFont> fonts;
  for (int i = 0; i < TDCTextMetrics::kCacheSize + 1; ++i) {
    TDCFont font;
    // Negative heights, each distinct (-8, -9, …), so every font is a separate cache key.
    font.height = -(8 + i);
    fonts.push_back(font);
  }
  for (int i = 0; i < TDCTextMetrics::kCacheSize; ++i) {
    const int height = TDCTextMetrics::FontHeight(fonts[std::size_t(i)]);
    // Returned heights are even and at least the requested size.
    EXPECT_EQ(height % 2, 0);
    EXPECT_GE(height, 8 + i);
    // Each font but index 5 is looked up a second time, leaving index 5 as the single least-used
    // entry.
    if (i != 5) TDCTextMetrics::FontHeight(fonts[std::size_t(i)]);  // used twice
  }
  EXPECT_EQ(TDCTextMetrics::CacheCount(), TDCTextMetrics::kCacheSize);
  // The extra font must displace one entry; the checks below show it was index 5, the one used
  // once, while index 4, used twice, survives.
  TDCTextMetrics::FontHeight(fonts.back());
  EXPECT_EQ(TDCTextMetrics::CacheCount(), TDCTextMetrics::kCacheSize);
  EXPECT_TRUE(TDCTextMetrics::IsCached(fonts.back()));
  EXPECT_FALSE(TDCTextMetrics::IsCached(fonts[5]));
  EXPECT_TRUE(TDCTextMetrics::IsCached(fonts[4]));
  EXPECT_FALSE(TDCTextMetrics::CheckBoxSize().isEmpty());
}

}  // namespace
}  // namespace tolvaren
