/*
 * Converts between the server's datetime form (a day count from 1900-01-01 plus milliseconds since
 * midnight) and calendar fields, and builds on that the parsing of date text, the CONVERT text
 * styles and the DATEADD, DATEDIFF and DATEPART arithmetic. Calendar fields go through day counts
 * from 1970-01-01, shifted by kEpoch1900, so every field accessor recomputes year, month and day
 * from days. Every range check on a result goes to CheckWholeDate. The unit functions compare
 * against the lower-case names CanonicalUnit returns, so callers pass its output rather than the
 * words as written.
 */
#include "platform/db/dialect/DateTime.h"

#include <cmath>
#include <cstdio>

#include "platform/db/dialect/WholeDate.h"
#include "platform/text/Ascii.h"

namespace tolvaren::db::dialect {

namespace {

// Days from 1970-01-01 for a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March so that the leap day falls at the end of a year: January and February
  // belong to the year before. Trace 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe
  // 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Rounds the 400-year era toward minus infinity for years before 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  // Inverse of DaysFromCivil: shifts the count to start at 0000-03-01, splits it into 400-year
  // eras of 146097 days, then into a year of the era and a March-based day of the year.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // mp 0..9 are March..December and 10, 11 are January and February, which move into the following
  // civil year on the next line.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(y + (m <= 2));
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

// The 1970-based day number of the server's day 0, -25567; adding it to DateTime::days gives the
// count that the civil functions take.
const std::int64_t kEpoch1900 = DaysFromCivil(1900, 1, 1);

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysInMonth(int y, int m) {
  // Expects m in 1..12; February alone depends on the year.
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The only check ParseDate makes on its year, month and day together, so an impossible day such as
// February 30th is refused here.
bool ValidDate(std::int64_t y, int m, int d) {
  return CheckWholeDate(y, m, d) == WholeDate::Storable;
}

// A year whose every day the server's datetime holds.
bool StoredYear(std::int64_t y) {
  // Checks only January 1st of y; AddUnits and FromNumber use it on the year of a result whose
  // month and day are already valid.
  return CheckWholeDate(y, 1, 1) == WholeDate::Storable;
}

// Division rounding toward minus infinity: FloorDiv(-1, 7) is -1 where -1 / 7 is 0. AddUnits and
// DiffUnits need it so that negative totals land on the earlier day or month.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// A read position over the text being parsed; Peek gives '\0' at the end, so digit and separator
// tests simply fail there.
struct Cursor {
  std::string_view s;
  std::size_t i = 0;
  bool AtEnd() const { return i >= s.size(); }
  char Peek() const { return AtEnd() ? '\0' : s[i]; }
  void SkipBlanks() {
    while (!AtEnd() && (s[i] == ' ' || s[i] == '\t')) ++i;
  }
  // Reads 1..maxDigits digits; returns the count read.
  int Digits(int& value, int maxDigits) {
    // value is reset even when no digit is read, so a count of 0 leaves value 0; reading stops at
    // maxDigits, so Digits(first, 8) on "20020105x" reads eight digits and stops before the x.
    value = 0;
    int count = 0;
    while (!AtEnd() && count < maxDigits && s[i] >= '0' && s[i] <= '9') {
      value = value * 10 + (s[i] - '0');
      ++i;
      ++count;
    }
    return count;
  }
};

// hh:mm[:ss[.fff]] [AM|PM]
bool ParseTime(Cursor& c, std::int64_t& ms) {
  int h = 0, mi = 0, sec = 0, frac = 0;
  // The hour takes one or two digits and must be followed by a colon; seconds and the fraction are
  // optional.
  if (c.Digits(h, 2) == 0) return false;
  if (c.Peek() != ':') return false;
  ++c.i;
  if (c.Digits(mi, 2) == 0) return false;
  if (c.Peek() == ':') {
    ++c.i;
    if (c.Digits(sec, 2) == 0) return false;
    // Either '.' or ':' starts the fraction. Digits past the third are consumed but dropped, and
    // fewer are padded on the right: ".5" is 500 ms and ".1234" is 123 ms.
    if (c.Peek() == '.' || c.Peek() == ':') {
      ++c.i;
      int digits = 0;
      int value = 0;
      while (!c.AtEnd() && c.Peek() >= '0' && c.Peek() <= '9') {
        if (digits < 3) {
          value = value * 10 + (c.Peek() - '0');
          ++digits;
        }
        ++c.i;
      }
      while (digits < 3) {
        value *= 10;
        ++digits;
      }
      frac = value;
    }
  }
  // Blanks may separate the time from AM or PM.
  c.SkipBlanks();
  if (c.i < c.s.size()) {
    const std::string_view rest = c.s.substr(c.i);
    if (ascii::StartsWithNoCase(rest, "am") || ascii::StartsWithNoCase(rest, "pm")) {
      // A 12-hour clock needs an hour of 1..12; 12 AM maps to 0, 12 PM stays 12 and 1 PM becomes
      // 13.
      if (h < 1 || h > 12) return false;
      const bool pm = ascii::ToLower(rest[0]) == 'p';
      h = h % 12 + (pm ? 12 : 0);
      // Only the two letters are consumed; whatever follows is left to the caller, which accepts
      // nothing but trailing blanks.
      c.i += 2;
    }
  }
  // The range check comes after the AM/PM mapping, so 13:00 passes while 13:00 PM was already
  // refused above.
  if (h > 23 || mi > 59 || sec > 59) return false;
  ms = ((static_cast<std::int64_t>(h) * 60 + mi) * 60 + sec) * 1000 + frac;
  return true;
}

}  // namespace

// No validation: the parts are taken as given, so callers pass a real date and time. days ends up
// relative to 1900-01-01.
DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                             int millisecond) {
  DateTime v;
  v.days =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch1900;
  v.ms = ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
  return v;
}

namespace {
struct Civil {
  int year, month, day;
};
Civil CivilOf(std::int64_t days) {
  Civil c{};
  CivilFromDays(days + kEpoch1900, c.year, c.month, c.day);
  return c;
}
}  // namespace

int DateTime::Year() const {
  return CivilOf(days).year;
}
int DateTime::Month() const {
  return CivilOf(days).month;
}
int DateTime::Day() const {
  return CivilOf(days).day;
}
int DateTime::Weekday() const {
  // 1900-01-01 was a Monday.
  return static_cast<int>(((days + 1) % 7 + 7) % 7) + 1;
}
int DateTime::DayOfYear() const {
  // 1-based: January 1st gives 1, because the difference of the two 1970-based counts is then 0.
  return static_cast<int>(days + kEpoch1900 - DaysFromCivil(Year(), 1, 1)) + 1;
}

std::optional<DateTime> DateTime::FromNumber(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // Whole days come from the floor, so a negative number keeps a positive time of day: -0.25 is
  // day -1 at 18:00, that is 1899-12-31 18:00.
  const double whole = std::floor(value);
  DateTime v;
  v.days = static_cast<std::int64_t>(whole);
  // The fraction is rounded to whole milliseconds; a fraction within half a millisecond of 1
  // rounds to 86400000, which is carried into the next day below.
  v.ms = static_cast<std::int64_t>(std::llround((value - whole) * 86400000.0));
  if (v.ms >= 86400000) {
    v.days += 1;
    v.ms -= 86400000;
  }
  // Refuses a result in a year the server cannot store.
  if (!StoredYear(v.Year())) return std::nullopt;
  return v;
}

double DateTime::ToNumber() const {
  // Inverse of FromNumber: 1900-01-02 12:00 gives 1.5.
  return static_cast<double>(days) + ms / 86400000.0;
}

std::string FormatStored(const DateTime& v) {
  char buf[40];
  // Midnight prints the date alone, and whole seconds drop the fraction: 2002-01-05 10:30 gives
  // "2002-01-05 10:30:00".
  if (v.ms == 0) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", v.Year(), v.Month(), v.Day());
  } else if (v.Millisecond() == 0) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", v.Year(), v.Month(), v.Day(),
                  v.Hour(), v.Minute(), v.Second());
  } else {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", v.Year(), v.Month(),
                  v.Day(), v.Hour(), v.Minute(), v.Second(), v.Millisecond());
  }
  return buf;
}

