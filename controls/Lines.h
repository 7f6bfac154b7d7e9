#pragma once

#include <QColor>
#include <QRect>

class QPainter;

// The controls' drawings count lines end-exclusive and rectangles right/bottom-exclusive, as
// the platform they were designed on did; QPainter draws both end points and QRect::right()
// is left + width - 1. Every control draws its single-pixel lines through these helpers.
namespace tolvaren {

// The pixels from (x1, y1) up to but not including (x2, y2), in colour.
void DrawLine(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& color);

// A rectangle from its edges, right and bottom exclusive (as the platform's RECT).
inline QRect RectFromEdges(int left, int top, int right, int bottom) {
  return QRect(left, top, right - left, bottom - top);
}

// The rectangle's outline: the pixels on its edges inside [left, right) x [top, bottom).
void DrawFrame(QPainter& painter, const QRect& rect, const QColor& color);

}  // namespace tolvaren
