#pragma once

#include <string>

// Numbers in Chinese numeral words: amounts of money (元 角 分 厘 毫, closed by 整) for total
// cells shown in capitals, and plain numbers.
namespace tolvaren {

// The words of value, or an empty result after the warning "数据超长..." when the integer part
// has more than 14 digits. Decimals past the fourth are dropped, not rounded; a value that
// is zero to four decimals reads as zero, and a negative amount gets "负" in front.
void NumToChinese(bool isMoney, bool upper, std::string& result, double value);

// The word of one character "0".."9"; empty for any other character.
std::string DigitToChinese(char digit, bool upper);

// The unit word of an integer place (1 = units, up to 16) or a decimal place (1 to 4);
// empty outside them.
std::string PositionUnit(int pos, bool isMoney, bool upper, bool isDecimal);

}  // namespace tolvaren
