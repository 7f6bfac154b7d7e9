/*
 * Paints the module's icons with QPainter on a 16 x 16 design grid, which is scaled to the
 * requested pixel size. PaintGlyph turns each Glyph into a drawing built from small helpers such
 * as boxes, lines, pages, tables and arrows. DrawGlyph wraps that drawing in a transparent,
 * antialiased image. Three index-to-glyph functions map image-list positions to glyphs: the edit
 * list casts its leading action range directly, and other positions go through fixed lookup
 * tables. Positions with no glyph get a blank image. Each image list is built once, on its first
 * request, and then shared.
 */
#include "qtui/ModuleImages.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <initializer_list>
#include <memory>

namespace tolvaren {

namespace {
// kPaper also serves as an eraser: several glyphs fill a corner with it before drawing an overlay,
// as DeleteRoster and ClearPageBreaks do.
const QColor kInk(0x30, 0x30, 0x30);
const QColor kOutline(0x60, 0x60, 0x60);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kBlue(0x1F, 0x5F, 0xB8);
const QColor kLightBlue(0xB0, 0xCC, 0xF0);
const QColor kGreen(0x1E, 0x9A, 0x3C);
const QColor kLightGreen(0xB8, 0xE4, 0xB0);
const QColor kRed(0xD0, 0x20, 0x20);
const QColor kYellow(0xF2, 0xCA, 0x48);
const QColor kDarkYellow(0xA0, 0x78, 0x10);
const QColor kGrey(0xA0, 0xA0, 0xA0);
const QColor kLightGrey(0xDC, 0xDC, 0xDC);
const QColor kBrown(0x9A, 0x62, 0x2A);
const QColor kSkin(0xF2, 0xC0, 0x90);

// Coordinates name pixels of the 16 x 16 grid; lines run through pixel centres and cover their
// end pixels.
QPointF C(double x, double y) {
  // Moving to the centre makes a 1-wide pen cover exactly one pixel row or column: C(3, 5) becomes
  // (3.5, 5.5).
  return {x + 0.5, y + 0.5};
}

void Line(QPainter& p, double x1, double y1, double x2, double y2, const QColor& color,
          double width = 1) {
  // SquareCap extends the stroke half a pen width past each end, so a 1-wide line from pixel 2 to
  // pixel 6 covers pixels 2 through 6.
  p.setPen(QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawLine(C(x1, y1), C(x2, y2));
}

// Pixels x1..x2, y1..y2.
void Fill(QPainter& p, int x1, int y1, int x2, int y2, const QColor& color) {
  // Bounds are inclusive and are not shifted by C: Fill(p, 2, 3, 4, 3) paints a 3 x 1 rectangle
  // from pixel (2, 3).
  p.fillRect(QRectF(x1, y1, x2 - x1 + 1, y2 - y1 + 1), color);
}

void Box(QPainter& p, int x1, int y1, int x2, int y2, const QColor& fill, const QColor& outline) {
  Fill(p, x1, y1, x2, y2, outline);
  // The whole area is painted in the outline colour first, and the interior is painted only when a
  // pixel lies inside. A box 2 pixels wide (x2 - x1 == 1) stays solid outline.
  if (x2 - x1 > 1 && y2 - y1 > 1) Fill(p, x1 + 1, y1 + 1, x2 - 1, y2 - 1, fill);
}

void Poly(QPainter& p, std::initializer_list<QPointF> points, const QColor& fill,
          const QColor& outline) {
  QPolygonF polygon;
  // Points are grid pixels, moved to pixel centres in the same way as Line.
  for (const QPointF& pt : points) polygon << C(pt.x(), pt.y());
  // An invalid QColor means no pen or no brush, so an outline-only or fill-only polygon is
  // possible.
  p.setPen(outline.isValid() ? QPen(outline, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin)
                             : QPen(Qt::NoPen));
  p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
  p.drawPolygon(polygon);
  // The brush is reset so later pen-only drawing, such as arcs and paths, comes out unfilled.
  p.setBrush(Qt::NoBrush);
}

// Every other pixel of a row or column.
void Dotted(QPainter& p, int x1, int y1, int x2, int y2, const QColor& color, int on = 1,
            int off = 1) {
  // Equal y values mean a row; otherwise a column at x1 is drawn and x2 is unused. With on 2 and
  // off 1 from 0 to 15, segments start at 0, 3, 6, 9, 12 and 15, and the last is clipped to the
  // single pixel 15.
  if (y1 == y2) {
    for (int x = x1; x <= x2; x += on + off) Fill(p, x, y1, std::min(x + on - 1, x2), y1, color);
  } else {
    for (int y = y1; y <= y2; y += on + off) Fill(p, x1, y, x1, std::min(y + on - 1, y2), color);
  }
}

enum class Dir { Left, Right, Up, Down };

// A filled arrow head with its tip on (x, y).
void Head(QPainter& p, double x, double y, Dir dir, const QColor& color, double s = 3) {
  // The triangle has half-width s around the tip: with s 3 and a tip at (10, 5) pointing right,
  // the base is at x 7 from y 2 to 8.
  switch (dir) {
    case Dir::Right:
      Poly(p, {{x, y}, {x - s, y - s}, {x - s, y + s}}, color, color);
      break;
    case Dir::Left:
      Poly(p, {{x, y}, {x + s, y - s}, {x + s, y + s}}, color, color);
      break;
    case Dir::Up:
      Poly(p, {{x, y}, {x - s, y + s}, {x + s, y + s}}, color, color);
      break;
    case Dir::Down:
      Poly(p, {{x, y}, {x - s, y - s}, {x + s, y - s}}, color, color);
      break;
  }
}

// A straight arrow from (x1, y1) to the tip (x2, y2), horizontal or vertical.
void Arrow(QPainter& p, int x1, int y1, int x2, int y2, const QColor& color, double s = 3) {
  // The direction comes from the coordinate that changes; equal y means horizontal, so a diagonal
  // is treated as vertical.
  const Dir dir = y1 == y2 ? (x2 > x1 ? Dir::Right : Dir::Left) : (y2 > y1 ? Dir::Down : Dir::Up);
  const int dx = dir == Dir::Right ? -1 : dir == Dir::Left ? 1 : 0;
  const int dy = dir == Dir::Down ? -1 : dir == Dir::Up ? 1 : 0;
  // The 2-wide shaft stops one pixel short of the tip, on the side it comes from, and the head
  // covers the tip: Arrow(p, 6, 9, 15, 9) draws the shaft to x 14 and the tip at 15.
  Line(p, x1, y1, x2 + dx, y2 + dy, color, 2);
  Head(p, x2, y2, dir, color, s);
}

// A sheet of paper with a folded top-right corner.
void Page(QPainter& p, int x1, int y1, int x2, int y2) {
  // The five corners cut a 3-pixel diagonal off the top right; the two lines that follow draw the
  // folded flap's inner edges.
  Poly(p,
       {{double(x1), double(y1)},
        {x2 - 3.0, double(y1)},
        {double(x2), y1 + 3.0},
        {double(x2), double(y2)},
        {double(x1), double(y2)}},
       kPaper, kOutline);
  Line(p, x2 - 3, y1, x2 - 3, y1 + 3, kOutline);
  Line(p, x2 - 3, y1 + 3, x2, y1 + 3, kOutline);
}

void TextLines(QPainter& p, int x1, int x2, int y1, int y2, int step, const QColor& color) {
  // Rules start at y1 and step until they pass y2: TextLines(p, 3, 8, 5, 11, 3, …) rules y 5, 8
  // and 11.
  for (int y = y1; y <= y2; y += step) Line(p, x1, y, x2, y, color);
}

// A white table of rows x cols cells over the pixels x1..x2, y1..y2.
void Table(QPainter& p, int x1, int y1, int x2, int y2, int rows, int cols) {
  Box(p, x1, y1, x2, y2, kPaper, kOutline);
  for (int r = 1; r < rows; ++r) {
    // Divider rows use integer division: for y1 1, y2 14 and 3 rows they land at 1 + 13 / 3 = 5
    // and 1 + 26 / 3 = 9; columns are split the same way.
    const int y = y1 + (y2 - y1) * r / rows;
    Line(p, x1 + 1, y, x2 - 1, y, kGrey);
  }
  for (int c = 1; c < cols; ++c) {
    const int x = x1 + (x2 - x1) * c / cols;
    Line(p, x, y1 + 1, x, y2 - 1, kGrey);
  }
}

void Plus(QPainter& p, int cx, int cy, const QColor& color) {
  // Two bars, each 5 long and 2 thick, cross on the 2 x 2 block whose top-left pixel is (cx - 1,
  // cy - 1).
  Fill(p, cx - 2, cy - 1, cx + 2, cy, color);
  Fill(p, cx - 1, cy - 2, cx, cy + 2, color);
}

void Minus(QPainter& p, int cx, int cy, const QColor& color) {
  Fill(p, cx - 2, cy - 1, cx + 2, cy, color);
}

void Cross(QPainter& p, int x1, int y1, int x2, int y2, const QColor& color, double width = 2) {
  // Unlike Line, these coordinates are pixel edges. Ending at x2 + 1 and y2 + 1 makes the
  // diagonals span pixels x1 through x2 corner to corner, and FlatCap keeps the ends inside that
  // square.
  p.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(x1, y1), QPointF(x2 + 1, y2 + 1));
  p.drawLine(QPointF(x2 + 1, y1), QPointF(x1, y2 + 1));
}

void Magnifier(QPainter& p, double cx, double cy, double r, double handle) {
  p.setPen(QPen(kBrown, 3, Qt::SolidLine, Qt::RoundCap));
  // 0.7071 is cos 45 degrees, so d puts the handle on the lens rim's lower-right diagonal. The
  // handle is drawn first so the filled lens hides its inner end.
  const double d = r * 0.7071;
  p.drawLine(C(cx + d + 1, cy + d + 1), C(cx + d + handle, cy + d + handle));
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(kLightBlue);
  p.drawEllipse(C(cx, cy), r, r);
  p.setBrush(Qt::NoBrush);
}

void Pencil(QPainter& p, double x1, double y1, double x2, double y2) {
  p.setPen(QPen(kDarkYellow, 4, Qt::SolidLine, Qt::FlatCap));
  // The wide dark stroke and then the narrow yellow one over it give the barrel an outline; the
  // small triangle at (x1, y1) is the lead tip.
  p.drawLine(C(x1 + 1.5, y1 - 1.5), C(x2, y2));
  p.setPen(QPen(kYellow, 2, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(C(x1 + 1.5, y1 - 1.5), C(x2, y2));
  Poly(p, {{x1, y1}, {x1 + 0.5, y1 - 2.5}, {x1 + 2.5, y1 - 0.5}}, kInk, kInk);
}

void Wand(QPainter& p, double x1, double y1, double x2, double y2) {
  p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(C(x1, y1), C(x2, y2));
  // The sparkle at the tip.
  Line(p, x2 + 2, y2 - 4, x2 + 2, y2 - 1, kYellow);
  Line(p, x2 + 1, y2 - 3, x2 + 3, y2 - 3, kYellow);
  Line(p, x2 + 2, y2 - 2, x2 + 2, y2 - 2, kDarkYellow);
  // Whitens the last 2 x 2 pixels of the stick as its tip.
  Fill(p, x2 - 1, y2 - 1, x2, y2, kPaper);
}

void Envelope(QPainter& p, int x1, int y1, int x2, int y2) {
  Box(p, x1, y1, x2, y2, kPaper, kOutline);
  p.setPen(QPen(kOutline, 1));
  // The flap lines meet one pixel below the envelope's centre.
  p.drawLine(C(x1, y1), C((x1 + x2) / 2.0, (y1 + y2) / 2.0 + 1));
  p.drawLine(C(x2, y1), C((x1 + x2) / 2.0, (y1 + y2) / 2.0 + 1));
}

void Clipboard(QPainter& p) {
  Box(p, 1, 2, 12, 15, QColor(0xD8, 0xA8, 0x68), kBrown);
  Box(p, 4, 1, 9, 4, kLightGrey, kOutline);
}

void Person(QPainter& p, double x, double y, double s) {
  // Head and shoulders of size s (16 = the whole grid).
  const double k = s / 16.0;
  p.setPen(QPen(kBrown, 1));
  p.setBrush(kSkin);
  p.drawEllipse(QRectF(x + 4.5 * k, y + 0.5 * k, 7 * k, 7 * k));
  p.setPen(QPen(QColor(0x14, 0x40, 0x80), 1));
  p.setBrush(kBlue);
  QPainterPath body;
  body.moveTo(x + 1.5 * k, y + 15.5 * k);
  // The body is a cubic hump between the two bottom corners, closed along the base line.
  body.cubicTo(x + 1.5 * k, y + 9 * k, x + 14.5 * k, y + 9 * k, x + 14.5 * k, y + 15.5 * k);
  body.closeSubpath();
  p.drawPath(body);
  p.setBrush(Qt::NoBrush);
}

// A table with a coloured heading row: a set of items.
void SetTable(QPainter& p, bool built) {
  // The unbuilt form draws the same shape in greys only.
  const QColor head = built ? kBlue : kGrey;
  Box(p, 1, 2, 14, 13, kPaper, built ? kOutline : kGrey);
  Fill(p, 2, 3, 13, 5, head);
  for (int y : {8, 11}) Line(p, 2, y, 13, y, built ? kGrey : kLightGrey);
  Line(p, 6, 6, 6, 12, built ? kGrey : kLightGrey);
}

// An index card with a coloured tab: one item of a set.
void ItemCard(QPainter& p, const QColor& tab, bool built) {
  Box(p, 2, 3, 13, 12, kPaper, built ? kOutline : kGrey);
  Fill(p, 3, 4, 5, 11, tab);
  Line(p, 7, 6, 11, 6, built ? kInk : kGrey);
  Line(p, 7, 9, 10, 9, built ? kInk : kGrey);
}

// Cells of a 3 x 3 grid for the border glyphs: lines at 1, 7 and 14.
void BorderGlyph(QPainter& p, bool left, bool top, bool right, bool bottom, bool inside) {
  const int a = 1, m = 7, b = 14;
  for (int v : {a, m, b}) {
    Dotted(p, a, v, b, v, kGrey);
    Dotted(p, v, a, v, b, kGrey);
  }
  if (left) Fill(p, a, a, a, b, kInk);
  if (top) Fill(p, a, a, b, a, kInk);
  if (right) Fill(p, b, a, b, b, kInk);
  if (bottom) Fill(p, a, b, b, b, kInk);
  if (inside) {
    Fill(p, m, a, m, b, kInk);
    Fill(p, a, m, b, m, kInk);
  }
}

void AlignLines(QPainter& p, int align) {  // 0 left, 1 centre, 2 right
  // Long and short lines alternate on rows 2, 5, 8, 11 and 14. A 7-wide line starts at 1 + 6 / 2 =
  // 4 when centred (4..11) and at 14 - 7 = 7 when right-aligned (7..14); 13-wide lines always span
  // 1..14.
  const int widths[] = {13, 7, 13, 7, 13};
  for (int i = 0; i < 5; ++i) {
    const int w = widths[i];
    const int x1 = align == 0 ? 1 : align == 1 ? 1 + (13 - w) / 2 : 14 - w;
    Line(p, x1, 2 + i * 3, x1 + w, 2 + i * 3, kInk);
  }
}

void VAlignGlyph(QPainter& p, int align) {  // 0 top, 1 middle, 2 bottom
  Box(p, 1, 1, 14, 14, kPaper, kOutline);
  // The first bar starts at row 3, 6 or 9; each bar is 2 rows thick, and the second sits 3 rows
  // below the first.
  const int y = align == 0 ? 3 : align == 1 ? 6 : 9;
  Fill(p, 4, y, 11, y + 1, kBlue);
  Fill(p, 4, y + 3, 9, y + 4, kBlue);
}

void RoundSign(QPainter& p, const QColor& color) {
  // The rim is the fill colour darkened to 1/1.3 of its brightness.
  p.setPen(QPen(color.darker(130), 1));
  p.setBrush(color);
  p.drawEllipse(QRectF(1, 1, 14, 14));
  p.setBrush(Qt::NoBrush);
}

void Roster(QPainter& p) {
  Box(p, 1, 1, 14, 14, kPaper, kOutline);
  Fill(p, 2, 2, 13, 4, kGreen);
  for (int y : {7, 10, 13}) Line(p, 2, y, 13, y, kGrey);
  Line(p, 5, 5, 5, 13, kGrey);
  for (int y : {6, 9, 12}) Fill(p, 3, y, 3, y, kBlue);
}

void PaintGlyph(QPainter& p, Glyph glyph) {
  switch (glyph) {
    case Glyph::New:
      Page(p, 2, 1, 12, 14);
      Line(p, 13, 0, 13, 4, kYellow);
      Line(p, 11, 2, 15, 2, kYellow);
      Fill(p, 13, 2, 13, 2, kDarkYellow);
      break;
    case Glyph::Open:
      Poly(p, {{1, 3}, {5, 3}, {6, 4}, {12, 4}, {12, 13}, {1, 13}}, kYellow, kDarkYellow);
      Poly(p, {{3, 7}, {15, 7}, {12, 13}, {1, 13}}, QColor(0xF8, 0xE0, 0x90), kDarkYellow);
      break;
    case Glyph::Save:
      Box(p, 1, 1, 14, 14, kBlue, QColor(0x14, 0x40, 0x80));
      Box(p, 4, 1, 11, 6, kPaper, QColor(0x14, 0x40, 0x80));
      Box(p, 4, 9, 11, 14, kLightGrey, QColor(0x14, 0x40, 0x80));
      Fill(p, 5, 10, 6, 13, kOutline);
      break;
    case Glyph::Delete:
      Cross(p, 3, 3, 12, 12, kRed, 2.5);
      break;
    case Glyph::Modify:
      Page(p, 1, 1, 11, 14);
      TextLines(p, 3, 8, 5, 11, 3, kGrey);
      Pencil(p, 6, 14, 15, 5);
      break;
    case Glyph::Refresh: {
      p.setPen(QPen(kGreen, 2, Qt::SolidLine, Qt::FlatCap));
      const QRectF r(3, 3, 10, 10);
      // Qt arc angles are in sixteenths of a degree counterclockwise from three o'clock. These two
      // 150-degree arcs leave 30-degree gaps after 0 and after 180 degrees, where the heads sit.
      p.drawArc(r, 30 * 16, 150 * 16);
      p.drawArc(r, 210 * 16, 150 * 16);
      Poly(p, {{2.5, 4}, {0, 8.5}, {5, 8.5}}, kGreen, kGreen);  // on the left arc, pointing down
      Poly(p, {{12.5, 11}, {15, 6.5}, {10, 6.5}}, kGreen, kGreen);
      break;
    }
    case Glyph::NewWizard:
      Page(p, 1, 1, 11, 14);
      Wand(p, 4, 14, 11, 7);
      break;
    case Glyph::ModifyWizard:
      Roster(p);
      Wand(p, 5, 15, 12, 8);
      break;
    case Glyph::DeleteRoster:
      Roster(p);
      // Paper over the roster's bottom-right corner keeps the red cross readable.
      Fill(p, 7, 7, 15, 15, kPaper);
      Cross(p, 8, 8, 14, 14, kRed, 2.2);
      break;
    case Glyph::Export:
      Page(p, 1, 1, 10, 14);
      TextLines(p, 3, 7, 5, 11, 3, kGrey);
      Arrow(p, 6, 9, 15, 9, kGreen);
      break;
    case Glyph::Print:
      Box(p, 4, 1, 11, 6, kPaper, kOutline);
      Box(p, 1, 6, 14, 11, kLightGrey, kOutline);
      Box(p, 4, 9, 11, 14, kPaper, kOutline);
      TextLines(p, 6, 9, 11, 13, 2, kGrey);
      Fill(p, 11, 7, 12, 8, kGreen);
      break;
    case Glyph::Preview:
      Page(p, 1, 1, 11, 14);
      TextLines(p, 3, 8, 4, 7, 3, kGrey);
      Magnifier(p, 8, 9, 3.2, 4.5);
      break;
    case Glyph::PageSetup:
      Page(p, 2, 1, 13, 14);
      Dotted(p, 4, 4, 11, 4, kBlue);
      Dotted(p, 4, 12, 11, 12, kBlue);
      Dotted(p, 4, 4, 4, 12, kBlue);
      Dotted(p, 11, 4, 11, 12, kBlue);
      break;
    case Glyph::Send:
      Envelope(p, 0, 6, 11, 14);
      Arrow(p, 8, 3, 15, 3, kGreen, 2.5);
      break;
    case Glyph::Receive:
      Envelope(p, 0, 6, 11, 14);
      Arrow(p, 13, 0, 13, 9, kGreen, 2.5);
      break;
    case Glyph::Exit:
      Box(p, 1, 1, 9, 14, kBrown, QColor(0x60, 0x38, 0x10));
      Fill(p, 7, 8, 7, 8, kYellow);
      Arrow(p, 6, 5, 15, 5, kGreen, 2.5);
      break;
    case Glyph::ParamSetup:
      for (int i = 0; i < 3; ++i) {
        const int y = 3 + i * 5;
        Line(p, 1, y, 14, y, kOutline);
        // The knob sits at x 4, 9 and 11 on the sliders at y 3, 8 and 13.
        const int knob = i == 1 ? 9 : i == 0 ? 4 : 11;
        Box(p, knob - 1, y - 2, knob + 1, y + 2, kBlue, QColor(0x14, 0x40, 0x80));
      }
      break;
    case Glyph::Copy:
      Page(p, 1, 1, 9, 11);
      TextLines(p, 3, 6, 5, 9, 2, kGrey);
      Page(p, 6, 4, 14, 15);
      TextLines(p, 8, 12, 8, 13, 2, kGrey);
      break;
    case Glyph::Cut:
      p.setPen(QPen(kInk, 1.3));
      p.drawLine(C(5, 10), C(11, 1));
      p.drawLine(C(10, 10), C(4, 1));
      p.setPen(QPen(kRed, 1.5));
      p.drawEllipse(C(4, 12.5), 2.3, 2.3);
      p.drawEllipse(C(11, 12.5), 2.3, 2.3);
      break;
    case Glyph::Paste:
      Clipboard(p);
      Page(p, 6, 6, 15, 15);
      TextLines(p, 8, 13, 10, 14, 2, kGrey);
      break;
    case Glyph::PasteValue:
      Clipboard(p);
      Page(p, 6, 6, 15, 15);
      // "12" in blue: the values without their formats.
      Line(p, 8, 10, 8, 14, kBlue);
      Line(p, 7, 11, 8, 10, kBlue);
      p.setPen(QPen(kBlue, 1));
      p.drawPolyline(QPolygonF{C(10, 10), C(12, 10), C(13, 11), C(10, 14), C(13, 14)});
      break;
    case Glyph::Clear:
      Poly(p, {{1, 10}, {8, 3}, {14, 9}, {9, 14}, {5, 14}}, QColor(0xF0, 0x90, 0xA8), kOutline);
      Poly(p, {{1, 10}, {5, 6}, {10, 11}, {7, 14}, {5, 14}}, kPaper, kOutline);
      Line(p, 9, 15, 15, 15, kGrey);
      break;
    case Glyph::InsertRow:
      Table(p, 0, 1, 10, 14, 3, 2);
      Fill(p, 1, 6, 9, 9, kLightBlue);
      Plus(p, 13, 7, kGreen);
      break;
    case Glyph::InsertCol:
      Table(p, 1, 0, 14, 10, 2, 3);
      Fill(p, 6, 1, 9, 9, kLightBlue);
      Plus(p, 7, 13, kGreen);
      break;
    case Glyph::DeleteRow:
      Table(p, 0, 1, 10, 14, 3, 2);
      Fill(p, 1, 6, 9, 9, kLightBlue);
      Minus(p, 13, 7, kRed);
      break;
    case Glyph::DeleteCol:
      Table(p, 1, 0, 14, 10, 2, 3);
      Fill(p, 6, 1, 9, 9, kLightBlue);
      Minus(p, 7, 13, kRed);
      break;
    case Glyph::MoveRow:
      Table(p, 0, 1, 10, 14, 3, 2);
      Fill(p, 1, 6, 9, 9, kLightBlue);
      Line(p, 13, 3, 13, 12, kGreen);
      Head(p, 13, 1, Dir::Up, kGreen, 2);
      Head(p, 13, 14, Dir::Down, kGreen, 2);
      break;
    case Glyph::Find:
      Magnifier(p, 6, 6, 4.5, 5.5);
      break;
    case Glyph::MultiLineEdit:
      Box(p, 0, 1, 15, 14, kPaper, kOutline);
      TextLines(p, 2, 12, 4, 10, 3, kInk);
      Line(p, 2, 12, 7, 12, kInk);
      Line(p, 9, 10, 9, 13, kBlue);  // the caret
      break;
    case Glyph::Lock:
    case Glyph::Unlock: {
      p.setPen(QPen(kOutline, 2));
      const double lift = glyph == Glyph::Unlock ? 2.5 : 0;
      QPainterPath shackle;
      shackle.moveTo(5, 8 - lift);
      shackle.lineTo(5, 5 - lift);
      shackle.arcTo(QRectF(5, 2 - lift, 6, 6), 180, -180);
      // Unlock raises the shackle by 2.5 and ends its right leg at y 1.5, well above the body, so
      // it shows open; Lock brings the leg down to 8.
      shackle.lineTo(11, glyph == Glyph::Unlock ? 4 - lift : 8);
      p.drawPath(shackle);
      Box(p, 2, 7, 13, 15, kYellow, kDarkYellow);
      Fill(p, 7, 10, 8, 12, kInk);
      break;
    }
    case Glyph::RowPageBreak:
      Page(p, 2, 1, 13, 14);
      Dotted(p, 0, 8, 15, 8, kBlue, 2, 1);
      break;
    case Glyph::ColPageBreak:
      Page(p, 2, 1, 13, 14);
      Dotted(p, 8, 0, 8, 15, kBlue, 2, 1);
      break;
    case Glyph::ClearPageBreaks:
      Page(p, 1, 1, 12, 14);
      Dotted(p, 1, 6, 12, 6, kBlue, 2, 1);
      Dotted(p, 6, 1, 6, 14, kBlue, 2, 1);
      Fill(p, 8, 8, 15, 15, kPaper);
      Cross(p, 9, 9, 14, 14, kRed);
      break;
    case Glyph::UniteCols:
    case Glyph::UnuniteCols: {
      // Three cells become one (or one becomes three), left to right.
      const bool unite = glyph == Glyph::UniteCols;
      // Unite puts the three-row strip on the left (x 0..4) and the single box on the right
      // (11..15); Ununite swaps them. The arrow points right in both cases.
      Table(p, unite ? 0 : 11, 1, unite ? 4 : 15, 14, 3, 1);
      Box(p, unite ? 11 : 0, 1, unite ? 15 : 4, 14, kLightBlue, kOutline);
      Arrow(p, 6, 8, 9, 8, kGreen, 2);
      break;
    }
    case Glyph::AutoColWidth:
      Fill(p, 1, 1, 1, 14, kInk);
      Fill(p, 14, 1, 14, 14, kInk);
      Line(p, 4, 7, 11, 7, kBlue);
      Head(p, 3, 7, Dir::Left, kBlue, 2.5);
      Head(p, 12, 7, Dir::Right, kBlue, 2.5);
      break;
    case Glyph::AutoRowHeight:
      Fill(p, 1, 1, 14, 1, kInk);
      Fill(p, 1, 14, 14, 14, kInk);
      Line(p, 7, 4, 7, 11, kBlue);
      Head(p, 7, 3, Dir::Up, kBlue, 2.5);
      Head(p, 7, 12, Dir::Down, kBlue, 2.5);
      break;
    case Glyph::Help: {
      RoundSign(p, kBlue);
      p.setPen(QPen(kPaper, 2, Qt::SolidLine, Qt::FlatCap));
      QPainterPath q;
      q.moveTo(5.5, 6);
      // The arc starts at 180 degrees and sweeps 250 degrees clockwise, past the top, to form the
      // hook; lineTo then drops the stem to y 10.
      q.arcTo(QRectF(5.5, 3.5, 5, 5), 180, -250);
      q.lineTo(8, 10);
      p.drawPath(q);
      Fill(p, 7, 11, 8, 12, kPaper);
      break;
    }
    case Glyph::About:
      RoundSign(p, kBlue);
      Fill(p, 7, 3, 8, 4, kPaper);
      Fill(p, 7, 6, 8, 12, kPaper);
      Fill(p, 6, 6, 6, 6, kPaper);
      Fill(p, 6, 12, 9, 12, kPaper);
      break;
    case Glyph::AlignLeft:
      AlignLines(p, 0);
      break;
    case Glyph::AlignCenter:
      AlignLines(p, 1);
      break;
    case Glyph::AlignRight:
      AlignLines(p, 2);
      break;
    case Glyph::AlignTop:
      VAlignGlyph(p, 0);
      break;
    case Glyph::AlignMiddle:
      VAlignGlyph(p, 1);
      break;
    case Glyph::AlignBottom:
      VAlignGlyph(p, 2);
      break;
    case Glyph::Merge:
      Box(p, 0, 3, 15, 12, kPaper, kOutline);
      Dotted(p, 7, 4, 7, 11, kGrey);
      Arrow(p, 1, 7, 6, 7, kBlue, 2);
      Arrow(p, 14, 7, 9, 7, kBlue, 2);
      break;
    case Glyph::Unmerge:
      Box(p, 0, 3, 15, 12, kPaper, kOutline);
      Fill(p, 7, 3, 8, 12, kOutline);
      Arrow(p, 5, 7, 1, 7, kBlue, 2);
      Arrow(p, 10, 7, 14, 7, kBlue, 2);
      break;
    case Glyph::Wrap: {
      Line(p, 1, 2, 14, 2, kInk);
      Line(p, 1, 13, 7, 13, kInk);
      p.setPen(QPen(kBlue, 1.5));
      QPainterPath turn;
      turn.moveTo(C(1, 7));
      turn.lineTo(C(11, 7));
      turn.arcTo(QRectF(8.5, 7.5, 6, 4), 90, -180);
      turn.lineTo(C(7, 10.5));
      p.drawPath(turn);
      // The tip is at (4.5, 10.5) on the grid, which Poly moves to the pixel centre.
      Head(p, 4.5, 10.5, Dir::Left, kBlue, 2.5);
      break;
    }
    case Glyph::Font:
      p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
      p.drawPolyline(QPolygonF{C(2, 14), C(7.5, 1), C(13, 14)});
      Line(p, 5, 9, 10, 9, kInk, 1.5);
      Fill(p, 0, 15, 15, 15, kRed);
      break;
    case Glyph::BorderAll:
      BorderGlyph(p, true, true, true, true, true);
      break;
    case Glyph::BorderInside:
      BorderGlyph(p, false, false, false, false, true);
      break;
    case Glyph::BorderRect:
      BorderGlyph(p, true, true, true, true, false);
      break;
    case Glyph::BorderNone:
      BorderGlyph(p, false, false, false, false, false);
      break;
    case Glyph::BorderLeft:
      BorderGlyph(p, true, false, false, false, false);
      break;
    case Glyph::BorderTop:
      BorderGlyph(p, false, true, false, false, false);
      break;
    case Glyph::BorderRight:
      BorderGlyph(p, false, false, true, false, false);
      break;
    case Glyph::BorderBottom:
      BorderGlyph(p, false, false, false, true, false);
      break;
    case Glyph::CellFormat:
      Table(p, 0, 0, 12, 12, 2, 2);
      Fill(p, 1, 1, 5, 5, kLightBlue);
      p.setPen(QPen(kBrown, 2, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(C(14, 8), C(10, 12));
      Poly(p, {{9, 11}, {11, 13}, {8, 15}, {6, 15}, {6, 14}}, kRed, kRed);
      break;
    case Glyph::GridLines:
      for (int v = 1; v <= 14; v += 4) {
        // v takes the values 1, 5, 9 and 13; the last line is moved to 14 so the grid closes on
        // the outer edge.
        Line(p, 1, v == 13 ? 14 : v, 14, v == 13 ? 14 : v, kBlue);
        Line(p, v == 13 ? 14 : v, 1, v == 13 ? 14 : v, 14, kBlue);
      }
      break;
    case Glyph::ZeroValues:
      Box(p, 0, 1, 15, 14, kPaper, kOutline);
      p.setPen(QPen(kInk, 1.5));
      p.drawEllipse(QRectF(5, 3.5, 6, 9));
      break;
    case Glyph::Condition:
      Poly(p, {{1, 2}, {14, 2}, {9, 8}, {9, 14}, {6, 12}, {6, 8}}, kBlue, QColor(0x14, 0x40, 0x80));
      break;
    case Glyph::Property:
      Page(p, 2, 1, 13, 14);
      for (int y : {4, 8, 12}) {
        Box(p, 4, y - 1, 6, y + 1, kPaper, kOutline);
        Line(p, 8, y, 11, y, kGrey);
      }
      Fill(p, 5, 3, 5, 3, kGreen);
      Fill(p, 5, 7, 5, 7, kGreen);
      break;
    case Glyph::FunctionWizard: {
      p.setPen(QPen(kBlue, 1.6, Qt::SolidLine, Qt::FlatCap));
      QPainterPath f;  // an italic f
      f.moveTo(2, 15);
      f.cubicTo(5, 15, 5, 9, 5.5, 6);
      f.cubicTo(6, 2, 7, 1, 9, 1.5);
      p.drawPath(f);
      p.drawLine(QPointF(3, 6.5), QPointF(8.5, 6.5));
      p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(QPointF(9, 8), QPointF(15, 15));
      p.drawLine(QPointF(15, 8), QPointF(9, 15));
      break;
    }
    case Glyph::Person:
      Person(p, 0, 0, 16);
      break;
    case Glyph::ItemBuilt:
      ItemCard(p, kBlue, true);
      break;
    case Glyph::ItemUnbuilt:
      ItemCard(p, kLightGrey, false);
      break;
    case Glyph::SetBuilt:
      SetTable(p, true);
      break;
    case Glyph::SetUnbuilt:
      SetTable(p, false);
      break;
    case Glyph::Roster:
      Roster(p);
      break;
    case Glyph::ItemString:  // "T" for text
      ItemCard(p, kBlue, true);
      // Paper blanks the card's text lines before the letter is drawn; ItemNumber does the same.
      Fill(p, 7, 5, 12, 10, kPaper);
      Fill(p, 7, 5, 12, 5, kInk);
      Fill(p, 9, 6, 10, 10, kInk);
      break;
    case Glyph::ItemNumber:  // "#"
      ItemCard(p, kGreen, true);
      Fill(p, 7, 5, 12, 10, kPaper);
      Line(p, 8, 5, 8, 10, kInk);
      Line(p, 11, 5, 11, 10, kInk);
      Line(p, 7, 6, 12, 6, kInk);
      Line(p, 7, 9, 12, 9, kInk);
      break;
    case Glyph::ItemDate:  // a calendar leaf
      Box(p, 2, 2, 13, 13, kPaper, kOutline);
      Fill(p, 3, 3, 12, 5, kRed);
      for (int y : {7, 10})
        for (int x : {4, 7, 10}) Fill(p, x, y, x + 1, y + 1, kGrey);
      break;
    case Glyph::ItemCode:  // a list of choices
      Box(p, 2, 2, 13, 13, kPaper, kOutline);
      for (int y : {4, 7, 10}) {
        Fill(p, 4, y, 5, y + 1, kBlue);
        Line(p, 7, y, 11, y, kInk);
      }
      break;
    case Glyph::ItemMemo:  // a page of text
      Page(p, 2, 1, 13, 14);
      TextLines(p, 4, 11, 5, 12, 2, kInk);
      break;
  }
}

QImage Blank(int size) {
  // ARGB32 filled with transparent leaves every pixel that a glyph does not touch clear.
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

template <std::size_t N>
std::optional<Glyph> Lookup(const std::array<std::pair<int, Glyph>, N>& table, int index) {
  for (const auto& [i, g] : table)
    if (i == index) return g;
  return std::nullopt;
}

// Fixed edit entries sit above the directly cast action range; the static_assert below keeps
// ItemBuilt from overlapping that range.
const std::array<std::pair<int, Glyph>, 5> kFixedEdit = {{
    {EditImage::ItemBuilt, Glyph::ItemBuilt},
    {EditImage::ItemUnbuilt, Glyph::ItemUnbuilt},
    {EditImage::SetUnbuilt, Glyph::SetUnbuilt},
    {EditImage::SetBuilt, Glyph::SetBuilt},
    {EditImage::Roster, Glyph::Roster},
}};

const std::array<std::pair<int, Glyph>, ItemImage::Count> kItem = {{
    {ItemImage::SetBuilt, Glyph::SetBuilt},
    {ItemImage::SetUnbuilt, Glyph::SetUnbuilt},
    {ItemImage::ItemBuilt, Glyph::ItemBuilt},
    {ItemImage::ItemUnbuilt, Glyph::ItemUnbuilt},
    {ItemImage::String, Glyph::ItemString},
    {ItemImage::Number, Glyph::ItemNumber},
    {ItemImage::Date, Glyph::ItemDate},
    {ItemImage::Code, Glyph::ItemCode},
    {ItemImage::Memo, Glyph::ItemMemo},
    {ItemImage::Person, Glyph::Person},
}};

const std::array<std::pair<int, Glyph>, BigImage::Count> kBig = {{
    {BigImage::Roster, Glyph::Roster},       {BigImage::New, Glyph::New},
    {BigImage::Open, Glyph::Open},           {BigImage::Save, Glyph::Save},
    {BigImage::Delete, Glyph::Delete},       {BigImage::Refresh, Glyph::Refresh},
    {BigImage::Print, Glyph::Print},         {BigImage::Preview, Glyph::Preview},
    {BigImage::Export, Glyph::Export},       {BigImage::Modify, Glyph::Modify},
    {BigImage::NewWizard, Glyph::NewWizard}, {BigImage::Send, Glyph::Send},
    {BigImage::Receive, Glyph::Receive},     {BigImage::ParamSetup, Glyph::ParamSetup},
    {BigImage::Person, Glyph::Person},       {BigImage::SetBuilt, Glyph::SetBuilt},
    {BigImage::Condition, Glyph::Condition}, {BigImage::Help, Glyph::Help},
    {BigImage::Exit, Glyph::Exit},
}};

// Every position from 0 to count - 1 gets exactly one image, a blank one where glyphOf gives none,
// so list positions stay equal to the index constants.
std::unique_ptr<TImageList> MakeList(int size, int count, std::optional<Glyph> (*glyphOf)(int)) {
  auto list = std::make_unique<TImageList>(size, size);
  for (int i = 0; i < count; ++i) {
    const auto glyph = glyphOf(i);
    list->Add(glyph ? DrawGlyph(*glyph, size) : Blank(size));
  }
  return list;
}
}  // namespace

// EditGlyph casts indices below ActionCount directly, so the table entry for ItemBuilt must not
// fall inside that range.
static_assert(EditImage::ActionCount <= EditImage::ItemBuilt);

QImage DrawGlyph(Glyph glyph, int size) {
  QImage image = Blank(size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Scaling maps the 16-unit grid onto the image: for size 32 each grid pixel becomes 2 x 2, which
  // is how the big list reuses the small drawings.
  p.scale(size / 16.0, size / 16.0);
  PaintGlyph(p, glyph);
  p.end();
  return image;
}

std::optional<Glyph> EditGlyph(int index) {
  // The action glyphs keep the order of Glyph.
  if (index >= 0 && index < EditImage::ActionCount) return static_cast<Glyph>(index);
  return Lookup(kFixedEdit, index);
}

std::optional<Glyph> ItemGlyph(int index) {
  return Lookup(kItem, index);
}

std::optional<Glyph> BigGlyph(int index) {
  return Lookup(kBig, index);
}

TImageList& ImageListEdit() {
  // Function-local static: built on the first call and shared by every caller after that.
  static const auto list = MakeList(16, EditImage::Count, &EditGlyph);
  return *list;
}

TImageList& ImageListBig() {
  // The big list draws the same glyphs at 32 pixels.
  static const auto list = MakeList(32, BigImage::Count, &BigGlyph);
  return *list;
}

TImageList& ImageListItem() {
  static const auto list = MakeList(16, ItemImage::Count, &ItemGlyph);
  return *list;
}

}  // namespace tolvaren
