/*
 * Converts between DateTime and the fixed "yyyy-MM-dd" text form, and reads local time from the
 * system clock. The parsers share the small cursor helpers ReadNumber, ReadChar and SkipBlanks,
 * which move one pos through the text. ReadDate is shared by the date parser and the date-and-time
 * parser. The formatters build the date with DateToStr and add the time of day for stamps.
 */
#include "foundation/utils/DateFormat.h"

#include <cstdio>
#include <ctime>

#include "foundation/seams/SysInfo.h"

namespace tolvaren {

using namespace std::chrono;

namespace {

// Reads 1..maxDigits decimal digits at pos.
std::optional<int> ReadNumber(std::string_view text, std::size_t& pos, std::size_t maxDigits) {
  const std::size_t start = pos;
  int value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < maxDigits)
    value = value * 10 + (text[pos++] - '0');
  if (pos == start) return std::nullopt;
  // A digit right after maxDigits means the number is too long. With maxDigits 2, "123" reads 12,
  // sees '3' and fails instead of leaving '3' for the next reader.
  if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') return std::nullopt;
  return value;
}

bool ReadChar(std::string_view text, std::size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

void SkipBlanks(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
}

std::optional<local_days> ReadDate(std::string_view text, std::size_t& pos) {
  SkipBlanks(text, pos);
  const std::size_t yearStart = pos;
  const auto y = ReadNumber(text, pos, 4);
  // Two-digit years would need a century window; no stored text has them.
  if (!y || pos - yearStart < 3 || !ReadChar(text, pos, kDateSeparator)) return std::nullopt;
  const auto m = ReadNumber(text, pos, 2);
  if (!m || !ReadChar(text, pos, kDateSeparator)) return std::nullopt;
  const auto d = ReadNumber(text, pos, 2);
  if (!d) return std::nullopt;
  const year_month_day date{year{*y}, month{static_cast<unsigned>(*m)},
                            day{static_cast<unsigned>(*d)}};
  // date.ok() rejects impossible dates such as 2023-02-30 or month 13. The *y < 1 test also
  // refuses year 0, for example "0000-01-01".
  if (*y < 1 || !date.ok()) return std::nullopt;
  return local_days{date};
}

}  // namespace

DateTime MakeDateTime(int y, unsigned m, unsigned d, int hour, int minute, int second,
                      int millisecond) {
  // The time parts are added as durations, so values past their range carry forward: hour 25 gives
  // 01:00 of the next day.
  return DateTime{local_days{year{y} / month{m} / day{d}}} + hours{hour} + minutes{minute} +
         seconds{second} + milliseconds{millisecond};
}

DateTime ToLocalDateTime(system_clock::time_point moment) {
  const std::time_t seconds = system_clock::to_time_t(moment);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Before the epoch this remainder can be negative, for example -250 ms. Adding 1000 and taking %
  // 1000 maps it into 0..999, giving 750.
  const auto ms = duration_cast<milliseconds>(moment.time_since_epoch()) % 1000;
  return MakeDateTime(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday), local.tm_hour, local.tm_min,
                      local.tm_sec, static_cast<int>((ms.count() + 1000) % 1000));
}

DateTime ClientNow() {
  return ToLocalDateTime(CurrentSysInfo().Now());
}

std::string DateToStr(DateTime value) {
  // floor rather than truncation puts times before the epoch on their own day instead of the next
  // one.
  const year_month_day date{floor<days>(value)};
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return buffer;
}

std::string DateTimeToStampStr(DateTime value) {
  const auto day = floor<days>(value);
  // The remainder after floor is never negative. For example, 13:05:07.042 formats as "
  // 13:05:07:042", and the leading blank separates it from the date.
  const hh_mm_ss time{value - day};
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, " %02d:%02d:%02d:%03d",
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return DateToStr(value) + buffer;
}

std::optional<DateTime> TryStrToDate(std::string_view text) {
  std::size_t pos = 0;
  const auto date = ReadDate(text, pos);
  // Blanks after the date are allowed; any other text after it rejects the whole input.
  SkipBlanks(text, pos);
  if (!date || pos != text.size()) return std::nullopt;
  return DateTime{*date};
}

std::optional<DateTime> TryStrToDateTime(std::string_view text) {
  std::size_t pos = 0;
  const auto date = ReadDate(text, pos);
  if (!date) return std::nullopt;
  DateTime result{*date};
  SkipBlanks(text, pos);
  // With nothing after the date, the result is midnight of that day.
  if (pos < text.size()) {
    const auto h = ReadNumber(text, pos, 2);
    if (!h || *h > 23 || !ReadChar(text, pos, kTimeSeparator)) return std::nullopt;
    const auto n = ReadNumber(text, pos, 2);
    if (!n || *n > 59) return std::nullopt;
    int s = 0;
    if (ReadChar(text, pos, kTimeSeparator)) {
      const auto read = ReadNumber(text, pos, 2);
      if (!read || *read > 59) return std::nullopt;
      s = *read;
      // A millisecond part of 1 to 3 digits is checked but not added, so "2024-01-02 3:04:05:678"
      // gives 03:04:05.000, and "3:04:05:" fails.
      if (ReadChar(text, pos, kTimeSeparator) && !ReadNumber(text, pos, 3)) return std::nullopt;
    }
    SkipBlanks(text, pos);
    if (pos != text.size()) return std::nullopt;
    // The time is added only after the whole text has been accepted, so a failed parse never
    // returns a half-filled time.
    result += hours{*h} + minutes{*n} + seconds{s};
  }
  return result;
}

}  // namespace tolvaren
