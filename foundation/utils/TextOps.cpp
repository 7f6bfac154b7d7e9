/*
 * Implements the shared text operations on byte strings: replacing, with optional ASCII case
 * folding, 1-based searching, UTF-8-aware right parts, trailing separators, line splitting and
 * removing neighbouring duplicates. Both line splitters run the same cutting loop and differ only
 * in the lambda that finds the next break and its length.
 */
#include "foundation/utils/TextOps.h"

#include <filesystem>
#include <utility>

#include "foundation/texts/TextOrder.h"
#include "platform/text/Ascii.h"
#include "platform/text/Utf.h"

namespace tolvaren::textops {

std::string ReplaceAll(std::string_view s, std::string_view old, std::string_view replacement,
                       bool ignoreCase) {
  if (old.empty()) return std::string(s);
  // ASCII lower-casing keeps every byte in place, so positions found in the folded copies hold
  // for the original.
  const std::string foldedText = ignoreCase ? ascii::Lower(s) : std::string();
  const std::string foldedOld = ignoreCase ? ascii::Lower(old) : std::string();
  const std::string_view haystack = ignoreCase ? std::string_view(foldedText) : s;
  const std::string_view needle = ignoreCase ? std::string_view(foldedOld) : old;
  std::string out;
  std::size_t from = 0;
  // Searching resumes at from, just past the last match, so replacement text is never searched
  // again: "aXa" with old "x", replacement "yy" and ignoreCase gives "ayya".
  for (std::size_t at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, from)) {
    out.append(s, from, at - from);
    out.append(replacement);
    from = at + needle.size();
  }
  out.append(s, from);
  return out;
}

std::size_t PosEx(std::string_view sub, std::string_view s, std::ptrdiff_t offset,
                  bool ignoreCase) {
  if (sub.empty()) return 0;
  // The 1-based offset becomes a 0-based start: "b" in "abcb" from offset 3 starts at index 2, is
  // found at 3 and returns 4.
  const std::size_t from = offset < 1 ? 0 : static_cast<std::size_t>(offset - 1);
  // A start equal to the size still searches and finds nothing for a non-empty sub; only a start
  // past the end returns 0 at once.
  if (from > s.size()) return 0;
  const std::size_t at = ignoreCase ? ascii::FindNoCase(s, sub, from) : s.find(sub, from);
  return at == std::string_view::npos ? 0 : at + 1;
}

std::string RightStr(std::string_view s, std::ptrdiff_t count) {
  if (count <= 0) return {};
  const std::size_t total = utf::CharCount(s);
  if (static_cast<std::size_t>(count) >= total) return std::string(s);
  // The bytes of the leading characters are skipped: "ab中" with count 1 has 3 characters, skips
  // "ab" (2 bytes) and returns "中".
  const std::size_t skip = utf::LeftChars(s, total - static_cast<std::size_t>(count)).size();
  return std::string(s.substr(skip));
}

std::string IncludeTrailingBackslash(std::string_view path) {
  constexpr char separator = std::filesystem::path::preferred_separator;
  std::string out(path);
  if (out.empty() || out.back() != separator) out += separator;
  return out;
}

namespace {

// Cuts text into lines; lineEnd(text, from) gives where the next line ends and how long its
// line break is, or npos. A final line break adds no line.
template <typename LineEnd>
std::vector<std::string> CutLines(std::string_view text, LineEnd lineEnd) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The loop ends once start reaches the end, which is why a final break adds no line and an empty
  // text gives no lines.
  while (start < text.size()) {
    const auto [end, breakLength] = lineEnd(text, start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + breakLength;
  }
  return lines;
}

}  // namespace

std::vector<std::string> SplitLines(std::string_view text) {
  return CutLines(text, [](std::string_view t, std::size_t from) {
    const std::size_t end = t.find_first_of("\r\n", from);
    // CR counts as a two-byte break only when LF follows, so "a\r\rb" gives "a", "", "b".
    const bool crLf =
        end != std::string_view::npos && t[end] == '\r' && end + 1 < t.size() && t[end + 1] == '\n';
    return std::pair{end, std::size_t{crLf ? 2u : 1u}};
  });
}

std::vector<std::string> SplitCrLfLines(std::string_view text) {
  return CutLines(text, [](std::string_view t, std::size_t from) {
    return std::pair{t.find("\r\n", from), std::size_t{2}};
  });
}

void RemoveAdjacentDuplicates(std::vector<std::string>& items, bool sort) {
  if (items.size() < 2) return;
  // Sorting makes case-insensitive equals neighbours, so every duplicate is removed, not only
  // adjacent ones.
  if (sort) SortTextNoCase(items);
  // Walking down from the second-last item, erasing items[i] moves its kept neighbour to index i,
  // and that neighbour is then compared with items[i - 1]; ["A", "a", "b"] becomes ["a", "b"].
  for (std::size_t i = items.size() - 1; i-- > 0;)
    if (ascii::EqualsNoCase(items[i], items[i + 1]))
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace tolvaren::textops
