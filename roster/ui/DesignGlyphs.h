#pragma once

#include <QImage>

namespace tolvaren {

// The 16 x 16 pictures of the designer's format actions, drawn here.
enum class DesignGlyph {
  LineAll,
  LineInside,
  LineRect,
  LineNone,
  LineLeft,
  LineTop,
  LineRight,
  LineBottom,
  BreakLine,
  CellFont,
  MergAll,
  MergCancel,
  HAlignLeft,
  HAlignCenter,
  HAlignRight,
  VAlignTop,
  VAlignCenter,
  VAlignBottom,
  Count
};

QImage DrawDesignGlyph(DesignGlyph glyph);

}  // namespace tolvaren
