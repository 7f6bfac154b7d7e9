#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolvaren {

// String operations of the function manager. Comparisons are case-sensitive unless said
// otherwise; positions are 1-based byte positions, counts are characters.
class TvoFunctionStr {
 public:
  // False for an empty s; true when every character is 0-9, or also "-" with allowMinus.
  bool IsNumber(std::string_view s, bool allowMinus) const;
  std::string ReplaceAll(std::string_view s, std::string_view old,
                         std::string_view replacement) const;
  // Text before the first sep; empty when sep does not occur.
  std::string GetBefore(std::string_view s, std::string_view sep) const;
  // Text after the first character of the first sep (after sep for the one-character
  // separators callers pass); the whole s when sep does not occur.
  std::string GetAfter(std::string_view s, std::string_view sep) const;
  // True when a character of s takes a byte of 128 or above in code page 936.
  bool HasDoubleByte(std::string_view s) const;
  std::string JoinStrings(const std::vector<std::string>& list, std::string_view sep) const;
  std::string DupeString(std::string_view s, int count) const;
  std::string RightStr(std::string_view s, int count) const;
  std::size_t PosEx(std::string_view sub, std::string_view s, std::ptrdiff_t offset) const;
  std::string IncludeTrailingBackslash(std::string_view path) const;
  // Each line cut before its first sep, each followed by CR LF.
  std::string CutLinesAt(std::string_view text, std::string_view sep) const;
  // " " then each line followed by one blank.
  std::string JoinLinesSpaced(std::string_view text) const;
  // Sorted without regard to case, then neighbours equal without regard to case reduced to the
  // last of them.
  void SortUnique(std::vector<std::string>& list) const;
};

}  // namespace tolvaren
