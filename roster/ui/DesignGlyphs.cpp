/*
 * Draws the designer's 16 by 16 format pictures pixel by pixel onto a transparent ARGB image with
 * antialiasing off, so each line lands on whole pixels. Small helpers draw a one-pixel line, a
 * dotted grid, cell borders, text lines for horizontal and vertical alignment, and a horizontal
 * arrow; DrawDesignGlyph picks the helpers and coordinates for each glyph. The Count value draws
 * nothing and yields a fully transparent image.
 */
#include "roster/ui/DesignGlyphs.h"

#include <QPainter>
#include <QPen>

namespace tolvaren {

namespace {

// Width and height of every picture in pixels.
constexpr int kSize = 16;
const QColor kInk(0, 0, 0);
const QColor kGrid(160, 160, 160);
const QColor kBlue(0, 0, 160);

// Grid lines at these offsets: outer edges and the middle.
constexpr int kLo = 1, kMid = 8, kHi = 14;

// Sets a one-pixel pen of the given colour on each call, so callers never depend on the pen left
// by an earlier drawing.
void Line(QPainter& p, QColor color, int x1, int y1, int x2, int y2) {
  p.setPen(QPen(color, 1));
  // End points inclusive, as the pictures are drawn by pixel.
  p.drawLine(x1, y1, x2, y2);
}

// Dots every second pixel, at 1, 3 and so on up to 13, along rows and columns 1, 8 and 14, the
// outer edges and the middle line of a two by two cell block.
void DottedGrid(QPainter& p) {
  p.setPen(QPen(kGrid, 1));
  for (int i = kLo; i <= kHi; i += 2)
    for (int at : {kLo, kMid, kHi}) {
      p.drawPoint(i, at);
      p.drawPoint(at, i);
    }
}

// The grid is drawn first so the black border lines cover the dots they cross.
void Border(QPainter& p, bool left, bool top, bool right, bool bottom, bool inside) {
  DottedGrid(p);
  if (left) Line(p, kInk, kLo, kLo, kLo, kHi);
  if (top) Line(p, kInk, kLo, kLo, kHi, kLo);
  if (right) Line(p, kInk, kHi, kLo, kHi, kHi);
  if (bottom) Line(p, kInk, kLo, kHi, kHi, kHi);
  if (inside) {
    Line(p, kInk, kMid, kLo, kMid, kHi);
    Line(p, kInk, kLo, kMid, kHi, kMid);
  }
}

// Four text lines, long and short, set left, centred or right.
void HAlign(QPainter& p, int align) {
  // Long and short lines alternate, 12 and 8 pixels, at rows 3, 6, 9 and 12.
  const int lengths[] = {12, 8, 12, 8};
  for (int i = 0; i < 4; ++i) {
    const int len = lengths[i];
    // Left starts at 2; centred starts at (16 - 12) / 2 = 2 for a long line and (16 - 8) / 2 = 4
    // for a short one; right starts at 16 - 2 - 12 = 2 and 16 - 2 - 8 = 6, so only the short lines
    // show the alignment.
    const int x = align == 0 ? 2 : align == 1 ? (kSize - len) / 2 : kSize - 2 - len;
    Line(p, kInk, x, 3 + i * 3, x + len - 1, 3 + i * 3);
  }
}

// A cell with two text lines at its top, middle or bottom.
void VAlign(QPainter& p, int align) {
  p.setPen(QPen(kGrid, 1));
  // With a one-pixel pen the outline covers pixels 1 to 14 on each side.
  p.drawRect(1, 1, 13, 13);
  // The first text line sits at row 3, 6 or 10, the second two rows below it.
  const int y = align == 0 ? 3 : align == 1 ? 6 : 10;
  Line(p, kInk, 4, y, 11, y);
  Line(p, kInk, 5, y + 2, 10, y + 2);
}

// Draws a shaft from x1 to x2 with a head at x2: d steps back towards x1, where bars of 3 and then
// 5 pixels widen the head; for example Arrow(2, 6, 7) puts bars at x 5 (rows 6 to 8) and x 4 (rows
// 5 to 9).
void Arrow(QPainter& p, int x1, int x2, int y) {
  Line(p, kBlue, x1, y, x2, y);
  const int d = x2 > x1 ? -1 : 1;
  Line(p, kBlue, x2 + d, y - 1, x2 + d, y + 1);
  Line(p, kBlue, x2 + 2 * d, y - 2, x2 + 2 * d, y + 2);
}

}  // namespace

QImage DrawDesignGlyph(DesignGlyph glyph) {
  QImage image(kSize, kSize, QImage::Format_ARGB32);
  // The image starts fully transparent, so only the drawn pixels show over the button.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  switch (glyph) {
    case DesignGlyph::LineAll:
      Border(p, true, true, true, true, true);
      break;
    case DesignGlyph::LineInside:
      Border(p, false, false, false, false, true);
      break;
    case DesignGlyph::LineRect:
      Border(p, true, true, true, true, false);
      break;
    case DesignGlyph::LineNone:
      Border(p, false, false, false, false, false);
      break;
    case DesignGlyph::LineLeft:
      Border(p, true, false, false, false, false);
      break;
    case DesignGlyph::LineTop:
      Border(p, false, true, false, false, false);
      break;
    case DesignGlyph::LineRight:
      Border(p, false, false, true, false, false);
      break;
    case DesignGlyph::LineBottom:
      Border(p, false, false, false, true, false);
      break;
    case DesignGlyph::BreakLine:
      // Text running to the right edge and turning back to the next line.
      Line(p, kInk, 1, 3, 10, 3);
      Line(p, kBlue, 12, 3, 13, 3);
      Line(p, kBlue, 14, 4, 14, 8);
      Line(p, kBlue, 13, 9, 6, 9);
      Line(p, kBlue, 7, 8, 7, 10);
      Line(p, kBlue, 8, 7, 8, 11);
      Line(p, kInk, 1, 9, 4, 9);
      Line(p, kInk, 1, 13, 10, 13);
      break;
    case DesignGlyph::CellFont:
      // A capital A.
      Line(p, kInk, 2, 14, 7, 1);
      Line(p, kInk, 8, 1, 13, 14);
      Line(p, kInk, 5, 9, 10, 9);
      Line(p, kInk, 1, 14, 4, 14);
      Line(p, kInk, 11, 14, 14, 14);
      break;
    case DesignGlyph::MergAll:
      p.setPen(QPen(kInk, 1));
      // A cell outline from 0 to 15 across and 3 to 12 down, with arrows from both sides pointing
      // inwards to the middle.
      p.drawRect(0, 3, 15, 9);
      Arrow(p, 2, 6, 7);
      Arrow(p, 13, 9, 7);
      break;
    case DesignGlyph::MergCancel:
      p.setPen(QPen(kInk, 1));
      p.drawRect(0, 3, 15, 9);
      // A divider at column 7 splits the cell and the arrows point outwards to the edges.
      Line(p, kInk, 7, 3, 7, 12);
      Arrow(p, 5, 1, 7);
      Arrow(p, 10, 14, 7);
      break;
    case DesignGlyph::HAlignLeft:
      HAlign(p, 0);
      break;
    case DesignGlyph::HAlignCenter:
      HAlign(p, 1);
      break;
    case DesignGlyph::HAlignRight:
      HAlign(p, 2);
      break;
    case DesignGlyph::VAlignTop:
      VAlign(p, 0);
      break;
    case DesignGlyph::VAlignCenter:
      VAlign(p, 1);
      break;
    case DesignGlyph::VAlignBottom:
      VAlign(p, 2);
      break;
    // Count draws nothing.
    case DesignGlyph::Count:
      break;
  }
  return image;
}

}  // namespace tolvaren