std::optional<DateTime> ParseDate(std::string_view text) {
  Cursor c{text};
  c.SkipBlanks();
  if (c.AtEnd()) return std::nullopt;
  // The defaults are the server's day 0, kept when only a time is given.
  int y = 1900, m = 1, d = 1;
  std::int64_t ms = 0;
  const std::size_t start = c.i;
  int first = 0;
  // Up to eight digits are read first; their count and the character after them decide which form
  // the text has.
  const int firstDigits = c.Digits(first, 8);
  if (firstDigits == 0) return std::nullopt;
  bool haveDate = true;
  if (c.Peek() == ':') {
    // A time alone.
    c.i = start;
    if (!ParseTime(c, ms)) return std::nullopt;
    haveDate = false;
  } else if (firstDigits == 8 && (c.AtEnd() || c.Peek() == ' ')) {
    y = first / 10000;
    m = first / 100 % 100;
    d = first % 100;
  } else if (firstDigits == 4 && (c.Peek() == '-' || c.Peek() == '/' || c.Peek() == '.')) {
    const char sep = c.Peek();
    ++c.i;
    y = first;
    if (c.Digits(m, 2) == 0 || c.Peek() != sep) return std::nullopt;
    ++c.i;
    if (c.Digits(d, 2) == 0) return std::nullopt;
  } else if (firstDigits <= 2 && (c.Peek() == '/' || c.Peek() == '-' || c.Peek() == '.')) {
    const char sep = c.Peek();
    ++c.i;
    m = first;
    if (c.Digits(d, 2) == 0 || c.Peek() != sep) return std::nullopt;
    ++c.i;
    const int yearDigits = c.Digits(y, 4);
    // Two digits are widened around the cutoff: 1/5/49 is 2049, 1/5/50 is 1950.
    if (yearDigits == 2) {
      y += y < 50 ? 2000 : 1900;  // the server's two-digit year cutoff 2049
    } else if (yearDigits != 4) {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  if (haveDate) {
    // A time given alone skips this check; its date is always 1900-01-01.
    if (!ValidDate(y, m, d)) return std::nullopt;
    // A T joins date and time without a blank, as in 2002-01-05T10:30.
    if (c.Peek() == 'T' || c.Peek() == 't') {
      ++c.i;
      if (!ParseTime(c, ms)) return std::nullopt;
    } else {
      const std::size_t before = c.i;
      c.SkipBlanks();
      if (!c.AtEnd()) {
        // Anything after the date must follow at least one blank before it is read as a time, so
        // "2002-01-0510:30" is refused.
        if (c.i == before) return std::nullopt;
        if (!ParseTime(c, ms)) return std::nullopt;
      }
    }
  }
  c.SkipBlanks();
  // Any text left after the trailing blanks refuses the whole input.
  if (!c.AtEnd()) return std::nullopt;
  DateTime v = DateTime::FromParts(y, m, d);
  v.ms = ms;
  return v;
}

std::optional<DateTime> TextToDate(std::string_view text) {
  // Only spaces count as blank here; anything else goes to ParseDate, which refuses input with
  // nothing but blanks.
  if (text.find_first_not_of(' ') == std::string_view::npos) return DateTime::FromParts(1900, 1, 1);
  return ParseDate(text);
}

std::optional<std::string> FormatStyle(const DateTime& v, int style) {
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  const int y = v.Year(), m = v.Month(), d = v.Day();
  const int yy = y % 100;
  // Styles from 100 up print a four-digit year; base strips the hundreds to pick the layout.
  const bool century = style >= 100;
  const int base = style % 100;
  // Styles with one layout shared by their two- and four-digit forms are handled first.
  switch (style) {
    case 0:
    case 100: {
      // Hours 0 and 12 print as 12, and the day is padded with a space, so style 0 of 2002-01-05
      // 10:30 is "Jan  5 2002 10:30AM".
      const int h12 = v.Hour() % 12 == 0 ? 12 : v.Hour() % 12;
      std::snprintf(buf, sizeof buf, "%s %2d %d %2d:%02d%s", kMonths[m - 1], d, y, h12, v.Minute(),
                    v.Hour() < 12 ? "AM" : "PM");
      return std::string(buf);
    }
    case 8:
    case 108:
      std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", v.Hour(), v.Minute(), v.Second());
      return std::string(buf);
    case 20:
    case 120:
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, v.Hour(), v.Minute(),
                    v.Second());
      return std::string(buf);
    case 21:
    case 121:
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, v.Hour(),
                    v.Minute(), v.Second(), v.Millisecond());
      return std::string(buf);
    case 23:
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
      return std::string(buf);
    case 126:
      // Style 126 drops the fraction when it is zero.
      if (v.Millisecond() != 0) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", y, m, d, v.Hour(),
                      v.Minute(), v.Second(), v.Millisecond());
      } else {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, v.Hour(),
                      v.Minute(), v.Second());
      }
      return std::string(buf);
    default:
      break;
  }
  // Past the fixed layouts only 1..12 and 101..112 remain; in the switch below, the bases without
  // a case (6, 7, 9) and negative styles fall to the default refusal.
  if (style > 112 || (style > 12 && style < 100)) return std::nullopt;
  // Style 1 of 2002-01-05 gives "01/05/02", style 101 gives "01/05/2002".
  const int yearWidth = century ? 4 : 2;
  const int year = century ? y : yy;
  switch (base) {
    case 1:  // mm/dd/yy
      std::snprintf(buf, sizeof buf, "%02d/%02d/%0*d", m, d, yearWidth, year);
      break;
    case 2:  // yy.mm.dd
      std::snprintf(buf, sizeof buf, "%0*d.%02d.%02d", yearWidth, year, m, d);
      break;
    case 3:  // dd/mm/yy
      std::snprintf(buf, sizeof buf, "%02d/%02d/%0*d", d, m, yearWidth, year);
      break;
    case 4:  // dd.mm.yy
      std::snprintf(buf, sizeof buf, "%02d.%02d.%0*d", d, m, yearWidth, year);
      break;
    case 5:  // dd-mm-yy
      std::snprintf(buf, sizeof buf, "%02d-%02d-%0*d", d, m, yearWidth, year);
      break;
    case 10:  // mm-dd-yy
      std::snprintf(buf, sizeof buf, "%02d-%02d-%0*d", m, d, yearWidth, year);
      break;
    case 11:  // yy/mm/dd
      std::snprintf(buf, sizeof buf, "%0*d/%02d/%02d", yearWidth, year, m, d);
      break;
    case 12:  // yymmdd
      std::snprintf(buf, sizeof buf, "%0*d%02d%02d", yearWidth, year, m, d);
      break;
    default:
      return std::nullopt;
  }
  return std::string(buf);
}

