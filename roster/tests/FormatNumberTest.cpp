#include <gtest/gtest.h>

#include <string>

#include "platform/sheet/NumberFormat.h"
#include "roster/sheetformat/MultiLineText.h"
#include "roster/sheetformat/TvoNumberFormat.h"

namespace tolvaren {
namespace {

TEST(FormatNumber, FormatStringOfEachCategory) {
  struct Case {
    int type;
    int decimals;
    bool thousands;
    const char* symbol;
    const char* expected;
  };
  const Case cases[] = {
      {kNumberText, 3, true, "￥", "@"},
      {kNumberNumber, 0, false, "", "0"},
      {kNumberNumber, 2, true, "", "#,##0.00"},
      {kNumberNumber, 20, false, "", "0.00000000000000000000"},
      {kNumberCurrency, 0, false, "＄", "＄0"},
      {kNumberCurrency, 1, true, "￥", "￥#,##0.0"},
      {kNumberDate, 2, true, "", "yyyy年m月d日"},
      {kNumberCustom, 2, true, "", "0.00%"},
  };
  for (const auto& c : cases) {
    TvoNumberFormat f;
    f.NumberType = c.type;
    f.Decimals = c.decimals;
    f.UseThousands = c.thousands;
    f.CurrencySymbol = c.symbol;
    f.DateFormat = "yyyy年m月d日";
    f.CustomFormat = "0.00%";
    EXPECT_EQ(f.ToFormatString(), c.expected) << c.type << " " << c.decimals;
  }
}

TEST(FormatNumber, SelectionWithANumberFormatOpensAsCustom) {
  TvoNumberFormat f;
  CellFormat format;
  f.FromCellFormat(format);  // no number format: nothing changes
  EXPECT_EQ(f, TvoNumberFormat());
  format.numberFormat.Set("");
  f.FromCellFormat(format);
  EXPECT_EQ(f.NumberType, kNumberText);
  format.numberFormat.Set("#,##0.00");
  f.FromCellFormat(format);
  EXPECT_EQ(f.NumberType, kNumberCustom);
  EXPECT_EQ(f.CustomFormat, "#,##0.00");
}

// Every choice the dialog offers must be one the sheet takes.
TEST(FormatNumber, OfferedFormatsAreAcceptedByTheSheet) {
  for (auto format : kCustomFormats) EXPECT_EQ(numfmt::Check(format), "") << format;
  for (const auto& d : kDateChoices) EXPECT_EQ(numfmt::Check(d.format), "") << d.format;
}

TEST(MultiLineText, EveryKindOfLineBreakBecomesOneLineFeed) {
  struct Case {
    const char* cell;
    const char* memo;
  };
  const Case cases[] = {
      {"a\nb\nc", "a\nb\nc"},
      {"a\n\rb", "a\nb"},  // a line feed + carriage return pair is one break
      {"a\r\nb", "a\nb"},  // as is the Windows pair
      {"a\rb", "a\nb"},
      {"a\n\n\rb", "a\n\nb"},  // two breaks stay two
      {"a\r\r\nb", "a\n\nb"},
      {"", ""},
      {"姓名\n", "姓名\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CellTextToMemo(c.cell), c.memo) << c.cell;
    EXPECT_EQ(MemoTextToCell(c.memo), c.memo);
  }
  // Repeated edits leave the text as it was.
  std::string text = "一\n二\r\n三";
  for (int i = 0; i < 3; ++i) text = MemoTextToCell(CellTextToMemo(text));
  EXPECT_EQ(text, "一\n二\n三");
}

}  // namespace
}  // namespace tolvaren
