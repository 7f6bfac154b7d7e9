#include "platform/sheet/NumberShown.h"

#include <algorithm>
#include <memory>

#include "platform/db/dialect/WholeDate.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/text/Utf.h"

namespace tolvaren {

namespace {
constexpr int kFirstWorkbookDateYear = 1900;
}  // namespace

std::optional<DateText> ReadDateText(std::string_view text) {
  static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  if (text.size() != 10 && text.size() != 16 && text.size() != 19) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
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

bool IsAmountInWords(std::string_view text) {
  static const std::u32string kNumerals = U"零壹贰叁肆伍陆柒捌玖拾佰仟万亿兆元角分厘毫整负";
  const std::u32string chars = utf::Decode(text);
  if (chars.empty()) return false;
  bool unit = false;
  for (const char32_t c : chars) {
    if (kNumerals.find(c) == std::u32string::npos) return false;
    unit = unit || c == U'元' || c == U'角' || c == U'分';
  }
  return unit;
}

bool ReadsAsNumber(const TF1Book6& sheet, int row, int col) {
  const int type = sheet.CellType(row, col);
  if (type == kCellNumber || type == -kCellNumber) return true;
  if (type != kCellText && type != -kCellText) return false;
  const std::string text = sheet.FormattedText(row, col);
  return IsAmountInWords(text) ||
         (numfmt::IsDateFormat(sheet.StyleAt(row, col).numberFormat) && ReadDateText(text));
}

namespace {

// Width of columns col1 to col2 as shown (hidden ones take none), twips.
int ShownWidthTwips(const TF1Book6& sheet, int col1, int col2) {
  int width = 0;
  for (int col = col1; col <= col2; ++col)
    if (!sheet.ColHidden(col)) width += sheet.ColWidth(col);
  return width;
}

std::unique_ptr<FontMeasure> CellFontMeasure(const TF1Book6& sheet, int row, int col) {
  const CellStyle& style = sheet.StyleAt(row, col);
  return sheet.Measure().ForFont({style.fontName, style.fontSize, style.bold, style.italic});
}

int Room(const TF1Book6& sheet, int col1, int col2) {
  return ShownWidthTwips(sheet, col1, col2) - 2 * kCellTextPaddingTwips;
}

}  // namespace

bool NumberFits(const TF1Book6& sheet, int row, int col1, int col2,
                const std::vector<std::string>& lines) {
  const auto measure = CellFontMeasure(sheet, row, col1);
  const int room = Room(sheet, col1, col2);
  return std::all_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return measure->TextWidth(line) <= room; });
}

std::string NumberMarks(const TF1Book6& sheet, int row, int col1, int col2) {
  const int mark = std::max(1, CellFontMeasure(sheet, row, col1)->TextWidth("#"));
  return std::string(static_cast<std::size_t>(std::max(1, Room(sheet, col1, col2) / mark)), '#');
}

}  // namespace tolvaren
