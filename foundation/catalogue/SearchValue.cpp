/*
 * Checks values typed into search conditions before use: number literals for number items and
 * several date forms for date items. Each problem comes back as a message naming the item and
 * value; an empty string means no problem, and an empty value is never checked. Whole dates are
 * judged by what the server's datetime can hold.
 */
#include "foundation/catalogue/SearchValue.h"

#include "foundation/catalogue/VoFields.h"
#include "platform/db/dialect/WholeDate.h"
#include "platform/text/Ascii.h"

namespace tolvaren {

namespace {

// Bytes up to 32, spaces and control characters, are cut from both ends.
std::string_view TrimmedBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

}  // namespace

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool DigitsBelow(std::string_view s, int limit) {
  // The length limit keeps stoi within range: "0059" with 60 passes, "12345" fails before
  // conversion.
  return IsDigits(s) && s.size() <= 4 && std::stoi(std::string(s)) < limit;
}

// Accepts an optional sign, digits with at most one point, then an optional exponent with digits:
// "-1.5e+3" and ".5" pass, "." and "1e" fail.
bool IsNumberLiteral(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      ++digits;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    return IsDigits(s.substr(i));
  }
  return i == s.size();
}

namespace {

enum class DateFault { None, Unreadable, NoSuchDay, OutOfRange };

int Number(std::string_view digits) {
  int n = 0;
  // No overflow check; the callers pass at most four digits.
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

bool IsMonth(std::string_view m) {
  return m.size() == 2 && IsDigits(m) && Number(m) >= 1 && Number(m) <= 12;
}

// A whole date as the server's datetime holds it.
DateFault WholeDateFault(int year, int month, int day) {
  switch (db::dialect::CheckWholeDate(year, month, day)) {
    case db::dialect::WholeDate::NoSuchDay:
      return DateFault::NoSuchDay;
    case db::dialect::WholeDate::OutOfRange:
      return DateFault::OutOfRange;
    case db::dialect::WholeDate::Storable:
      break;
  }
  return DateFault::None;
}

// A month and day that some year has (29 February included).
bool IsDayOfSomeYear(int month, int day) {
  // 2000 is a leap year, so 29 February counts as a day of some year.
  return db::dialect::CheckWholeDate(2000, month, day) != db::dialect::WholeDate::NoSuchDay;
}

constexpr const char* kNoSuchDay = "不是存在的日期";
std::string OutOfRange() {
  return std::string("超出日期范围 ") + db::dialect::kStoredDateRange;
}

// The server compares a whole date as a datetime, which holds only its range of real days;
// the other forms compare years, months and days as numbers.
DateFault CheckDateValue(std::string_view v, int flag) {
  // Flags 8, 9 and 10 take digits only.
  if (flag == 8 || flag == 9 || flag == 10)
    return IsDigits(v) ? DateFault::None : DateFault::Unreadable;
  if (v == "当年" || v == "当月" || v == "数字开始日期" || v == "数字截止日期")
    return DateFault::None;
  if (v.size() == 4) return IsDigits(v) ? DateFault::None : DateFault::Unreadable;
  if (v.size() == 7 && v[4] == '-') {
    const std::string_view y = v.substr(0, 4), m = v.substr(5, 2);
    if (!(IsDigits(y) || y == "????") || !IsDigits(m)) return DateFault::Unreadable;
    return IsMonth(m) ? DateFault::None : DateFault::NoSuchDay;
  }
  if (v.size() == 10 && v[4] == '-' && v[7] == '-') {
    const std::string_view y = v.substr(0, 4), m = v.substr(5, 2), d = v.substr(8, 2);
    const bool anyYear = y == "????";
    if (!(IsDigits(y) || anyYear) || !(IsDigits(m) || (anyYear && m == "??")) || !IsDigits(d))
      return DateFault::Unreadable;
    if (m == "??")
      return Number(d) >= 1 && Number(d) <= 31 ? DateFault::None : DateFault::NoSuchDay;
    if (!IsMonth(m)) return DateFault::NoSuchDay;
    if (anyYear) return IsDayOfSomeYear(Number(m), Number(d)) ? DateFault::None : DateFault::NoSuchDay;
    return WholeDateFault(Number(y), Number(m), Number(d));
  }
  return DateFault::Unreadable;
}

}  // namespace

bool IsReadableDateValue(std::string_view v, int flag) {
  return CheckDateValue(v, flag) == DateFault::None;
}

std::string SearchValueProblem(const TvoField& field, std::string_view value, int flag) {
  if (value.empty()) return {};
  const std::string name = field.ItemName.empty() ? field.ItemID : field.ItemName;
  const std::string type = ascii::Upper(field.ItemType);
  // Blanks are trimmed only for the number test; the message quotes the value as typed.
  if (type == "N" && !IsNumberLiteral(TrimmedBlanks(value)))
    return "查询条件中指标 " + name + " 的值“" + std::string(value) + "”不是数字";
  // Item kinds other than number and date take any value.
  if (type != "D") return {};
  const std::string prefix = "查询条件中日期指标 " + name + " 的值“" + std::string(value) + "”";
  switch (CheckDateValue(value, flag)) {
    case DateFault::None:
      return {};
    case DateFault::Unreadable:
      return prefix + "无法识别";
    case DateFault::NoSuchDay:
      return prefix + kNoSuchDay;
    case DateFault::OutOfRange:
      return prefix + OutOfRange();
  }
  // Reached only if CheckDateValue gives a value outside its named faults.
  return {};
}

// The same day and range checks for a date given as numbers, with the bare problem text and no
// item name.
std::string WholeDateProblem(int year, int month, int day) {
  switch (WholeDateFault(year, month, day)) {
    case DateFault::NoSuchDay:
      return kNoSuchDay;
    case DateFault::OutOfRange:
      return OutOfRange();
    default:
      return {};
  }
}

}  // namespace tolvaren
