#include "platform/sheet/view/QtTextMeasure.h"

#include <QFontMetricsF>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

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

// The metrics of each font asked for, made once: finding the font behind a Windows name
// costs more than measuring a short text. Kept for the process (never destroyed, so that no
// font outlives the application's font database at exit); one caller at a time.
class Fonts {
 public:
  template <typename Use>
  auto With(const FontSpec& spec, Use&& use) {
    const std::lock_guard lock(mutex_);
    auto found = std::find_if(metrics_.begin(), metrics_.end(), [&](const auto& m) {
      return m.first.name == spec.name && m.first.size == spec.size && m.first.bold == spec.bold &&
             m.first.italic == spec.italic;
    });
    if (found == metrics_.end()) {
      metrics_.emplace_back(spec, QFontMetricsF(FontOf(spec), &Device96()));
      found = metrics_.end() - 1;
    }
    return use(found->second);
  }

  static Fonts& Instance() {
    static Fonts* fonts = new Fonts;
    return *fonts;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<FontSpec, QFontMetricsF>> metrics_;
};
}  // namespace

int QtTextMeasure::TextWidth(std::string_view utf8, const FontSpec& font) const {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
  const double pixels = Fonts::Instance().With(
      font, [&](const QFontMetricsF& m) { return m.horizontalAdvance(text); });
  return static_cast<int>(std::ceil(pixels * kTwipsPerPixel));
}

int QtTextMeasure::LineHeight(const FontSpec& font) const {
  const double pixels =
      Fonts::Instance().With(font, [](const QFontMetricsF& m) { return m.lineSpacing(); });
  return static_cast<int>(std::ceil(pixels * kTwipsPerPixel));
}

const QtTextMeasure& QtTextMeasure::Instance() {
  static const QtTextMeasure instance;
  return instance;
}

}  // namespace tolvaren
