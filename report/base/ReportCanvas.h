#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Error.h"
#include "report/base/DisplayList.h"
#include "report/base/ReportFont.h"
#include "report/base/TextMeasurer.h"

namespace tolvaren {

struct ReportPen {
  int width = 1;
  std::int32_t color = kColorBlack;
  PenStyle style = PenStyle::Solid;
};

// The drawing surface of the report engine: keeps a pen and a font like a device canvas and
// records what is drawn into a display list, measuring text through the device's measurer.
class ReportCanvas {
 public:
  ReportCanvas(const TextMeasurer& measurer, int dpiX, int dpiY) : measurer_(&measurer) {
    list_.dpiX = dpiX;
    list_.dpiY = dpiY;
  }

  ReportPen pen;
  ReportFont font;

  void Line(int x1, int y1, int x2, int y2);
  // Text drawn clipped: nothing is recorded when the clip rectangle is empty.
  void Text(int x, int y, const DeviceRect& clip, std::string_view text);
  int TextWidth(std::string_view text) const { return measurer_->TextWidth(text, font); }
  int TextHeight(std::string_view text) const { return measurer_->TextHeight(text, font); }

  const DisplayList& List() const { return list_; }
  DisplayList TakeList() {
    DisplayList taken = std::move(list_);
    list_ = DisplayList{taken.dpiX, taken.dpiY, {}};
    return taken;
  }
  void Clear() { list_.items.clear(); }
  int DpiX() const { return list_.dpiX; }
  int DpiY() const { return list_.dpiY; }

 private:
  const TextMeasurer* measurer_;
  DisplayList list_;
};

}  // namespace tolvaren
