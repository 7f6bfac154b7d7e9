/*
 * Maps border sides to slots in borders_ and moves style attributes between a CellStyle and the
 * FormatAttr fields of a CellFormat. FoldStyle builds a selection's format one cell at a time,
 * marking attributes on which the cells disagree as mixed. ApplyTo copies only the set attributes
 * onto a style. Neither touches merge or the borders.
 */
#include "platform/sheet/CellFormat.h"

#include "platform/sheet/SheetTypes.h"

namespace tolvaren {

namespace {
int SideIndex(int side) {
  // Sides 0..3 keep their number, -1 maps to slot 4 and -2 to slot 5; a side such as 7 throws.
  if (side >= 0 && side <= 3) return side;
  if (side == -1) return 4;
  if (side == -2) return 5;
  throw SheetError("border side " + std::to_string(side) + " does not exist");
}
}  // namespace

BorderFormat& CellFormat::Border(int side) {
  return borders_[SideIndex(side)];
}
const BorderFormat& CellFormat::Border(int side) const {
  return borders_[SideIndex(side)];
}

// With first true, each attribute takes this cell's value; on later calls, an attribute that
// differs from the value it holds turns mixed and stays mixed.
void CellFormat::FoldStyle(const CellStyle& s, bool first) {
  hAlign.Merge(s.hAlign, first);
  vAlign.Merge(s.vAlign, first);
  wrap.Merge(s.wrap, first);
  numberFormat.Merge(s.numberFormat, first);
  fontName.Merge(s.fontName, first);
  fontSize.Merge(s.fontSize, first);
  fontCharset.Merge(s.fontCharset, first);
  fontColor.Merge(s.fontColor, first);
  bold.Merge(s.bold, first);
  italic.Merge(s.italic, first);
  underline.Merge(s.underline, first);
  strikeOut.Merge(s.strikeOut, first);
}

CellStyle CellFormat::ApplyTo(const CellStyle& style) const {
  CellStyle s = style;
  // Mixed and unset attributes leave the style's field as it was; the int attributes are narrowed
  // by cast into the style's byte fields.
  if (hAlign.IsSet()) s.hAlign = static_cast<std::uint8_t>(hAlign.Get());
  if (vAlign.IsSet()) s.vAlign = static_cast<std::uint8_t>(vAlign.Get());
  if (wrap.IsSet()) s.wrap = wrap.Get();
  if (numberFormat.IsSet()) s.numberFormat = numberFormat.Get();
  if (fontName.IsSet()) s.fontName = fontName.Get();
  if (fontSize.IsSet()) s.fontSize = fontSize.Get();
  if (fontCharset.IsSet()) s.fontCharset = static_cast<std::uint8_t>(fontCharset.Get());
  if (fontColor.IsSet()) s.fontColor = fontColor.Get();
  if (bold.IsSet()) s.bold = bold.Get();
  if (italic.IsSet()) s.italic = italic.Get();
  if (underline.IsSet()) s.underline = underline.Get();
  if (strikeOut.IsSet()) s.strikeOut = strikeOut.Get();
  return s;
}

}  // namespace tolvaren
