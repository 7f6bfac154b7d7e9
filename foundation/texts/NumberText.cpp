/*
 * Converts numbers to and from stored text. FloatToStr takes the 18-digit scientific form from
 * snprintf, rounds that digit string to 15 places by hand and lays it out in fixed or E notation.
 * TryStrToFloat checks the grammar character by character before handing the unsigned part to
 * std::from_chars. The two integer readers share one template that parses an unsigned magnitude
 * and checks it against the target type's range.
 */
#include "foundation/texts/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/text/Blanks.h"

namespace tolvaren {

namespace {

constexpr int kPrecision = 15;

// Leading blanks are skipped but trailing ones are not, so "12 " fails because from_chars stops
// before the blank. A second sign, as in "+-5", fails because from_chars takes no sign for an
// unsigned type.
template <class Int>
std::optional<Int> ParseInteger(std::string_view text) {
  text = TrimLeadingBlanks(text, kSpaces);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Parsed as unsigned magnitude so that the smallest negative value fits.
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  const auto limit = static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
  if (negative) {
    if (magnitude > limit + 1) return std::nullopt;
    // For int the limit is 2147483647, so "-2147483648" has magnitude limit + 1 and returns the
    // minimum directly, since negating it as Int would overflow.
    if (magnitude == limit + 1) return std::numeric_limits<Int>::min();
    return static_cast<Int>(-static_cast<Int>(magnitude));
  }
  if (magnitude > limit) return std::nullopt;
  return static_cast<Int>(magnitude);
}

}  // namespace

std::string FloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";

  // The decimal digits of the value to 18 places, then rounded to 15 with a tie going away from
  // zero, as the general form this text follows rounds.
  char buffer[40];
  // With 17 places after the point the mantissa holds 18 significant digits. For example, 123.456
  // prints as 1.23456000000000003e+02: its digits round and trim to "123456" with exponent 2 and
  // are laid out as "123.456".
  std::snprintf(buffer, sizeof buffer, "%.*e", kPrecision + 2, std::fabs(value));
  std::string digits;
  const char* p = buffer;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  int exponent = std::atoi(p + 1);  // value = d.ddd × 10^exponent
  // Only the 16th digit decides. Because the magnitude was printed, rounding it up moves away from
  // zero for either sign.
  const bool up = digits[kPrecision] >= '5';
  digits.resize(kPrecision);
  if (up) {
    int i = kPrecision - 1;
    for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits.insert(digits.begin(), '1');  // 9.99...95 becomes 10
      digits.pop_back();
      ++exponent;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = value < 0 ? "-" : "";
  // This is tested after rounding, so a carry can move a value into E form: 999999999999999.9
  // rounds to exponent 15 and prints as "1E15".
  if (exponent >= kPrecision || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) out += '.' + digits.substr(1);
    out += 'E' + std::to_string(exponent);
  } else if (exponent >= 0) {
    const auto intDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      out += digits + std::string(intDigits - digits.size(), '0');
    } else {
      out += digits.substr(0, intDigits) + '.' + digits.substr(intDigits);
    }
  } else {
    // For example, 0.00012 has exponent -4, so three zeros follow "0." before "12"; -5 has already
    // gone to E form.
    out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  return out;
}

std::optional<int> TryStrToInt(std::string_view text) {
  return ParseInteger<int>(text);
}

std::optional<std::int64_t> TryStrToInt64(std::string_view text) {
  return ParseInteger<std::int64_t>(text);
}

std::optional<double> TryStrToFloat(std::string_view text) {
  text = TrimBlanks(text, kSpaces);
  // Checked by hand: from_chars alone would also take "inf", "nan" and hexadecimal forms.
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t start = i;
  std::size_t mantissaDigits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++mantissaDigits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t expStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == expStart) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  // The sign was taken off above, because from_chars takes no leading "+", and it is applied to
  // the result. A value beyond double's range, such as "1e999", reads as empty.
  std::string plain(text.substr(start));
  if (const auto plus = plain.find("e+"); plus != std::string::npos) plain.erase(plus + 1, 1);
  if (const auto plus = plain.find("E+"); plus != std::string::npos) plain.erase(plus + 1, 1);
  double value = 0;
  const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (ec != std::errc{} || end != plain.data() + plain.size() || !std::isfinite(value))
    return std::nullopt;
  return negative ? -value : value;
}

}  // namespace tolvaren
