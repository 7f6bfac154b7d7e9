#pragma once

#include <cstdint>
#include <string>

namespace tolvaren {

// A font of the report: header and footer blocks, cell texts. Colours are Windows colour values
// (0x00BBGGRR), as the settings text stores them.
struct ReportFont {
  std::string name = "宋体";
  int size = 10;  // points
  std::int32_t color = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;

  bool operator==(const ReportFont&) const = default;
};

inline constexpr std::int32_t kColorBlack = 0;
inline constexpr std::int32_t kColorWhite = 0xFFFFFF;

// The sheets keep colours as 0xRRGGBB; swapping red and blue turns one form into the other.
inline constexpr std::uint32_t SwapRedBlue(std::uint32_t color) {
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

}  // namespace tolvaren
