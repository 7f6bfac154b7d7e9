#pragma once

#include <string_view>

namespace tolvaren {

// The blank sets texts are trimmed by. Every byte up to the space: control characters and the
// space, what stored names and conditions are trimmed of.
inline constexpr std::string_view kControlsAndSpace{
    "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
    "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x20",
    33};
// Spaces, tabs and line ends: SQL texts and database values.
inline constexpr std::string_view kSpacesTabsLineEnds = " \t\r\n";
// Spaces and tabs: ini lines, whose line ends are already gone.
inline constexpr std::string_view kSpacesTabs = " \t";
// The space alone: number texts.
inline constexpr std::string_view kSpaces = " ";

// The text without the blanks at its ends; a view into text.
constexpr std::string_view TrimBlanks(std::string_view text,
                                      std::string_view blanks = kControlsAndSpace) {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return text.substr(text.size());
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The text without the blanks at its start; a view into text.
constexpr std::string_view TrimLeadingBlanks(std::string_view text,
                                             std::string_view blanks = kControlsAndSpace) {
  const auto first = text.find_first_not_of(blanks);
  return first == std::string_view::npos ? text.substr(text.size()) : text.substr(first);
}

}  // namespace tolvaren
