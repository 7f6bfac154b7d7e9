/*
 * Lays out toolbar items in a single row or, when floating, in wrapped rows; lists the client
 * sizes a floating toolbar can take; and follows a resize drag by snapping to one of those sizes.
 * LayoutToolbar gives each item's rectangle and the top of each row. GetPotentialSizes calls it
 * with narrower and narrower wrap widths from FloatWrapWidth. ToolbarSizer sorts such a list once,
 * then on each Track call picks an entry from the cursor position, recording the wrap width it
 * implies and whether the rectangle changed.
 */
#include "controls/toolbars/ToolbarLayout.h"

#include <algorithm>

namespace tolvaren {
namespace {

// Floating margins: 4 at both ends of a row, 2 before and 1 after the rows; rows are 4 apart so
// that the etched line between them fits.
constexpr int kFloatEnd = 4;
constexpr int kFloatTop = 2;
constexpr int kFloatBottom = 1;
constexpr int kFloatRowGap = 4;
constexpr int kMinToolbarLength = 8;

// Separators never set the thickness, and it is never below 8, even for an empty list.
int RowThickness(const std::vector<ToolbarItem>& items, bool vertical, bool designing) {
  int thickness = kMinToolbarLength;
  for (const ToolbarItem& it : items)
    if ((it.visible || designing) && !it.separator)
      thickness = std::max(thickness, vertical ? it.size.width() : it.size.height());
  return thickness;
}

}  // namespace

ToolbarPlacement LayoutToolbar(const std::vector<ToolbarItem>& items,
                               ToolbarOrientation orientation, int wrapWidth, bool designing) {
  ToolbarPlacement out;
  out.rects.resize(items.size());
  const bool vertical = orientation == ToolbarOrientation::Vertical;
  const bool floating = orientation == ToolbarOrientation::Floating;
  const int thickness = RowThickness(items, vertical, designing);
  const int start = floating ? kFloatEnd : 0;
  int along = start;
  int across = floating ? kFloatTop : 0;
  int longest = 0;
  bool rowEmpty = true;
  out.rowTops.push_back(across);
  for (size_t i = 0; i < items.size(); ++i) {
    const ToolbarItem& it = items[i];
    // Skipped items keep an empty rectangle, so rects stays index-aligned with items.
    if (!it.visible && !designing) continue;
    const int length = it.separator ? (vertical ? it.sizeVert : it.sizeHorz)
                                    : (vertical ? it.size.height() : it.size.width());
    // An item always goes on a non-empty row, so an item wider than wrapWidth still gets a row of
    // its own rather than looping.
    if (floating && wrapWidth > 0 && !rowEmpty && along + length + kFloatEnd > wrapWidth) {
      longest = std::max(longest, along);
      along = start;
      across += thickness + kFloatRowGap;
      out.rowTops.push_back(across);
    }
    const int width = it.separator ? thickness : (vertical ? it.size.width() : it.size.height());
    // Items thinner than the row are centred across it; for example, width 16 in thickness 22 sits
    // 3 pixels in.
    const int centred = across + (thickness - width) / 2;
    out.rects[i] =
        vertical ? QRect(centred, along, width, length) : QRect(along, centred, length, width);
    along += length;
    rowEmpty = false;
  }
  longest = std::max(longest, along);
  if (floating) {
    out.clientSize =
        QSize(std::max(longest + kFloatEnd, kMinToolbarLength), across + thickness + kFloatBottom);
  } else {
    const int length = std::max(longest, kMinToolbarLength);
    out.clientSize = vertical ? QSize(thickness, length) : QSize(length, thickness);
  }
  return out;
}

int FloatWrapWidth(const std::vector<ToolbarItem>& items, int floatRightX) {
  // A zero position means no wrapping, which gives the single-row size.
  if (floatRightX == 0) return 0;
  int widest = 0;
  for (const ToolbarItem& it : items)
    if (it.visible && !it.separator) widest = std::max(widest, it.size.width());
  // Never narrower than the widest item plus both end margins, so every item fits on some row.
  return std::max(floatRightX, widest + 2 * kFloatEnd);
}

std::vector<QSize> GetPotentialSizes(const std::vector<ToolbarItem>& items) {
  const auto sizeAt = [&items](int floatRightX) {
    return LayoutToolbar(items, ToolbarOrientation::Floating, FloatWrapWidth(items, floatRightX))
        .clientSize;
  };
  std::vector<QSize> sizes{sizeAt(0)};
  // Steps the wrap width down from one below the single-row width until no narrower layout
  // results.
  for (int w = sizes.front().width() - 1; w >= kMinToolbarLength;) {
    const QSize s = sizeAt(w);
    if (s.width() > w) break;  // no narrower layout exists
    // The layout came out narrower than asked; jumping to that width skips widths that would give
    // the same layout.
    if (s.width() < w) {
      w = s.width();
      continue;
    }
    // A narrower size with the same height replaces the previous one, but the single-row size at
    // the front is always kept.
    if (s.height() == sizes.back().height() && sizes.size() > 1) sizes.pop_back();
    if (std::find(sizes.begin(), sizes.end(), s) == sizes.end()) sizes.push_back(s);
    --w;
  }
  return sizes;
}

ToolbarSizer::ToolbarSizer(int edge, std::vector<QSize> windowSizes, QSize current, int floatRightX,
                           int leftFrame)
    : edge_(edge),
      sizes_(std::move(windowSizes)),
      current_(current),
      chosenWrap_(floatRightX),
      leftFrame_(leftFrame) {
  // Sorted by decreasing length along the drag direction; stable, so equal lengths keep their
  // order.
  std::stable_sort(sizes_.begin(), sizes_.end(),
                   [this](QSize a, QSize b) { return Along(a) > Along(b); });
  for (size_t i = 0; i < sizes_.size(); ++i) {
    if (sizes_[i] != current_) continue;
    const int here = Along(sizes_[i]);
    // The dead zone stays one pixel short of the gap to each neighbouring size, and is never below
    // 0.
    if (i > 0) threshold_ = std::min(threshold_, Along(sizes_[i - 1]) - here - 1);
    if (i + 1 < sizes_.size()) threshold_ = std::min(threshold_, here - Along(sizes_[i + 1]) - 1);
  }
  threshold_ = std::max(threshold_, 0);
}

QRect ToolbarSizer::Track(QPoint cursor, const QRect& origRect) {
  const int currentAlong = Along(origRect.size());
  int p = Horizontal() ? cursor.x() : cursor.y();
  // Dragging the left or top edge measures the length from the opposite side.
  if (edge_ == 0) p = origRect.width() - p;
  if (edge_ == 2) p = origRect.height() - p;
  const bool shrinking = currentAlong > p;
  // The dead zone applies only until a move changes the rectangle, and again after the drag
  // reverses direction.
  if (!changed_ || shrinking != shrinking_) {
    changed_ = false;
    shrinking_ = shrinking;
    if (p >= currentAlong - threshold_ && p < currentAlong + threshold_) p = currentAlong;
  }
  const bool growing = currentAlong < p;
  const int n = static_cast<int>(sizes_.size());
  int chosen = -1;
  for (int k = 0; k < n; ++k) {
    const int i = growing ? k : n - 1 - k;
    const int size = Along(sizes_[i]);
    // With lengths 200, 150, 100: growing to 170 picks 200, the smallest one longer than the
    // cursor; shrinking to 120 picks 100, the longest one not longer; 150 stays 150.
    if ((growing && (i == 0 || size > p)) || (!growing && (i == n - 1 || size <= p))) chosen = i;
  }
  if (chosen < 0) return origRect;
  const QSize s = sizes_[chosen];
  const bool singleRow = Horizontal() ? chosen == 0 : chosen == n - 1;
  // The wrap width leaves out the frame on both sides.
  chosenWrap_ = singleRow ? 0 : s.width() - 2 * leftFrame_;
  QRect r = origRect;
  // The fixed sides stay; the other direction always extends right and down.
  if (edge_ == 0)
    r.setLeft(r.left() + r.width() - s.width());
  else
    r.setWidth(s.width());
  if (edge_ == 2)
    r.setTop(r.top() + r.height() - s.height());
  else
    r.setHeight(s.height());
  // Kept for the next call, which needs it to know whether the dead zone still applies.
  changed_ = r != origRect;
  return r;
}

}  // namespace tolvaren
