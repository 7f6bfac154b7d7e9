/*
 * Draws single-pixel lines and rectangle outlines with fillRect. Each line leaves out its end
 * point, so lines that meet end to end share no pixel.
 */
#include "controls/Lines.h"

#include <cstdlib>

#include <QPainter>

namespace tolvaren {

void DrawLine(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& color) {
  if (y1 == y2) {
    if (x1 == x2) return;
    // A leftward line starts one past x2, so x2 is the pixel left out: from 5 to 2 fills 3, 4 and
    // 5.
    const int left = x1 < x2 ? x1 : x2 + 1;
    painter.fillRect(left, y1, std::abs(x2 - x1), 1, color);
    return;
  }
  if (x1 == x2) {
    const int top = y1 < y2 ? y1 : y2 + 1;
    painter.fillRect(x1, top, 1, std::abs(y2 - y1), color);
    return;
  }
  // Bresenham, stopping before the end point.
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  // The loop stops on reaching (x2, y2) before plotting it, which keeps diagonals end-exclusive
  // like the straight cases.
  while (x != x2 || y != y2) {
    painter.fillRect(x, y, 1, 1, color);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void DrawFrame(QPainter& painter, const QRect& rect, const QColor& color) {
  // An empty or negative rectangle draws nothing.
  if (rect.width() <= 0 || rect.height() <= 0) return;
  const int left = rect.x(), top = rect.y();
  // right and bottom are one past the last pixel, so the right and bottom edges are drawn at right
  // - 1 and bottom - 1.
  const int right = left + rect.width(), bottom = top + rect.height();
  DrawLine(painter, left, top, right, top, color);
  DrawLine(painter, left, bottom - 1, right, bottom - 1, color);
  DrawLine(painter, left, top, left, bottom, color);
  DrawLine(painter, right - 1, top, right - 1, bottom, color);
}

}  // namespace tolvaren
