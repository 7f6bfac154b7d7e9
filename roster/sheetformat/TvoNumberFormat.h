#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/sheet/CellFormat.h"

namespace tolvaren {

// Categories of the number choice.
inline constexpr int kNumberText = 0;
inline constexpr int kNumberNumber = 1;
inline constexpr int kNumberCurrency = 2;
inline constexpr int kNumberDate = 3;
inline constexpr int kNumberCustom = 4;

// The number-format choice of the cell format dialog, turned into a sheet format string.
struct TvoNumberFormat {
  int NumberType = kNumberText;
  std::string CustomFormat;
  std::string DateFormat;
  int Decimals = 0;  // 0 to 20
  bool UseThousands = false;
  std::string CurrencySymbol;  // "￥" or "＄"

  // A selection with a number format opens as that custom format; otherwise nothing changes.
  void FromCellFormat(const CellFormat& format);
  std::string ToFormatString() const;

  bool operator==(const TvoNumberFormat&) const = default;
};

// The dates the dialog offers: what the list shows and the format string behind it.
struct DateChoice {
  std::string_view example;
  std::string_view format;
};
extern const std::array<DateChoice, 15> kDateChoices;
// The ready-made formats of the custom category.
extern const std::array<std::string_view, 30> kCustomFormats;
extern const std::array<std::string_view, 2> kCurrencySymbols;

// The cell format dialog's record: the selection's format in, the changes out.
struct CellFormatRecord {
  CellFormat Format;
  std::string Entry;     // the active cell's text as typed
  bool NoMerge = false;  // hide the merge box and never write merge
  TvoNumberFormat NumberFormat;
};

}  // namespace tolvaren
