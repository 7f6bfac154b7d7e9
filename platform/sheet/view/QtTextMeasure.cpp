#include "platform/sheet/view/QtTextMeasure.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRawFont>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/sheet/view/UntouchedGlyphs.h"
#include "platform/sheet/view/WindowsFonts.h"

namespace tolvaren {

namespace {
QFont FontOf(const FontSpec& spec) {
  return SheetFont(QString::fromStdString(spec.name), spec.size, spec.bold, spec.italic, 96);
}

// Characters of numbers, dates and identity numbers: script-neutral, never mirrored.
constexpr std::string_view kPlainCandidates = "0123456789 .,-:/+%";

// The advances of the characters of kPlainCandidates that the font's layout rules never touch
// among themselves, -1 for the others: a text of only those is as wide as the sum of their
// advances alone (in 1/64 pixels, so the sum is exact), which shaping would give as well.
PlainAdvances ReadPlainAdvances(const FontSpec& spec, const QFontMetricsF& metrics) {
  PlainAdvances advances;
  advances.fill(-1);
  const QRawFont raw = QRawFont::fromFont(FontOf(spec));
  if (!raw.isValid()) return advances;
  const QByteArray gsub = raw.fontTable("GSUB"), gpos = raw.fontTable("GPOS"),
                   gdef = raw.fontTable("GDEF");
  LayoutTables tables{{gsub.constData(), static_cast<std::size_t>(gsub.size())},
                      {gpos.constData(), static_cast<std::size_t>(gpos.size())},
                      {gdef.constData(), static_cast<std::size_t>(gdef.size())},
                      false};
  for (const char* other : {"kern", "morx", "mort", "kerx", "trak"})
    tables.otherLayout = tables.otherLayout || !raw.fontTable(other).isEmpty();
  std::vector<std::uint16_t> glyphs;
  std::vector<char> chars;
  for (const char c : kPlainCandidates) {
    const QList<quint32> glyph = raw.glyphIndexesForString(QString(QChar::fromLatin1(c)));
    if (glyph.size() != 1 || glyph[0] == 0 || glyph[0] > 0xFFFF) continue;
    glyphs.push_back(static_cast<std::uint16_t>(glyph[0]));
    chars.push_back(c);
  }
  const std::vector<bool> untouched = UntouchedGlyphs(tables, glyphs);
  for (std::size_t i = 0; i < chars.size(); ++i)
    if (untouched[i])
      advances[static_cast<unsigned char>(chars[i])] =
          metrics.horizontalAdvance(QString(QChar::fromLatin1(chars[i])));
  return advances;
}

class QtFontMeasure : public FontMeasure {
 public:
  // Without plain advances every text is shaped (a single measure is not worth reading the
  // font's layout tables).
  QtFontMeasure(const FontSpec& spec, const PlainAdvances* plain)
      : metrics_(FontOf(spec), &MeasureDevice()) {
    if (plain) {
      plainAdvance_ = *plain;
    } else {
      plainAdvance_.fill(-1);
    }
  }

  int TextWidth(std::string_view utf8) const override {
    double pixels = 0;
    for (const char c : utf8) {
      const double advance =
          static_cast<unsigned char>(c) < 128 ? plainAdvance_[static_cast<unsigned char>(c)] : -1;
      if (advance < 0) {
        pixels = metrics_.horizontalAdvance(
            QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())));
        break;
      }
      pixels += advance;
    }
    return static_cast<int>(std::ceil(pixels));
  }

  int LineHeight() const override { return static_cast<int>(std::ceil(metrics_.lineSpacing())); }

  bool Summed(std::string_view utf8) const override {
    return std::all_of(utf8.begin(), utf8.end(), [this](char c) {
      return static_cast<unsigned char>(c) < 128 &&
             plainAdvance_[static_cast<unsigned char>(c)] >= 0;
    });
  }

 private:
  const QFontMetricsF metrics_;
  PlainAdvances plainAdvance_;  // -1 where the text must be shaped
};
}  // namespace

int QtTextMeasure::TextWidth(std::string_view utf8, const FontSpec& font) const {
  return QtFontMeasure(font, nullptr).TextWidth(utf8);
}

int QtTextMeasure::LineHeight(const FontSpec& font) const {
  return QtFontMeasure(font, nullptr).LineHeight();
}

std::unique_ptr<FontMeasure> QtTextMeasure::ForFont(const FontSpec& font) const {
  const PlainAdvances* plain = nullptr;
  {
    // A font's layout rules are read once, whichever thread asks first; the others wait.
    const std::lock_guard<std::mutex> lock(plainMutex_);
    auto known = std::find_if(plainAdvances_.begin(), plainAdvances_.end(),
                              [&](const auto& entry) { return entry->first == font; });
    if (known == plainAdvances_.end()) {
      const QFontMetricsF metrics(FontOf(font), &MeasureDevice());
      plainAdvances_.push_back(std::make_unique<std::pair<FontSpec, PlainAdvances>>(
          font, ReadPlainAdvances(font, metrics)));
      known = std::prev(plainAdvances_.end());
    }
    plain = &(*known)->second;
  }
  return std::make_unique<QtFontMeasure>(font, plain);
}

const QImage& MeasureDevice() {
  static const QImage image = [] {
    QImage i(1, 1, QImage::Format_ARGB32);
    // Dots per metre are whole numbers: 56693 reads back as 1440 dots per inch.
    i.setDotsPerMeterX(56693);
    i.setDotsPerMeterY(56693);
    return i;
  }();
  return image;
}

const QtTextMeasure& QtTextMeasure::Instance() {
  static const QtTextMeasure instance;
  return instance;
}

}  // namespace tolvaren
