#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tolvaren {

struct FontSpec {
  std::string name;
  int size = 10;  // points
  bool bold = false;
  bool italic = false;
  bool operator==(const FontSpec&) const = default;
};

// The measures of one font, in twips. Made for one fit and dropped with it: what it keeps (a
// resolved font) must not outlive the application that owns the fonts.
class FontMeasure {
 public:
  virtual ~FontMeasure() = default;
  virtual int TextWidth(std::string_view utf8) const = 0;
  virtual int LineHeight() const = 0;
  // Whether the width of this line is the sum of its characters' own widths, which TextWidth
  // then adds up at once: cheaper than remembering it.
  virtual bool Summed(std::string_view utf8) const {
    (void)utf8;
    return false;
  }
};

// Measures cell texts for fitting widths and heights, in twips. The Qt view supplies real font
// metrics; the model falls back to HeadlessTextMeasure.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // Width of one line of text (no line breaks).
  virtual int TextWidth(std::string_view utf8, const FontSpec& font) const = 0;
  // Height of one line, leading included.
  virtual int LineHeight(const FontSpec& font) const = 0;
  // The same measures for many texts of one font; by default through the two above.
  virtual std::unique_ptr<FontMeasure> ForFont(const FontSpec& font) const;
  // Whether ForFont may be called on several threads at once (each FontMeasure then used only
  // on the thread that made it).
  virtual bool MeasuresOnAnyThread() const { return false; }
};

// The approximation used without a display: a character that is double-byte in code page 936
// (Chinese, full-width forms) or another wide East Asian character is one em wide, every other
// character half an em; bold adds a tenth. One em is the font size (1 point = 20 twips). A line
// is 1.25 em high. Good enough to make columns of Chinese text wider than columns of digits in
// the right proportion; the real metrics differ by a few per cent.
class HeadlessTextMeasure : public TextMeasure {
 public:
  int TextWidth(std::string_view utf8, const FontSpec& font) const override;
  int LineHeight(const FontSpec& font) const override;
  bool MeasuresOnAnyThread() const override { return true; }

  static const HeadlessTextMeasure& Instance();
};

}  // namespace tolvaren
