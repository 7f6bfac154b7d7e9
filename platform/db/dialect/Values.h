#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The server's value rules that the run-time functions share: text to number conversions,
// number to text, ISNUMERIC, STR, rounding, and text comparison and matching without case.
namespace tolvaren::db::dialect {

// varchar to int: blanks around, an optional sign, digits; "" is 0. "1.5" and "1e3" are refused.
std::optional<std::int64_t> TextToInt(std::string_view text);
// varchar to float: blanks around, sign, digits with an optional point and exponent; "" is 0.
std::optional<double> TextToFloat(std::string_view text);
// Float to text as CONVERT style 0 does: at most 6 significant digits, exponent form
// ("1.23457e+006") outside 1e-4 .. 1e6.
std::string FloatToText(double value);
// Integer-valued float that a decimal computation would have given: a double within a few
// units in the last place of a whole number counts as that number (so 19.999999999999996
// from exact-decimal date arithmetic truncates to 20, as on the server).
double SnapToWhole(double value);

bool IsNumericText(std::string_view text);

// STR(value, length, decimals).
std::string StrText(double value, int length, int decimals);

// ROUND(value, digits[, truncate]) on a float: halves away from zero.
double RoundFloat(double value, int digits, bool truncate);
std::int64_t RoundInt(std::int64_t value, int digits, bool truncate);

// The text collation: ASCII letters without case, trailing blanks ignored, other characters
// in code page 936 byte order. <0, 0, >0.
int CompareText(std::string_view a, std::string_view b);
// The collation's equality as a key: CompareText(a, b) is 0 exactly when the keys of a and b
// are equal. The one test of "the same person" where PersonIDs are matched outside a statement.
std::string TextKey(std::string_view text);

// LIKE with %, _, [abc], [a-z], [^..] and an optional escape character, without case;
// trailing blanks of the text are ignored.
bool LikeMatch(std::string_view text, std::string_view pattern, std::optional<char32_t> escape);

// Character position (from 1) of needle in haystack at or after character `start`, without
// case; 0 when absent.
std::int64_t FindChars(std::string_view needle, std::string_view haystack, std::int64_t start);
// Every occurrence of `find` (without case) replaced.
std::string ReplaceNoCase(std::string_view text, std::string_view find, std::string_view with);

// Characters of a UTF-8 text with trailing blanks removed.
std::string_view TrimTrailingBlanks(std::string_view text);

}  // namespace tolvaren::db::dialect
