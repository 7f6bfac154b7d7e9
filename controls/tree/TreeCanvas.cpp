/*
 * Draws text and patterned lines for the tree on a QPainter, and caches font heights shared across
 * trees. Lines go through PatternRun, which colours each pixel by PenPixel so that lines drawn in
 * either direction match. DrawText measures first and only then paints, so tfCalcRect and a
 * missing painter both return the same rectangle. FontHeight keeps a fixed-size cache keyed by
 * font and screen DPI and, once the cache is full, evicts the entry with the fewest hits.
 */
#include "controls/tree/TreeCanvas.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include "controls/ControlError.h"

namespace tolvaren {

bool TDCCanvas::PenPixel(std::uint8_t pattern, int x, int y) {
  // The double modulo keeps the phase in 0..7 for negative coordinates. For example, x = -3 and y
  // = 1 give -2 % 8 = -2, then 6, which reads bit 7 - 6 = 1. Phase 0 reads the top bit.
  const int phase = ((x + y) % 8 + 8) % 8;
  return (pattern >> (7 - phase)) & 1;
}

void TDCCanvas::PatternRun(int x, int y, int length, bool horizontal) {
  if (painter_ == nullptr || length <= 0) return;
  // Runs of one colour, so a solid line is one fill.
  int start = 0;
  bool startPen = PenPixel(pattern_, x, y);
  // The extra pass at i == length forces the last run to be flushed. For a length of 3 where every
  // pixel takes the pen, this becomes a single fill 3 pixels wide.
  for (int i = 1; i <= length; ++i) {
    const bool pen =
        i < length && PenPixel(pattern_, horizontal ? x + i : x, horizontal ? y : y + i);
    if (i < length && pen == startPen) continue;
    // Pixels that do not take the pen are painted in the brush colour, not skipped, so a dotted
    // line overwrites what lies beneath it.
    const QColor& color = startPen ? penColor : brushColor;
    if (horizontal) {
      painter_->fillRect(x + start, y, i - start, 1, color);
    } else {
      painter_->fillRect(x, y + start, 1, i - start, color);
    }
    start = i;
    startPen = pen;
  }
}

void TDCCanvas::HorzLine(int x1, int y, int x2) {
  PatternRun(std::min(x1, x2), y, std::abs(x2 - x1), true);
}

void TDCCanvas::VertLine(int x, int y1, int y2) {
  PatternRun(x, std::min(y1, y2), std::abs(y2 - y1), false);
}

void TDCCanvas::DrawFocusRect(const QRect& rect) {
  // An empty or negative rectangle draws nothing and leaves the pattern as it is.
  if (rect.width() <= 0 || rect.height() <= 0) return;
  const std::uint8_t saved = pattern_;
  pattern_ = kDotted;
  const int left = rect.x(), top = rect.y();
  const int right = left + rect.width() - 1, bottom = top + rect.height() - 1;
  // Lines are end-exclusive, so right + 1 and bottom + 1 make every edge include its corner pixel.
  HorzLine(left, top, right + 1);
  HorzLine(left, bottom, right + 1);
  VertLine(left, top, bottom + 1);
  VertLine(right, top, bottom + 1);
  // The caller's pattern is put back, so the dots do not leak into later lines.
  pattern_ = saved;
}

QRect TDCCanvas::DrawText(const QString& text, const QRect& rect) {
  if ((textFlags & tfEndEllipsis) && (textFlags & tfPathEllipsis)) {
    throw ControlError::InvalidFlags();
  }
  int qtFlags = Qt::AlignLeft | Qt::AlignTop;
  if (textFlags & tfSingleLine) qtFlags |= Qt::TextSingleLine;
  if ((textFlags & tfWordBreak) && !(textFlags & tfSingleLine)) qtFlags |= Qt::TextWordWrap;
  if (textFlags & tfPrefix) qtFlags |= Qt::TextShowMnemonic;
  QString shown = text;
  const QFontMetrics metrics(font);
  // Eliding uses the full rect width. The mnemonic flag is passed on so that "&" does not count
  // toward the width.
  if (textFlags & (tfEndEllipsis | tfPathEllipsis)) {
    shown =
        metrics.elidedText(shown, (textFlags & tfEndEllipsis) ? Qt::ElideRight : Qt::ElideMiddle,
                           std::max(0, rect.width()), qtFlags & Qt::TextShowMnemonic);
  }
  // A height of 1 << 20 leaves the height effectively unbounded, so wrapped text reports its full
  // height.
  QRect measured =
      metrics.boundingRect(QRect(0, 0, std::max(1, rect.width()), 1 << 20), qtFlags, shown);
  // The reported width is clipped to rect, and empty text reports width 0. For example, with rect
  // width 100, text width 40 and HAlign::Center, x moves by 30.
  int width = std::min(measured.width(), std::max(0, rect.width()));
  int height = measured.height();
  if (text.isEmpty()) width = 0;
  int x = rect.x();
  if (horizontalAlignment == HAlign::Center) x += (rect.width() - width) / 2;
  if (horizontalAlignment == HAlign::Right) x += rect.width() - width;
  int y = rect.y();
  if (verticalAlignment == VAlign::Center) y += (rect.height() - height) / 2;
  if (verticalAlignment == VAlign::Bottom) y += rect.height() - height;
  const QRect placed(x, y, width, height);
  if ((textFlags & tfCalcRect) || painter_ == nullptr) return placed;

  // save/restore keeps the clip, font and pen changes local to this call.
  painter_->save();
  painter_->setClipRect(rect);
  if (fillBackground) painter_->fillRect(rect, brushColor);
  painter_->setFont(font);
  painter_->setPen(textColor);
  // The text is drawn at its measured width, so the layout is not re-wrapped at the clipped width.
  // The clip to rect limits the output.
  painter_->drawText(QRect(placed.x(), placed.y(), measured.width(), placed.height()), qtFlags,
                     shown);
  painter_->restore();
  return placed;
}

// ---------------------------------------------------------------------------------------------

namespace {

struct FontEntry {
  int uses = 0;
  TDCFont font;
  int dpi = 0;
  int height = 0;
};

// One cache for the whole process, holding at most kCacheSize entries.
std::vector<FontEntry>& FontCache() {
  static std::vector<FontEntry> cache;
  return cache;
}

int ScreenDpi() {
  // Falls back to 96 when there is no application instance or the reported DPI is not positive.
  if (QCoreApplication::instance() == nullptr) return 96;
  return QFontMetrics(QFont()).fontDpi() > 0 ? int(QFontMetrics(QFont()).fontDpi()) : 96;
}

}  // namespace

int TDCTextMetrics::FontHeight(const TDCFont& font) {
  auto& cache = FontCache();
  const int dpi = ScreenDpi();
  // A hit must match both font and DPI, so one font can hold one entry per DPI. Each hit counts
  // toward keeping the entry.
  for (FontEntry& entry : cache) {
    if (entry.font == font && entry.dpi == dpi) {
      ++entry.uses;
      return entry.height;
    }
  }
  FontEntry* slot = nullptr;
  if (int(cache.size()) < kCacheSize) {
    slot = &cache.emplace_back();
  } else {
    // A full cache overwrites the entry with the fewest uses. Among ties, min_element picks the
    // first.
    slot =
        &*std::min_element(cache.begin(), cache.end(),
                           [](const FontEntry& a, const FontEntry& b) { return a.uses < b.uses; });
  }
  const int height = QFontMetrics(font.ToQFont()).height();
  *slot = FontEntry{1, font, dpi, (height + 1) & ~1};
  return slot->height;
}

QSize TDCTextMetrics::CheckBoxSize() {
  // Computed once on first call, so later style changes are not picked up. Without a QApplication
  // the size is 13 by 13.
  static const QSize size = [] {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return QSize(13, 13);
    QStyle* style = QApplication::style();
    return QSize(style->pixelMetric(QStyle::PM_IndicatorWidth),
                 style->pixelMetric(QStyle::PM_IndicatorHeight));
  }();
  return size;
}

bool TDCTextMetrics::IsCached(const TDCFont& font) {
  const auto& cache = FontCache();
  // Matches on font only, whatever the DPI.
  return std::any_of(cache.begin(), cache.end(),
                     [&](const FontEntry& e) { return e.font == font; });
}

int TDCTextMetrics::CacheCount() {
  return int(FontCache().size());
}

void TDCTextMetrics::ClearCache() {
  FontCache().clear();
}

}  // namespace tolvaren