std::string CanonicalUnit(std::string_view word) {
  // Matching ignores case; each abbreviation maps to exactly one unit, so m is month and y is
  // dayofyear, not year.
  const std::string w = ascii::Lower(word);
  if (w == "year" || w == "yy" || w == "yyyy") return "year";
  if (w == "quarter" || w == "qq" || w == "q") return "quarter";
  if (w == "month" || w == "mm" || w == "m") return "month";
  if (w == "dayofyear" || w == "dy" || w == "y") return "dayofyear";
  if (w == "day" || w == "dd" || w == "d") return "day";
  if (w == "week" || w == "wk" || w == "ww") return "week";
  if (w == "weekday" || w == "dw" || w == "w") return "weekday";
  if (w == "hour" || w == "hh") return "hour";
  if (w == "minute" || w == "mi" || w == "n") return "minute";
  if (w == "second" || w == "ss" || w == "s") return "second";
  if (w == "millisecond" || w == "ms") return "millisecond";
  return {};
}

std::optional<DateTime> AddUnits(const DateTime& v, std::string_view unit, std::int64_t n) {
  DateTime r = v;
  // Months are counted from year 0 as year * 12 + month - 1, shifted, then split back with
  // FloorDiv; the day is clamped to the new month's length. 2002-01-31 plus one month: total
  // 24025, year 2002, month 2, day min(31, 28) = 28. 2002-01-15 minus one: total 24023, year 2001,
  // month 12.
  auto addMonths = [&](std::int64_t months) -> std::optional<DateTime> {
    const std::int64_t total = static_cast<std::int64_t>(v.Year()) * 12 + (v.Month() - 1) + months;
    const std::int64_t y = FloorDiv(total, 12);
    // The year is checked before it is narrowed to int for FromParts.
    if (!StoredYear(y)) return std::nullopt;
    const int m = static_cast<int>(total - y * 12) + 1;
    const int d = std::min(v.Day(), DaysInMonth(static_cast<int>(y), m));
    DateTime out = DateTime::FromParts(static_cast<int>(y), m, d);
    out.ms = v.ms;
    return out;
  };
  // Outside plus or minus 100000000 only millisecond and second counts are taken; for the other
  // units this bound keeps the products n * 12, 7 * n and n * 3600000 well inside int64.
  if (n > 100000000 || n < -100000000) {
    if (unit != "millisecond" && unit != "second") return std::nullopt;
  }
  if (unit == "year") return addMonths(n * 12);
  if (unit == "quarter") return addMonths(n * 3);
  if (unit == "month") return addMonths(n);
  std::int64_t addMs = 0;
  // dayofyear and weekday add whole days, as day does.
  if (unit == "day" || unit == "dayofyear" || unit == "weekday") {
    r.days += n;
  } else if (unit == "week") {
    r.days += 7 * n;
  } else if (unit == "hour") {
    addMs = n * 3600000;
  } else if (unit == "minute") {
    addMs = n * 60000;
  } else if (unit == "second") {
    addMs = n * 1000;
  } else if (unit == "millisecond") {
    addMs = n;
  } else {
    return std::nullopt;
  }
  const std::int64_t total = r.ms + addMs;
  // Carries whole days out of the time with floor division, so going back past midnight borrows a
  // day: 00:00:01 minus 2 seconds gives -1000 ms, which becomes the previous day at 23:59:59.
  r.days += FloorDiv(total, 86400000);
  r.ms = total - FloorDiv(total, 86400000) * 86400000;
  // Only the year of the result is checked.
  if (!StoredYear(r.Year())) return std::nullopt;
  return r;
}

