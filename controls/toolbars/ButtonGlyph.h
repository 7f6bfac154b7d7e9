#pragma once

#include <cstdint>

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace tolvaren {

// Button states in the order of the glyph strip's sub-images.
enum class TButtonState : std::uint8_t { bsUp, bsDisabled, bsDown, bsExclusive, bsMouseIn };
enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum class TButtonDisplayMode { dmBoth, dmGlyphOnly, dmTextOnly };

// NumGlyphs a new glyph strip implies: width / height when the width is a multiple of the height
// and the quotient is at most 5, else 1 (also for an empty glyph).
int NumGlyphsFor(QSize glyph);

// Where a button's pictures come from.
struct GlyphSource {
  // A glyph strip of numGlyphs pictures side by side, or one picture of an image list.
  QImage strip;
  int numGlyphs = 1;
  // For a strip: a monochrome picture of the strip's size, white where the glyph is
  // transparent. Without it a strip is transparent where it has the colour of a bottom-left
  // pixel.
  QImage mask;
  // An image-list picture: its alpha channel says what is transparent.
  bool alpha = false;
};

// The image drawn for a state (ARGB, transparent where the glyph is): the state's sub-image, or
// the up image when the strip has no sub-image for it; disabled images are one pixel wider and
// taller (the embossed copy, or sub-image 1 recoloured). Null without a picture.
QImage GlyphStateImage(const GlyphSource& source, TButtonState state, bool oldDisabledStyle,
                       const QPalette& palette);
inline QImage GlyphStateImage(const QImage& glyph, int numGlyphs, TButtonState state,
                              bool oldDisabledStyle, const QPalette& palette) {
  return GlyphStateImage(GlyphSource{glyph, numGlyphs, {}, false}, state, oldDisabledStyle,
                         palette);
}

// Where the glyph, caption and drop-down arrow go on a face of size face (positions relative to
// the face; the caller adds the face origin and the push offset).
struct ButtonPlacementInput {
  QSize face;
  QSize glyph;     // 0 x 0 without glyph
  QSize text;      // 0 x 0 without caption
  int arrowWidth;  // A: the drop-down arrow width when a plain drop-down arrow shows, else 0
  TButtonLayout layout = TButtonLayout::blGlyphLeft;
  int margin = -1;
  int spacing = 4;
};
struct ButtonPlacement {
  QPoint glyph;
  QRect text;
  QPoint arrow;  // top-left of the 5 x 3 arrow (only meaningful with an arrow)
};
ButtonPlacement PlaceGlyphAndCaption(const ButtonPlacementInput& in);

// The width available for measuring the caption (rule of the text size).
int CaptionMeasureWidth(const ButtonPlacementInput& in, bool wordWrap);

}  // namespace tolvaren
