#pragma once

#include <cstdint>

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include "controls/tree/TreeTypes.h"

class QPainter;

namespace tolvaren {

// The drawing surface of the tree view and its multi-line editor: text placed by flags and
// alignment, patterned lines and dotted focus rectangles.
class TDCCanvas {
 public:
  // The text-flags byte.
  enum TextFlag : std::uint8_t {
    tfCalcRect = 1,  // only compute the text's rectangle
    tfEndEllipsis = 2,
    tfPathEllipsis = 4,
    tfSingleLine = 8,
    tfWordBreak = 16,
    tfPrefix = 32,  // "&" marks a mnemonic; clear: shown as it is
  };
  enum class HAlign { Left, Center, Right };
  enum class VAlign { Top, Center, Bottom };

  static constexpr std::uint8_t kSolid = 255;
  static constexpr std::uint8_t kDotted = 170;

  void SetPainter(QPainter* painter) { painter_ = painter; }
  QPainter* Painter() const { return painter_; }

  std::uint8_t textFlags = tfSingleLine;
  HAlign horizontalAlignment = HAlign::Left;
  VAlign verticalAlignment = VAlign::Center;
  bool fillBackground = true;
  QFont font;
  QColor textColor = Qt::black;
  QColor penColor = Qt::black;
  QColor brushColor = Qt::white;

  std::uint8_t LinePattern() const { return pattern_; }
  void SetLinePattern(std::uint8_t pattern) { pattern_ = pattern; }

  // Draws text placed in rect by the flags and alignments and fills the rest of rect with the
  // brush; returns the text's rectangle. With tfCalcRect nothing is drawn. Both ellipsis
  // flags at once raise "Invalid flags".
  QRect DrawText(const QString& text, const QRect& rect);

  // Lines in the current pattern, end-exclusive; drawn either way they colour the same pixels.
  void HorzLine(int x1, int y, int x2);
  void VertLine(int x, int y1, int y2);
  void DrawFocusRect(const QRect& rect);

  // True when the pattern gives pixel (x, y) the pen colour. The phase is fixed to the
  // pixel, so lines meet in phase at corners and whatever way they are drawn.
  static bool PenPixel(std::uint8_t pattern, int x, int y);

 private:
  void PatternRun(int x, int y, int length, bool horizontal);

  QPainter* painter_ = nullptr;
  std::uint8_t pattern_ = kSolid;
};

// Text metrics shared by all trees: text heights of fonts from a small cache, and the size
// of a check box.
class TDCTextMetrics {
 public:
  static constexpr int kCacheSize = 20;

  // The font's text height rounded up to an even number.
  static int FontHeight(const TDCFont& font);
  static QSize CheckBoxSize();

  // For tests: whether a font is cached, and emptying the cache.
  static bool IsCached(const TDCFont& font);
  static int CacheCount();
  static void ClearCache();
};

}  // namespace tolvaren
