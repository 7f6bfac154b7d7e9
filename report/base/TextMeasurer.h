#pragma once

#include <string_view>

#include "report/base/ReportFont.h"

namespace tolvaren {

// Text metrics of the device a page is laid out for, in its pixels. The Qt layer measures with
// real fonts; tests use a fake.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Width of one line of UTF-8 text.
  virtual int TextWidth(std::string_view text, const ReportFont& font) const = 0;
  // Height of a line of the text (ascent plus descent).
  virtual int TextHeight(std::string_view text, const ReportFont& font) const = 0;
};

}  // namespace tolvaren
