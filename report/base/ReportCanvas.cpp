/*
 * Records lines and text lines into the canvas's display list, using the current pen or font.
 */
#include "report/base/ReportCanvas.h"

namespace tolvaren {

void ReportCanvas::Line(int x1, int y1, int x2, int y2) {
  list_.items.emplace_back(std::in_place_type<LineItem>,
                           LineItem{x1, y1, x2, y2, pen.color, pen.width, pen.style});
}

void ReportCanvas::Text(int x, int y, const DeviceRect& clip, std::string_view text) {
  if (clip.IsEmpty()) return;
  // fits is true only when the measured text box lies inside clip on all four sides.
  const bool fits = x >= clip.left && y >= clip.top && x + TextWidth(text) <= clip.right &&
                    y + TextHeight(text) <= clip.bottom;
  list_.items.emplace_back(std::in_place_type<TextItem>,
                           TextItem{x, y, clip, std::string(text), font, fits});
}

}  // namespace tolvaren
