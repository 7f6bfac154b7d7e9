#include "platform/sheet/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/sheet/SheetTypes.h"
#include "platform/text/Ascii.h"

namespace tolvaren::numfmt {

namespace {

enum class Tok { Literal, IntDigit, Point, FracDigit, Exponent, Date, Text, General };

struct Token {
  Tok kind;
  std::string text;  // literal text, or the date code ("yyyy", "m", "M" minute, "AMPM", ...)
  char ch = 0;       // placeholder character, or exponent sign
  int count = 0;     // exponent digits
};

struct Section {
  std::vector<Token> tokens;
  std::optional<std::uint32_t> color;
  int percent = 0;
  int scaleThousands = 0;
  bool thousands = false;
  bool hasDigits = false;
  bool hasDate = false;
  bool hasText = false;
  bool hasGeneral = false;
  bool hasExponent = false;
};

struct Parsed {
  std::vector<Section> sections;
  std::string error;
};

bool IsPlaceholder(char c) {
  return c == '0' || c == '#' || c == '?';
}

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

bool StartsWithNoCase(std::string_view s, std::size_t pos, std::string_view what) {
  return s.size() - pos >= what.size() && ascii::EqualsNoCase(s.substr(pos, what.size()), what);
}

void AddLiteral(Section& sec, std::string_view text) {
  if (!sec.tokens.empty() && sec.tokens.back().kind == Tok::Literal) {
    sec.tokens.back().text += text;
  } else {
    sec.tokens.push_back({Tok::Literal, std::string(text)});
  }
}

std::string ParseSection(std::string_view f, Section& sec) {
  bool seenPoint = false;
  for (std::size_t i = 0; i < f.size();) {
    char c = f[i];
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
      if (sec.hasExponent) {
        sec.tokens.back().count++;
      } else {
        sec.tokens.push_back({seenPoint ? Tok::FracDigit : Tok::IntDigit, "", c});
      }
      ++i;
    } else if (c == '.') {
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
      std::size_t n = 1;
      while (i + n < f.size() && (static_cast<unsigned char>(f[i + n]) & 0xC0) == 0x80) ++n;
      AddLiteral(sec, f.substr(i, n));
      i += n;
    }
  }
  if (sec.hasExponent && sec.tokens.back().kind == Tok::Exponent && sec.tokens.back().count == 0)
    return "exponent without digits";
  if (sec.hasDate && sec.hasDigits) return "date codes mixed with digit placeholders";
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

const Parsed& ParseCached(std::string_view format) {
  // Sheets use a handful of formats; keep the last few parsed.
  thread_local std::vector<std::pair<std::string, Parsed>> cache;
  for (auto& [f, p] : cache)
    if (f == format) return p;
  if (cache.size() >= 32) cache.erase(cache.begin());
  cache.emplace_back(std::string(format), Parse(format));
  return cache.back().second;
}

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

// A value written with 15 significant digits ("%.15g") as strtold reads it, where one correctly
// rounded operation on exact operands gives it: the digits as an integer times or over a power
// of ten that a long double holds exactly.
std::optional<long double> ExactlyRead(std::string_view sig) {
  static constexpr long double kPowers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                            1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                            1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L,
                                            1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
  constexpr int kLargest = 27;
  std::uint64_t digits = 0;
  int exponent = 0;
  std::size_t i = 0;
  bool point = false;
  for (; i < sig.size() && sig[i] != 'e'; ++i) {
    if (sig[i] == '.') {
      point = true;
    } else if (sig[i] >= '0' && sig[i] <= '9') {
      digits = digits * 10 + static_cast<std::uint64_t>(sig[i] - '0');
      if (point) --exponent;
    } else {
      return std::nullopt;  // inf, nan
    }
  }
  if (i < sig.size()) {
    int e = 0;
    const auto [end, ec] =
        std::from_chars(sig.data() + i + (sig[i + 1] == '+' ? 2 : 1), sig.data() + sig.size(), e);
    if (ec != std::errc() || end != sig.data() + sig.size()) return std::nullopt;
    exponent += e;
  }
  if (exponent < -kLargest || exponent > kLargest) return std::nullopt;
  const auto value = static_cast<long double>(digits);
  return exponent < 0 ? value / kPowers[-exponent] : value * kPowers[exponent];
}

std::string RenderDigits(const Section& sec, double a, bool negative) {
  for (int i = 0; i < sec.percent; ++i) a *= 100;
  for (int i = 0; i < sec.scaleThousands; ++i) a /= 1000;
  int intCount = 0, fracCount = 0;
  for (const auto& t : sec.tokens) {
    if (t.kind == Tok::IntDigit) ++intCount;
    if (t.kind == Tok::FracDigit) ++fracCount;
  }
  int exponent = 0;
  if (sec.hasExponent && a != 0) {
    exponent = static_cast<int>(std::floor(std::log10(a)));
    bool engineering = intCount > 1 && !sec.tokens.empty() &&
                       sec.tokens.front().kind == Tok::IntDigit && sec.tokens.front().ch == '#';
    int step = engineering ? intCount : 1;
    exponent = static_cast<int>(std::floor(static_cast<double>(exponent) / step)) * step;
    a /= std::pow(10.0, exponent);
    // Rounding may carry the mantissa to the next power.
    char probe[64];
    std::snprintf(probe, sizeof probe, "%.*f", fracCount, a);
    if (std::atof(probe) >= std::pow(10.0, step)) {
      exponent += step;
      a /= std::pow(10.0, step);
    }
  }
  const std::string fixed = RoundedFixed(a, fracCount);
  auto point = fixed.find('.');
  std::string intDigits = fixed.substr(0, point);
  std::string fracDigits = point == std::string::npos ? "" : fixed.substr(point + 1);
  if (intDigits == "0") intDigits.clear();

  // Trailing fraction digits under # vanish, under ? become blanks.
  std::vector<char> fracPlace;
  for (const auto& t : sec.tokens)
    if (t.kind == Tok::FracDigit) fracPlace.push_back(t.ch);
  std::string fracOut = fracDigits;
  for (int j = static_cast<int>(fracOut.size()) - 1; j >= 0; --j) {
    if (fracOut[j] != '0' || fracPlace[j] == '0') break;
    fracOut[j] = fracPlace[j] == '?' ? ' ' : '\x01';
  }

  // Integer placeholders, right-aligned to the digits.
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
  int L = static_cast<int>(intDigits.size());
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
  std::string intRegion;
  for (int i = 0, k = 0; i < static_cast<int>(sec.tokens.size()); ++i)
    if (sec.tokens[i].kind == Tok::IntDigit) intRegion += placeChar(k++, sec.tokens[i].ch);
  if (sec.thousands && contiguous) {
    std::size_t firstDigit = intRegion.find_first_not_of(' ');
    if (firstDigit != std::string::npos)
      intRegion = intRegion.substr(0, firstDigit) + GroupThousands(intRegion.substr(firstDigit));
  }

  bool allZero = fixed.find_first_of("123456789") == std::string::npos;
  std::string out;
  if (negative && !allZero) out += '-';
  int intIndex = 0, fracIndex = 0;
  bool intEmitted = false;
  for (const auto& t : sec.tokens) {
    switch (t.kind) {
      case Tok::Literal:
        out += t.text;
        break;
      case Tok::IntDigit:
        if (contiguous) {
          if (!intEmitted) out += intRegion;
          intEmitted = true;
        } else {
          out += placeChar(intIndex, t.ch);
        }
        ++intIndex;
        break;
      case Tok::Point:
        out += '.';
        break;
      case Tok::FracDigit:
        if (fracOut[fracIndex] != '\x01') out += fracOut[fracIndex];
        ++fracIndex;
        break;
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

struct Civil {
  int year, month, day, weekday;
};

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
  int weekday = static_cast<int>(((serial - 1) % 7 + 7) % 7);  // serial 1 (1899-12-31) is a Sunday
  return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d), weekday};
}

std::string Pad2(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string RenderDate(const Section& sec, double v) {
  if (v < 0 || v > 2958465) return "#####";  // outside 1899-12-30 .. 9999-12-31
  long long days = static_cast<long long>(std::floor(v));
  long long secs = std::llround((v - static_cast<double>(days)) * 86400.0);
  if (secs >= 86400) {
    ++days;
    secs -= 86400;
  }
  Civil c = CivilFromSerial(days);
  int hour = static_cast<int>(secs / 3600), minute = static_cast<int>(secs / 60 % 60),
      second = static_cast<int>(secs % 60);
  bool twelve = false;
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
        out += n <= 2 ? Pad2(c.year % 100) : std::to_string(c.year);
        break;
      case 'm':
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

const Parsed& ValidParsed(std::string_view format) {
  const Parsed& p = ParseCached(format);
  if (!p.error.empty())
    throw SheetError("invalid number format \"" + std::string(format) + "\": " + p.error);
  return p;
}

}  // namespace

std::string Check(std::string_view format) {
  return ParseCached(format).error;
}

bool IsValid(std::string_view format) {
  return Check(format).empty();
}

std::string RoundedFixed(double a, int decimals) {
  // Halves round away from zero, on the value as shown to 15 significant digits.
  const long double scale = std::pow(10.0L, decimals);
  if (decimals >= 0 && decimals <= 27) {
    char sig[64];
    const auto written = std::to_chars(sig, sig + sizeof sig, a, std::chars_format::general, 15);
    if (const auto read = ExactlyRead(std::string_view(sig, written.ptr - sig))) {
      // Below 2^60 the quotient by scale writes back as these very digits.
      const long double n = std::round(*read * scale);
      if (n >= 0 && n < 0x1p60L) {
        std::string out = std::to_string(static_cast<std::uint64_t>(n));
        if (decimals == 0) return out;
        const auto places = static_cast<std::size_t>(decimals);
        if (out.size() <= places) out.insert(0, places + 1 - out.size(), '0');
        out.insert(out.size() - places, 1, '.');
        return out;
      }
    }
  }
  char sig[64];
  std::snprintf(sig, sizeof sig, "%.15g", a);
  const long double rounded = std::round(std::strtold(sig, nullptr) * scale) / scale;
  std::vector<char> buf(400);
  std::snprintf(buf.data(), buf.size(), "%.*Lf", decimals, rounded);
  return buf.data();
}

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
  } else if (sec->hasDigits) {
    r.text = RenderDigits(*sec, a, negative && !signFromSection);
  } else if (sec->hasGeneral || (sec->hasText && !sec->hasDigits)) {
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

bool IsDateFormat(std::string_view format) {
  const Parsed& p = ParseCached(format);
  return p.error.empty() && !p.sections.empty() && p.sections[0].hasDate;
}

}  // namespace tolvaren::numfmt
