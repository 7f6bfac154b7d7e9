/*
 * Turns a number-format choice into the format string a cell takes, and a cell's format back into
 * a custom choice. The tables hold the date patterns with sample texts, the preset custom formats
 * and the currency symbols. ToFormatString builds text, number and currency strings from Decimals,
 * UseThousands and CurrencySymbol, and returns DateFormat or CustomFormat unchanged.
 */
#include "roster/sheetformat/TvoNumberFormat.h"

namespace tolvaren {

// Each entry pairs a sample date as shown with the pattern that produces it.
const std::array<DateChoice, 15> kDateChoices = {{
    {"2002-1-1", "yyyy-m-d"},
    {"2002-01-01", "yyyy-mm-dd"},
    {"2002-01", "yyyy-mm"},
    {"2002-1", "yyyy-m"},
    {"2002.1.1", "yyyy.m.d"},
    {"2002.01.01", "yyyy.mm.dd"},
    {"2002.01", "yyyy.mm"},
    {"2002.1", "yyyy.m"},
    {"2002", "yyyy"},
    {"2002年01月01日", "yyyy年mm月dd日"},
    {"2002年1月1日", "yyyy年m月d日"},
    {"2002年01月", "yyyy年mm月"},
    {"2002年1月", "yyyy年m月"},
    {"20020103", "yyyymmdd"},
    {"200201", "yyyymm"},
}};

const std::array<std::string_view, 30> kCustomFormats = {
    "General",
    "@",
    "￥#,##0;￥-#,##0",
    "￥#,##0;[Red]￥-#,##0",
    "￥#,##0.00;￥-#,##0.00",
    "￥#,##0.00;[Red]￥-#,##0.00",
    "￥* _-#,##0;￥* -#,##0;￥* _-\"-\";@",
    "￥* _-#,##0.00;￥* -#,##0.00;￥* _-\"-\"??;@",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    "$#,##0_);($#,##0)",
    "$#,##0_);[Red]($#,##0)",
    "$#,##0.00_);($#,##0.00)",
    "$#,##0.00_);[Red]($#,##0.00)",
    "#,##0;-#,##0",
    "#,##0;[Red]-#,##0",
    "#,##0.00;-#,##0.00",
    "#,##0.00;[Red]-#,##0.00",
    "* #,##0;* -#,##0;* \"-\";@",
    "* #,##0.00;* -#,##0.00;* \"-\"??;@",
    "0%",
    "0.00%",
    "# ?/?",
    "# ?\?/??",  // escaped so that no trigraph is read
    "0.00E+00",
    "##0.0E+0",
    "yyyy-m-d",
    "yyyy年mm月dd日",
};

const std::array<std::string_view, 2> kCurrencySymbols = {"￥", "＄"};

void TvoNumberFormat::FromCellFormat(const CellFormat& format) {
  const std::string text = format.numberFormat.Get();
  // An empty format leaves every field as it was. Any other text becomes a custom choice, even "@"
  // or a date pattern.
  if (text.empty()) return;
  NumberType = kNumberCustom;
  CustomFormat = text;
}

std::string TvoNumberFormat::ToFormatString() const {
  // Example: Decimals 2, UseThousands and "￥" give "￥#,##0.00". Decimals of zero or less add no
  // point.
  auto withDecimals = [this](std::string s) {
    if (Decimals > 0) s += "." + std::string(static_cast<std::size_t>(Decimals), '0');
    return s;
  };
  switch (NumberType) {
    case kNumberText:
      return "@";
    case kNumberNumber:
      return withDecimals(UseThousands ? "#,##0" : "0");
    case kNumberCurrency:
      return withDecimals(CurrencySymbol + (UseThousands ? "#,##0" : "0"));
    case kNumberDate:
      return DateFormat;
    default:
      return CustomFormat;
  }
}

}  // namespace tolvaren
