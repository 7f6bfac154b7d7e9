/*
 * Case handling that folds only the ASCII letters A to Z and a to z. Every other byte, including
 * each byte of a multi-byte UTF-8 character, is compared unchanged. CompareNoCase is the core, and
 * the equality, search and prefix checks all reduce to it.
 */
#include "platform/text/Ascii.h"

namespace tolvaren::ascii {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ToLower(c);
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ToUpper(c);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // The length check runs first, so texts of different lengths are rejected without scanning them.
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Casting to unsigned char makes UTF-8 lead bytes (0x80 and above) sort after ASCII instead of
    // as negative chars.
    const auto x = static_cast<unsigned char>(ToLower(a[i]));
    const auto y = static_cast<unsigned char>(ToLower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter one sorts first, so "ab" < "Abc".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::size_t FindNoCase(std::string_view haystack, std::string_view needle, std::size_t from) {
  // An empty needle matches at from itself, provided from is no further than the end.
  if (needle.empty()) return from <= haystack.size() ? from : std::string_view::npos;
  // The bound keeps each window inside haystack. For example, "from" in "select * FROM t" first
  // matches at i = 9.
  for (std::size_t i = from; i + needle.size() <= haystack.size(); ++i) {
    if (CompareNoCase(haystack.substr(i, needle.size()), needle) == 0) return i;
  }
  return std::string_view::npos;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && CompareNoCase(s.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace tolvaren::ascii
