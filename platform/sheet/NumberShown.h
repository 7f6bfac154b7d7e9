#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvaren {

class TF1Book6;

// A date as the fill writes dates into text cells: "yyyy-MM-dd", "yyyy-MM-dd hh:mm" or
// "yyyy-MM-dd hh:mm:ss"; nothing else reads as one.
struct DateText {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
std::optional<DateText> ReadDateText(std::string_view text);

// An amount written out in Chinese capital numerals ("壹佰贰拾元伍角"), as the totals in words
// are.
bool IsAmountInWords(std::string_view text);

// Whether a cell's value is a number to its reader, whatever its stored type: a number, a date
// text under a date format, an amount in words. Such a value is never shown cut, which would
// read as another value.
bool ReadsAsNumber(const TF1Book6& sheet, int row, int col);

// The room a cell's text leaves on each side of its cell, twips (two pixels of the view).
inline constexpr int kCellTextPaddingTwips = 30;

// Whether the lines of a value that reads as a number fit the cell (row, col1) spanning columns
// col1 to col2, on one line each. Measured in twips with the sheet's text measure and the cell's
// font, so that the window and the page decide alike at every width.
bool NumberFits(const TF1Book6& sheet, int row, int col1, int col2,
                const std::vector<std::string>& lines);
// What such a value shows when it does not fit: "#" marks filling the cell.
std::string NumberMarks(const TF1Book6& sheet, int row, int col1, int col2);

}  // namespace tolvaren
