#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/texts/StringVar.h"
#include "report/base/ReportFont.h"

namespace tolvaren {

// One header or footer text block: its lines and its font.
class THeaderFooter {
 public:
  static constexpr int kMinFontSize = 4;
  static constexpr int kMaxFontSize = 400;

  ReportFont Font;
  std::vector<std::string> Strings;

  // The lines joined with CR LF.
  std::string GetText() const;
  // Reads the eight parameters prefix + "Str", "FontName", ... "FontStrikeOut"; a missing one
  // gives its default. Font sizes are kept within 4 to 400 points. Stored lines end with CR LF
  // each, and only CR LF ends a line.
  void LoadFromText(std::string_view prefix, const TvoStringVar& text);
  // Updates the eight parameters inside text and leaves all others as they are.
  void SaveToText(std::string_view prefix, TvoStringVar& text) const;
};

}  // namespace tolvaren
