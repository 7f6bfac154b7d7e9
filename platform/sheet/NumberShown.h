#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sheet/TextMeasure.h"

namespace tolvaren {

class TF1Book6;

// A date as the fill writes dates into text cells: "yyyy-MM-dd", "yyyy-MM-dd hh:mm" or
// "yyyy-MM-dd hh:mm:ss"; nothing else reads as one.
struct DateText {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
std::optional<DateText> ReadDateText(std::string_view text);

// An amount written out in Chinese capital numerals ("壹佰贰拾元伍角", "伍角"), as the totals in
// words are.
bool IsAmountInWords(std::string_view text);

// A line of text that reads as a number: digits with an optional sign, thousands separators and
// one decimal point ("-1,234.50"), or the digits of an identity number with its check letter.
bool LineReadsAsNumber(std::string_view line);

// Whether a value is a number to its reader, whatever its stored type: a number; a text every
// line of which reads as one (LineReadsAsNumber; empty lines aside), such as a salary history
// kept as lines or an identity number; a date text under a date format; an amount in words.
// Such a value is never shown cut, which would read as another value. cellType is the sheet's
// cell type (kCellNumber, kCellText, negative for a formula's result), shown the cell's text
// as shown, format its number format. A text that cannot be a number is told by its first byte.
bool ReadsAsNumber(int cellType, std::string_view shown, std::string_view format);
bool ReadsAsNumber(const TF1Book6& sheet, int row, int col);

// A text of several lines each of which is a number (the values of a history range) under a
// number format: each line shown in the format, as a single value of the item is; empty lines
// stay empty. Nothing for any other text, and under a date or the text format.
std::optional<std::string> ShownNumberLines(std::string_view text, std::string_view format);

// The room a cell's text leaves on each side of its cell, twips (two pixels of the view).
inline constexpr int kCellTextPaddingTwips = 30;

// Whether the lines of a value that reads as a number fit the cell (row, col1) spanning columns
// col1 to col2, on one line each. Measured in twips with the sheet's text measure and the cell's
// font, so that the window and the page decide alike at every width.
bool NumberFits(const TF1Book6& sheet, int row, int col1, int col2,
                const std::vector<std::string>& lines);
// What such a value shows when it does not fit: "#" marks filling the cell.
std::string NumberMarks(const TF1Book6& sheet, int row, int col1, int col2);

// NumberFits and NumberMarks for many cells of one sheet, as a page decides them: each font's
// measure is made once. Lives no longer than a drawing of the sheet, on one thread.
class NumberFonts {
 public:
  explicit NumberFonts(const TF1Book6& sheet);
  ~NumberFonts();
  NumberFonts(const NumberFonts&) = delete;
  NumberFonts& operator=(const NumberFonts&) = delete;

  bool Fits(int row, int col1, int col2, const std::vector<std::string>& lines);
  std::string Marks(int row, int col1, int col2);

 private:
  const FontMeasure& MeasureOf(int row, int col);

  const TF1Book6& sheet_;
  std::vector<std::pair<FontSpec, std::unique_ptr<FontMeasure>>> fonts_;
};

}  // namespace tolvaren
