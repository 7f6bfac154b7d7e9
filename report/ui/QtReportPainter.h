#pragma once

#include <QColor>
#include <QFont>

#include <memory>
#include <string>
#include <unordered_map>

#include "report/base/DisplayList.h"
#include "report/base/ReportFont.h"
#include "report/base/TextMeasurer.h"

class QPainter;

namespace tolvaren {

// The Qt font of a report font at a device resolution, in the families the sheet shows it with
// (CellFontFamilies).
QFont MakeQFont(const ReportFont& font, int dpi);
// A Windows colour value (0x00BBGGRR).
QColor MakeQColor(std::int32_t color);

// Paints a page's display list in the painter's coordinates, one unit a device pixel of the
// list's resolution.
void PaintDisplayList(QPainter& painter, const DisplayList& list);

// Text metrics with Qt's fonts at a device resolution. Metrics and widths are kept per font,
// since a roster measures the same few fonts and many repeated texts.
class QtTextMeasurer : public TextMeasurer {
 public:
  QtTextMeasurer(int dpiX, int dpiY);
  ~QtTextMeasurer() override;
  int TextWidth(std::string_view text, const ReportFont& font) const override;
  int TextHeight(std::string_view text, const ReportFont& font) const override;

 private:
  struct Metrics;
  Metrics& MetricsOf(const ReportFont& font) const;

  int dpiX_;
  int dpiY_;
  mutable std::unordered_map<std::string, std::unique_ptr<Metrics>> fonts_;
};

}  // namespace tolvaren
