/*
 * Measures text without a display by counting each decoded character as one or two half-ems scaled
 * by font size, and lets ForFont wrap any TextMeasure and a fixed font as a forwarding
 * FontMeasure.
 */
#include "platform/sheet/TextMeasure.h"

#include <utility>

#include "platform/text/Cp936.h"
#include "platform/text/Utf.h"

namespace tolvaren {

namespace {
bool IsWide(char32_t c) {
  // Every code point below U+1100 is narrow, so the common case skips the code-page lookup.
  if (c < 0x1100) return false;
  if (cp936::IsDoubleByte(c)) return true;
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}
// Holds a reference to the TextMeasure that made it, so it must not outlive that measure.
class MeasureOfFont : public FontMeasure {
 public:
  MeasureOfFont(const TextMeasure& measure, FontSpec font)
      : measure_(measure), font_(std::move(font)) {}
  int TextWidth(std::string_view utf8) const override { return measure_.TextWidth(utf8, font_); }
  int LineHeight() const override { return measure_.LineHeight(font_); }

 private:
  const TextMeasure& measure_;
  const FontSpec font_;
};
}  // namespace

std::unique_ptr<FontMeasure> TextMeasure::ForFont(const FontSpec& font) const {
  return std::make_unique<MeasureOfFont>(*this, font);
}

int HeadlessTextMeasure::TextWidth(std::string_view utf8, const FontSpec& font) const {
  long halves = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t c;
    try {
      c = utf::NextChar(utf8, pos);
    } catch (const std::exception&) {
      // A byte that does not decode is stepped over and counted as '?', one half-em.
      ++pos;
      c = U'?';
    }
    halves += IsWide(c) ? 2 : 1;
  }
  // Example: "中a" at 10 points is 2 + 1 = 3 halves, 3 * 10 * 10 = 300 twips, and bold adds 30.
  long twips = halves * font.size * 10;  // half an em: size * 20 / 2
  if (font.bold) twips += twips / 10;
  return static_cast<int>(twips);
}

int HeadlessTextMeasure::LineHeight(const FontSpec& font) const {
  // That is 1.25 em at 20 twips per point, so 10 points gives 250.
  return font.size * 25;
}

const HeadlessTextMeasure& HeadlessTextMeasure::Instance() {
  static const HeadlessTextMeasure instance;
  return instance;
}

}  // namespace tolvaren
