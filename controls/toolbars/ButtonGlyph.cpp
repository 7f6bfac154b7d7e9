/*
 * Turns a button's glyph strip into the image for one button state and computes where the glyph,
 * caption and drop-down arrow sit on a face. Cut extracts one sub-image and clears transparency
 * from a mask, from the picture's alpha or from a key colour read at the bottom-left pixel.
 * Disabled builds the disabled image either by recolouring sub-image 1 or by embossing sub-image
 * 0. GlyphStateImage normalises the glyph count and chooses between them, while the placement
 * functions are pure arithmetic on sizes.
 */
#include "controls/toolbars/ButtonGlyph.h"

#include <algorithm>
#include <optional>

#include <QPainter>

namespace tolvaren {

// Example: 64 x 16 gives 4; 96 x 16 gives 6, over the limit, so 1; 40 x 16 is not a multiple, so
// 1.
int NumGlyphsFor(QSize glyph) {
  if (glyph.height() <= 0 || glyph.width() <= 0) return 1;
  const int n = glyph.width() / glyph.height();
  return glyph.width() % glyph.height() == 0 && n >= 1 && n <= 5 ? n : 1;
}

namespace {

constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kSilver = 0xC0C0C0;
constexpr QRgb kGrey = 0x808080;
constexpr QRgb kBlack = 0x000000;

// The colour a strip is transparent in: its bottom-left pixel, unless that pixel is itself
// transparent (a picture with an alpha channel of its own keeps that).
std::optional<QRgb> KeyColour(const QImage& image, int left) {
  const QRgb corner = image.pixel(left, image.height() - 1);
  // An already transparent corner yields no key, so Cut then clears by alpha only.
  if (qAlpha(corner) == 0) return std::nullopt;
  return corner & 0xFFFFFF;
}

// Sub-image `number` as ARGB with its transparent pixels cleared: by the mask, by the picture's
// alpha, or by the key colour.
QImage Cut(const GlyphSource& s, int number, std::optional<QRgb> key) {
  const int w = s.strip.width() / s.numGlyphs, h = s.strip.height();
  QImage out = s.strip.convertToFormat(QImage::Format_ARGB32).copy(number * w, 0, w, h);
  // A mask is used only for strips without their own alpha. It is read at strip column number * w
  // + x, and a mask pixel with grey level 128 or more clears the glyph pixel. Mask pixels out of
  // range leave the glyph pixel as it is.
  const bool masked = !s.alpha && !s.mask.isNull();
  const QImage mask = masked ? s.mask.convertToFormat(QImage::Format_RGB32) : QImage();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb p = out.pixel(x, y);
      bool clear = qAlpha(p) == 0;
      if (masked) {
        const int mx = number * w + x;
        clear |= mx < mask.width() && y < mask.height() && qGray(mask.pixel(mx, y)) >= 128;
      } else if (!s.alpha && key) {
        clear |= (p & 0xFFFFFF) == *key;
      }
      if (clear) out.setPixel(x, y, 0);
    }
  return out;
}

QImage Disabled(const GlyphSource& s, bool oldStyle, const QPalette& palette) {
  const QColor highlight = palette.color(QPalette::Light);
  const QColor shadow = palette.color(QPalette::Dark);
  // Both branches below take the key from the strip's leftmost picture.
  const std::optional<QRgb> key = KeyColour(s.strip, 0);  // the glyph's transparent colour
  if (s.numGlyphs >= 2) {
    // The strip carries its own disabled picture: white and grey take the system colours.
    QImage sub = Cut(s, 1, key);
    // Matches the embossed form's size: one pixel wider and taller than the sub-image, with the
    // last row and column left transparent.
    QImage out(sub.width() + 1, sub.height() + 1, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    for (int y = 0; y < sub.height(); ++y)
      for (int x = 0; x < sub.width(); ++x) {
        const QRgb p = sub.pixel(x, y);
        if (qAlpha(p) == 0) continue;
        const QRgb rgb = p & 0xFFFFFF;
        out.setPixel(x, y, rgb == kWhite ? highlight.rgba() : rgb == kGrey ? shadow.rgba() : p);
      }
    return out;
  }
  // Embossed: the ink pixels in highlight one pixel right and down, then in shadow in place.
  const QImage sub = Cut(s, 0, key);
  QImage out(sub.width() + 1, sub.height() + 1, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  const auto isInk = [&](int x, int y) {
    const QRgb p = sub.pixel(x, y);
    const QRgb rgb = p & 0xFFFFFF;
    // Old style: black as it shows on white, so only fully opaque black counts.
    if (oldStyle) return qAlpha(p) == 255 && rgb == kBlack;
    return qAlpha(p) >= 128 && rgb != kWhite && rgb != kSilver;
  };
  // Pass 0 lays down every highlight first, so pass 1's shadow wins wherever the two overlap.
  for (int pass = 0; pass < 2; ++pass)
    for (int y = 0; y < sub.height(); ++y)
      for (int x = 0; x < sub.width(); ++x)
        if (isInk(x, y)) {
          if (pass == 0)
            out.setPixel(x + 1, y + 1, highlight.rgba());
          else
            out.setPixel(x, y, shadow.rgba());
        }
  return out;
}

}  // namespace

QImage GlyphStateImage(const GlyphSource& source, TButtonState state, bool oldDisabledStyle,
                       const QPalette& palette) {
  if (source.strip.isNull() || source.strip.width() == 0 || source.strip.height() == 0) return {};
  GlyphSource s = source;
  // An image-list picture holds exactly one picture; otherwise the count is kept within 1 to 5.
  s.numGlyphs = s.alpha ? 1 : std::clamp(s.numGlyphs, 1, 5);
  const int w = s.strip.width() / s.numGlyphs;
  // A strip narrower than its glyph count would give zero-width pictures.
  if (w == 0) return {};
  if (state == TButtonState::bsDisabled) return Disabled(s, oldDisabledStyle, palette);
  // States past the strip fall back to the up picture: bsMouseIn (4) on a 3-picture strip draws
  // picture 0.
  const int number = static_cast<int>(state) < s.numGlyphs ? static_cast<int>(state) : 0;
  // A normal state is keyed by the bottom-left pixel of its own picture.
  return Cut(s, number, KeyColour(s.strip, number * w));
}

namespace {

bool IsHorizontal(const ButtonPlacementInput& in) {
  return in.layout == TButtonLayout::blGlyphLeft || in.layout == TButtonLayout::blGlyphRight ||
         in.glyph.isEmpty();
}

}  // namespace

// Example, horizontal with a glyph and word wrap, face width 80, no arrow, glyph 16, spacing 4,
// margin -1: ends is 4, so the width is 80 - (16 + 4 + 8) = 52. Without word wrap, only the arrow
// is taken off.
int CaptionMeasureWidth(const ButtonPlacementInput& in, bool wordWrap) {
  const bool horizontal = IsHorizontal(in);
  int width = in.face.width() - (horizontal ? in.arrowWidth : 0);
  if (wordWrap) {
    if (horizontal && !in.glyph.isEmpty()) {
      const int spacing = in.spacing == -1 ? 4 : in.spacing;
      const int ends = in.margin != -1 ? in.margin : in.spacing != -1 ? in.spacing : 4;
      width -= in.glyph.width() + spacing + 2 * ends;
    } else {
      width -= 2 * 4;
    }
  }
  return std::max(width, 0);
}

ButtonPlacement PlaceGlyphAndCaption(const ButtonPlacementInput& in) {
  ButtonPlacement out;
  const int W = in.face.width(), H = in.face.height();
  const int GW = in.glyph.width(), GH = in.glyph.height();
  const int TW = in.text.width(), TH = in.text.height();
  const int A = in.arrowWidth;
  TButtonLayout layout = in.layout;
  // Without a glyph, a vertical layout is treated as glyph-left, so the caption is centred across
  // the face and placed along its width.
  if (in.glyph.isEmpty() &&
      (layout == TButtonLayout::blGlyphTop || layout == TButtonLayout::blGlyphBottom))
    layout = TButtonLayout::blGlyphLeft;
  const bool horizontal =
      layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
  const bool hasGlyph = !in.glyph.isEmpty();

  // Across the layout everything is centred.
  int glyphX = 0, glyphY = 0, textX = 0, textY = 0;
  // An odd leftover puts the extra pixel before the item: H 22 with a 13-high caption gives y 5,
  // leaving 4 below.
  if (horizontal) {
    glyphY = (H - GH + 1) / 2;
    textY = (H - TH + 1) / 2;
  } else {
    glyphX = (W - GW - A + 1) / 2;
    textX = (W - TW + 1) / 2;
  }

  // Along the layout: margin and spacing.
  const int length = horizontal ? W : H;
  const int alongGlyph = horizontal ? GW : GH;
  const int alongText = horizontal ? TW : TH;
  const int alongArrow = horizontal ? A : 0;
  int spacing = in.spacing;
  int margin = in.margin;
  // Spacing counts only between a glyph and a caption, so the spacing -1 branches below are
  // reached only when both exist.
  if (in.text.isEmpty() || !hasGlyph) spacing = 0;
  // Example, W 80, glyph 16, caption 30, no arrow: spacing 4 gives margin (80 - 50 + 1) / 2 = 15,
  // placing the glyph at 15 and the caption at 35. Spacing -1 splits the slack in three, so margin
  // and spacing are both (80 - 46) / 3 = 11.
  if (margin == -1) {
    if (spacing != -1) {
      margin = (length - (alongGlyph + spacing + alongText + alongArrow) + 1) / 2;
    } else {
      margin = (length - (alongGlyph + alongText + alongArrow)) / 3;
      spacing = margin;
    }
  } else if (spacing == -1) {
    spacing = (length - margin - alongGlyph - alongArrow - alongText) / 2;
  }

  int arrowX = 0;
  switch (layout) {
    case TButtonLayout::blGlyphLeft:
      glyphX = margin;
      textX = margin + GW + spacing;
      arrowX = textX + TW;
      break;
    case TButtonLayout::blGlyphRight:
      arrowX = W - margin - A;
      glyphX = arrowX - GW;
      textX = glyphX - spacing - TW;
      break;
    case TButtonLayout::blGlyphTop:
      glyphY = margin;
      textY = margin + GH + spacing;
      arrowX = glyphX + GW;
      break;
    case TButtonLayout::blGlyphBottom:
      glyphY = H - margin - GH;
      textY = glyphY - spacing - TH;
      arrowX = glyphX + GW;
      break;
  }
  out.glyph = QPoint(glyphX, glyphY);
  out.text = QRect(textX, textY, TW, TH);
  // The 3-row arrow is centred on the glyph when there is one, else on the caption; the +1 moves
  // it one pixel past arrowX.
  const int arrowTop = hasGlyph ? glyphY + (GH - 3) / 2 : textY + (TH - 3) / 2;
  out.arrow = QPoint(arrowX + 1, arrowTop);
  return out;
}

}  // namespace tolvaren
