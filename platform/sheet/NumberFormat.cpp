/*
 * Turns numbers and text into the strings a spreadsheet cell shows under a number format. A format
 * is split into at most four sections at unquoted semicolons, and ParseSection turns each one into
 * tokens plus flags. Parses, failed ones included, are cached per thread. FormatNumber picks a
 * section by sign or zero and sends it to the date, fraction, digit or General renderer;
 * FormatText uses the fourth section, or a first section that holds @. Number digits come from
 * Shown, which keeps at most 15 significant digits, and FixedText rounds those decimal digits
 * rather than the binary double.
 */
#include "platform/sheet/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "platform/sheet/SheetTypes.h"
#include "platform/text/Ascii.h"

namespace tolvaren::numfmt {

namespace {

// A fraction's digits are Numerator and Denominator; the integer placeholders before them
// (if any) show the whole part.
enum class Tok {
  Literal,
  IntDigit,
  Point,
  FracDigit,
  Exponent,
  Numerator,
  Slash,
  Denominator,
  Date,
  Text,
  General
};

// Which fields a token uses depends on its kind; Numerator and Denominator tokens keep their
// placeholder in ch, just as IntDigit and FracDigit do.
struct Token {
  Tok kind;
  std::string text;  // literal text, or the date code ("yyyy", "m", "M" minute, "AMPM", ...)
  char ch = 0;       // placeholder character, or exponent sign
  int count = 0;     // exponent digits
};

// One semicolon-separated part of a format: its tokens in order plus flags set while scanning,
// which decide the renderer FormatNumber picks.
struct Section {
  std::vector<Token> tokens;
  // Set by a colour name in brackets such as [Red]; FormatNumber and FormatText hand it back with
  // the text.
  std::optional<std::uint32_t> color;
  // Number of % signs; each multiplies the value by 100 before it is shown.
  int percent = 0;
  // Number of commas that follow a placeholder without a placeholder after them; each divides the
  // value by 1000, so "0," shows 1234567 as 1235.
  int scaleThousands = 0;
  // True once a comma stands between integer placeholders before the point, as in "#,##0".
  bool thousands = false;
  bool hasDigits = false;
  bool hasDate = false;
  bool hasText = false;
  bool hasGeneral = false;
  bool hasExponent = false;
  bool fraction = false;
};

// When error is not empty the format is invalid, and sections then holds only the sections parsed
// before the failing one.
struct Parsed {
  std::vector<Section> sections;
  std::string error;
};

bool IsPlaceholder(char c) {
  return c == '0' || c == '#' || c == '?';
}

// Compares case-insensitively against eight names; an unknown name gives nullopt, which
// ParseSection reports as an unsupported bracket.
std::optional<std::uint32_t> ColorByName(std::string_view name) {
  struct Entry {
    const char* name;
    std::uint32_t rgb;
  };
  static const Entry kColors[] = {{"black", 0x000000}, {"blue", 0x0000FF},    {"cyan", 0x00FFFF},
                                  {"green", 0x00FF00}, {"magenta", 0xFF00FF}, {"red", 0xFF0000},
                                  {"white", 0xFFFFFF}, {"yellow", 0xFFFF00}};
  for (const auto& e : kColors)
    if (ascii::EqualsNoCase(name, e.name)) return e.rgb;
  return std::nullopt;
}

// The size subtraction is unsigned, so pos must not exceed s.size(); callers pass an index inside
// the text.
bool StartsWithNoCase(std::string_view s, std::size_t pos, std::string_view what) {
  return s.size() - pos >= what.size() && ascii::EqualsNoCase(s.substr(pos, what.size()), what);
}

// Runs of literal text merge into one token, so RenderFraction can blank a whole literal by its
// width.
void AddLiteral(Section& sec, std::string_view text) {
  if (!sec.tokens.empty() && sec.tokens.back().kind == Tok::Literal) {
    sec.tokens.back().text += text;
  } else {
    sec.tokens.push_back({Tok::Literal, std::string(text)});
  }
}

// Scans one section from left to right, appending tokens and setting flags. It returns the first
// problem as text, or an empty string when the section is usable. After the scan it rejects
// mixtures that no renderer handles. It then rewrites month codes that stand for minutes.
std::string ParseSection(std::string_view f, Section& sec) {
  // After the first Point, placeholders become FracDigit instead of IntDigit.
  bool seenPoint = false;
  for (std::size_t i = 0; i < f.size();) {
    char c = f[i];
    // Quoted text is copied without its quotes; nothing inside it can escape a quote.
    if (c == '"') {
      auto end = f.find('"', i + 1);
      if (end == std::string_view::npos) return "unterminated quoted text";
      AddLiteral(sec, f.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '\\' || c == '_' || c == '*') {
      if (i + 1 >= f.size()) return std::string("\"") + c + "\" at the end of the format";
      // Skip one whole UTF-8 character after the marker.
      std::size_t n = 1;
      while (i + 1 + n < f.size() && (static_cast<unsigned char>(f[i + 1 + n]) & 0xC0) == 0x80) ++n;
      if (c == '\\') AddLiteral(sec, f.substr(i + 1, n));
      if (c == '_') AddLiteral(sec, " ");
      i += 1 + n;
    } else if (c == '[') {
      auto end = f.find(']', i + 1);
      if (end == std::string_view::npos) return "unterminated [";
      std::string_view inner = f.substr(i + 1, end - i - 1);
      // Only the text between $ and the first dash is shown, so "[$kr-x]" yields the literal "kr".
      // Any other bracket is an error unless it names a colour.
      if (!inner.empty() && inner[0] == '$') {
        auto dash = inner.find('-');
        AddLiteral(sec, inner.substr(1, dash == std::string_view::npos ? inner.npos : dash - 1));
      } else if (auto color = ColorByName(inner)) {
        sec.color = color;
      } else {
        return "unsupported [" + std::string(inner) + "]";
      }
      i = end + 1;
    } else if (IsPlaceholder(c)) {
      sec.hasDigits = true;
      // After E+ or E-, placeholders add exponent digits to the last token's count instead of
      // adding tokens.
      if (sec.hasExponent) {
        sec.tokens.back().count++;
      } else if (sec.fraction) {
        // In a fraction, placeholders may only follow the slash or other denominator placeholders,
        // so "# ?/? 0" is rejected.
        const Tok last = sec.tokens.back().kind;
        if (last != Tok::Slash && last != Tok::Denominator) return "digits after a fraction";
        sec.tokens.push_back({Tok::Denominator, "", c});
      } else {
        sec.tokens.push_back({seenPoint ? Tok::FracDigit : Tok::IntDigit, "", c});
      }
      ++i;
    } else if (c == '/' && !sec.tokens.empty() &&
               (sec.tokens.back().kind == Tok::IntDigit ||
                sec.tokens.back().kind == Tok::FracDigit) &&
               i + 1 < f.size() &&
               (IsPlaceholder(f[i + 1]) || (f[i + 1] >= '1' && f[i + 1] <= '9'))) {
      if (seenPoint || sec.hasExponent) return "a fraction with a decimal point or an exponent";
      if (!IsPlaceholder(f[i + 1])) return "a fraction with a fixed denominator";
      // The placeholders just before the slash are the numerator's.
      for (std::size_t k = sec.tokens.size(); k-- > 0 && sec.tokens[k].kind == Tok::IntDigit;)
        sec.tokens[k].kind = Tok::Numerator;
      sec.tokens.push_back({Tok::Slash});
      sec.fraction = true;
      ++i;
    } else if (c == '.') {
      // A dot becomes the decimal point only once, before any exponent and beside a placeholder;
      // otherwise it is literal text, as in "d.m.yy".
      bool nextDigit = i + 1 < f.size() && IsPlaceholder(f[i + 1]);
      bool prevDigit = !sec.tokens.empty() && sec.tokens.back().kind == Tok::IntDigit;
      if (!seenPoint && !sec.hasExponent && (nextDigit || prevDigit)) {
        seenPoint = true;
        sec.tokens.push_back({Tok::Point});
      } else {
        AddLiteral(sec, ".");
      }
      ++i;
    } else if (c == ',') {
      // A comma between integer placeholders asks for grouping. A comma after any placeholder
      // without one following scales by 1000, and the rest are literal.
      bool prevDigit = !sec.tokens.empty() && (sec.tokens.back().kind == Tok::IntDigit ||
                                               sec.tokens.back().kind == Tok::FracDigit);
      bool nextDigit = i + 1 < f.size() && IsPlaceholder(f[i + 1]);
      if (prevDigit && nextDigit && !seenPoint) {
        sec.thousands = true;
      } else if (prevDigit) {
        sec.scaleThousands++;
      } else {
        AddLiteral(sec, ",");
      }
      ++i;
    } else if (c == '%') {
      // The sign is kept as literal text, and RenderDigits shifts the decimal point by two places
      // for each one.
      sec.percent++;
      AddLiteral(sec, "%");
      ++i;
    } else if ((c == 'E' || c == 'e') && i + 1 < f.size() && (f[i + 1] == '+' || f[i + 1] == '-') &&
               sec.hasDigits && !sec.hasExponent) {
      sec.hasExponent = true;
      sec.tokens.push_back({Tok::Exponent, "", f[i + 1], 0});
      i += 2;
    } else if (StartsWithNoCase(f, i, "General")) {
      sec.hasGeneral = true;
      sec.tokens.push_back({Tok::General});
      i += 7;
    } else if (StartsWithNoCase(f, i, "AM/PM") || StartsWithNoCase(f, i, "A/P")) {
      sec.hasDate = true;
      std::size_t n = StartsWithNoCase(f, i, "AM/PM") ? 5 : 3;
      sec.tokens.push_back({Tok::Date, n == 5 ? "AMPM" : "AP"});
      i += n;
    } else if (c == '@') {
      sec.hasText = true;
      sec.tokens.push_back({Tok::Text});
      ++i;
    } else if (std::string_view("yYmMdDhHsS").find(c) != std::string_view::npos) {
      char lower = static_cast<char>(c | 0x20);
      std::size_t n = 0;
      while (i + n < f.size() && (f[i + n] | 0x20) == lower) ++n;
      sec.hasDate = true;
      sec.tokens.push_back({Tok::Date, std::string(n, lower)});
      i += n;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      return std::string("unknown code \"") + c + "\"";
    } else {
      // Any other character, one whole UTF-8 sequence, is literal.
      std::size_t n = 1;
      while (i + n < f.size() && (static_cast<unsigned char>(f[i + n]) & 0xC0) == 0x80) ++n;
      AddLiteral(sec, f.substr(i, n));
      i += n;
    }
  }
  // Only checked when the Exponent token is last; "0E+" fails here.
  if (sec.hasExponent && sec.tokens.back().kind == Tok::Exponent && sec.tokens.back().count == 0)
    return "exponent without digits";
  if (sec.hasDate && sec.hasDigits) return "date codes mixed with digit placeholders";
  if (sec.fraction && (seenPoint || sec.hasExponent))
    return "a fraction with a decimal point or an exponent";
  if (sec.hasGeneral && (sec.hasDigits || sec.hasDate)) return "General mixed with other codes";
  // An "m" next to hours or seconds means minutes.
  for (std::size_t k = 0; k < sec.tokens.size(); ++k) {
    Token& t = sec.tokens[k];
    if (t.kind != Tok::Date || t.text[0] != 'm' || t.text.size() > 2) continue;
    bool afterHour = false, beforeSecond = false;
    for (std::size_t j = k; j-- > 0;)
      if (sec.tokens[j].kind == Tok::Date) {
        afterHour = sec.tokens[j].text[0] == 'h';
        break;
      }
    for (std::size_t j = k + 1; j < sec.tokens.size(); ++j)
      if (sec.tokens[j].kind == Tok::Date) {
        beforeSecond = sec.tokens[j].text[0] == 's';
        break;
      }
    if (afterHour || beforeSecond) t.text = t.text.size() == 1 ? "M" : "MM";
  }
  return {};
}

// Splits at semicolons that are outside quotes and brackets and are not escaped, so "\;" and ";"
// inside quotes stay in their section. An empty format, or an empty part such as the middle one in
// "0;;0", gives a section with no tokens. The first section error stops the parse.
Parsed Parse(std::string_view format) {
  Parsed p;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  bool quoted = false, bracket = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (quoted) {
      if (c == '"') quoted = false;
    } else if (bracket) {
      if (c == ']') bracket = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[') {
      bracket = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      // Skips the escaped byte; continuation bytes of a longer character can never be a semicolon.
      ++i;
    } else if (c == ';') {
      parts.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(format.substr(start));
  if (parts.size() > 4) {
    p.error = "more than four sections";
    return p;
  }
  for (auto part : parts) {
    Section sec;
    std::string err = ParseSection(part, sec);
    if (!err.empty()) {
      p.error = err;
      return p;
    }
    p.sections.push_back(std::move(sec));
  }
  return p;
}

// Looks formats up linearly and keeps at most 32. A hit does not move its entry, so the oldest
// inserted entry is the one dropped. Erasing shifts the vector and adding may reallocate it, so a
// returned reference must not be used after another call on the same thread.
const Parsed& ParseCached(std::string_view format) {
  // Sheets use a handful of formats; keep the last few parsed.
  thread_local std::vector<std::pair<std::string, Parsed>> cache;
  for (auto& [f, p] : cache)
    if (f == format) return p;
  if (cache.size() >= 32) cache.erase(cache.begin());
  cache.emplace_back(std::string(format), Parse(format));
  return cache.back().second;
}

// Inserts a comma before every group of three characters counted from the right: "1234567" gives
// "1,234,567".
std::string GroupThousands(const std::string& digits) {
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    out += digits[i];
    int left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out += ',';
  }
  return out;
}

// A finite value (not negative) as a spreadsheet shows it: value = 0.digits x 10^point. The
// digits are those of the shortest text that reads back as the value where that has at most
// 15, else of the value rounded to 15 significant digits: for every normal number the same
// digits, and a subnormal number keeps only the digits it has. No trailing zeros; zero has
// none.
struct ShownDigits {
  std::string digits;
  // For example, 1234.5 is digits "12345" with point 4, and 0.05 is digits "5" with point -1.
  int point = 0;
};

// Prints the shortest round-trip scientific form. If its mantissa has more than 15 digits (the 'e'
// lies past index 16), it prints again with 14 decimals, which gives 15 significant digits. It
// then drops the dot and trailing zeros and reads the exponent. 1234.5 prints as "1.2345e+03":
// digits "12345", point 4. Zero and non-finite values give empty digits and point 0.
ShownDigits Shown(double a) {
  ShownDigits d;
  if (a == 0 || !std::isfinite(a)) return d;
  char buf[64];
  auto written = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  if (std::string_view(buf, written.ptr - buf).find('e') > 16)  // more than 15 digits
    written = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
  const std::string_view text(buf, written.ptr - buf);
  const std::size_t e = text.find('e');
  for (char c : text.substr(0, e))
    if (c != '.') d.digits += c;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  int exponent = 0;
  // The '+' is skipped because integer from_chars does not accept a leading plus.
  const char* from = text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0);
  std::from_chars(from, text.data() + text.size(), exponent);
  d.point = exponent + 1;
  return d;
}

// The shown value rounded half away from zero to `decimals` places (at least 0), written as
// "%.*f" writes it: "1234.50". Digits beyond the shown ones are zeros.
std::string FixedText(const ShownDigits& d, int decimals) {
  // keep is how many digits stand before the cut. If it is at least the digit count the digits are
  // padded with zeros, if it is negative the result is zero, and otherwise the next digit rounds.
  // {"12345",4} with 0 decimals keeps "1234" and rounds up on the 5 to "1235". {"995",1} with 1
  // decimal carries "99" to "100", which gives "10.0".
  const long long keep = static_cast<long long>(d.point) + decimals;
  const auto size = static_cast<long long>(d.digits.size());
  std::string n;  // the rounded value times 10^decimals
  if (d.digits.empty()) {
    // Zero.
  } else if (keep >= size) {
    n = d.digits + std::string(static_cast<std::size_t>(keep - size), '0');
  } else if (keep >= 0) {
    n = d.digits.substr(0, static_cast<std::size_t>(keep));
    if (d.digits[static_cast<std::size_t>(keep)] >= '5') {
      std::size_t i = n.size();
      while (i > 0 && n[i - 1] == '9') n[--i] = '0';
      if (i == 0) {
        n.insert(n.begin(), '1');
      } else {
        ++n[i - 1];
      }
    }
  }
  if (n.empty()) n = "0";
  if (decimals <= 0) return n;
  const auto places = static_cast<std::size_t>(decimals);
  // Leading zeros ensure at least one integer digit: "5" with 2 decimals becomes "005", then
  // "0.05".
  if (n.size() <= places) n.insert(0, places + 1 - n.size(), '0');
  n.insert(n.size() - places, 1, '.');
  return n;
}

// The texts of the integer placeholders for the integer digits (right-aligned to them). Where
// the placeholders stand together the first holds the whole region, thousands grouped when
// asked, and the others are empty; otherwise each holds its own digit (the first also those
// beyond the placeholders).
std::vector<std::string> IntegerPlaces(const Section& sec, const std::string& intDigits) {
  int intCount = 0;
  for (const auto& t : sec.tokens) intCount += t.kind == Tok::IntDigit;
  // A gap is any token between the first and last integer placeholder. Grouping commas leave no
  // token, so "#,##0" still counts as contiguous while "0-00" does not.
  bool contiguous = true;
  {
    int seen = 0;
    bool gap = false;
    for (const auto& t : sec.tokens) {
      if (t.kind == Tok::IntDigit) {
        if (gap && seen > 0) contiguous = false;
        ++seen;
        gap = false;
      } else if (seen > 0 && seen < intCount) {
        gap = true;
      }
    }
  }
  const int L = static_cast<int>(intDigits.size());
  // Placeholder i takes the digit at L - intCount + i, and the first one also takes any extra
  // leading digits. "12345" under three placeholders gives "123", "4", "5". A place with no digit
  // shows "0" under 0, a blank under ?, and nothing under #.
  auto placeChar = [&](int i, char ph) -> std::string {
    int pos = L - intCount + i;
    std::string s;
    if (i == 0 && L > intCount) s = intDigits.substr(0, L - intCount);
    if (pos >= 0) {
      s += intDigits[pos];
    } else if (ph == '0') {
      s += '0';
    } else if (ph == '?') {
      s += ' ';
    }
    return s;
  };
  std::vector<std::string> places;
  for (const auto& t : sec.tokens)
    if (t.kind == Tok::IntDigit) places.push_back(placeChar(static_cast<int>(places.size()), t.ch));
  if (contiguous && !places.empty()) {
    std::string region;
    for (auto& place : places) region += std::exchange(place, {});
    if (sec.thousands) {
      // Blanks from ? are left out of the grouping so no comma lands among them; zeros from 0 are
      // grouped, so "0,000" shows 5 as "0,005".
      std::size_t firstDigit = region.find_first_not_of(' ');
      if (firstDigit != std::string::npos)
        region = region.substr(0, firstDigit) + GroupThousands(region.substr(firstDigit));
    }
    places.front() = std::move(region);
  }
  return places;
}

std::string RenderDigits(const Section& sec, double a, bool negative) {
  // Percent and thousands scaling move the decimal point of the digits shown.
  ShownDigits shown = Shown(a);
  shown.point += 2 * sec.percent - 3 * sec.scaleThousands;
  int intCount = 0, fracCount = 0;
  for (const auto& t : sec.tokens) {
    if (t.kind == Tok::IntDigit) ++intCount;
    if (t.kind == Tok::FracDigit) ++fracCount;
  }
  int exponent = 0;
  std::string fixed;
  if (sec.hasExponent && !shown.digits.empty()) {
    // Engineering notation applies when the section starts with # and has several integer
    // placeholders; the exponent is then a multiple of their count, as in "##0.0E+0".
    bool engineering = intCount > 1 && !sec.tokens.empty() &&
                       sec.tokens.front().kind == Tok::IntDigit && sec.tokens.front().ch == '#';
    const int step = engineering ? intCount : 1;
    const int first = shown.point - 1;  // the exponent of the first digit
    // Division truncates toward zero, so negative exponents are first lowered by step - 1 to round
    // down. With step 3, first 4 gives 3 and first -1 gives -3.
    exponent = (first >= 0 ? first : first - (step - 1)) / step * step;
    ShownDigits mantissa = shown;
    mantissa.point -= exponent;
    // 12345 under "0.00E+00" has first digit 4, so the mantissa has point 1 and rounds to "1.23",
    // which is shown as "1.23E+04".
    fixed = FixedText(mantissa, fracCount);
    // Rounding may carry the mantissa to the next power.
    if (static_cast<int>(fixed.find('.') == std::string::npos ? fixed.size() : fixed.find('.')) >
        step) {
      exponent += step;
      mantissa.point -= step;
      fixed = FixedText(mantissa, fracCount);
    }
  } else {
    // Zero under an exponent format comes here too: no digits, so exponent stays 0 and "0.00E+00"
    // shows "0.00E+00".
    fixed = FixedText(shown, fracCount);
  }
  auto point = fixed.find('.');
  std::string intDigits = fixed.substr(0, point);
  std::string fracDigits = point == std::string::npos ? "" : fixed.substr(point + 1);
  // An integer part of "0" is dropped so that # shows nothing for values below 1 ("#.00" gives
  // ".50"), while 0 placeholders still supply their zero.
  if (intDigits == "0") intDigits.clear();

  // Trailing fraction digits under # vanish, under ? become blanks.
  std::vector<char> fracPlace;
  for (const auto& t : sec.tokens)
    if (t.kind == Tok::FracDigit) fracPlace.push_back(t.ch);
  std::string fracOut = fracDigits;
  // fracDigits has one digit per fraction placeholder. The loop stops at the first nonzero digit
  // or 0 placeholder from the right, and trailing zeros under # are marked \x01 and skipped when
  // writing. 1.5 under "0.0#" shows "1.5", and 1 under "0.##" shows "1.".
  for (int j = static_cast<int>(fracOut.size()) - 1; j >= 0; --j) {
    if (fracOut[j] != '0' || fracPlace[j] == '0') break;
    fracOut[j] = fracPlace[j] == '?' ? ' ' : '\x01';
  }

  const std::vector<std::string> places = IntegerPlaces(sec, intDigits);
  // The minus sign needs a nonzero shown digit, so -0.001 under "0.00" shows "0.00". The sign
  // comes before any leading literal: -5 under "$0" gives "-$5".
  bool allZero = fixed.find_first_of("123456789") == std::string::npos;
  std::string out;
  if (negative && !allZero) out += '-';
  std::size_t intIndex = 0;
  int fracIndex = 0;
  for (const auto& t : sec.tokens) {
    switch (t.kind) {
      case Tok::Literal:
        out += t.text;
        break;
      case Tok::IntDigit:
        out += places[intIndex++];
        break;
      case Tok::Point:
        out += '.';
        break;
      case Tok::FracDigit:
        if (fracOut[fracIndex] != '\x01') out += fracOut[fracIndex];
        ++fracIndex;
        break;
      // The marker is always upper-case E. A negative exponent always gets '-', and '+' is written
      // only for E+. The digits are zero-padded to the placeholder count.
      case Tok::Exponent: {
        out += 'E';
        if (exponent < 0) {
          out += '-';
        } else if (t.ch == '+') {
          out += '+';
        }
        std::string e = std::to_string(std::abs(exponent));
        while (static_cast<int>(e.size()) < t.count) e.insert(e.begin(), '0');
        out += e;
        break;
      }
      default:
        break;
    }
  }
  return out;
}

// The fraction nearest to x (not negative) whose denominator is at most maxDenominator (of
// two as near the one with the smaller denominator), from the continued fraction of x.
std::pair<std::uint64_t, std::uint64_t> NearestFraction(long double x,
                                                        std::uint64_t maxDenominator) {
  // p1/q1 is the latest convergent and p0/q0 the one before, starting from 0/1 and 1/0. A first
  // step always gives q1 = 1.
  std::uint64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  long double rest = x;
  for (int step = 0; step < 64; ++step) {
    const long double whole = std::floor(rest);
    // Larger partial quotients would overflow the 64-bit products below.
    if (whole > 0x1p62L) break;
    const auto a = static_cast<std::uint64_t>(whole);
    // Checked by division so that a*q1 cannot overflow; the loop stops before the next
    // convergent's denominator would pass the limit.
    if (q1 != 0 && a > (maxDenominator - q0) / q1) break;
    const std::uint64_t p2 = p0 + a * p1, q2 = q0 + a * q1;
    if (q2 > maxDenominator) break;
    p0 = p1;
    q0 = q1;
    p1 = p2;
    q1 = q2;
    const long double fraction = rest - whole;
    // A remainder this small means x is reached exactly.
    if (fraction < 1e-18L) break;
    rest = 1 / fraction;
  }
  if (q1 == 0) return {0, 1};  // x beyond every whole number a fraction can show
  // The best of the fractions between the last two convergents.
  const std::uint64_t k = (maxDenominator - q0) / q1;
  const std::uint64_t p = p0 + k * p1, q = q0 + k * q1;
  const long double errorLast = std::fabs(x - static_cast<long double>(p1) / q1);
  const long double errorBetween = std::fabs(x - static_cast<long double>(p) / q);
  if (errorBetween < errorLast || (errorBetween == errorLast && q < q1)) return {p, q};
  return {p1, q1};
}

// Placeholders' texts for digits: right-aligned (a numerator) or left-aligned (a denominator);
// a place without a digit shows "0" under 0 and a blank under ?, and nothing under #.
std::string PlacedDigits(const std::string& digits, const std::vector<char>& places,
                         bool alignRight) {
  std::string pad;
  // Each place beyond the digits adds padding on the side away from the slash; digits longer than
  // the places are kept in full. A 0 place in a denominator pads with a blank, so "4" under "00"
  // gives "4 ".
  for (std::size_t i = digits.size(); i < places.size(); ++i) {
    const char ph = alignRight ? places[places.size() - 1 - i] : places[i];
    if (ph == '0') pad += alignRight ? '0' : ' ';
    if (ph == '?') pad += ' ';
  }
  return alignRight ? pad + digits : digits + pad;
}

// Code points of a UTF-8 text: the blanks that stand in for it.
std::size_t Width(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// A fraction section: the whole part under the integer placeholders (if any) and the nearest
// fraction whose denominator has at most as many digits as the denominator's placeholders.
// A fraction that comes to nothing leaves blanks where it would stand, the whole part shown
// even when it is 0; without a whole part a fraction may be more than one (3/2).
std::string RenderFraction(const Section& sec, double a, bool negative) {
  // Unlike RenderDigits, the value itself is scaled here.
  for (int i = 0; i < sec.percent; ++i) a *= 100;
  for (int i = 0; i < sec.scaleThousands; ++i) a /= 1000;
  std::vector<char> numeratorPlaces, denominatorPlaces;
  bool hasWhole = false;
  for (const auto& t : sec.tokens) {
    if (t.kind == Tok::Numerator) numeratorPlaces.push_back(t.ch);
    if (t.kind == Tok::Denominator) denominatorPlaces.push_back(t.ch);
    hasWhole = hasWhole || t.kind == Tok::IntDigit;
  }
  // Denominators of more digits than a value shows would only show the error of its digits.
  const int denominatorDigits = std::min<int>(static_cast<int>(denominatorPlaces.size()), 15);
  std::uint64_t maxDenominator = 1;
  for (int i = 0; i < denominatorDigits; ++i) maxDenominator *= 10;
  --maxDenominator;

  std::string whole, numerator = "0", denominator = "1";
  bool nothing = true;  // no fraction to show
  // Beyond 2^53 a value has no fraction; a numerator stays within 2^62.
  const double largest = hasWhole ? 0x1p53 : 0x1p62 / static_cast<double>(maxDenominator + 1);
  if (!std::isfinite(a) || a >= largest) {
    // No fraction left: the digits shown, beyond the fifteenth zeros.
    (hasWhole ? whole : numerator) = FixedText(Shown(a), 0);
  } else {
    double wholePart = hasWhole ? std::floor(a) : 0;
    auto [n, d] = NearestFraction(a - wholePart, maxDenominator);
    // A fraction that rounds to one joins the whole part: 2.999 under "# ?/?" finds 1/1 and shows
    // 3 with no fraction.
    if (hasWhole && n == d) {
      wholePart += 1;
      n = 0;
    }
    whole = std::to_string(static_cast<std::uint64_t>(wholePart));
    nothing = n == 0;
    // Without a whole part even zero keeps a fraction, so 0 under "?/?" shows "0/1".
    if (!nothing || !hasWhole) {
      numerator = std::to_string(n);
      denominator = std::to_string(nothing ? 1 : d);
    }
    // The whole part is left to # and ? when a fraction follows it.
    if (whole == "0" && !nothing) whole.clear();
  }
  // When a whole part has no fraction, every token from the whole part up to the last denominator
  // placeholder becomes blanks of its width. 3 under "# ?/?" thus shows "3" followed by four
  // blanks, keeping columns aligned.
  const bool blank = hasWhole && nothing;
  const std::vector<std::string> places = IntegerPlaces(sec, whole);
  std::size_t lastFractionToken = 0;
  for (std::size_t i = 0; i < sec.tokens.size(); ++i)
    if (sec.tokens[i].kind == Tok::Denominator) lastFractionToken = i;
  std::string out;
  // No minus when whole part and numerator are both zero or empty, so -0.01 under "# ?/?" shows
  // "0".
  const bool zero = whole.find_first_not_of('0') == std::string::npos &&
                    numerator.find_first_not_of('0') == std::string::npos;
  if (negative && !zero) out += '-';
  std::size_t intIndex = 0;
  bool afterWhole = false, numeratorDone = false, denominatorDone = false;
  for (std::size_t i = 0; i < sec.tokens.size(); ++i) {
    const Token& t = sec.tokens[i];
    switch (t.kind) {
      case Tok::Literal:
        if (blank && afterWhole && i < lastFractionToken) {
          out.append(Width(t.text), ' ');
        } else {
          out += t.text;
        }
        break;
      case Tok::IntDigit:
        out += places[intIndex++];
        afterWhole = true;
        break;
      case Tok::Numerator:
        afterWhole = true;
        if (blank) {
          out += ' ';
        } else if (!std::exchange(numeratorDone, true)) {
          out += PlacedDigits(numerator, numeratorPlaces, true);
        }
        break;
      case Tok::Slash:
        out += blank ? ' ' : '/';
        break;
      case Tok::Denominator:
        if (blank) {
          out += ' ';
        } else if (!std::exchange(denominatorDone, true)) {
          out += PlacedDigits(denominator, denominatorPlaces, false);
        }
        break;
      default:
        break;
    }
  }
  return out;
}

struct Civil {
  int year, month, day, weekday;
};

// Shifts the serial to days since a 1 March epoch and splits them into 400-year eras of 146097
// days. It then takes the year of the era and a March-based day of year, so January and February
// count toward the next year (the m <= 2 term). Consecutive serials map to consecutive Gregorian
// days.
Civil CivilFromSerial(long long serial) {
  // Days since 1970-01-01: serial 25569 is that day.
  long long z = serial - 25569 + 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long d = doy - (153 * mp + 2) / 5 + 1;
  long long m = mp < 10 ? mp + 3 : mp - 9;
  // Taking the remainder twice keeps the weekday in 0..6 for serials below 1.
  int weekday = static_cast<int>(((serial - 1) % 7 + 7) % 7);  // serial 1 (1899-12-31) is a Sunday
  return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d), weekday};
}

// Values from 0 to 9 get a leading zero; larger values print in full.
std::string Pad2(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string RenderDate(const Section& sec, double v) {
  // Negative or overly large values show hashes, and the sign of the value is never shown here.
  if (v < 0 || v > 2958465) return "#####";  // outside 1899-12-30 .. 9999-12-31
  long long days = static_cast<long long>(std::floor(v));
  // The time of day is rounded to the nearest second, and a full 86400 rolls to the next day:
  // 0.999999 is 86399.91 seconds, which gives the next day at 00:00:00.
  long long secs = std::llround((v - static_cast<double>(days)) * 86400.0);
  if (secs >= 86400) {
    ++days;
    secs -= 86400;
  }
  Civil c = CivilFromSerial(days);
  int hour = static_cast<int>(secs / 3600), minute = static_cast<int>(secs / 60 % 60),
      second = static_cast<int>(secs % 60);
  bool twelve = false;
  // Any AM/PM or A/P code switches every hour code to a twelve-hour clock.
  for (const auto& t : sec.tokens)
    if (t.kind == Tok::Date && (t.text == "AMPM" || t.text == "AP")) twelve = true;
  static const char* kMonths[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};
  static const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                "Thursday", "Friday", "Saturday"};
  std::string out;
  for (const auto& t : sec.tokens) {
    if (t.kind == Tok::Literal) {
      out += t.text;
      continue;
    }
    if (t.kind != Tok::Date) continue;
    const std::string& code = t.text;
    std::size_t n = code.size();
    switch (code[0]) {
      case 'y':
        // "y" and "yy" give the last two digits of the year, and three or more letters give the
        // full year.
        out += n <= 2 ? Pad2(c.year % 100) : std::to_string(c.year);
        break;
      case 'm':
        // One letter gives the number, two the padded number, three the abbreviation, five the
        // initial, and four or more than five the full name.
        if (n == 1)
          out += std::to_string(c.month);
        else if (n == 2)
          out += Pad2(c.month);
        else if (n == 3)
          out += std::string(kMonths[c.month - 1]).substr(0, 3);
        else if (n == 5)
          out += kMonths[c.month - 1][0];
        else
          out += kMonths[c.month - 1];
        break;
      case 'M':
        out += n == 1 ? std::to_string(minute) : Pad2(minute);
        break;
      case 'd':
        if (n == 1)
          out += std::to_string(c.day);
        else if (n == 2)
          out += Pad2(c.day);
        else if (n == 3)
          out += std::string(kDays[c.weekday]).substr(0, 3);
        else
          out += kDays[c.weekday];
        break;
      case 'h': {
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        int h = twelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
        out += n == 1 ? std::to_string(h) : Pad2(h);
        break;
      }
      case 's':
        out += n == 1 ? std::to_string(second) : Pad2(second);
        break;
      case 'A':
        out += code == "AMPM" ? (hour < 12 ? "AM" : "PM") : (hour < 12 ? "A" : "P");
        break;
    }
  }
  return out;
}

// Throws SheetError naming the format and the parse problem; otherwise returns the cached parse.
const Parsed& ValidParsed(std::string_view format) {
  const Parsed& p = ParseCached(format);
  if (!p.error.empty())
    throw SheetError("invalid number format \"" + std::string(format) + "\": " + p.error);
  return p;
}

}  // namespace

// Returns the parse problem, or an empty string for a usable format; the empty format counts as
// valid.
std::string Check(std::string_view format) {
  return ParseCached(format).error;
}

bool IsValid(std::string_view format) {
  return Check(format).empty();
}

// Rounds the shown digits rather than the binary value: 2.675 gives "2.68" because its shown
// digits are "2675".
std::string RoundedFixed(double a, int decimals) {
  return FixedText(Shown(a), decimals);
}

// Uses at most 15 significant digits. Following the printf %g rule, scientific form appears when
// the decimal exponent is below -4 or at least 15. The exponent marker becomes E with its sign, so
// 1e20 shows as "1E+20".
std::string General(double value) {
  if (std::isnan(value)) return "#NUM!";
  if (std::isinf(value)) return "#NUM!";
  if (value == 0) return "0";
  char buf[64];
  const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string s(buf, written.ptr);
  auto e = s.find('e');
  if (e == std::string::npos) return s;
  std::string mant = s.substr(0, e);
  char sign = s[e + 1];
  std::string digits = s.substr(e + 2);
  while (digits.size() > 2 && digits[0] == '0') digits.erase(0, 1);
  return mant + "E" + sign + digits;
}

// A negative value uses the second section when there is one, and that section supplies its own
// sign. Zero uses the third section when there are three or more. Every other value uses the first
// section, which adds a minus sign for negatives. Date sections get the signed value, so negative
// dates show hashes.
Rendered FormatNumber(double value, std::string_view format) {
  if (format.empty()) return {General(value), std::nullopt};
  const Parsed& p = ValidParsed(format);
  const auto& secs = p.sections;
  const Section* sec = &secs[0];
  bool negative = value < 0;
  double a = std::fabs(value);
  bool signFromSection = false;
  if (secs.size() >= 2 && value < 0) {
    sec = &secs[1];
    signFromSection = true;
  } else if (secs.size() >= 3 && value == 0) {
    sec = &secs[2];
  }
  Rendered r;
  r.color = sec->color;
  if (sec->hasDate) {
    r.text = RenderDate(*sec, value);
  } else if (sec->fraction) {
    r.text = RenderFraction(*sec, a, negative && !signFromSection);
  } else if (sec->hasDigits) {
    r.text = RenderDigits(*sec, a, negative && !signFromSection);
  } else if (sec->hasGeneral || (sec->hasText && !sec->hasDigits)) {
    // @ in a number section shows the value in General form, like General does.
    std::string g = General(signFromSection ? a : value);
    for (const auto& t : sec->tokens) {
      if (t.kind == Tok::Literal) r.text += t.text;
      if (t.kind == Tok::General || t.kind == Tok::Text) r.text += g;
    }
  } else {
    // Literals only, e.g. a "-" zero section.
    if (negative && !signFromSection) r.text += '-';
    for (const auto& t : sec->tokens)
      if (t.kind == Tok::Literal) r.text += t.text;
  }
  return r;
}

// Text is formatted by the fourth section, or by a first section holding @; otherwise it comes
// back unchanged and without colour. Under "0;-0;0;\"Item: \"@" the text "x" shows as "Item: x".
Rendered FormatText(std::string_view text, std::string_view format) {
  if (format.empty()) return {std::string(text), std::nullopt};
  const Parsed& p = ValidParsed(format);
  const Section* sec = nullptr;
  if (p.sections.size() == 4) {
    sec = &p.sections[3];
  } else if (p.sections[0].hasText) {
    sec = &p.sections[0];
  }
  if (!sec) return {std::string(text), std::nullopt};
  Rendered r;
  r.color = sec->color;
  for (const auto& t : sec->tokens) {
    if (t.kind == Tok::Literal) r.text += t.text;
    if (t.kind == Tok::Text) r.text += text;
  }
  return r;
}

// Only the first section counts, and an invalid format is never a date format.
bool IsDateFormat(std::string_view format) {
  const Parsed& p = ParseCached(format);
  return p.error.empty() && !p.sections.empty() && p.sections[0].hasDate;
}

}  // namespace tolvaren::numfmt