std::int64_t DiffUnits(std::string_view unit, const DateTime& a, const DateTime& b) {
  // Counts boundaries, not elapsed time: 2001-12-31 to 2002-01-01 is 1 year, and a later a gives a
  // negative count.
  if (unit == "year") return b.Year() - a.Year();
  if (unit == "quarter") {
    return (b.Year() * 4LL + (b.Month() - 1) / 3) - (a.Year() * 4LL + (a.Month() - 1) / 3);
  }
  if (unit == "month") return (b.Year() * 12LL + b.Month()) - (a.Year() * 12LL + a.Month());
  if (unit == "day" || unit == "dayofyear" || unit == "weekday") return b.days - a.days;
  if (unit == "week") {
    // Sunday boundaries; day 0 (1900-01-01) is a Monday, so day -1 is a Sunday.
    return FloorDiv(b.days + 1, 7) - FloorDiv(a.days + 1, 7);
  }
  // ms is never negative, so plain division floors here; hours, minutes and seconds are each
  // counted as an index from day 0 and subtracted, the same boundary rule.
  const std::int64_t aHours = a.days * 24 + a.ms / 3600000;
  const std::int64_t bHours = b.days * 24 + b.ms / 3600000;
  if (unit == "hour") return bHours - aHours;
  const std::int64_t aMin = a.days * 1440 + a.ms / 60000;
  const std::int64_t bMin = b.days * 1440 + b.ms / 60000;
  if (unit == "minute") return bMin - aMin;
  const std::int64_t aSec = a.days * 86400 + a.ms / 1000;
  const std::int64_t bSec = b.days * 86400 + b.ms / 1000;
  if (unit == "second") return bSec - aSec;
  // Any unit not matched above, millisecond included, gives the exact difference in milliseconds.
  return (b.days - a.days) * 86400000 + (b.ms - a.ms);
}

int PartOf(std::string_view unit, const DateTime& v) {
  if (unit == "year") return v.Year();
  if (unit == "quarter") return (v.Month() - 1) / 3 + 1;
  if (unit == "month") return v.Month();
  if (unit == "dayofyear") return v.DayOfYear();
  if (unit == "day") return v.Day();
  if (unit == "weekday") return v.Weekday();
  if (unit == "week") {
    // Week 1 holds January 1st; weeks start on Sunday.
    const DateTime jan1 = DateTime::FromParts(v.Year(), 1, 1);
    // Week 1 runs from January 1st to the first Saturday: when January 1st is a Tuesday (weekday
    // 3), January 6th, a Sunday, gives (5 + 2) / 7 + 1 = 2.
    return (v.DayOfYear() - 1 + jan1.Weekday() - 1) / 7 + 1;
  }
  if (unit == "hour") return v.Hour();
  if (unit == "minute") return v.Minute();
  if (unit == "second") return v.Second();
  // Every unit not matched above returns the millisecond.
  return v.Millisecond();
}

}  // namespace tolvaren::db::dialect
