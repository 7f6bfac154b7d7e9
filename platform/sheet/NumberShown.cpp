/*
 * Decides whether a cell's value reads as a number to its reader and, for such values, how a text
 * of several lines is shown in a number format and whether it fits its cell. ReadsAsNumber takes a
 * cell's type, shown text and format, and tries number lines, then a date text under a date
 * format, then an amount in capital numerals. ShownNumberLines reformats each line through
 * numfmt::FormatNumber. NumberFonts caches one FontMeasure per distinct font of the sheet. It
 * measures lines against a span's shown width less its padding, or fills that width with '#'
 * marks.
 */
#include "platform/sheet/NumberShown.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <utility>

#include "platform/db/dialect/WholeDate.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/WidthMemo.h"

namespace tolvaren {

namespace {
constexpr int kFirstWorkbookDateYear = 1900;
}  // namespace

std::optional<DateText> ReadDateText(std::string_view text) {
  static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  // The three allowed lengths are the three shapes, each a prefix of kShape, so the loop checks
  // the text only against the part of kShape it covers; a 16-character text leaves the seconds at
  // 0.
  if (text.size() != 10 && text.size() != 16 && text.size() != 19) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  // Reads length digits starting at position at; the loop above has already made each of them a
  // digit, and the fields are at most four digits long.
  auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  DateText d;
  d.year = number(0, 4);
  d.month = number(5, 2);
  d.day = number(8, 2);
  d.hour = text.size() > 10 ? number(11, 2) : 0;
  d.minute = text.size() > 10 ? number(14, 2) : 0;
  d.second = text.size() > 16 ? number(17, 2) : 0;
  // A day the store holds, and one a workbook's date numbers reach (they start in 1900).
  if (db::dialect::CheckWholeDate(d.year, d.month, d.day) != db::dialect::WholeDate::Storable ||
      d.year < kFirstWorkbookDateYear || d.hour > 23 || d.minute > 59 || d.second > 59)
    return std::nullopt;
  return d;
}

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The capital numerals and units of an amount in words, each three bytes of UTF-8.
constexpr std::string_view kNumerals = "零壹贰叁肆伍陆柒捌玖拾佰仟万亿兆元角分厘毫整负";

bool IsNumeral(std::string_view c) {
  // Steps three bytes at a time because each entry of kNumerals is one three-byte UTF-8 character;
  // c matches only when it is exactly those three bytes.
  for (std::size_t at = 0; at < kNumerals.size(); at += 3)
    if (kNumerals.compare(at, 3, c) == 0) return true;
  return false;
}

// Calls f on each line of text; stops and answers false when f does.
template <typename F>
bool AllLines(std::string_view text, F f) {
  // An empty text still yields one empty line, and a trailing newline yields a last empty line:
  // "5\n" calls f on "5" and then on "".
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    if (!f(text.substr(start, end == std::string_view::npos ? end : end - start))) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// Every line reads as a number, empty lines aside, and one at least does.
bool LinesReadAsNumbers(std::string_view text) {
  // any keeps the empty text, or one of only empty lines, from counting as numbers.
  bool any = false;
  return AllLines(text,
                  [&](std::string_view line) {
                    if (line.empty()) return true;
                    any = true;
                    return LineReadsAsNumber(line);
                  }) &&
         any;
}

}  // namespace

bool IsAmountInWords(std::string_view text) {
  // Compared byte by byte: a text that is no amount is told at its first character.
  if (text.empty() || text.size() % 3 != 0) return false;
  // At least one of the three money units must appear; numerals without a unit do not make an
  // amount.
  bool unit = false;
  for (std::size_t at = 0; at < text.size(); at += 3) {
    const std::string_view c = text.substr(at, 3);
    if (!IsNumeral(c)) return false;
    unit = unit || c == "元" || c == "角" || c == "分";
  }
  return unit;
}

// The identity-number case comes first because its trailing letter would fail the digit scan
// below.
bool LineReadsAsNumber(std::string_view line) {
  // An identity number: 17 digits and its check letter.
  if (line.size() == 18 && (line.back() == 'X' || line.back() == 'x'))
    return std::all_of(line.begin(), line.end() - 1, IsDigit);
  // A leading + or - is skipped once; after it come digits, at most one point, and commas that
  // must follow a digit and precede the point, with their spacing unchecked: "1,2345" passes,
  // "1.2,3" and ",5" do not.
  std::size_t at = line.empty() || (line[0] != '+' && line[0] != '-') ? 0 : 1;
  bool digits = false, point = false;
  for (; at < line.size(); ++at) {
    const char c = line[at];
    if (IsDigit(c)) {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else if (c != ',' || !digits || point) {
      return false;  // a separator stands between the digits before the point
    }
  }
  // A sign or point with no digit, such as "-" or ".", is refused here.
  return digits;
}

bool ReadsAsNumber(int cellType, std::string_view shown, std::string_view format) {
  // A formula's result carries the negated type, so the absolute value is compared.
  const int type = cellType < 0 ? -cellType : cellType;
  if (type == kCellNumber) return true;
  if (type != kCellText || shown.empty()) return false;
  const char first = shown.front();
  // Only a text starting with a digit, sign or point can be number lines or a date text; any other
  // first byte leaves only the amount-in-words test.
  if (IsDigit(first) || first == '+' || first == '-' || first == '.')
    return LinesReadAsNumbers(shown) || (numfmt::IsDateFormat(format) && ReadDateText(shown));
  // The first three bytes are checked before the full scan, so ordinary text is refused at its
  // first character.
  return IsNumeral(shown.substr(0, 3)) && IsAmountInWords(shown);
}

bool ReadsAsNumber(const TF1Book6& sheet, int row, int col) {
  const int type = sheet.CellType(row, col);
  // Any other cell type is no number, decided before the cell's text or style is fetched.
  if (type != kCellNumber && type != -kCellNumber && type != kCellText && type != -kCellText)
    return false;
  return ReadsAsNumber(type, sheet.FormattedText(row, col), sheet.StyleAt(row, col).numberFormat);
}

std::optional<std::string> ShownNumberLines(std::string_view text, std::string_view format) {
  // Only text with a newline, every line a number, under a format that is not empty, "@" or a date
  // format, is reformatted; single lines are left to the normal path.
  if (format.empty() || format == "@" || text.find('\n') == std::string_view::npos ||
      !LinesReadAsNumbers(text) || numfmt::IsDateFormat(format))
    return std::nullopt;
  std::string shown;
  shown.reserve(text.size() + 8);
  bool first = true;
  const bool whole = AllLines(text, [&](std::string_view line) {
    // A newline goes before every line but the first, empty ones included, so the result keeps the
    // text's line count: "1\n\n2" gives three lines.
    if (!std::exchange(first, false)) shown += '\n';
    if (line.empty()) return true;
    std::string digits;
    // Commas are dropped because from_chars reads no thousands separator: "1,234.5" is parsed as
    // 1234.5.
    for (const char c : line)
      if (c != ',') digits += c;
    double value = 0;
    // from_chars takes a leading '-' but not '+', so a plus sign is skipped; digits is not empty,
    // since every non-empty line here holds a digit.
    const char* begin = digits.data() + (digits[0] == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(begin, digits.data() + digits.size(), value);
    // A line the parse does not consume to its end, such as an identity number stopped at its
    // check letter, leaves the whole text unformatted.
    if (error != std::errc() || end != digits.data() + digits.size()) return false;
    try {
      shown += numfmt::FormatNumber(value, format).text;
    } catch (const SheetError&) {
      return false;
    }
    return true;
  });
  if (!whole) return std::nullopt;
  return shown;
}

namespace {

// Width of columns col1 to col2 as shown (hidden ones take none), twips.
int ShownWidthTwips(const TF1Book6& sheet, int col1, int col2) {
  int width = 0;
  for (int col = col1; col <= col2; ++col)
    if (!sheet.ColHidden(col)) width += sheet.ColWidth(col);
  return width;
}

int Room(const TF1Book6& sheet, int col1, int col2) {
  // Padding comes off both sides; a span narrower than twice the padding leaves a negative room.
  return ShownWidthTwips(sheet, col1, col2) - 2 * kCellTextPaddingTwips;
}

}  // namespace

NumberFonts::NumberFonts(const TF1Book6& sheet) : sheet_(sheet) {}

NumberFonts::~NumberFonts() = default;

const FontMeasure& NumberFonts::MeasureOf(int row, int col) {
  const CellStyle& style = sheet_.StyleAt(row, col);
  // Fonts are told apart by name, size, bold and italic only; the first cached measure matching
  // all four is reused.
  for (const auto& [spec, measure] : fonts_)
    if (spec.name == style.fontName && spec.size == style.fontSize && spec.bold == style.bold &&
        spec.italic == style.italic)
      return *measure;
  const FontSpec font = FontOf(style);
  // Each measure sits behind its own unique_ptr, so a reference returned earlier stays valid when
  // later fonts grow the vector.
  fonts_.emplace_back(font, sheet_.Measure().ForFont(font));
  return *fonts_.back().second;
}

bool NumberFonts::Fits(int row, int col1, int col2, const std::vector<std::string>& lines) {
  // All lines are measured in the font of the span's first cell, against the shown width of the
  // whole span.
  const FontMeasure& measure = MeasureOf(row, col1);
  const int room = Room(sheet_, col1, col2);
  return std::all_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return measure.TextWidth(line) <= room; });
}

std::string NumberFonts::Marks(int row, int col1, int col2) {
  // The mark width is held at least 1 so the division below is never by zero.
  const int mark = std::max(1, MeasureOf(row, col1).TextWidth("#"));
  // Room over mark width, rounded down and at least one: 1000 twips of room and 90-twip marks give
  // 11 marks.
  return std::string(static_cast<std::size_t>(std::max(1, Room(sheet_, col1, col2) / mark)), '#');
}

bool NumberFits(const TF1Book6& sheet, int row, int col1, int col2,
                const std::vector<std::string>& lines) {
  // A fresh NumberFonts per call builds the font's measure anew each time.
  return NumberFonts(sheet).Fits(row, col1, col2, lines);
}

std::string NumberMarks(const TF1Book6& sheet, int row, int col1, int col2) {
  return NumberFonts(sheet).Marks(row, col1, col2);
}

}  // namespace tolvaren
