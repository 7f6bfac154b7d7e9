/*
 * Checks the dock layout functions: drag-handle sizes, ArrangeDock's row numbering, positions and
 * thicknesses, row targeting at dock offsets, moving a window to a row, whether a drag docks, and
 * keeping a floating outline inside the work area.
 */
#include <gtest/gtest.h>

#include "controls/toolbars/DockLayout.h"

namespace tolvaren {
namespace {

// Thickness defaults to 22 and the window is not full size; the placed fields are set by
// ArrangeDock.
DockSlot Slot(int row, int pos, int length, int thickness = 22, bool fullSize = false) {
  DockSlot s;
  s.dockRow = row;
  s.dockPos = pos;
  s.length = length;
  s.thickness = thickness;
  s.fullSize = fullSize;
  return s;
}

// The second argument changes the values: dhNone gives 0 without it and 14 with it.
TEST(DockLayout, HandleSizesByStyle) {
  EXPECT_EQ(DragHandleSize(TDragHandleStyle::dhDouble, false), 9);
  EXPECT_EQ(DragHandleSize(TDragHandleStyle::dhNone, false), 0);
  EXPECT_EQ(DragHandleSize(TDragHandleStyle::dhSingle, false), 6);
  EXPECT_EQ(DragHandleSize(TDragHandleStyle::dhNone, true), 14);
  EXPECT_EQ(DragHandleOffset(TDragHandleStyle::dhSingle, false), 1);
  EXPECT_EQ(DragHandleOffset(TDragHandleStyle::dhSingle, true), 5);
}

// Both ask for row 0, so one moves to row 1. Each spans the full 600, and 22 becomes 26 placed, so
// the second row starts at 26 and the dock is 52 thick.
TEST(DockLayout, TwoFullSizeToolbarsInOneRowGetARowEach) {
  std::vector<DockSlot> dockSlots{Slot(0, 0, 300, 22, true), Slot(0, 0, 200, 22, true)};
  const DockArrangement a = ArrangeDock(dockSlots, {600});
  EXPECT_EQ(dockSlots[0].dockRow, 0);
  EXPECT_EQ(dockSlots[1].dockRow, 1);
  for (const DockSlot& s : dockSlots) {
    EXPECT_EQ(s.placedPos, 0);
    EXPECT_EQ(s.placedLength, 600);
    EXPECT_EQ(s.placedThickness, 26);
  }
  EXPECT_EQ(dockSlots[1].placedOffset, 26);
  EXPECT_EQ(a.thickness, 52);
}

// The full-size window keeps row 0; its row mate and every later row move down by one.
TEST(DockLayout, AFullSizeToolbarPushesItsRowMatesDown) {
  std::vector<DockSlot> dockSlots{Slot(0, 0, 100), Slot(0, 50, 100, 22, true), Slot(1, 0, 100)};
  ArrangeDock(dockSlots, {600});
  EXPECT_EQ(dockSlots[0].dockRow, 1);
  EXPECT_EQ(dockSlots[1].dockRow, 0);
  EXPECT_EQ(dockSlots[2].dockRow, 2);
}

// Slot 1 moves right to 100 where slot 0 ends. Slot 2 wants 300, but 300 + 100 passes 320, so it
// is placed at 220 = 320 - 100. Only with the third option does dockPos become 220 too.
TEST(DockLayout, OneRowPushesRightThenFitsBack) {
  std::vector<DockSlot> dockSlots{Slot(0, 0, 100), Slot(1, 50, 100), Slot(2, 300, 100)};
  ArrangeDock(dockSlots, {320, true});
  EXPECT_EQ(dockSlots[1].dockRow, 0);
  EXPECT_EQ(dockSlots[2].dockRow, 0);
  EXPECT_EQ(dockSlots[1].dockPos, 100);  // pushed past its neighbour
  EXPECT_EQ(dockSlots[2].dockPos, 300);  // the wish stays unless clipping
  EXPECT_EQ(dockSlots[0].placedPos, 0);
  EXPECT_EQ(dockSlots[1].placedPos, 100);
  EXPECT_EQ(dockSlots[2].placedPos, 220);  // pulled back into the length

  std::vector<DockSlot> clipped{Slot(0, 0, 100), Slot(0, 50, 100), Slot(0, 300, 100)};
  ArrangeDock(clipped, {320, false, true});
  EXPECT_EQ(clipped[2].dockPos, 220);
}

// Placed at 0, 100 and 200, past the length of 200 rather than below 0. A negative length with
// position -1 still places at 0.
TEST(DockLayout, PositionsNeverGoBelowZero) {
  // Three windows that cannot fit: fitting from the end would start the first one at -100.
  std::vector<DockSlot> dockSlots{Slot(0, 0, 100), Slot(0, 0, 100), Slot(0, 0, 100)};
  ArrangeDock(dockSlots, {200, false, true});
  EXPECT_EQ(dockSlots[0].placedPos, 0);
  EXPECT_EQ(dockSlots[1].placedPos, 100);
  EXPECT_EQ(dockSlots[2].placedPos, 200);
  for (const DockSlot& s : dockSlots) EXPECT_GE(s.dockPos, 0);
  std::vector<DockSlot> narrow{Slot(0, -1, 100)};
  ArrangeDock(narrow, {-20});
  EXPECT_EQ(narrow[0].placedPos, 0);
}

// Rows 0, 2 and 5 close up to 0, 1 and 2. The middle row takes 30 from its thicker window, and the
// 3-pixel window's row counts 8. Each row starts 4 after the previous one ends: 0, 22 + 4 = 26, 26
// + 30 + 4 = 60, total 72.
TEST(DockLayout, EmptyRowsCloseUpAndRowsTakeTheirThickestWindow) {
  std::vector<DockSlot> dockSlots{Slot(0, 0, 100, 22), Slot(2, 0, 100, 30), Slot(2, 200, 50, 4),
                                  Slot(5, 0, 100, 3)};
  DockArrangement a = ArrangeDock(dockSlots, {600});
  EXPECT_EQ(dockSlots[1].dockRow, 1);
  EXPECT_EQ(dockSlots[3].dockRow, 2);
  EXPECT_EQ(a.rowSizes, (std::vector<int>{22, 30, 8}));
  EXPECT_EQ(a.rowStarts, (std::vector<int>{0, 26, 60}));
  EXPECT_EQ(a.thickness, 72);
  EXPECT_EQ(dockSlots[3].placedOffset, 60);

  // Removing the only window of the middle row renumbers the last one.
  dockSlots.erase(dockSlots.begin() + 1, dockSlots.begin() + 3);
  a = ArrangeDock(dockSlots, {600});
  EXPECT_EQ(dockSlots[1].dockRow, 1);
  // A hidden window keeps its row but the row takes no room.
  dockSlots[0].visible = false;
  // The hidden window's row counts 0 and adds no 4-pixel gap: 8 + 4 = 12, and row 1 starts at 0.
  a = ArrangeDock(dockSlots, {600});
  EXPECT_EQ(a.rowSizes, (std::vector<int>{0, 8}));
  EXPECT_EQ(a.thickness, 12);
  EXPECT_EQ(dockSlots[1].placedOffset, 0);
}

// -1 sorts first, so that window takes 0 and the other is pushed to 50.
TEST(DockLayout, UnsetPositionGoesAfterTheOthers) {
  std::vector<DockSlot> dockSlots{Slot(0, 10, 100), Slot(0, -1, 50)};
  ArrangeDock(dockSlots, {600});
  // -1 sorts first, so it takes 0 and the other is pushed after it.
  EXPECT_EQ(dockSlots[1].placedPos, 0);
  EXPECT_EQ(dockSlots[0].placedPos, 50);
}

// The row a drop targets, for every offset across a dock of two 26-pixel rows: the 5 pixels
// either side of a row boundary open a new row there, the inside of a row keeps to it, and
// everything past the last row opens a new last row.
TEST(DockLayout, RowTargetAtEveryOffset) {
  // Rows start at 0 and 26 and end at 52, so the new-row bands are offsets below 5, 21..30 and
  // from 47. RowAtOffset gives the last row past the end.
  std::vector<DockSlot> dockSlots{Slot(0, 0, 100), Slot(1, 0, 100)};
  const DockArrangement a = ArrangeDock(dockSlots, {600});
  for (int offset = -30; offset < 90; ++offset) {
    RowTarget expected;
    if (offset < 5)
      expected = {0, true};
    else if (offset < 21)
      expected = {0, false};
    else if (offset < 31)
      expected = {1, true};
    else if (offset < 47)
      expected = {1, false};
    else
      expected = {2, true};
    EXPECT_EQ(TargetRowAtOffset(a, offset), expected) << offset;
    EXPECT_EQ(RowAtOffset(a, offset), offset < 26 ? 0 : 1) << offset;
  }
  // With no rows any offset targets a new row 0.
  std::vector<DockSlot> none;
  const DockArrangement empty = ArrangeDock(none, {600});
  EXPECT_EQ(TargetRowAtOffset(empty, 0), (RowTarget{0, true}));
  EXPECT_EQ(RowAtOffset(empty, 40), 0);
}

// Row 1 is hidden and takes no room, so row 2 starts at 26: offset 26 opens a new row before it
// and 40 is inside it.
TEST(DockLayout, HiddenRowsAreSkippedWhenTargeting) {
  std::vector<DockSlot> dockSlots{Slot(0, 0, 100), Slot(1, 0, 100), Slot(2, 0, 100)};
  dockSlots[1].visible = false;
  const DockArrangement a = ArrangeDock(dockSlots, {600});
  EXPECT_EQ(TargetRowAtOffset(a, 10), (RowTarget{0, false}));
  EXPECT_EQ(TargetRowAtOffset(a, 26), (RowTarget{2, true}));
  EXPECT_EQ(TargetRowAtOffset(a, 40), (RowTarget{2, false}));
}

// A new row 1 pushes old row 1 to 2, and -20 becomes 0. The later move into row 2 keeps position
// 150 and leaves row 0 empty.
TEST(DockLayout, MovingToANewRowPushesLaterRowsDown) {
  std::vector<DockSlot> dockSlots{Slot(0, 0, 100), Slot(1, 0, 100), Slot(2, 0, 100)};
  MoveSlotToRow(dockSlots, 2, {1, true}, -20);
  EXPECT_EQ(dockSlots[0].dockRow, 0);
  EXPECT_EQ(dockSlots[1].dockRow, 2);
  EXPECT_EQ(dockSlots[2].dockRow, 1);
  EXPECT_EQ(dockSlots[2].dockPos, 0);
  MoveSlotToRow(dockSlots, 0, {2, false}, 150);
  EXPECT_EQ(dockSlots[0].dockRow, 2);
  EXPECT_EQ(dockSlots[0].dockPos, 150);
}

// The dragged rectangle is the cursor minus the grab point, 100 by 30. Docking needs it to meet
// the dock and the cursor to lie within 20 pixels across and 32 along the dock.
TEST(DockLayout, ADragDocksWhenTheRectangleMeetsTheDockNearTheCursor) {
  const QRect dock(100, 100, 300, 30);  // a horizontal dock
  const QSize bar(100, 30);
  struct Case {
    const char* what;
    QRect area;
    QPoint grab, cursor;
    bool docks;
  };
  const Case cases[] = {
      {"hanging up from 15 below", dock, {99, 29}, {150, 145}, true},
      {"hanging down from 15 below", dock, {0, 0}, {150, 145}, false},
      {"meets it, but 26 below is past 20 across", dock, {50, 29}, {150, 155}, false},
      {"hanging right from 30 before the start", dock, {0, 15}, {70, 115}, true},
      {"40 before the start is past 32 along", dock, {0, 15}, {60, 115}, false},
      {"hanging left from 30 before the start", dock, {99, 15}, {70, 115}, false},
      {"an empty dock counts 1 pixel thick", QRect(100, 100, 300, 0), {50, 29}, {150, 110}, true},
  };
  // Grab (99, 29) and cursor (150, 145) give a rectangle from (51, 116) that overlaps the dock's
  // rows 100..129; grab (0, 0) starts it at 145, below the dock.
  for (const auto& c : cases) {
    EXPECT_EQ(DragMeetsDock(c.area, false, QRect(c.cursor - c.grab, bar), c.cursor), c.docks)
        << c.what;
  }
  // A vertical dock swaps the margins: 20 across is now along x.
  const QRect left(0, 100, 30, 300);
  // The cursor at x 15 is inside the dock; at x 60 it is 30 past the right edge, more than 20
  // across.
  EXPECT_TRUE(DragMeetsDock(left, true, QRect(QPoint(15, 150) - QPoint(0, 10), QSize(30, 100)),
                            QPoint(15, 150)));
  EXPECT_FALSE(DragMeetsDock(left, true, QRect(QPoint(60, 150) - QPoint(29, 10), QSize(30, 100)),
                             QPoint(60, 150)));
}

// Outlines are moved, not resized: (780, 590) becomes (700, 550) so the 100 by 50 outline ends at
// 800, 600. One wider than the area keeps its left edge at 0.
TEST(DockLayout, AFloatingOutlineStaysInsideTheWorkArea) {
  const QRect work(0, 0, 800, 600);
  EXPECT_EQ(KeptInside(QRect(-50, 10, 100, 50), work), QRect(0, 10, 100, 50));
  EXPECT_EQ(KeptInside(QRect(780, 590, 100, 50), work), QRect(700, 550, 100, 50));
  EXPECT_EQ(KeptInside(QRect(30, 40, 100, 50), work), QRect(30, 40, 100, 50));
  EXPECT_EQ(KeptInside(QRect(50, 50, 900, 50), work).topLeft(), QPoint(0, 50));
}

}  // namespace
}  // namespace tolvaren
