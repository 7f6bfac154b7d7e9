/*
 * Implements SQL Server value rules over UTF-8 text and doubles: lenient text-to-number parsing,
 * float text with three-digit exponents, rounding half away from zero, fixed-width STR output,
 * case-insensitive blank-padded text comparison and sort keys, LIKE matching, and case-insensitive
 * search and replace. Non-ASCII text is ordered through the code page 936 helpers, with byte order
 * as the fallback when those throw. The functions keep no shared state and need no call order;
 * text is decoded leniently, so malformed UTF-8 never throws here.
 */
#include "platform/db/dialect/Values.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text/Ascii.h"
#include "platform/text/Blanks.h"
#include "platform/text/Cp936.h"
#include "platform/text/Utf.h"

namespace tolvaren::db::dialect {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A byte where decoding throws becomes the character with that byte's value and decoding resumes
// at the next byte, so every input yields a string.
std::u32string DecodeLenient(std::string_view s) {
  std::u32string out;
  std::size_t pos = 0;
  while (pos < s.size()) {
    try {
      out.push_back(utf::NextChar(s, pos));
    } catch (const std::exception&) {
      out.push_back(static_cast<unsigned char>(s[pos]));
      ++pos;
    }
  }
  return out;
}

// Only ASCII A-Z fold; other letters keep their case, so 'Ä' and 'ä' stay different.
char32_t Fold(char32_t c) {
  return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

}  // namespace

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Blank text gives 0, while a lone sign or any other non-digit gives nullopt. Overflow is checked
// before each multiply: "9223372036854775808" fails on its last digit, since 922337203685477580
// exceeds (INT64_MAX - 8) / 10. The magnitude is checked before negating, so the minimum int64 is
// refused too.
std::optional<std::int64_t> TextToInt(std::string_view text) {
  std::string_view s = TrimBlanks(text, kSpacesTabsLineEnds);
  if (s.empty()) return 0;
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    if (!IsDigit(c)) return std::nullopt;
    if (v > (INT64_MAX - (c - '0')) / 10) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

// The grammar is checked by hand before from_chars, which would take "inf" or "nan" and reject a
// leading '+'. ".5" and "5." pass because digits on either side of the point count, and an
// out-of-range "1e400" gives nullopt.
std::optional<double> TextToFloat(std::string_view text) {
  std::string_view s = TrimBlanks(text, kSpacesTabsLineEnds);
  if (s.empty()) return 0.0;
  std::size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  std::string copy(s[0] == '+' ? s.substr(1) : s);
  double v = 0;
  auto [end, ec] = std::from_chars(copy.data(), copy.data() + copy.size(), v);
  if (ec != std::errc() || end != copy.data() + copy.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

// Six significant digits as %g gives them. Zero is handled first, so -0 also prints "0". For
// example, 1234567 prints as "1.23457e+06" and becomes "1.23457e+006".
std::string FloatToText(double value) {
  if (value == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", value);
  std::string s = buf;
  const auto e = s.find('e');
  if (e == std::string::npos) return s;
  // The server writes three exponent digits: 1.23457e+006.
  const char sign = s[e + 1];
  std::string digits = s.substr(e + 2);
  while (digits.size() < 3) digits.insert(digits.begin(), '0');
  return s.substr(0, e + 1) + sign + digits;
}

// Tolerance is absolute (1e-9) below magnitude 1 and relative above it, so 2.9999999999 becomes 3
// but 2.9999 stays.
double SnapToWhole(double value) {
  const double nearest = std::nearbyint(value);
  if (std::fabs(value - nearest) <= 1e-9 * std::max(1.0, std::fabs(value))) return nearest;
  return value;
}

// Commas may appear anywhere before the point, and 'd' works as an exponent letter as 'e' does.
// "$1,000.50" passes; "1e" fails, as does "e5", since an exponent needs mantissa digits.
bool IsNumericText(std::string_view text) {
  std::string_view s = TrimBlanks(text, kSpacesTabsLineEnds);
  if (s.empty()) return false;
  std::size_t i = 0;
  // A currency sign may lead; the server accepts it for money.
  if (s[i] == '$') ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i < s.size() && s[i] == '$') ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) {
      ++digits;
    } else if (s[i] == ',' && !point) {
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    if (digits == 0) return false;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != s.size()) return false;
  // A lone sign, point or currency sign counts as numeric on the server.
  return true;
}

double RoundFloat(double value, int digits, bool truncate) {
  if (!std::isfinite(value)) return value;
  if (digits > 15) return value;
  const double scale = std::pow(10.0, digits);
  const double scaled = value * scale;
  if (!std::isfinite(scaled)) return value;
  double whole = std::trunc(scaled);
  if (!truncate) {
    const double frac = std::fabs(scaled - whole);
    // Halves away from zero; a tiny tolerance keeps 2.675 (2.67499999..) a half.
    if (frac >= 0.5 - 1e-9 * std::max(1.0, std::fabs(scaled))) whole += value < 0 ? -1 : 1;
  }
  return whole / scale;
}

// % truncates toward zero, so rest carries value's sign. Example: 1250 with -2 gives scale 100,
// rest 50 and result 1200, then 50*2 >= 100 lifts it to 1300; -1250 likewise gives -1300. Digits
// below -18 give 0 because 10^19 does not fit in int64.
std::int64_t RoundInt(std::int64_t value, int digits, bool truncate) {
  if (digits >= 0) return value;
  if (digits < -18) return 0;
  std::int64_t scale = 1;
  for (int i = 0; i < -digits; ++i) scale *= 10;
  const std::int64_t rest = value % scale;
  std::int64_t result = value - rest;
  if (!truncate && std::llabs(rest) * 2 >= scale) result += value < 0 ? -scale : scale;
  return result;
}

// Right-aligns the rounded value in `length` columns. When the text is too wide, one decimal is
// dropped at a time down to none, and only then is the field filled with asterisks. For example,
// 123.456 with length 5 and 2 decimals gives "123.5", and with length 2 it gives "**". A length
// outside 1..8000 gives an empty string.
std::string StrText(double value, int length, int decimals) {
  if (length <= 0 || length > 8000) return {};
  if (decimals < 0) decimals = 0;
  if (decimals > 16) decimals = 16;
  std::string text;
  for (int d = decimals;; --d) {
    const double rounded = RoundFloat(value, d, false);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", d, rounded);
    text = buf;
    // A negative value that rounds to zero ("-0", "-0.00") loses its minus sign.
    if (text == "-0" ||
        (text.rfind("-0.", 0) == 0 && text.find_first_not_of("-0.") == std::string::npos)) {
      text.erase(0, 1);
    }
    if (static_cast<int>(text.size()) <= length || d == 0) break;
  }
  if (static_cast<int>(text.size()) > length) return std::string(length, '*');
  return std::string(length - text.size(), ' ') + text;
}

namespace {

// The first byte at which a and b differ, from `from`, scanning eight bytes at a time (on the
// usual little-endian machine the lowest set bit of their difference names the byte).
std::size_t FirstDifference(std::string_view a, std::string_view b, std::size_t from,
                            std::size_t end) {
  std::size_t i = from;
  // Callers pass an end that is no past either size. Other byte orders use only the byte loop
  // below.
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= end; i += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a.data() + i, 8);
      std::memcpy(&y, b.data() + i, 8);
      if (x != y) return i + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
    }
  }
  while (i < end && a[i] == b[i]) ++i;
  return i;
}

// CompareText past its common prefix: blanks, double-byte characters.
[[gnu::noinline]] int CompareTextFrom(std::string_view a, std::string_view b, std::size_t i) {
  // i is where the lowered bytes first differ, or the end of the shorter text.
  const std::size_t la = a.size(), lb = b.size();
  if (i == la && i == lb) return 0;
  if (i == la || i == lb) {
    // The shorter text counts as padded with blanks.
    const bool aShorter = i == la;
    std::string_view rest = aShorter ? b.substr(i) : a.substr(i);
    for (char c : rest) {
      if (c != ' ') {
        // Padding is a blank, so a leftover control byte such as a tab sorts below the shorter
        // text and any other byte sorts above it.
        const bool restBigger = static_cast<unsigned char>(c) > ' ';
        return (restBigger == aShorter) ? -1 : 1;
      }
    }
    return 0;
  }
  const auto ca = static_cast<unsigned char>(ascii::ToLower(a[i]));
  const auto cb = static_cast<unsigned char>(ascii::ToLower(b[i]));
  if (ca < 0x80 || cb < 0x80) {
    // Trailing blanks against the end of the other text are equal; otherwise byte order, which
    // puts single-byte characters before double-byte ones as code page 936 does.
    if (ca == ' ' || cb == ' ') {
      const std::string_view ra = TrimTrailingBlanks(a.substr(i));
      const std::string_view rb = TrimTrailingBlanks(b.substr(i));
      if (ra.empty() && rb.empty()) return 0;
      if (ra.empty()) return -1;
      if (rb.empty()) return 1;
    }
    return ca < cb ? -1 : 1;
  }
  // k backs up to the lead byte of the UTF-8 sequence holding i, so code page 936 compares whole
  // characters.
  std::size_t k = i;
  while (k > 0 && (static_cast<unsigned char>(a[k]) & 0xC0) == 0x80) --k;
  std::string ra = ascii::Lower(TrimTrailingBlanks(a.substr(k)));
  std::string rb = ascii::Lower(TrimTrailingBlanks(b.substr(k)));
  try {
    const int c = cp936::Compare(ra, rb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  } catch (const std::exception&) {
    // If the code page comparison throws, the lowered, trimmed rests are ordered byte by byte.
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
  }
}

}  // namespace

int CompareText(std::string_view a, std::string_view b) {
  // Every index lookup on a text key lands here, and keys mostly share their first bytes:
  // equal bytes are passed in bulk, case is folded only where bytes differ.
  const std::size_t common = std::min(a.size(), b.size());
  // Bytes that differ only in ASCII case are passed one at a time, and the scan then resumes in
  // bulk. For example, "Apple" against "apricot" passes the 'A'/'a' pair and stops at 'p' versus
  // 'r', giving -1.
  std::size_t i = FirstDifference(a, b, 0, common);
  while (i < common) {
    const char ca = ascii::ToLower(a[i]), cb = ascii::ToLower(b[i]);
    if (ca != cb) {
      // Two ASCII bytes that are no blanks decide it alone.
      const auto ua = static_cast<unsigned char>(ca), ub = static_cast<unsigned char>(cb);
      if (ua < 0x80 && ub < 0x80 && ca != ' ' && cb != ' ') return ua < ub ? -1 : 1;
      // Blanks and non-ASCII bytes need padding or double-byte rules, so the comparison goes to
      // CompareTextFrom.
      break;
    }
    i = FirstDifference(a, b, i + 1, common);
  }
  return CompareTextFrom(a, b, i);
}

std::string TextKey(std::string_view text) {
  // Pure ASCII keys are the lowered, trimmed text, so byte order on keys ignores case and trailing
  // blanks.
  std::string key = ascii::Lower(TrimTrailingBlanks(text));
  if (std::all_of(key.begin(), key.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return key;
  try {
    return cp936::SortKey(key);
  } catch (const std::exception&) {
    // Compared byte for byte, as CompareText does; no sort key begins with two 0xFF bytes.
    return "\xFF\xFF" + key;
  }
}

bool LikeMatch(std::string_view textUtf8, std::string_view patternUtf8,
               std::optional<char32_t> escape) {
  // Only the text loses trailing blanks; a pattern "a " still needs a blank, so it does not match
  // "a".
  const std::u32string text = DecodeLenient(TrimTrailingBlanks(textUtf8));
  const std::u32string pat = DecodeLenient(patternUtf8);
  // Compile the pattern into single-character matchers and % markers.
  struct Item {
    enum Kind { Literal, Any, Set, Percent } kind;
    explicit Item(Kind k, char32_t c = 0) : kind(k), ch(c) {}
    char32_t ch = 0;
    bool negate = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;
  };
  std::vector<Item> items;
  for (std::size_t i = 0; i < pat.size(); ++i) {
    const char32_t c = pat[i];
    // An escape character at the very end of the pattern is handled by the branches below as an
    // ordinary character.
    if (escape && c == *escape && i + 1 < pat.size()) {
      items.emplace_back(Item::Literal, Fold(pat[++i]));
    } else if (c == '%') {
      // Runs of % collapse into one marker, so backtracking has one resume point per run.
      if (items.empty() || items.back().kind != Item::Percent) items.emplace_back(Item::Percent);
    } else if (c == '_') {
      items.emplace_back(Item::Any);
    } else if (c == '[') {
      const std::size_t end = pat.find(U']', i + 1);
      // An unclosed '[' or an empty "[]" makes '[' a literal; in "[]" the ']' then becomes its own
      // literal.
      if (end == std::u32string::npos || end == i + 1) {
        items.emplace_back(Item::Literal, c);
        continue;
      }
      Item set(Item::Set);
      std::size_t j = i + 1;
      if (j < end && pat[j] == '^') {
        set.negate = true;
        ++j;
      }
      for (; j < end; ++j) {
        // A range needs a character after '-' before the ']', so in "[a-]" the '-' is a member.
        if (j + 2 < end && pat[j + 1] == '-') {
          set.ranges.emplace_back(Fold(pat[j]), Fold(pat[j + 2]));
          j += 2;
        } else {
          set.ranges.emplace_back(Fold(pat[j]), Fold(pat[j]));
        }
      }
      items.push_back(std::move(set));
      i = end;
    } else {
      items.emplace_back(Item::Literal, Fold(c));
    }
  }
  auto matches = [&](const Item& item, char32_t raw) {
    const char32_t c = Fold(raw);
    switch (item.kind) {
      case Item::Literal:
        return c == item.ch;
      case Item::Any:
        return true;
      case Item::Set: {
        bool in = false;
        for (auto [lo, hi] : item.ranges) {
          if (c >= lo && c <= hi) in = true;
        }
        return in != item.negate;
      }
      case Item::Percent:
        return false;
    }
    return false;
  };
  std::size_t t = 0, p = 0;
  std::size_t starP = std::string::npos, starT = 0;
  // On a mismatch, the last % absorbs one more text character and matching restarts from the item
  // after it. Only the latest % is remembered, which is enough because an earlier % can never need
  // a longer run.
  while (t < text.size()) {
    if (p < items.size() && items[p].kind == Item::Percent) {
      starP = p++;
      starT = t;
    } else if (p < items.size() && matches(items[p], text[t])) {
      ++p;
      ++t;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < items.size() && items[p].kind == Item::Percent) ++p;
  return p == items.size();
}

// Returns a 1-based character position (not a byte offset), or 0 when there is no match; an empty
// needle also gives 0. A start below 1 counts as 1, so searching for "B" in "aéb" gives 3.
std::int64_t FindChars(std::string_view needle, std::string_view haystack, std::int64_t start) {
  if (needle.empty()) return 0;
  const std::u32string h = DecodeLenient(haystack);
  const std::u32string n = DecodeLenient(needle);
  if (start < 1) start = 1;
  for (std::size_t i = static_cast<std::size_t>(start - 1); i + n.size() <= h.size(); ++i) {
    bool same = true;
    for (std::size_t j = 0; j < n.size() && same; ++j) same = Fold(h[i + j]) == Fold(n[j]);
    if (same) return static_cast<std::int64_t>(i) + 1;
  }
  return 0;
}

std::string ReplaceNoCase(std::string_view text, std::string_view find, std::string_view with) {
  // An empty find would match everywhere without advancing, so the text is returned unchanged.
  if (find.empty()) return std::string(text);
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = ascii::FindNoCase(text, find, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(with);
    // The search resumes after the match, so matches never overlap and the inserted text is not
    // rescanned: "aAa" with "aa" replaced by "x" gives "xa".
    pos = hit + find.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace tolvaren::db::dialect
