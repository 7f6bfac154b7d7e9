#pragma once

#include <cstdint>

namespace tolvaren::db::dialect {

// How a calendar date stands to the server's datetime, which holds the real days of the years
// 1753 to 9999. Every layer that asks whether a date can be stored asks here.
enum class WholeDate { Storable, NoSuchDay, OutOfRange };

inline constexpr int kFirstStoredYear = 1753;
inline constexpr int kLastStoredYear = 9999;
// The range as the messages name it.
inline constexpr const char* kStoredDateRange = "1753-01-01 至 9999-12-31";

// NoSuchDay for a month or day the calendar lacks (in any year), else OutOfRange for a year
// outside kFirstStoredYear..kLastStoredYear, else Storable.
constexpr WholeDate CheckWholeDate(std::int64_t year, int month, int day) {
  if (month < 1 || month > 12 || day < 1) return WholeDate::NoSuchDay;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return WholeDate::NoSuchDay;
  if (year < kFirstStoredYear || year > kLastStoredYear) return WholeDate::OutOfRange;
  return WholeDate::Storable;
}

}  // namespace tolvaren::db::dialect
