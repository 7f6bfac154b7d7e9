#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tolvaren {

// Border sides of a cell format: the four sides of each cell, and the two inside directions
// of a block (between its rows, between its columns).
enum BorderSide : int {
  kSideTop = 0,
  kSideLeft = 1,
  kSideBottom = 2,
  kSideRight = 3,
  kSideInsideHorizontal = -1,
  kSideInsideVertical = -2,
};

struct CellBorder {
  std::uint8_t style = 0;   // 0 none, 1 thin, 2 medium, ...
  std::uint32_t color = 0;  // 0xRRGGBB
  bool operator==(const CellBorder&) const = default;
};

// The complete format of one cell. Cells refer to interned styles by index, so a sheet holds
// each distinct format once.
struct CellStyle {
  std::uint8_t hAlign = 1;  // 1 general, 2 left, 3 centre, 4 right
  std::uint8_t vAlign = 3;  // 1 top, 2 centre, 3 bottom
  bool wrap = false;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  std::uint8_t fontCharset = 134;
  int fontSize = 10;  // points
  std::uint32_t fontColor = 0;
  std::string fontName = "宋体";
  std::string numberFormat;             // empty: General
  std::array<CellBorder, 4> borders{};  // indexed by kSideTop .. kSideRight

  bool operator==(const CellStyle&) const = default;
  std::size_t Hash() const;
};

// Interned styles; index 0 is always the default style.
class StyleTable {
 public:
  StyleTable();
  std::uint32_t Intern(const CellStyle& style);
  const CellStyle& Get(std::uint32_t id) const { return styles_[id]; }
  std::size_t Size() const { return styles_.size(); }
  const std::vector<CellStyle>& All() const { return styles_; }

 private:
  struct Hasher {
    std::size_t operator()(const CellStyle& s) const { return s.Hash(); }
  };
  std::vector<CellStyle> styles_;
  std::unordered_map<CellStyle, std::uint32_t, Hasher> index_;
};

}  // namespace tolvaren
