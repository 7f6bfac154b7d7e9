#pragma once

#include <vector>

#include <QPoint>
#include <QRect>

namespace tolvaren {

// Size of the drag handle by style (dhDouble, dhNone, dhSingle) and where its grip lines start.
enum class TDragHandleStyle { dhDouble, dhNone, dhSingle };
int DragHandleSize(TDragHandleStyle style, bool closeButtonWhenDocked);
int DragHandleOffset(TDragHandleStyle style, bool closeButtonWhenDocked);

// Every docked tool window has a 2-pixel frame on each side.
inline constexpr int kDockedFrame = 2;
// A row is at least this thick, and occupies its size plus both frames.
inline constexpr int kMinRowSize = 8;

// One tool window of a dock, in the dock's own terms: along the dock and across it.
struct DockSlot {
  int dockRow = 0;
  int dockPos = -1;  // the wish; -1 puts the window after the others of its row
  bool visible = true;
  bool fullSize = false;
  int length = 0;     // window length along the dock, docked frame included
  int thickness = 0;  // client thickness across the dock
  // Placement, set by ArrangeDock for visible windows.
  int placedPos = 0;
  int placedOffset = 0;
  int placedLength = 0;
  int placedThickness = 0;
};

struct DockArrangeOptions {
  int usableLength = 0;  // the dock's length less its bound lines, not below 0
  bool limitToOneRow = false;
  bool clipPositions = false;  // write the fitted positions back to dockPos
};

struct DockArrangement {
  std::vector<int> order;      // the dockSlots sorted by (row, position)
  std::vector<int> rowSizes;   // per row: thickest visible client, at least 8; 0 without one
  std::vector<int> rowStarts;  // per row: offset across the dock
  int thickness = 0;           // sum of the rows' occupied sizes (bound lines not included)
};

// The dock arrangement: renumbers rows (no empty rows, full-size windows alone in theirs),
// pushes overlapping windows apart, fits each row into the usable length and places every
// visible window. Positions never go below 0.
DockArrangement ArrangeDock(std::vector<DockSlot>& dockSlots, const DockArrangeOptions& options);

// Where a drop at an offset across the dock goes: into an existing row, or a new row before
// `row` (row == number of rows for a new last row). A cursor within 5 pixels of a row
// boundary opens a new row there; every offset has a target.
struct RowTarget {
  int row = 0;
  bool newRow = false;
  friend bool operator==(const RowTarget&, const RowTarget&) = default;
};
RowTarget TargetRowAtOffset(const DockArrangement& arrangement, int offset);

// The row under an offset (the last row past the end, 0 for an empty dock).
int RowAtOffset(const DockArrangement& arrangement, int offset);

// Moves slot `index` to a target row at a position; a new row pushes the later rows down.
void MoveSlotToRow(std::vector<DockSlot>& dockSlots, int index, RowTarget target, int pos);

// Whether a tool window dragged as `dragged`, held at `cursor`, docks into the dock at `dockArea`
// (screen coordinates; an empty dock counts as 1 pixel thick). The cursor must lie within the
// dock widened by at most 32 pixels along it and 20 across it, each side's margin scaled by how
// much of the window hangs to that side of the grab point, and the rectangle must meet the dock.
bool DragMeetsDock(QRect dockArea, bool vertical, QRect dragged, QPoint cursor);

// The rectangle moved into `bounds` (its top-left kept inside when it is larger).
QRect KeptInside(QRect rect, QRect bounds);

}  // namespace tolvaren
