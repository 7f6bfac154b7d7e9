#pragma once

#include <algorithm>

namespace tolvaren {

// Page margins in 0.1 mm. Top and Bottom are also the heights of the bands of the three title
// and footer lines; title and Footer the heights of the main title and footer bands.
struct TMarginInfo {
  static constexpr int kDefaultFooter = 100;
  static constexpr int kDefaultTop = 250;
  static constexpr int kDefaultLeft = 100;
  static constexpr int kDefaultRight = 100;
  static constexpr int kDefaultBottom = 150;
  static constexpr int kDefaultTitle = 200;

  int Footer = kDefaultFooter;
  int Top = kDefaultTop;
  int Left = kDefaultLeft;
  int Right = kDefaultRight;
  int Bottom = kDefaultBottom;
  int title = kDefaultTitle;

  int TopSpace() const { return std::max(Top, title); }
  int BottomSpace() const { return std::max(Bottom, Footer); }
  void Inset(int dx, int dy) {
    title += dy;
    Top += dy;
    Bottom += dy;
    Footer += dy;
    Left += dx;
    Right += dx;
  }
  bool operator==(const TMarginInfo&) const = default;
};

}  // namespace tolvaren
