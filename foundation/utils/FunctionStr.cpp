/*
 * String helpers of the function manager. Some forward to textops; the rest work on UTF-8 byte
 * strings directly. GetAfter and HasDoubleByte step by whole characters with utf::NextChar, and
 * the line helpers split text with textops::SplitLines.
 */
#include "foundation/utils/FunctionStr.h"

#include "foundation/utils/TextOps.h"
#include "platform/text/Cp936.h"
#include "platform/text/Utf.h"

namespace tolvaren {

bool TvoFunctionStr::IsNumber(std::string_view s, bool allowMinus) const {
  if (s.empty()) return false;
  // With allowMinus, a minus sign is accepted anywhere and any number of times, so "-" and "1-2"
  // both pass.
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (allowMinus && c == '-'))) return false;
  return true;
}

std::string TvoFunctionStr::ReplaceAll(std::string_view s, std::string_view old,
                                       std::string_view replacement) const {
  return textops::ReplaceAll(s, old, replacement);
}

std::string TvoFunctionStr::GetBefore(std::string_view s, std::string_view sep) const {
  // An empty sep counts as not found, so GetBefore returns empty text.
  const std::size_t at = sep.empty() ? std::string_view::npos : s.find(sep);
  return at == std::string_view::npos ? std::string() : std::string(s.substr(0, at));
}

std::string TvoFunctionStr::GetAfter(std::string_view s, std::string_view sep) const {
  const std::size_t at = sep.empty() ? std::string_view::npos : s.find(sep);
  if (at == std::string_view::npos) return std::string(s);
  std::size_t next = at;
  // The cursor moves past only one UTF-8 character at the match, so GetAfter("a, b", ", ") gives "
  // b".
  utf::NextChar(s, next);
  return std::string(s.substr(next));
}

bool TvoFunctionStr::HasDoubleByte(std::string_view s) const {
  for (std::size_t pos = 0; pos < s.size();) {
    // Characters outside code page 936 become "?" there, a single low byte.
    const auto code = cp936::Encode(utf::NextChar(s, pos));
    // An empty result from Encode is skipped. ASCII codes are below 0x80.
    if (code && *code >= 0x80) return true;
  }
  return false;
}

std::string TvoFunctionStr::JoinStrings(const std::vector<std::string>& list,
                                        std::string_view sep) const {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The separator goes only between items: {"a","b"} with "," gives "a,b", and an empty list
    // gives "".
    if (i > 0) out += sep;
    out += list[i];
  }
  return out;
}

std::string TvoFunctionStr::DupeString(std::string_view s, int count) const {
  std::string out;
  // A count of zero or less gives an empty string.
  for (int i = 0; i < count; ++i) out += s;
  return out;
}

std::string TvoFunctionStr::RightStr(std::string_view s, int count) const {
  return textops::RightStr(s, count);
}

std::size_t TvoFunctionStr::PosEx(std::string_view sub, std::string_view s,
                                  std::ptrdiff_t offset) const {
  return textops::PosEx(sub, s, offset);
}

std::string TvoFunctionStr::IncludeTrailingBackslash(std::string_view path) const {
  return textops::IncludeTrailingBackslash(path);
}

std::string TvoFunctionStr::CutLinesAt(std::string_view text, std::string_view sep) const {
  std::string out;
  for (const auto& line : textops::SplitLines(text)) {
    const std::size_t at = sep.empty() ? std::string::npos : line.find(sep);
    // When sep is empty or missing, at is npos and the whole line is copied. For example,
    // "a=1\r\nb" with "=" gives "a\r\nb\r\n".
    out.append(line, 0, at);
    out += "\r\n";
  }
  return out;
}

std::string TvoFunctionStr::JoinLinesSpaced(std::string_view text) const {
  // The result both starts and ends with a blank: lines "a" and "b" give " a b ".
  std::string out = " ";
  for (const auto& line : textops::SplitLines(text)) out += line + ' ';
  return out;
}

void TvoFunctionStr::SortUnique(std::vector<std::string>& list) const {
  textops::RemoveAdjacentDuplicates(list, true);
}

}  // namespace tolvaren
