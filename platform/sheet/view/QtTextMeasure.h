#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sheet/TextMeasure.h"

class QImage;

namespace tolvaren {

// The advances in pixels of the characters (below 128) whose texts are summed, -1 for others.
using PlainAdvances = std::array<double, 128>;

// Real font metrics for fitting widths and heights, through the installed fonts (Windows names
// substituted). Works on any Qt platform, the offscreen one included; needs a QGuiApplication.
// Measures at 1440 pixels per inch, one pixel a twip: a font takes its size to a twip there,
// while the view's 96 pixels per inch round 10 points (13.3 pixels) down to 13. Texts so
// measured fit the view and the printed page alike.
class QtTextMeasure : public TextMeasure {
 public:
  int TextWidth(std::string_view utf8, const FontSpec& font) const override;
  int LineHeight(const FontSpec& font) const override;
  // Resolves the font once for all the texts it measures.
  std::unique_ptr<FontMeasure> ForFont(const FontSpec& font) const override;
  // Qt's fonts and their metrics work on any thread; each thread loads its own font engines.
  bool MeasuresOnAnyThread() const override { return true; }

  static const QtTextMeasure& Instance();

 private:
  // What each font's layout rules allow to be summed, read once: plain numbers, no Qt object.
  mutable std::mutex plainMutex_;
  mutable std::vector<std::unique_ptr<std::pair<FontSpec, PlainAdvances>>> plainAdvances_;
};

// The paint device the measures are taken on: 1440 pixels per inch.
const QImage& MeasureDevice();

}  // namespace tolvaren
