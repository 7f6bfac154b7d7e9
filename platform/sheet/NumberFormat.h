#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvaren::numfmt {

// A cell's text as a spreadsheet user expects to see it, with the colour a section such as
// "[Red]" asks for.
struct Rendered {
  std::string text;
  std::optional<std::uint32_t> color;  // 0xRRGGBB
};

// Format strings: up to four sections separated by ";" (positive; negative; zero; text).
// Numbers: 0 # ? placeholders, "." decimals, "," thousands (or, after the last placeholder,
// thousands scaling), % percent, E+00 / E-00 exponents (## before the point gives engineering
// steps), fractions "# ?/?" (a whole part, then the nearest fraction whose denominator has at
// most as many digits as its placeholders; without the whole part "?/?" may exceed one).
// Values are shown to 15 significant digits; digits beyond them are zeros. Dates and times on the
// serial day number (day 0 = 1899-12-30): y, m, d, h, s with their usual run lengths, AM/PM. Text:
// @. Literals: "..." quoted, \x escaped, _x a blank, *x fill (ignored), and any other character
// that is not a code letter. Colours: [Black], [Blue], [Cyan], [Green], [Magenta], [Red], [White],
// [Yellow]; [$sym-xxxx] shows sym. Conditions such as [>100] are not supported and make the format
// invalid.

// Empty when the format is valid; otherwise why it is not.
std::string Check(std::string_view format);
bool IsValid(std::string_view format);

// Throws SheetError on an invalid format. An empty format is General.
Rendered FormatNumber(double value, std::string_view format);
Rendered FormatText(std::string_view text, std::string_view format);

// The General rendering: up to 15 significant digits, exponent form for very large or small
// values.
std::string General(double value);

// a (finite, not negative) rounded half away from zero to decimals places, on the value as shown
// to 15 significant digits (fewer for a subnormal number: those that read back as it), written
// as printf's "%.*f" writes it in the "C" locale: "1234.50". Digits beyond the shown ones are
// zeros: 1E30 to 0 places is 1 and thirty zeros.
std::string RoundedFixed(double a, int decimals);

// True when the format's number sections show dates or times.
bool IsDateFormat(std::string_view format);

}  // namespace tolvaren::numfmt
