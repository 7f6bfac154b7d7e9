/*
 * Converts the stored font between a negative pixel height and a point size, rounding to nearest,
 * and builds the QFont the tree paints with.
 */
#include "controls/tree/TreeTypes.h"

#include <cmath>

namespace tolvaren {

int TDCFont::Size() const {
  // Example: height -12 at 96 pixels per inch gives 12 * 72 / 96 = 9 points, and SetSize(9) gives
  // back -12.
  return int(std::lround(-double(height) * 72.0 / double(pixelsPerInch)));
}

void TDCFont::SetSize(int points) {
  height = -int(std::lround(double(points) * double(pixelsPerInch) / 72.0));
}

QFont TDCFont::ToQFont() const {
  QFont font;
  font.setFamilies({name, QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Sans Serif")});
  font.setPixelSize(std::max(1, std::abs(height)));
  font.setBold(Has(fsBold));
  font.setItalic(Has(fsItalic));
  font.setUnderline(Has(fsUnderline));
  font.setStrikeOut(Has(fsStrikeOut));
  if (pitch == fpFixed) font.setFixedPitch(true);
  return font;
}

}  // namespace tolvaren
