#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The module's one date format. Stored date texts, parameter texts and SQL date literals are all
// written and read with it, whatever the desktop's locale says.
namespace tolvaren {

inline constexpr std::string_view kShortDateFormat = "yyyy-MM-dd";
inline constexpr char kDateSeparator = '-';
inline constexpr char kTimeSeparator = ':';

// A civil date and time without a time zone, to the millisecond.
using DateTime = std::chrono::local_time<std::chrono::milliseconds>;

DateTime MakeDateTime(int year, unsigned month, unsigned day, int hour = 0, int minute = 0,
                      int second = 0, int millisecond = 0);

// A moment of the system clock in the desktop's time zone.
DateTime ToLocalDateTime(std::chrono::system_clock::time_point moment);
// The client's date and time now: the clock of CurrentSysInfo in the desktop's time zone.
DateTime ClientNow();

// "yyyy-MM-dd".
std::string DateToStr(DateTime value);
// "yyyy-MM-dd hh:nn:ss:zzz", 24-hour clock.
std::string DateTimeToStampStr(DateTime value);

// A date in the short date form: year (3 or 4 digits), month and day (1 or 2 digits) joined by
// "-", blanks around it allowed. Empty when the text is no valid date.
std::optional<DateTime> TryStrToDate(std::string_view text);
// A date, optionally followed by a blank and a time "h:n[:s[:z]]"; a millisecond part is read
// over but not kept (the stored stamps are meant to the whole second).
std::optional<DateTime> TryStrToDateTime(std::string_view text);

}  // namespace tolvaren
