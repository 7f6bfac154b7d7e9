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

class QtFontMeasure : public FontMeasure {
 public:
  explicit QtFontMeasure(const FontSpec& spec) : metrics_(FontOf(spec), &Device96()) {}

  int TextWidth(std::string_view utf8) const override {
    const double pixels =
        metrics_.horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())));
    return static_cast<int>(std::ceil(pixels * kTwipsPerPixel));
  }

  int LineHeight() const override {
    return static_cast<int>(std::ceil(metrics_.lineSpacing() * kTwipsPerPixel));
  }

 private:
  const QFontMetricsF metrics_;
};
}  // namespace

int QtTextMeasure::TextWidth(std::string_view utf8, const FontSpec& font) const {
  return QtFontMeasure(font).TextWidth(utf8);
}

int QtTextMeasure::LineHeight(const FontSpec& font) const {
  return QtFontMeasure(font).LineHeight();
}

std::unique_ptr<FontMeasure> QtTextMeasure::ForFont(const FontSpec& font) const {
  return std::make_unique<QtFontMeasure>(font);
}

const QtTextMeasure& QtTextMeasure::Instance() {
  static const QtTextMeasure instance;
  return instance;
}

}  // namespace tolvaren
