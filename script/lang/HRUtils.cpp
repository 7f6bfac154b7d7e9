/*
 * Implements the helpers shared by the script stages: the identifier and aggregate-name checks,
 * the arithmetic result type, boolean text, and the splitting of item references such as
 * "[A01.A0101]" into set and item parts. A leading "[" is stripped as one byte, while the closing
 * character is dropped as a whole UTF-8 character.
 */
#include "script/lang/HRUtils.h"

#include <array>

#include "platform/text/Ascii.h"
#include "script/lang/HRException.h"

namespace tolvaren {

namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// The text without its last character; UTF-8 continuation bytes go with their lead byte.
std::string_view DropLastChar(std::string_view s) {
  if (s.empty()) return s;
  std::size_t end = s.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

std::string_view WithoutBrackets(std::string_view ref) {
  // Only a leading "[" triggers the removal: "[A01.A0101]" gives "A01.A0101", and text without "["
  // comes back unchanged.
  if (ref.empty() || ref.front() != '[') return ref;
  return DropLastChar(ref.substr(1));
}

}  // namespace

bool IsIdentifier(std::string_view s) {
  if (s.empty() || !(IsAsciiLetter(s[0]) || s[0] == '_')) return false;
  for (char c : s) {
    if (!(IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_')) return false;
  }
  return true;
}

THRTokenType NumericResultType(THRTokenType a, THRTokenType b) {
  if (a == ttDate || b == ttDate) return ttDate;
  if (a == ttFloat || b == ttFloat) return ttFloat;
  return ttInteger;
}

std::string_view BoolToText(bool b) {
  return b ? kTrueText : kFalseText;
}

bool TextToBool(std::string_view s) {
  return ascii::EqualsNoCase(s, kTrueText);
}

std::string FieldSetPart(std::string_view ref) {
  const std::size_t dot = ref.find('.');
  // Without a "." there is no set, so "[姓名]" has an empty set part.
  if (dot == std::string_view::npos) return {};
  std::string_view set = ref.substr(0, dot);
  if (!set.empty() && set.front() == '[') set.remove_prefix(1);
  return std::string(set);
}

std::string FieldItemPart(std::string_view ref) {
  const std::size_t dot = ref.find('.');
  if (dot == std::string_view::npos) return std::string(WithoutBrackets(ref));
  std::string_view item = ref.substr(dot + 1);
  // The closing character is dropped only when the reference opened with "[": "[A01.]" gives "]"
  // here and then an empty item.
  if (!ref.empty() && ref.front() == '[') item = DropLastChar(item);
  return std::string(item);
}

std::string FieldRefText(std::string_view ref) {
  return std::string(WithoutBrackets(ref));
}

bool IsAggregateName(std::string_view name) {
  for (std::string_view aggregate : kAggregateNames) {
    if (ascii::EqualsNoCase(name, aggregate)) return true;
  }
  return false;
}

bool IsCurrAggregate(std::string_view name) {
  constexpr std::string_view curr = "Curr";
  // Strictly longer, so "Curr" alone does not count, while "SUMCurr" does.
  return name.size() > curr.size() &&
         ascii::EqualsNoCase(name.substr(name.size() - curr.size()), curr);
}

std::string_view AggregateBaseName(std::string_view name) {
  static constexpr std::array<std::string_view, 5> bases = {"Sum", "Avg", "Max", "Min", "Count"};
  for (std::string_view base : bases) {
    if (ascii::EqualsNoCase(name, base)) return base;
    // The size check demands exactly the base followed by "Curr": "AvgCurr" gives "Avg", but
    // "AvgCurrX" matches no base and reaches the throw.
    if (name.size() == base.size() + 4 && ascii::StartsWithNoCase(name, base) &&
        ascii::EqualsNoCase(name.substr(base.size()), "Curr"))
      return base;
  }
  throw THRException("Invalid Function " + std::string(name));
}

}  // namespace tolvaren
