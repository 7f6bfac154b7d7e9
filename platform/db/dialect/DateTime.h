#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvaren::db::dialect {

// A point in time as the server's datetime holds it, to the millisecond.
struct DateTime {
  std::int64_t days = 0;  // days since 1900-01-01 (the server's day 0)
  std::int64_t ms = 0;    // milliseconds since midnight, 0 .. 86399999

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const { return static_cast<int>(ms / 3600000); }
  int Minute() const { return static_cast<int>(ms / 60000 % 60); }
  int Second() const { return static_cast<int>(ms / 1000 % 60); }
  int Millisecond() const { return static_cast<int>(ms % 1000); }
  // 1 Sunday .. 7 Saturday (the server's default first day of the week).
  int Weekday() const;
  int DayOfYear() const;

  static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                            int second = 0, int millisecond = 0);
  // Days and fractions of a day since 1900-01-01, as the server converts numbers to datetime.
  static std::optional<DateTime> FromNumber(double days);
  double ToNumber() const;

  bool operator==(const DateTime&) const = default;
  auto operator<=>(const DateTime&) const = default;
};

// The stored form: "YYYY-MM-DD" at midnight, else "YYYY-MM-DD hh:mm:ss[.mmm]".
std::string FormatStored(const DateTime& value);

// Reads a date text as the server does with its default settings: "2002-1-5", "2002/01/05",
// "2002.01.05", "20020105", "1/5/2002" (month first), each optionally followed by a time
// "hh:mm[:ss[.fff]]" with an optional AM/PM, or a time alone (on 1900-01-01). Leading and
// trailing blanks are allowed. Years outside 1753..9999 and impossible dates are refused.
std::optional<DateTime> ParseDate(std::string_view text);
// A text converted to datetime (CONVERT, a comparison with a datetime, a store into one): as
// ParseDate, except that an empty or blank text is 1900-01-01, as on the server. ISDATE still
// says no to it.
std::optional<DateTime> TextToDate(std::string_view text);

// Text of a datetime in a CONVERT style: 0/100, 1/101, 2/102, 3/103, 4/104, 5/105, 10/110,
// 11/111, 12/112, 8/108, 20/120, 21/121, 23, 126. Other styles give nullopt.
std::optional<std::string> FormatStyle(const DateTime& value, int style);

// Adds n units (year, quarter, month, dayofyear, day, week, weekday, hour, minute, second,
// millisecond) as DATEADD does: months clamp the day to the month's end.
std::optional<DateTime> AddUnits(const DateTime& value, std::string_view unit, std::int64_t n);
// Number of unit boundaries crossed from a to b, as DATEDIFF counts them (weeks start Sunday).
std::int64_t DiffUnits(std::string_view unit, const DateTime& a, const DateTime& b);
// DATEPART.
int PartOf(std::string_view unit, const DateTime& value);

// The canonical unit name for the server's unit words and abbreviations (yy, yyyy, qq, q, mm,
// m, dy, y, dd, d, wk, ww, dw, w, hh, mi, n, ss, s, ms), lower case; empty when unknown.
std::string CanonicalUnit(std::string_view word);

}  // namespace tolvaren::db::dialect
