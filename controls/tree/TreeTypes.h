#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <QFont>
#include <QString>

#include "controls/Colors.h"

// The tree's enumerations with their stored names, and the font as the tree stores it.
namespace tolvaren {

class TDCTreeNode;
class TDCTreeNodes;

enum TDCNodeType : std::uint8_t { ntNone, ntCheckBox, ntRadioButton };
enum TCheckBoxState : std::uint8_t { cbUnchecked, cbChecked, cbGrayed };
enum TDCCheckBoxesType : std::uint8_t { ctNone, ctAll, ctCustom };
enum TSortType : std::uint8_t { stNone, stData, stText, stBoth };
enum TDCSortOrder : std::uint8_t { soAscending, soDescending };
enum TDCNodeAddMode : std::uint8_t {
  amSiblingLast = 0,
  amSiblingFirst = 1,
  amChildLast = 2,
  amChildFirst = 3,
  amInsertBefore = 4
};
enum TDCPrintOption : std::uint8_t { poHeader, poFooter, poShowProgress };
using TDCPrintOptions = std::uint8_t;  // bit (1 << option)
enum TFontPitch : std::uint8_t { fpDefault, fpVariable, fpFixed };
enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = std::uint8_t;  // bit (1 << style)

inline constexpr std::array<std::string_view, 3> kNodeTypeNames{"ntNone", "ntCheckBox",
                                                                "ntRadioButton"};
inline constexpr std::array<std::string_view, 3> kCheckBoxStateNames{"cbUnchecked", "cbChecked",
                                                                     "cbGrayed"};
inline constexpr std::array<std::string_view, 3> kFontPitchNames{"fpDefault", "fpVariable",
                                                                 "fpFixed"};
inline constexpr std::array<std::string_view, 4> kFontStyleNames{"fsBold", "fsItalic",
                                                                 "fsUnderline", "fsStrikeOut"};

// The position of name among names, or nothing.
template <std::size_t N>
std::optional<int> EnumValue(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return int(i);
  }
  return std::nullopt;
}

// A font as forms store it. Height is in pixels at PixelsPerInch, negative for the character
// height without internal leading (the usual form); Size is derived from it.
struct TDCFont {
  int charset = 1;  // default character set
  TColor color = clWindowText;
  int height = -12;
  QString name = QStringLiteral("宋体");
  TFontPitch pitch = fpDefault;
  TFontStyles style = 0;
  int pixelsPerInch = 96;

  int Size() const;
  void SetSize(int points);
  bool Has(TFontStyle s) const { return (style & (1u << s)) != 0; }
  // The font to paint with; the stored Windows family names fall back to a Chinese font
  // that is installed here.
  QFont ToQFont() const;

  friend bool operator==(const TDCFont&, const TDCFont&) = default;
};

// Compares two nodes: <0, 0, >0. The data value is the one given to AlphaSort.
using TDCCompareFn = std::function<int(TDCTreeNode* node1, TDCTreeNode* node2, std::intptr_t data)>;

}  // namespace tolvaren
