#pragma once

#include <QColor>
#include <QFont>

#include "report/base/DisplayList.h"
#include "report/base/ReportFont.h"
#include "report/base/TextMeasurer.h"

class QPainter;

namespace tolvaren {

// The Qt font of a report font at a device resolution. The Windows names fall back to
// WenQuanYi Micro Hei, which has the Chinese glyphs.
QFont MakeQFont(const ReportFont& font, int dpi);
// A Windows colour value (0x00BBGGRR).
QColor MakeQColor(std::int32_t color);

// Paints a page's display list in the painter's coordinates, one unit a device pixel of the
// list's resolution.
void PaintDisplayList(QPainter& painter, const DisplayList& list);

// Text metrics with Qt's fonts at a device resolution.
class QtTextMeasurer : public TextMeasurer {
 public:
  QtTextMeasurer(int dpiX, int dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}
  int TextWidth(std::string_view text, const ReportFont& font) const override;
  int TextHeight(std::string_view text, const ReportFont& font) const override;

 private:
  int dpiX_;
  int dpiY_;
};

}  // namespace tolvaren
