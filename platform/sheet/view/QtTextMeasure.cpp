#include "platform/sheet/view/QtTextMeasure.h"

#include <QFontMetricsF>
#include <QImage>
#include <QString>

#include <cmath>

#include "platform/sheet/view/SheetGeometry.h"
#include "platform/sheet/view/WindowsFonts.h"

namespace tolvaren {

namespace {
QFont FontOf(const FontSpec& spec) {
  return SheetFont(QString::fromStdString(spec.name), spec.size, spec.bold, spec.italic, 96);
}

// A paint device of exactly 96 pixels per inch, whatever the screen.
const QImage& Device96() {
  static const QImage image = [] {
    QImage i(1, 1, QImage::Format_ARGB32);
    i.setDotsPerMeterX(3780);
    i.setDotsPerMeterY(3780);
    return i;
  }();
  return image;
}
}  // namespace

int QtTextMeasure::TextWidth(std::string_view utf8, const FontSpec& font) const {
  const QFontMetricsF metrics(FontOf(font), &Device96());
  const double pixels =
      metrics.horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())));
  return static_cast<int>(std::ceil(pixels * kTwipsPerPixel));
}

int QtTextMeasure::LineHeight(const FontSpec& font) const {
  const QFontMetricsF metrics(FontOf(font), &Device96());
  return static_cast<int>(std::ceil(metrics.lineSpacing() * kTwipsPerPixel));
}

const QtTextMeasure& QtTextMeasure::Instance() {
  static const QtTextMeasure instance;
  return instance;
}

}  // namespace tolvaren
