/*
 * Computes the geometry of docked tool windows: drag-handle sizes, the row and position of each
 * window in a dock, the row under a cursor offset, and whether a dragged window should dock.
 * ArrangeDock renumbers the slots' rows, sorts them by row and position, and writes each visible
 * slot's placed position, offset, length and thickness. It returns a DockArrangement of per-row
 * starts and sizes. TargetRowAtOffset and RowAtOffset read that arrangement, so it must be rebuilt
 * after the slots change, for example after MoveSlotToRow. DragMeetsDock and KeptInside are
 * standalone rectangle tests used while dragging.
 */
#include "controls/toolbars/DockLayout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tolvaren {

int DragHandleSize(TDragHandleStyle style, bool closeButtonWhenDocked) {
  // A close button fixes the handle at 14 pixels, whatever the style.
  if (closeButtonWhenDocked) return 14;
  switch (style) {
    case TDragHandleStyle::dhDouble:
      return 9;
    case TDragHandleStyle::dhNone:
      return 0;
    case TDragHandleStyle::dhSingle:
      return 6;
  }
  return 0;
}

int DragHandleOffset(TDragHandleStyle style, bool closeButtonWhenDocked) {
  switch (style) {
    case TDragHandleStyle::dhDouble:
      return closeButtonWhenDocked ? 3 : 2;
    case TDragHandleStyle::dhNone:
      return 0;
    case TDragHandleStyle::dhSingle:
      return closeButtonWhenDocked ? 5 : 1;
  }
  return 0;
}

namespace {

// Returns -1 for an empty vector, so ArrangeDock then computes zero rows.
int HighestRow(const std::vector<DockSlot>& dockSlots) {
  int highest = -1;
  for (const DockSlot& s : dockSlots) highest = std::max(highest, s.dockRow);
  return highest;
}

// Walks from the highest row down, and each unused row lowers every row above it by one; rows {0,
// 3} become {0, 2} at row 2 and then {0, 1} at row 1.
void RemoveEmptyRows(std::vector<DockSlot>& dockSlots) {
  for (int row = HighestRow(dockSlots); row >= 0; --row) {
    const bool used = std::any_of(dockSlots.begin(), dockSlots.end(),
                                  [row](const DockSlot& s) { return s.dockRow == row; });
    if (used) continue;
    for (DockSlot& s : dockSlots)
      if (s.dockRow > row) --s.dockRow;
  }
}

// The sort is stable, so slots with equal row and position keep their vector order.
std::vector<int> SortedOrder(const std::vector<DockSlot>& dockSlots) {
  std::vector<int> order(dockSlots.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&dockSlots](int a, int b) {
    if (dockSlots[a].dockRow != dockSlots[b].dockRow)
      return dockSlots[a].dockRow < dockSlots[b].dockRow;
    return dockSlots[a].dockPos < dockSlots[b].dockPos;
  });
  return order;
}

// Pushes every other slot at or above a shared full-size slot's row up by one, so A(full, row 0),
// B(row 0), C(row 1) becomes A 0, B 1, C 2; the indices stay valid because only row numbers
// change.
void SeparateFullSize(std::vector<DockSlot>& dockSlots, const std::vector<int>& order) {
  for (int i : order) {
    const DockSlot& full = dockSlots[i];
    if (!full.fullSize) continue;
    const int row = full.dockRow;
    const bool shared = std::any_of(dockSlots.begin(), dockSlots.end(), [&](const DockSlot& s) {
      return &s != &full && s.dockRow == row;
    });
    if (!shared) continue;
    for (DockSlot& s : dockSlots)
      if (&s != &full && s.dockRow >= row) ++s.dockRow;
  }
}

}  // namespace

