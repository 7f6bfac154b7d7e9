/*
 * Checks SheetGeometry on a TF1Book6: the rounding of twips to pixels, the layout of rows and
 * columns with headings, a fixed row, a scrolled top row and a hidden row, hit tests of each area,
 * and the rectangle of a range partly scrolled out.
 */
#include <gtest/gtest.h>

#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/view/SheetGeometry.h"

namespace tolvaren {
namespace {

TEST(SheetGeometry, TwipsRoundToPixels) {
  struct Case {
    int twips, pixels;
  } cases[] = {{0, 0}, {-5, 0}, {7, 0}, {8, 1}, {15, 1}, {22, 1}, {23, 2}, {300, 20}, {1080, 72}};
  for (const auto& c : cases) EXPECT_EQ(TwipsToPixels(c.twips), c.pixels) << c.twips;
}

TEST(SheetGeometry, LaysOutHeadingsFixedRowsAndScrolledRows) {
  TF1Book6 sheet;
  sheet.SetHdrHeight(300);  // 20 px
  sheet.SetHdrWidth(600);   // 40 px
  sheet.SetFixedRows(1);
  sheet.SetTopRow(10);
  sheet.SetRowHeight(11, 600);  // 40 px
  sheet.SetRowHidden(12, true);
  sheet.SetColWidth(2, 1500);  // 100 px
  const SheetGeometry g(sheet, 400, 200);
  ASSERT_GE(g.Rows().size(), 4u);
  EXPECT_EQ(g.Rows()[0].index, 1);
  EXPECT_EQ(g.Rows()[0].pos, 20);
  EXPECT_EQ(g.Rows()[1].index, 10);
  // Row 10 follows the 20-pixel heading and the 20-pixel fixed row 1, and row 13 then starts at 40
  // + 20 + 40 = 100.
  EXPECT_EQ(g.Rows()[1].pos, 40);
  EXPECT_EQ(g.Rows()[2].index, 11);
  EXPECT_EQ(g.Rows()[2].size, 40);
  EXPECT_EQ(g.Rows()[3].index, 13);  // the hidden row takes no room
  EXPECT_EQ(g.Rows()[3].pos, 100);
  EXPECT_EQ(g.Cols()[1].index, 2);
  EXPECT_EQ(g.Cols()[1].pos, 40 + 72);
  // 200 px: heading 20, fixed row 20, then rows 10, 11 (40), 13 to 17 end exactly at 200.
  EXPECT_EQ(g.FullyVisibleScrolledRows(), 7);
}

TEST(SheetGeometry, HitTestsHeadingsCornerAndCells) {
  TF1Book6 sheet;
  const SheetGeometry g(sheet, 300, 200);
  const int hw = TwipsToPixels(sheet.HdrWidth()), hh = TwipsToPixels(sheet.HdrHeight());
  struct Case {
    int x, y;
    SheetGeometry::Area area;
    int row, col;
  } cases[] = {
      {1, 1, SheetGeometry::Area::Corner, 0, 0},
      {hw + 1, 1, SheetGeometry::Area::ColHeader, 0, 1},
      {1, hh + 1, SheetGeometry::Area::RowHeader, 1, 0},
      {hw, hh, SheetGeometry::Area::Cell, 1, 1},
      {hw + 72, hh + 20, SheetGeometry::Area::Cell, 2, 2},
      {hw + 71, hh + 19, SheetGeometry::Area::Cell, 1, 1},
      {300, 10, SheetGeometry::Area::None, 0, 0},
  };
  // A default cell is 72 by 20 pixels, so a point one pixel short of that stays in cell 1,1. An x
  // of 300, the viewport's width, hits nothing.
  for (const auto& c : cases) {
    const auto hit = g.HitTest(c.x, c.y);
    EXPECT_EQ(hit.area, c.area) << c.x << "," << c.y;
    EXPECT_EQ(hit.row, c.row) << c.x << "," << c.y;
    EXPECT_EQ(hit.col, c.col) << c.x << "," << c.y;
  }
}

TEST(SheetGeometry, RangePartlyScrolledOutKeepsItsSize) {
  TF1Book6 sheet;
  sheet.SetHdrHeight(0);
  sheet.SetHdrWidth(0);
  sheet.SetTopRow(3);
  const SheetGeometry g(sheet, 300, 200);
  // Rows 2..4: row 2 is above the viewport, so the range starts one row above the top.
  EXPECT_EQ(g.RangeRect({2, 1, 4, 2}), (SheetGeometry::Rect{0, -20, 144, 60}));
  EXPECT_TRUE(g.RangeRect({1, 1, 2, 1}).Empty());
}

}  // namespace
}  // namespace tolvaren
