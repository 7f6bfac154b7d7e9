#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Numbers as stored texts. Every text the system writes for a floating-point number comes from
// FloatToStr, so that a value written by one window reads the same in every other.
namespace tolvaren {

// The shortest general form with 15 significant digits and "." as decimal separator: fixed
// notation while the value has at most 15 digits before the point and is at least 0.0001 in
// magnitude, otherwise "1.5E15" / "1E-5" (no "+", no leading zeros in the exponent). A tie at
// the 15th digit rounds away from zero. Trailing zeros are dropped. Zero is "0"; not-a-number
// and infinities are "NAN", "INF", "-INF".
std::string FloatToStr(double value);

// Decimal integers: blanks before the number, an optional sign, decimal digits, nothing after.
// Empty when the text is no integer or out of range.
std::optional<int> TryStrToInt(std::string_view text);
std::optional<std::int64_t> TryStrToInt64(std::string_view text);

// Floating point in the form FloatToStr writes, also with a sign, "+" or lower-case "e" in the
// exponent and blanks around it. Only finite values read; anything else is empty.
std::optional<double> TryStrToFloat(std::string_view text);

// "1" / "0": the Boolean form of stored texts.
inline const char* BoolToStr(bool value) {
  return value ? "1" : "0";
}

}  // namespace tolvaren