DockArrangement ArrangeDock(std::vector<DockSlot>& dockSlots, const DockArrangeOptions& options) {
  DockArrangement result;
  const int usable = std::max(options.usableLength, 0);
  // Full-size windows are still split out afterwards, so a one-row dock can end up with more than
  // one row.
  if (options.limitToOneRow)
    for (DockSlot& s : dockSlots) s.dockRow = 0;
  RemoveEmptyRows(dockSlots);
  SeparateFullSize(dockSlots, SortedOrder(dockSlots));
  // Sorted again because SeparateFullSize has changed rows.
  result.order = SortedOrder(dockSlots);

  const int rows = HighestRow(dockSlots) + 1;
  result.rowSizes.assign(rows, 0);
  for (const DockSlot& s : dockSlots)
    if (s.visible)
      result.rowSizes[s.dockRow] = std::max({result.rowSizes[s.dockRow], s.thickness, kMinRowSize});

  int across = 0;
  for (int row = 0; row < rows; ++row) {
    // A start is pushed for every row, even a hidden one, so rowStarts lines up with rowSizes.
    result.rowStarts.push_back(across);
    std::vector<int> members;
    for (int i : result.order)
      if (dockSlots[i].dockRow == row && dockSlots[i].visible) members.push_back(i);
    // Skipping here leaves across unchanged, so a row of hidden windows occupies no space.
    if (members.empty()) continue;
    // Overlaps are pushed right; a full-size window takes the whole length.
    std::vector<int> fitted;
    int prevEnd = 0;
    for (int i : members) {
      DockSlot& s = dockSlots[i];
      if (s.fullSize) {
        s.dockPos = 0;
        s.placedLength = usable;
      } else {
        // Pushes overlaps apart: A at 0 with length 30 and B at 10 with length 20 put B at 30.
        // This pass writes dockPos whether or not clipPositions is set.
        s.dockPos = std::max(s.dockPos, prevEnd);
        s.placedLength = s.length;
      }
      prevEnd = s.dockPos + s.placedLength;
      fitted.push_back(s.dockPos);
    }
    // Fit into the length from the end backwards, then keep the order from the front.
    int nextStart = usable;
    // With usable 40, positions [0, 30] and lengths [30, 20], this pass gives B 20 and A -10. The
    // forward pass then gives A 0 and B 30, so on a row that is too long the front wins and the
    // end overflows.
    for (int k = static_cast<int>(members.size()) - 1; k >= 0; --k) {
      const int len = dockSlots[members[k]].placedLength;
      fitted[k] = std::min({fitted[k], usable - len, nextStart - len});
      nextStart = fitted[k];
    }
    prevEnd = 0;
    for (size_t k = 0; k < members.size(); ++k) {
      // Restores the order and lifts any negative position from the backward pass back to 0 or
      // more.
      fitted[k] = std::max(fitted[k], prevEnd);
      prevEnd = fitted[k] + dockSlots[members[k]].placedLength;
    }
    // The row's size plus the 2-pixel frame on both sides, e.g. 22 + 4 = 26.
    const int occupied = result.rowSizes[row] + 2 * kDockedFrame;
    for (size_t k = 0; k < members.size(); ++k) {
      DockSlot& s = dockSlots[members[k]];
      if (options.clipPositions) s.dockPos = fitted[k];
      s.placedPos = fitted[k];
      s.placedOffset = across;
      s.placedThickness = occupied;
    }
    across += occupied;
  }
  result.thickness = across;
  return result;
}

RowTarget TargetRowAtOffset(const DockArrangement& a, int offset) {
  const int rows = static_cast<int>(a.rowSizes.size());
  for (int row = 0; row < rows; ++row) {
    if (a.rowSizes[row] == 0) continue;  // a row of hidden windows takes no room
    const int start = a.rowStarts[row];
    const int end = start + a.rowSizes[row] + 2 * kDockedFrame;
    // Row 0 at start 0 with size 20 ends at 24. Offset 3 gives {0, new}, 10 gives {0, existing},
    // and 21 reaches row 1's check (21 < 24 + 5), giving {1, new}.
    if (offset < start + 5) return {row, true};
    if (offset < end - 5) return {row, false};
  }
  return {rows, true};
}

int RowAtOffset(const DockArrangement& a, int offset) {
  const int rows = static_cast<int>(a.rowSizes.size());
  for (int row = 0; row < rows; ++row) {
    if (a.rowSizes[row] == 0) continue;
    if (offset < a.rowStarts[row] + a.rowSizes[row] + 2 * kDockedFrame) return row;
  }
  return std::max(rows - 1, 0);
}

// The slot's old row may be left empty; the next ArrangeDock closes that gap.
void MoveSlotToRow(std::vector<DockSlot>& dockSlots, int index, RowTarget target, int pos) {
  if (target.newRow) {
    for (size_t i = 0; i < dockSlots.size(); ++i)
      if (static_cast<int>(i) != index && dockSlots[i].dockRow >= target.row)
        ++dockSlots[i].dockRow;
  }
  dockSlots[index].dockRow = target.row;
  dockSlots[index].dockPos = std::max(pos, 0);
}

bool DragMeetsDock(QRect dockArea, bool vertical, QRect dragged, QPoint cursor) {
  // Widens a zero-thickness dock to 1 pixel so a dragged rectangle can still intersect it.
  if (vertical && dockArea.width() == 0) dockArea.setWidth(1);
  if (!vertical && dockArea.height() == 0) dockArea.setHeight(1);
  if (dragged.isEmpty() || !dragged.intersects(dockArea)) return false;
  // The share of the window on the far side of the grab point, per axis.
  const double right = 1.0 - double(cursor.x() - dragged.left()) / dragged.width();
  const double below = 1.0 - double(cursor.y() - dragged.top()) / dragged.height();
  const int alongX = vertical ? 20 : 32;
  const int alongY = vertical ? 32 : 20;
  // Clamping covers a cursor outside the dragged rectangle. Horizontally, width 100 held 25 from
  // its left gives right 0.75, so the left margin is 24 and the right margin is 8.
  const auto share = [](int margin, double part) {
    return static_cast<int>(std::lround(margin * std::clamp(part, 0.0, 1.0)));
  };
  // A window hanging to the right of the grab point reaches the dock from its left, and so on.
  const QRect widened = dockArea.adjusted(-share(alongX, right), -share(alongY, below),
                                          share(alongX, 1.0 - right), share(alongY, 1.0 - below));
  return widened.contains(cursor);
}

QRect KeptInside(QRect rect, QRect bounds) {
  // The min runs before the max, so an oversized rectangle aligns to the left and top: width 120
  // in bounds 0..99 gives min(10, -20) = -20, then max(-20, 0) = 0.
  rect.moveLeft(std::max(std::min(rect.left(), bounds.right() + 1 - rect.width()), bounds.left()));
  rect.moveTop(std::max(std::min(rect.top(), bounds.bottom() + 1 - rect.height()), bounds.top()));
  return rect;
}

}  // namespace tolvaren
