/*
 * Tests the text forms of numbers, dates and sort order. FloatToStr writes at most fifteen
 * significant digits, in fixed form from 1E-4 up to below 1E15 and in exponent form outside that
 * range, choosing the form after rounding. The TryStrTo parsers accept only whole, well-formed
 * texts and return nullopt for anything else. Date tests cover the written stamp form and the two
 * readers. TextOrder sorts text with ASCII case folded and Chinese in code-page-936 order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "foundation/texts/NumberText.h"
#include "foundation/texts/TextOrder.h"
#include "foundation/utils/DateFormat.h"

namespace tolvaren {
namespace {

// The form is picked after rounding to fifteen digits: 2/3 becomes 0.666666666666667, and
// 9.9999999999999999e14 rounds to 1E15 and so takes the exponent form. The limits are 1e14 in
// fixed form against 1e15 in exponent form, and 0.0001 in fixed form against 0.00001 in exponent
// form.
TEST(FloatToStr, WritesTheGeneralFormWithFifteenDigits) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {12345.678, "12345.678"},
      {1e14, "100000000000000"},
      {999999999999999, "999999999999999"},
      {1e15, "1E15"},
      {-1e15, "-1E15"},
      {1.5e15, "1.5E15"},
      {9.9999999999999999e14, "1E15"},  // rounds up into the next decade
      {123456789012345678.0, "1.23456789012346E17"},
      {1e100, "1E100"},
      // A tie at the 15th digit goes away from zero, also into the next decade.
      {1234567890123465.0, "1.23456789012347E15"},
      {-1234567890123465.0, "-1.23456789012347E15"},
      {100000000000000.5, "100000000000001"},
      {999999999999999.5, "1E15"},
      {1234567890123464.0, "1.23456789012346E15"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.00001, "1E-5"},
      {-0.0000123, "-1.23E-5"},
      {0.000001, "1E-6"},
      {1.5e-7, "1.5E-7"},
      {-1e-10, "-1E-10"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
}

TEST(FloatToStr, ReadsBackToTheSameText) {
  // Texts written in the fixed form before keep their value.
  EXPECT_EQ(TryStrToFloat("0.00001"), 1e-5);
  EXPECT_EQ(TryStrToFloat("0.0000123"), 1.23e-5);
  // The fixed seed makes the run repeatable. Exponents from -12 to 20 put values on both sides of
  // the 1E-5 and 1E15 form limits.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-12, 20);
  for (int i = 0; i < 2000; ++i) {
    const double value = mantissa(random) * std::pow(10.0, exponent(random));
    const std::string text = FloatToStr(value);
    const auto back = TryStrToFloat(text);
    ASSERT_TRUE(back) << text;
    // The texts are compared rather than the values, because fifteen digits cannot hold every
    // double; the written text must survive a second write unchanged.
    EXPECT_EQ(FloatToStr(*back), text);
  }
}

TEST(NumberText, ReadsNumbersStrictly) {
  struct FloatCase {
    const char* text;
    std::optional<double> value;
  };
  // Floats allow surrounding blanks, a leading sign and a bare leading or trailing point. They
  // reject a comma decimal, hex, doubled signs, overflow, and INF and NAN, even though FloatToStr
  // writes those two.
  const FloatCase floats[] = {
      {"1.5", 1.5},  {" 1.5 ", 1.5}, {"-1E-6", -1e-6}, {"1e5", 1e5}, {"1E+5", 1e5},
      {".5", 0.5},   {"5.", 5},      {"+2", 2},        {"", {}},     {".", {}},
      {"1,5", {}},   {"abc", {}},    {"1e", {}},       {"INF", {}},  {"NAN", {}},
      {"1e400", {}}, {"0x10", {}},   {"1 2", {}},      {"--1", {}},
  };
  for (const auto& c : floats) EXPECT_EQ(TryStrToFloat(c.text), c.value) << c.text;

  struct IntCase {
    const char* text;
    std::optional<int> value;
  };
  // Integers allow a leading blank but not a trailing one; 2147483648 overflows, while -2147483648
  // reaches int's minimum.
  const IntCase ints[] = {
      {"12", 12},         {" -5", -5},
      {"+7", 7},          {"2147483647", 2147483647},
      {"2147483648", {}}, {"-2147483648", std::numeric_limits<int>::min()},
      {"1.0", {}},        {"", {}},
      {"-", {}},          {"5 ", {}},
      {"0x10", {}},       {"1e3", {}},
  };
  for (const auto& c : ints) EXPECT_EQ(TryStrToInt(c.text), c.value) << c.text;

  EXPECT_EQ(TryStrToInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(TryStrToInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(TryStrToInt64("9223372036854775808"), std::nullopt);
}

TEST(DateFormat, WritesAndReadsTheModuleForm) {
  // The stamp form writes milliseconds after a colon, as in 09:05:07:123.
  const DateTime stamp = MakeDateTime(2002, 10, 1, 9, 5, 7, 123);
  EXPECT_EQ(DateToStr(stamp), "2002-10-01");
  EXPECT_EQ(DateTimeToStampStr(stamp), "2002-10-01 09:05:07:123");

  struct Case {
    const char* text;
    std::optional<DateTime> date;      // TryStrToDate
    std::optional<DateTime> dateTime;  // TryStrToDateTime
  };
  const DateTime day = MakeDateTime(2002, 1, 5);
  // TryStrToDate takes a bare date only. TryStrToDateTime also takes hh:mm, or a time with seconds
  // and milliseconds, and drops the milliseconds, so :999 reads back as 10:20:30. Impossible days,
  // two-digit years, slashes, hour 24 and an hour without minutes are refused.
  const Case cases[] = {
      {"2002-01-05", day, day},
      {"2002-1-5", day, day},
      {" 2002-01-05 ", day, day},
      {"2002-01-05 10:20", {}, MakeDateTime(2002, 1, 5, 10, 20)},
      {"2002-01-05 10:20:30:999", {}, MakeDateTime(2002, 1, 5, 10, 20, 30)},
      {"2002-02-30", {}, {}},
      {"2002-13-01", {}, {}},
      {"02-01-05", {}, {}},
      {"2002/01/05", {}, {}},
      {"2002-01-05 24:00", {}, {}},
      {"2002-01-05 10", {}, {}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TryStrToDate(c.text), c.date) << c.text;
    EXPECT_EQ(TryStrToDateTime(c.text), c.dateTime) << c.text;
  }
}

TEST(TextOrder, FoldsAsciiCaseAndOrdersChineseByCodePage) {
  std::vector<std::string> items = {"b", "B2", "a", "张", "阿", "A", "\xFF", "1"};
  SortTextNoCase(items);
  // 阿 (B0A2) before 张 (D5C5) in code page 936; invalid bytes last; equal keys keep their order.
  const std::vector<std::string> expected = {"1", "a", "A", "b", "B2", "阿", "张", "\xFF"};
  EXPECT_EQ(items, expected);
  EXPECT_EQ(CompareTextNoCase("abc", "ABC"), 0);
  // A text that is a prefix of another sorts before it.
  EXPECT_LT(CompareTextNoCase("ab", "abc"), 0);
}

}  // namespace
}  // namespace tolvaren
