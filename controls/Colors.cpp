/*
 * Turns stored colour values into QColor for painting, and QColor back into stored values. A plain
 * value is read as 0x00BBGGRR, with red in the lowest byte. A system value is looked up by its low
 * byte in the palette given, with a few caption colours fixed.
 */
#include "controls/Colors.h"

namespace tolvaren {

QColor ResolveColor(TColor color, const QPalette& palette) {
  const auto value = static_cast<std::uint32_t>(color);
  if (!IsSystemColor(color)) {
    // Plain colours unpack byte by byte, and the top byte is ignored: clRed, 0x0000FF, gives red
    // 255, green 0, blue 0.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
  }
  // Only the low byte picks the system colour, so the middle bytes of a system value play no part.
  switch (value & 0xFF) {
    case 5:  // window
      return palette.color(QPalette::Base);
    case 7:  // menu text
    case 8:  // window text
      return palette.color(QPalette::Text);
    case 4:   // menu
    case 15:  // button face
      return palette.color(QPalette::Button);
    case 16:  // button shadow
      return palette.color(QPalette::Dark);
    case 20:  // button highlight
      return palette.color(QPalette::Light);
    case 22:  // 3D light
      return palette.color(QPalette::Midlight);
    case 21:  // 3D dark shadow
      return palette.color(QPalette::Shadow);
    case 18:  // button text
      return palette.color(QPalette::ButtonText);
    case 13:
      return palette.color(QPalette::Highlight);
    case 14:
      return palette.color(QPalette::HighlightedText);
    case 17:
      return palette.color(QPalette::Disabled, QPalette::Text);
    case 23:
      return palette.color(QPalette::ToolTipText);
    case 24:
      return palette.color(QPalette::ToolTipBase);
    case 2:  // captions have no palette role
      return QColor(0x00, 0x54, 0xE3);
    case 3:
      return QColor(0x7A, 0x96, 0xDF);
    case 9:
      return QColor(Qt::white);
    case 19:
      return QColor(0xD8, 0xE4, 0xF8);
    default:
      // Indices 0, 1, 6, 10, 11 and 12, and any low byte above 24, fall back to the Window role.
      return palette.color(QPalette::Window);
  }
}

TColor ToTColor(const QColor& color) {
  // Packs the colour back as 0x00BBGGRR, the inverse of the plain branch of ResolveColor; the top
  // byte stays zero, so the result is never a system colour.
  return static_cast<TColor>(unsigned(color.red()) | (unsigned(color.green()) << 8) |
                             (unsigned(color.blue()) << 16));
}

}  // namespace tolvaren
