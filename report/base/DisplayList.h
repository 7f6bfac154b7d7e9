#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "report/base/ReportFont.h"

namespace tolvaren {

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot };

struct DeviceRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool operator==(const DeviceRect&) const = default;
};

struct LineItem {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::int32_t color = kColorBlack;
  int width = 1;
  PenStyle style = PenStyle::Solid;
};

// One line of text whose top-left is (x, y), clipped to clip; tabs are expanded.
struct TextItem {
  int x = 0;
  int y = 0;
  DeviceRect clip;
  std::string text;
  ReportFont font;
  // The line lies wholly inside clip as measured, so painting needs no clipping.
  bool fits = false;
};

using DisplayItem = std::variant<LineItem, TextItem>;

// What one page draws, in device pixels from the printable area's top-left corner. dpiX and
// dpiY turn the fonts' point sizes into pixels when the list is painted.
struct DisplayList {
  int dpiX = 600;
  int dpiY = 600;
  std::vector<DisplayItem> items;
};

}  // namespace tolvaren
