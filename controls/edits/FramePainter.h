#pragma once

#include <cstdint>

#include <QColor>
#include <QPalette>

class QPainter;

namespace tolvaren {

// The ten frame looks of the edit boxes (stored as one byte by the forms).
enum class TFrameStyle : std::uint8_t {
  fsNone,
  fsFlat,
  fsGroove,
  fsBump,
  fsLowered,
  fsButtonDown,
  fsRaised,
  fsButtonUp,
  fsStatus,
  fsPopup
};

// Set of sides; only the sides in the set are drawn.
enum TSide : std::uint8_t { sdLeft = 1, sdTop = 2, sdRight = 4, sdBottom = 8 };
using TSides = std::uint8_t;
inline constexpr TSides kAllSides = sdLeft | sdTop | sdRight | sdBottom;

// A rectangle whose right and bottom edges are exclusive, as the drawings assume.
struct FrameRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

// One 1-pixel ring: left and top in tl, right and bottom in br. Returns the rectangle shrunk by
// one pixel on each side drawn.
FrameRect DrawFrameLines(QPainter& painter, FrameRect r, const QColor& tl, const QColor& br,
                         TSides sides);
FrameRect DrawFrameRings(QPainter& painter, FrameRect r, const QColor& tl, const QColor& br,
                         int count, TSides sides);
FrameRect DrawBevelFrame(QPainter& painter, FrameRect r, bool lowered, TSides sides,
                         const QPalette& palette);
FrameRect DrawButtonFrame(QPainter& painter, FrameRect r, bool down, TSides sides,
                          const QPalette& palette);
// One style; fsFlat draws in flatColor.
FrameRect DrawStyleFrame(QPainter& painter, FrameRect r, TFrameStyle style, TSides sides,
                         const QPalette& palette, const QColor& flatColor = QColor(255, 0, 0));
// The whole frame of a window rectangle (0, 0, width, height): the two outer rings are first
// erased in the background colour on all sides, then the style is drawn on the given sides.
void DrawEditFrame(QPainter& painter, int width, int height, TFrameStyle style,
                   const QColor& background, const QColor& flatColor, TSides sides,
                   const QPalette& palette);

}  // namespace tolvaren
