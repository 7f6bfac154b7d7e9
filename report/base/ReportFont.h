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

}  // namespace tolvaren
