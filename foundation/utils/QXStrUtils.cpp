/*
 * Implements the string utilities on UTF-8 byte strings. Replace, search, right part and trailing
 * separator are passed on to textops. Quoting, character removal, numeric comparison and column
 * letters are worked out by local loops. Number and date tests ask the TryStrTo parsers, and case
 * is folded for ASCII letters only. The class has no fields, so every method is const and the
 * results depend only on the arguments.
 */
#include "foundation/utils/QXStrUtils.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "foundation/seams/SysInfo.h"
#include "foundation/texts/NumberText.h"
#include "foundation/texts/TextOrder.h"
#include "foundation/utils/DateFormat.h"
#include "foundation/utils/TextOps.h"
#include "platform/text/Ascii.h"
#include "platform/text/Utf.h"

namespace tolvaren {

bool TQXStrUtils::IsDigits(std::string_view s) const {
  return std::all_of(s.begin(), s.end(), [this](char c) { return IsDigit(c); });
}

bool TQXStrUtils::IsInteger(std::string_view s, bool useStrToInt) const {
  return useStrToInt ? TryStrToInt(s).has_value() : IsDigits(s);
}

bool TQXStrUtils::IsFloat(std::string_view s) const {
  return TryStrToFloat(s).has_value();
}

bool TQXStrUtils::IsDate(std::string_view s) const {
  return TryStrToDate(s).has_value();
}

bool TQXStrUtils::SameStr(std::string_view s1, std::string_view s2, bool ignoreCase) const {
  return ignoreCase ? ascii::EqualsNoCase(s1, s2) : s1 == s2;
}

void TQXStrUtils::ReplaceAll(std::string& s, std::string_view old, std::string_view replacement,
                             bool ignoreCase) const {
  // An empty s or old leaves s as it is, without building a copy through textops.
  if (s.empty() || old.empty()) return;
  s = textops::ReplaceAll(s, old, replacement, ignoreCase);
}

std::size_t TQXStrUtils::PosEx(std::string_view sub, std::string_view s, std::ptrdiff_t offset,
                               bool ignoreCase) const {
  return textops::PosEx(sub, s, offset, ignoreCase);
}

std::string TQXStrUtils::RightStr(std::string_view s, int count) const {
  return textops::RightStr(s, count);
}

std::string TQXStrUtils::IfThen(bool condition, std::string_view whenTrue,
                                std::string_view whenFalse) const {
  return std::string(condition ? whenTrue : whenFalse);
}

std::string TQXStrUtils::IncludeTrailingBackslash(std::string_view path) const {
  return textops::IncludeTrailingBackslash(path);
}

std::string TQXStrUtils::RemoveChars(std::string_view s, std::string_view chars) const {
  // Whole characters, so that removing a Chinese character never leaves half of another.
  const std::u32string remove = utf::Decode(chars);
  std::string out;
  // NextChar moves pos past one whole UTF-8 character, so the bytes from start to pos are that
  // character's own encoding and are copied unchanged when kept; "a中b" without "中" gives "ab".
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t start = pos;
    const char32_t c = utf::NextChar(s, pos);
    if (remove.find(c) == std::u32string::npos) out.append(s, start, pos - start);
  }
  return out;
}

int TQXStrUtils::CompareAsNumbers(std::string_view a, std::string_view b) const {
  // A blank counts as 0, so empty cells sort among the zeros; a text the float parser refuses
  // yields no value.
  const auto number = [](std::string_view s) -> std::optional<double> {
    if (s.empty()) return 0.0;
    return TryStrToFloat(s);
  };
  const auto x = number(a);
  const auto y = number(b);
  // Both numbers compare by value, so "10" against "9" gives 1, not the text order -1; a number
  // before a non-number gives -1, so "abc" against "5" gives 1.
  if (x && y) return *x < *y ? -1 : (*x > *y ? 1 : 0);
  if (x) return -1;
  if (y) return 1;
  return CompareTextNoCase(a, b);
}

void TQXStrUtils::SortNumeric(std::vector<std::string>& list) const {
  // The sort is stable, so texts of equal value such as "1" and "1.0" keep their input order.
  std::stable_sort(list.begin(), list.end(), [this](const std::string& a, const std::string& b) {
    return CompareAsNumbers(a, b) < 0;
  });
}

void TQXStrUtils::RemoveDuplicates(std::vector<std::string>& list, bool sort) const {
  textops::RemoveAdjacentDuplicates(list, sort);
}

std::string TQXStrUtils::QuotedStr(std::string_view s, char quote) const {
  // Each quote inside is written twice: it's with ' becomes 'it''s'.
  std::string out(1, quote);
  for (char c : s) {
    if (c == quote) out += quote;
    out += c;
  }
  out += quote;
  return out;
}

std::string TQXStrUtils::DequotedStr(std::string_view s, char quote) const {
  if (s.size() < 2 || s.front() != quote || s.back() != quote) return std::string(s);
  std::string out;
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] != quote) {
      out += s[i];
    } else if (i + 2 < s.size() && s[i + 1] == quote) {
      out += quote;
      ++i;
    } else {
      break;  // a lone quote ends the text
    }
  }
  return out;
}

std::string TQXStrUtils::GetExeDir() const {
  return textops::IncludeTrailingBackslash(CurrentSysInfo().HomeDir().string());
}

void TQXStrUtils::CutAtNull(std::string& s) const {
  // Everything from the first NUL on is dropped: "ab\0cd" becomes "ab"; without a NUL s stays
  // whole.
  if (const std::size_t at = s.find('\0'); at != std::string::npos) s.resize(at);
}

bool TQXStrUtils::InArray(std::string_view s, const std::vector<std::string>& items,
                          bool ignoreCase) const {
  return std::any_of(items.begin(), items.end(),
                     [&](const std::string& item) { return SameStr(s, item, ignoreCase); });
}

std::string TQXStrUtils::GetColumnName(int col) const {
  std::string name;
  // Bijective base 26, built from the right: 27 takes n = 26, writes A, then n = 0, writes A,
  // giving "AA"; 703 runs n = 702, 26, 0 and gives "AAA"; col 0 or below skips the loop.
  for (int n = col - 1; n >= 0; n = n / 26 - 1) name.insert(name.begin(), char('A' + n % 26));
  return name;
}

std::string TQXStrUtils::ValidFileName(std::string_view s, bool nameOnly) const {
  if (nameOnly) {
    // Only the platform's preferred separator marks the file-name part; the text after the last
    // one is kept.
    const std::size_t slash = s.find_last_of(std::filesystem::path::preferred_separator);
    if (slash != std::string_view::npos) s.remove_prefix(slash + 1);
  }
  std::string out;
  // Bytes are dropped one at a time, which leaves multi-byte UTF-8 characters whole, because all
  // their bytes are at least 0x80 and never equal one of these ASCII characters.
  for (char c : s)
    if (std::string_view("\"*/:<>?\\|").find(c) == std::string_view::npos) out += c;
  return out;
}

}  // namespace tolvaren
