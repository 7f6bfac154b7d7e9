/*
 * Paints the edit boxes' frames as rings of single-pixel lines. Each ring is drawn by
 * DrawFrameLines on the selected sides and shrinks the rectangle by one on those sides. The style
 * functions take one or two colour pairs from the palette through ColorsOf, stack rings inward and
 * return the rectangle left inside. DrawEditFrame first paints two background rings on every side,
 * then draws the style's frame over them.
 */
#include "controls/edits/FramePainter.h"
#include "controls/Lines.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include <QPainter>

namespace tolvaren {
namespace {

// The system colours of the frame table, resolved from the palette only when painting.
struct StyleColors {
  // tl colours the top and left sides and br the bottom and right. The first pair is the outer
  // ring and the second the inner; single-ring styles leave the second pair default.
  QColor tl1, br1, tl2, br2;
};

StyleColors ColorsOf(TFrameStyle style, const QPalette& p) {
  const QColor shadow = p.color(QPalette::Dark);
  const QColor highlight = p.color(QPalette::Light);
  const QColor text = p.color(QPalette::ButtonText);
  const QColor light3d = p.color(QPalette::Midlight);
  const QColor darkShadow = p.color(QPalette::Shadow);
  switch (style) {
    case TFrameStyle::fsGroove:
    case TFrameStyle::fsStatus:
      return {shadow, highlight, {}, {}};
    case TFrameStyle::fsBump:
    case TFrameStyle::fsPopup:
      return {highlight, shadow, {}, {}};
    case TFrameStyle::fsLowered:
      return {shadow, highlight, text, light3d};
    case TFrameStyle::fsButtonDown:
      return {text, text, shadow, shadow};
    case TFrameStyle::fsRaised:
      return {light3d, text, highlight, shadow};
    case TFrameStyle::fsButtonUp:
      return {highlight, darkShadow, light3d, shadow};
    default:
      // fsNone and fsFlat get default colours, which their frames never use.
      return {};
  }
}

void SetPixel(QPainter& painter, int x, int y, const QColor& color) {
  painter.fillRect(x, y, 1, 1, color);
}

// Moves in only the sides named, so an open side keeps its extent for the next ring.
FrameRect Shrink(FrameRect r, int by, TSides sides) {
  if (sides & sdLeft) r.left += by;
  if (sides & sdTop) r.top += by;
  if (sides & sdRight) r.right -= by;
  if (sides & sdBottom) r.bottom -= by;
  return r;
}

FrameRect DrawGroove(QPainter& painter, FrameRect r, const QColor& tl, const QColor& br,
                     TSides sides) {
  const bool left = sides & sdLeft, top = sides & sdTop, right = sides & sdRight,
             bottom = sides & sdBottom;
  // Corner pixels close the ends where a side is left open.
  if (right) SetPixel(painter, r.right - 1, r.top, br);
  if (top && !right) SetPixel(painter, r.right - 1, r.top, tl);
  if (bottom) SetPixel(painter, r.left, r.bottom - 1, br);
  if (left && !bottom) SetPixel(painter, r.left, r.bottom - 1, tl);
  if (top && !left) SetPixel(painter, r.left, r.top + 1, br);
  if (left && !top) SetPixel(painter, r.left + 1, r.top, br);
  if (bottom && !right) SetPixel(painter, r.right - 1, r.bottom - 2, tl);
  if (right && !bottom) SetPixel(painter, r.right - 2, r.bottom - 1, tl);
  // The br lines are drawn one pixel down and right of the tl lines, then the tl lines over them,
  // giving a two-pixel groove or bump in two colours. The rectangle shrinks by 2 on the sides
  // drawn.
  DrawFrameLines(painter, {r.left + 1, r.top + 1, r.right, r.bottom}, br, br, sides);
  DrawFrameLines(painter, {r.left, r.top, r.right - 1, r.bottom - 1}, tl, tl, sides);
  return Shrink(r, 2, sides);
}

}  // namespace

FrameRect DrawFrameLines(QPainter& painter, FrameRect r, const QColor& tl, const QColor& br,
                         TSides sides) {
  // The right and bottom lines are drawn after the left and top ones, so br takes the top-right
  // and bottom-left corner pixels where they meet.
  if (sides & sdLeft) DrawLine(painter, r.left, r.top, r.left, r.bottom, tl);
  if (sides & sdTop) DrawLine(painter, r.left, r.top, r.right, r.top, tl);
  if (sides & sdRight) DrawLine(painter, r.right - 1, r.top, r.right - 1, r.bottom, br);
  if (sides & sdBottom) DrawLine(painter, r.left, r.bottom - 1, r.right, r.bottom - 1, br);
  return Shrink(r, 1, sides);
}

FrameRect DrawFrameRings(QPainter& painter, FrameRect r, const QColor& tl, const QColor& br,
                         int count, TSides sides) {
  // Each ring lies one pixel inside the last: two rings on 0, 0, 20, 10 with all sides return 2,
  // 2, 18, 8.
  for (int i = 0; i < count; ++i) r = DrawFrameLines(painter, r, tl, br, sides);
  return r;
}

FrameRect DrawBevelFrame(QPainter& painter, FrameRect r, bool lowered, TSides sides,
                         const QPalette& palette) {
  const StyleColors c = ColorsOf(lowered ? TFrameStyle::fsLowered : TFrameStyle::fsRaised, palette);
  r = DrawFrameLines(painter, r, c.tl1, c.br1, sides);
  // The outer ring uses the first colour pair and the inner ring the second, so the rectangle
  // shrinks by 2 on each side drawn.
  return DrawFrameLines(painter, r, c.tl2, c.br2, sides);
}

FrameRect DrawButtonFrame(QPainter& painter, FrameRect r, bool down, TSides sides,
                          const QPalette& palette) {
  const StyleColors c =
      ColorsOf(down ? TFrameStyle::fsButtonDown : TFrameStyle::fsButtonUp, palette);
  // The same two-ring shape as the bevel, in the button colours.
  r = DrawFrameLines(painter, r, c.tl1, c.br1, sides);
  return DrawFrameLines(painter, r, c.tl2, c.br2, sides);
}

FrameRect DrawStyleFrame(QPainter& painter, FrameRect r, TFrameStyle style, TSides sides,
                         const QPalette& palette, const QColor& flatColor) {
  const StyleColors c = ColorsOf(style, palette);
  switch (style) {
    case TFrameStyle::fsNone:
      return r;
    case TFrameStyle::fsFlat:
      return DrawFrameLines(painter, r, flatColor, flatColor, sides);
    case TFrameStyle::fsStatus:
    case TFrameStyle::fsPopup:
      return DrawFrameLines(painter, r, c.tl1, c.br1, sides);
    case TFrameStyle::fsLowered:
    case TFrameStyle::fsRaised:
      return DrawBevelFrame(painter, r, style == TFrameStyle::fsLowered, sides, palette);
    case TFrameStyle::fsButtonDown:
    case TFrameStyle::fsButtonUp:
      return DrawButtonFrame(painter, r, style == TFrameStyle::fsButtonDown, sides, palette);
    case TFrameStyle::fsGroove:
    case TFrameStyle::fsBump:
      return DrawGroove(painter, r, c.tl1, c.br1, sides);
  }
  // A style value outside the cases draws nothing and returns the rectangle unchanged.
  return r;
}

void DrawEditFrame(QPainter& painter, int width, int height, TFrameStyle style,
                   const QColor& background, const QColor& flatColor, TSides sides,
                   const QPalette& palette) {
  const FrameRect r{0, 0, width, height};
  // The two background rings always cover all four sides, whatever sides says, so sides left open
  // are painted in the background colour.
  DrawFrameRings(painter, r, background, background, 2, kAllSides);
  // The style frame starts at the widget's edge, over the outer background ring; the result
  // rectangle is not used.
  if (style == TFrameStyle::fsFlat)
    DrawFrameLines(painter, r, flatColor, flatColor, sides);
  else
    DrawStyleFrame(painter, r, style, sides, palette, flatColor);
}

}  // namespace tolvaren
