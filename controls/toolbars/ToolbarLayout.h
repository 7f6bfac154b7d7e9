#pragma once

#include <vector>

#include <QRect>
#include <QSize>

namespace tolvaren {

// One child control of a toolbar as the layout sees it.
struct ToolbarItem {
  bool separator = false;
  bool visible = true;
  QSize size;  // a control keeps its size; a separator takes sizeHorz or sizeVert
  int sizeHorz = 6;
  int sizeVert = 6;
};

enum class ToolbarOrientation { Horizontal, Vertical, Floating };

struct ToolbarPlacement {
  std::vector<QRect> rects;  // per item, in client coordinates; empty for skipped items
  std::vector<int> rowTops;  // floating: the top of each row
  QSize clientSize;
};

// Lays the controls out one after another, centred across the row; a floating toolbar adds
// margins and wraps at wrapWidth (0: never). designing keeps invisible controls in the row.
ToolbarPlacement LayoutToolbar(const std::vector<ToolbarItem>& items,
                               ToolbarOrientation orientation, int wrapWidth,
                               bool designing = false);

// The wrap width of a floating toolbar: 0 for no wrapping, else at least the widest control
// plus the margins.
int FloatWrapWidth(const std::vector<ToolbarItem>& items, int floatRightX);

// Every distinct floating client size the toolbar can take, widest first.
std::vector<QSize> GetPotentialSizes(const std::vector<ToolbarItem>& items);

// The snapping resize of a floating toolbar: the outline jumps between the potential sizes.
// Edges are numbered 0 left, 1 right, 2 top, 5 bottom (toolbars have no corners).
class ToolbarSizer {
 public:
  // windowSizes: the potential sizes with the floating frame and caption added.
  // leftFrame: the distance from the window's left edge to its client area.
  ToolbarSizer(int edge, std::vector<QSize> windowSizes, QSize current, int floatRightX,
               int leftFrame);

  // cursor: relative to the window's top-left corner at the start. Returns the new bounds.
  QRect Track(QPoint cursor, const QRect& origRect);

  int ChosenWrapWidth() const { return chosenWrap_; }
  int Threshold() const { return threshold_; }
  const std::vector<QSize>& Sizes() const { return sizes_; }

 private:
  bool Horizontal() const { return edge_ == 0 || edge_ == 1; }
  int Along(QSize s) const { return Horizontal() ? s.width() : s.height(); }

  int edge_;
  std::vector<QSize> sizes_;
  QSize current_;
  int chosenWrap_;
  int leftFrame_;
  bool changed_ = false;
  bool shrinking_ = false;
  int threshold_ = 12;
};

}  // namespace tolvaren
