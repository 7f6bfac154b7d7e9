#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text operations that the two string utility objects share. Positions are 1-based byte
// positions (0 = not found); counts of characters are UTF-8 characters.
namespace tolvaren::textops {

// Every non-overlapping old replaced from left to right; replaced text is not searched again.
// With ignoreCase ASCII letters match either case. An empty old changes nothing.
std::string ReplaceAll(std::string_view s, std::string_view old, std::string_view replacement,
                       bool ignoreCase = false);

// Position of sub at or after offset (below 1 counts as 1); 0 when absent or sub is empty.
std::size_t PosEx(std::string_view sub, std::string_view s, std::ptrdiff_t offset,
                  bool ignoreCase = false);

// The last count characters.
std::string RightStr(std::string_view s, std::ptrdiff_t count);

// The path with the platform's separator at its end; the separator alone for an empty path.
std::string IncludeTrailingBackslash(std::string_view path);

// Lines as a multi-line text splits them: at CR LF, LF or CR; a final line break adds no line.
std::vector<std::string> SplitLines(std::string_view text);
// Lines ended by CR LF only, as stored texts write them: a bare CR or LF stays in its line.
std::vector<std::string> SplitCrLfLines(std::string_view text);

// Walking from the end, an item equal (ASCII case ignored) to the kept item after it goes, so
// the last of each run of neighbours stays. Sorted first when sort is set.
void RemoveAdjacentDuplicates(std::vector<std::string>& items, bool sort);

}  // namespace tolvaren::textops
