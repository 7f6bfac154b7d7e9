#pragma once

#include <string>
#include <string_view>

namespace tolvaren {

struct TvoField;

// What a search condition may compare an item with, decided once for the search dialogs (which
// refuse a value when it is entered) and for the condition's translation to SQL.

// Digits alone, at least one.
bool IsDigits(std::string_view s);
// Digits below limit, as a number: the month and day parts of a date value.
bool DigitsBelow(std::string_view s, int limit);
// A decimal number literal: optional sign, digits with at most one point, optional exponent.
bool IsNumberLiteral(std::string_view s);
// A date value the condition can compare a date with under the date mode flag (0 a date, 8, 9
// and 10 an age): 1990, 1990-05, 1990-05-01, ????-05, ????-05-01, ????-??-01, 当年, 当月,
// 数字开始日期, 数字截止日期; an age is a whole number. A month is 01 to 12 and a day one its month
// has (29 February of any year when the year is ????); a whole date lies in 1753 to 9999.
bool IsReadableDateValue(std::string_view value, int flag);
// Why a whole date cannot be a date of the store ("不是存在的日期", "超出日期范围 1753-01-01 至
// 9999-12-31"); empty when it can. The search dialogs and the script's date constants take it.
std::string WholeDateProblem(int year, int month, int day);
// Why value cannot be compared with the item, naming the item by its name; empty when it can
// (an empty value always can).
std::string SearchValueProblem(const TvoField& field, std::string_view value, int flag);

}  // namespace tolvaren
