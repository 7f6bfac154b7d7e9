#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/SheetTypes.h"

namespace tolvaren {
namespace {

struct Case {
  double value;
  const char* format;
  std::string expected;
};

TEST(NumberFormat, RendersAsASpreadsheetUserExpects) {
  const Case cases[] = {
      {1234.5, "", "1234.5"},
      {0.1 + 0.2, "", "0.3"},
      {1e20, "General", "1E+20"},
      {1234.5, "0", "1235"},
      {-1234.5, "0", "-1235"},
      {-0.2, "0", "0"},
      {3.14159, "0.00", "3.14"},
      {0.5, "0.00", "0.50"},
      {1234567.891, "#,##0.00", "1,234,567.89"},
      {-1234567.891, "#,##0.00", "-1,234,567.89"},
      {12, "#,##0", "12"},
      {0, "#,##0.00", "0.00"},
      {0.256, "0%", "26%"},
      {0.25678, "0.00%", "25.68%"},
      {1234.5, "@", "1234.5"},
      {-5, "#,##0.00;[Red]-#,##0.00", "-5.00"},
      {5, "#,##0.00;[Red]-#,##0.00", "5.00"},
      {-5, "0;(0)", "(5)"},
      {0, "0.0;-0.0;\"zero\"", "zero"},
      {37257, "yyyy-mm-dd", "2002-01-01"},
      {37262, "yyyy年mm月dd日", "2002年01月06日"},
      {37262, "yyyy年m月d日", "2002年1月6日"},
      {37262, "yyyy-m-d", "2002-1-6"},
      {37262, "yyyymmdd", "20020106"},
      {37262.75, "yyyy-mm-dd hh:mm:ss", "2002-01-06 18:00:00"},
      {37262.75, "h:mm AM/PM", "6:00 PM"},
      {123456, "0.00E+00", "1.23E+05"},
      {0.000123, "0.00E+00", "1.23E-04"},
      {123456, "##0.0E+0", "123.5E+3"},
      {1234.5, "￥#,##0.00", "￥1,234.50"},
      {1234.5, "$#,##0.00_);($#,##0.00)", "$1,234.50 "},
      {-1234.5, "$#,##0.00_);($#,##0.00)", "($1,234.50)"},
      {12345, "0,", "12"},
      {7, "000", "007"},
      {1.5, "#.##", "1.5"},
      {1234.5, "###################.##########", "1234.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numfmt::FormatNumber(c.value, c.format).text, c.expected)
        << c.value << " with " << c.format;
  }
}

// What LibreOffice shows for the same value and format in an Excel file.
TEST(NumberFormat, FractionsShowTheNearestFractionAsSpreadsheetsDo) {
  const Case cases[] = {
      {0, "# ?/?", "0    "},
      {-1, "# ?/?", "-1    "},
      {0.5, "# ?/?", " 1/2"},
      {1.5, "# ?/?", "1 1/2"},
      {99.5, "# ?/?", "99 1/2"},
      {1234.5, "# ?/?", "1234 1/2"},
      {-1234.5, "# ?/?", "-1234 1/2"},
      {-0.5, "# ?/?", "- 1/2"},
      {3.14159265358979, "# ?/?", "3 1/7"},
      {0.1, "# ?/?", " 1/9"},
      {7.0625, "# ?/?", "7 1/9"},
      {12345678.9, "# ?/?", "12345678 8/9"},
      {0.001, "# ?/?", "0    "},
      {-0.001, "# ?/?", "0    "},
      {0.95, "# ?/?", "1    "},
      {-0.96, "# ?/?", "-1    "},
      {0.5, "# ??/??", "  1/2 "},
      {3.14159265358979, "# ??/??", "3 14/99"},
      {0.05, "# ??/??", "  1/20"},
      {0.99, "# ??/??", " 98/99"},
      {0.9999, "# ??/??", "1      "},
      {7.0625, "# ??/??", "7  1/16"},
      {123456789.123, "# ??/??", "123456789  8/65"},
      {-0.5, "# ??/??", "-  1/2 "},
      {-1e30, "# ??/??", "-1" + std::string(30, '0') + "      "},
      {0, "?/?", "0/1"},
      {1.5, "?/?", "3/2"},
      {-2.25, "?/?", "-9/4"},
      {3.14159265358979, "??/??", "311/99"},
      {12345.75, "??/??", "49383/4 "},
      {0.5, "0 ?/?", "0 1/2"},
      {12345.75, "#,##0 ??/??", "12,345  3/4 "},
      {-2.25, "# ?/?;(# ?/?)", "(2 1/4)"},
      {0.001, "# ???/???", "   1/999"},
      {3.14159265358979, "# ???/???", "3  16/113"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numfmt::FormatNumber(c.value, c.format).text, c.expected)
        << c.value << " with " << c.format;
  }
  for (const char* unshown : {"# ?/8", "0.0 ?/?", "# ?/? 0", "# ?/?E+00"})
    EXPECT_FALSE(numfmt::IsValid(unshown)) << unshown;
}

// Values are shown to fifteen significant digits, the rest zeros, from the largest number to
// the smallest; never a NUL, "inf" or "nan" for a finite value.
TEST(NumberFormat, ExtremeValuesShowTheirFifteenDigits) {
  const std::string zeros30(30, '0');
  const Case cases[] = {
      {1e30, "0", "1" + zeros30},
      {-1e30, "#,##0", "-1,000,000,000,000,000,000,000,000,000,000"},
      {1e100, "0", "1" + std::string(100, '0')},
      {9.99999999999999e22, "#,##0.00", "99,999,999,999,999,900,000,000.00"},
      {1e30, "0%", "1" + zeros30 + "00%"},
      {1e308, "0%", "1" + std::string(310, '0') + "%"},
      {1e308, "0.00E+00", "1.00E+308"},
      {DBL_MAX, "0.00E+00", "1.80E+308"},
      {DBL_MAX, "##0.0E+0", "179.8E+306"},
      {5e-324, "0.00E+00", "5.00E-324"},
      {5e-324, "##0.0E+0", "5.0E-324"},
      {5e-324, "0.00", "0.00"},
      {5e-324, "0.00%", "0.00%"},
      {DBL_MIN, "0.00E+00", "2.23E-308"},
      {9.995e-100, "0.00E+00", "1.00E-99"},
      {0, "0%", "0%"},
      {0, "0.00E+00", "0.00E+00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numfmt::FormatNumber(c.value, c.format).text, c.expected)
        << c.value << " with " << c.format;
  }
  const std::string formats[] = {
      "0",        "0.00",     "#,##0.00", "0%",      "0.00%",
      "0.00E+00", "##0.0E+0", "# ?/?",    "# ??/??", "￥#,##0.00;￥-#,##0.00"};
  for (const double value : {DBL_MAX, -DBL_MAX, 1e308, 5e-324, -5e-324, DBL_MIN, 1e-300}) {
    for (const auto& format : formats) {
      const std::string text = numfmt::FormatNumber(value, format).text;
      EXPECT_EQ(text.find('\0'), std::string::npos) << value << " with " << format;
      EXPECT_EQ(text.find_first_of("in"), std::string::npos) << value << " with " << format;
      EXPECT_NE(text.find_first_of("0123456789"), std::string::npos) << value << " with " << format;
    }
  }
}

TEST(NumberFormat, RedSectionGivesItsColour) {
  auto negative = numfmt::FormatNumber(-5, "0.00;[Red]-0.00");
  ASSERT_TRUE(negative.color.has_value());
  EXPECT_EQ(*negative.color, 0xFF0000u);
  EXPECT_FALSE(numfmt::FormatNumber(5, "0.00;[Red]-0.00").color.has_value());
  EXPECT_EQ(*numfmt::FormatNumber(5, "[Red]0").color, 0xFF0000u);
}

TEST(NumberFormat, TextSections) {
  EXPECT_EQ(numfmt::FormatText("abc", "@").text, "abc");
  EXPECT_EQ(numfmt::FormatText("abc", "0.00").text, "abc");
  EXPECT_EQ(numfmt::FormatText("abc", "0;-0;0;\"[\"@\"]\"").text, "[abc]");
  EXPECT_EQ(numfmt::FormatText("2002-01-05", "yyyy年mm月dd日").text, "2002-01-05");
}

TEST(NumberFormat, InvalidFormatsAreReported) {
  for (const char* bad :
       {"0.00\"", "[Purple]0", "0;0;0;@;0", "abc", "0.00 yyyy", "[>100]0", "0E+", "0\\"}) {
    EXPECT_FALSE(numfmt::IsValid(bad)) << bad;
    EXPECT_THROW(numfmt::FormatNumber(1, bad), SheetError) << bad;
  }
  // The dialog's whole custom list is valid.
  for (const char* good : {"General",
                           "@",
                           "￥#,##0;￥-#,##0",
                           "￥#,##0;[Red]￥-#,##0",
                           "￥#,##0.00;￥-#,##0.00",
                           "￥* _-#,##0;￥* -#,##0;￥* _-\"-\";@",
                           "￥* _-#,##0.00;￥* -#,##0.00;￥* _-\"-\"??;@",
                           "0",
                           "0.00",
                           "#,##0",
                           "#,##0.00",
                           "$#,##0_);($#,##0)",
                           "$#,##0.00_);[Red]($#,##0.00)",
                           "#,##0;[Red]-#,##0",
                           "* #,##0;* -#,##0;* \"-\";@",
                           "* #,##0.00;* -#,##0.00;* \"-\"??;@",
                           "0%",
                           "0.00%",
                           "# ?/?",
                           "# ??/??",
                           "0.00E+00",
                           "##0.0E+0",
                           "yyyy-m-d",
                           "yyyy年mm月dd日",
                           "yyyy.mm",
                           "yyyymm"}) {
    EXPECT_TRUE(numfmt::IsValid(good)) << good << ": " << numfmt::Check(good);
  }
}

TEST(NumberFormat, AccountingZeroSectionShowsDash) {
  // "* " is a fill with blanks, which a cell without a width cannot show.
  EXPECT_EQ(numfmt::FormatNumber(0, "* #,##0;* -#,##0;* \"-\";@").text, "-");
  EXPECT_EQ(numfmt::FormatNumber(-1234, "* #,##0;* -#,##0;* \"-\";@").text, "-1,234");
}

// Fixed digits are the value's fifteen significant digits ("%.14e") rounded half away from zero
// in decimal, digits beyond the fifteenth zeros, for every value and number of places (1E30 is
// 1 and thirty zeros, 8238.7155 to three places 8238.716); General writes what "%.15g" writes.
TEST(NumberFormat, DigitsAreTheFifteenShownRoundedHalfAwayFromZero) {
  const auto decimalFixed = [](double a, int decimals) {
    char sig[64];
    std::snprintf(sig, sizeof sig, "%.14e", a);
    const std::string digits = std::string(1, sig[0]) + std::string(sig + 2, 14);
    // The value is digits x 10^(exponent - 14); wanted: it x 10^decimals, rounded.
    const int shift = std::atoi(std::strchr(sig, 'e') + 1) - 14 + decimals;
    std::string n;
    if (shift >= 0) {
      n = std::to_string(std::stoull(digits)) +
          (std::stoull(digits) ? std::string(shift, '0') : "");
    } else if (shift < -15) {
      n = "0";
    } else {
      unsigned long long power = 1;
      for (int i = 0; i < -shift; ++i) power *= 10;
      const unsigned long long whole = std::stoull(digits) / power;
      n = std::to_string(whole + (std::stoull(digits) % power * 2 >= power ? 1 : 0));
    }
    if (decimals == 0) return n;
    if (n.size() <= static_cast<std::size_t>(decimals)) n.insert(0, decimals + 1 - n.size(), '0');
    n.insert(n.size() - decimals, 1, '.');
    return n;
  };
  const auto printfGeneral = [](double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    const std::string s(buf);
    const auto e = s.find('e');
    if (e == std::string::npos) return s;
    std::string digits = s.substr(e + 2);
    while (digits.size() > 2 && digits[0] == '0') digits.erase(0, 1);
    return s.substr(0, e) + "E" + s[e + 1] + digits;
  };
  std::vector<double> values = {0,
                                0.5,
                                1,
                                2.5,
                                0.125,
                                2.675,
                                1.005,
                                0.285,
                                1.115,
                                8.345,
                                1234.565,
                                0.1 + 0.2,
                                4902.33,
                                99,
                                1e15,
                                1e15 - 0.5,
                                1e16,
                                9007199254740993.0,
                                123456789012345678.0,
                                1e22,
                                1e23,
                                1e27,
                                1e28,
                                1e-7,
                                1e-27,
                                1e-28,
                                5e-324,
                                1e300,
                                DBL_MAX,
                                DBL_MIN};
  for (int k = -30; k <= 30; ++k)
    for (const double m : {1.0, 1.5, 2.5, 4.999999999999995, 9.9999999999999, 3.14159265358979})
      values.push_back(m * std::pow(10.0, k));
  std::mt19937_64 random(41);
  for (int i = 0; i < 6000; ++i) {
    // Money-like values with two to six places, halves among them, and any bit pattern.
    const double cents = static_cast<double>(random() % 100000000);
    values.push_back(cents / 100);
    values.push_back((cents + 0.5) / std::pow(10.0, 2 + random() % 5));
    const auto bits = random();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    if (std::isfinite(any)) values.push_back(std::fabs(any));
  }
  int checked = 0;
  for (const double value : values) {
    if (value != 0) ASSERT_EQ(numfmt::General(value), printfGeneral(value)) << value;
    for (const int decimals : {0, 1, 2, 3, 4, 6, 9, 12, 15, 17, 20, 27, 28, 30}) {
      ASSERT_EQ(numfmt::RoundedFixed(value, decimals), decimalFixed(value, decimals))
          << std::hexfloat << value << " to " << decimals << " places";
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
  EXPECT_EQ(numfmt::General(1e20), "1E+20");
  EXPECT_EQ(numfmt::General(1.5e-7), "1.5E-07");
  EXPECT_EQ(numfmt::RoundedFixed(1e30, 0), "1" + std::string(30, '0'));
  EXPECT_EQ(numfmt::RoundedFixed(8238.7155, 3), "8238.716");
  EXPECT_EQ(numfmt::RoundedFixed(78641.105, 2), "78641.11");
}

}  // namespace
}  // namespace tolvaren
