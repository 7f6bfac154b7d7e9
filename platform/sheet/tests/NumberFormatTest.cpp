#include <gtest/gtest.h>

#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/SheetTypes.h"

namespace tolvaren {
namespace {

struct Case {
  double value;
  const char* format;
  const char* expected;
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

}  // namespace
}  // namespace tolvaren
