/*
 * Checks the editing side of TF1Book6: selection growth over merged areas, the clipboard (copy,
 * cut, the paste variants and reference shifting), clearing, row and column insertion and
 * deletion, page breaks, formatting through CellFormat's set/unset/mixed fields, width and height
 * fitting with injected text measures, merged-area widening, drawn objects and sheet reset. Most
 * edit calls act on the current selection, so each test sets the selection before acting. The
 * helpers Merge and Bold build the formats most tests apply. The clipboard lives outside any one
 * sheet, so a copy in one sheet can be pasted in another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sheet/SheetClipboard.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/tests/ThreadNotingMeasure.h"

namespace tolvaren {
namespace {

// ApplyFormat acts on the current selection, so the sheet is left with the merged range selected.
void Merge(TF1Book6& sheet, int r1, int c1, int r2, int c2) {
  sheet.SetSelection(r1, c1, r2, c2);
  CellFormat f;
  f.merge.Set(true);
  sheet.ApplyFormat(f);
}

// Only bold is set, so applying this format leaves every other field of the target as it was.
CellFormat Bold() {
  CellFormat f;
  f.bold.Set(true);
  return f;
}

// The areas are B2:D3 and E3:E6. Selecting A2:B2 touches B2:D3 and grows to rows 2–3, columns 1–4,
// while the active cell stays at (2,1).
TEST(SheetSelection, GrowsOverMergedAreasButNotWholeRowsAndColumns) {
  TF1Book6 sheet;
  Merge(sheet, 2, 2, 3, 4);
  Merge(sheet, 3, 5, 6, 5);
  sheet.SetSelection(2, 1, 2, 2);
  EXPECT_EQ(sheet.Selection(0), (CellRange{2, 1, 3, 4}));
  EXPECT_EQ(sheet.Row(), 2);
  EXPECT_EQ(sheet.Col(), 1);
  sheet.SetSelection(4, 1, 4, kSheetMaxCols);
  sheet.AddSelection(1, 7, kSheetMaxRows, 7);
  EXPECT_EQ(sheet.SelectionCount(), 2);
  // Row 4 crosses E3:E6 and column 3 crosses B2:D3: a heading selects its own line only.
  EXPECT_EQ(sheet.Selection(0), (CellRange{4, 1, 4, kSheetMaxCols}));
  EXPECT_EQ(sheet.Selection(1), (CellRange{1, 7, kSheetMaxRows, 7}));
  sheet.AddSelection(1, 3, kSheetMaxRows, 3);
  EXPECT_EQ(sheet.Selection(2), (CellRange{1, 3, kSheetMaxRows, 3}));
  // A block that is not a whole line still takes in what it touches.
  sheet.SetSelection(4, 1, 4, 5);
  EXPECT_EQ(sheet.Selection(0), (CellRange{2, 1, 6, 5}));
  // SetSelection replaces every range, so only index 0 remains.
  EXPECT_THROW(sheet.Selection(1), SheetError);
  EXPECT_EQ(sheet.SelStartRow(), 2);
  EXPECT_EQ(sheet.SelEndCol(), 5);
}

// Each paste must carry values with their number type, the bold of A5 alone, and the A6:B6 merge
// shifted to the target.
TEST(SheetClipboard, PasteKeepsValuesFormatsAndMergesAndIsSharedBetweenSheets) {
  TF1Book6 layout, visible;
  layout.SetText(5, 1, "姓名");
  layout.SetText(5, 2, "12");
  layout.SetText(6, 3, "tail");
  layout.SetSelection(5, 1, 5, 1);
  layout.ApplyFormat(Bold());
  Merge(layout, 6, 1, 6, 2);
  layout.SetSelection(5, 1, 6, 3);
  layout.Copy();
  // The fill pastes the band once per person without copying again.
  for (int person = 0; person < 3; ++person) {
    int top = 3 + person * 2;
    visible.SetSelection(top, 1, top + 1, 3);
    visible.Paste();
    EXPECT_EQ(visible.Text(top, 1), "姓名");
    EXPECT_EQ(visible.CellType(top, 2), kCellNumber);
    EXPECT_EQ(visible.Text(top + 1, 3), "tail");
    EXPECT_TRUE(visible.StyleAt(top, 1).bold);
    EXPECT_FALSE(visible.StyleAt(top, 2).bold);
    EXPECT_EQ(visible.MergedArea(top + 1, 2), (CellRange{top + 1, 1, top + 1, 2}));
  }
  // After pasting, the selection is the last target.
  EXPECT_EQ(visible.Selection(0), (CellRange{7, 1, 8, 3}));
}

TEST(SheetClipboard, TilesOverAMultipleAndOverwritesTheTarget) {
  TF1Book6 sheet;
  sheet.SetText(1, 1, "a");
  sheet.SetText(1, 2, "b");
  sheet.SetSelection(1, 1, 1, 2);
  sheet.Copy();
  sheet.SetText(3, 2, "old");
  sheet.SetText(3, 3, "outside");
  // A 3x2 target is three whole copies of the 1x2 block, so the block is tiled. This overwrites
  // "old" and leaves column 3 alone.
  sheet.SetSelection(3, 1, 5, 2);  // three copies of a 1x2 block
  sheet.Paste();
  for (int r = 3; r <= 5; ++r) EXPECT_EQ(sheet.Text(r, 1) + sheet.Text(r, 2), "ab");
  EXPECT_EQ(sheet.Text(3, 3), "outside");
  // The 2x3 target has 3 columns, which is not a multiple of 2, so the block is pasted once at the
  // top-left. (10,2) gets "b" and row 11 stays empty.
  sheet.SetSelection(10, 1, 11, 3);  // not a multiple: pasted once
  sheet.Paste();
  EXPECT_EQ(sheet.Text(10, 2), "b");
  EXPECT_EQ(sheet.Text(11, 1), "");
  sheet.SetSelection(kSheetMaxRows, kSheetMaxCols, kSheetMaxRows, kSheetMaxCols);
  // The 1x2 block would run past the last column.
  EXPECT_THROW(sheet.Paste(), SheetError);
}

TEST(SheetClipboard, PasteValuesAndFormatsTakeOneHalfEach) {
  TF1Book6 sheet;
  sheet.SetNumber(1, 1, 2);
  sheet.SetFormula(1, 2, "A1*10");
  sheet.SetSelection(1, 1, 1, 2);
  sheet.ApplyFormat(Bold());
  sheet.Copy();

  sheet.SetText(3, 1, "x");
  sheet.SetSelection(3, 1, 3, 1);
  CellFormat italic;
  italic.italic.Set(true);
  sheet.ApplyFormat(italic);
  sheet.SetSelection(3, 1, 3, 2);
  // Only values arrive: the formula's result of 20 without its formula. The target keeps its
  // italic and does not take the copied bold.
  sheet.PasteValues();
  EXPECT_EQ(sheet.Text(3, 1), "2");
  EXPECT_EQ(sheet.Text(3, 2), "20");
  EXPECT_EQ(sheet.FormulaText(3, 2), "");  // the value, not the formula
  EXPECT_TRUE(sheet.StyleAt(3, 1).italic);
  EXPECT_FALSE(sheet.StyleAt(3, 1).bold);

  sheet.SetText(5, 1, "keep");
  sheet.SetSelection(5, 1, 5, 2);
  // With these arguments the copied formats are taken and the target's value is kept.
  sheet.PasteSpecial(3, 0);
  EXPECT_EQ(sheet.Text(5, 1), "keep");
  EXPECT_TRUE(sheet.StyleAt(5, 1).bold);
  EXPECT_THROW(sheet.PasteSpecial(3, 1), SheetError);
}

// A1:A4 hold 1..4 and B1:B4 hold 10..40, so A5 = 10+1+1.
TEST(SheetClipboard, RelativeReferencesMoveOnPaste) {
  TF1Book6 sheet;
  for (int r = 1; r <= 4; ++r) {
    sheet.SetNumber(r, 1, r);
    sheet.SetNumber(r, 2, r * 10);
  }
  sheet.SetFormula(5, 1, "Sum(A1:A4)+$A$1+A$1");
  sheet.SetSelection(5, 1, 5, 1);
  sheet.Copy();
  sheet.SetSelection(5, 2, 5, 2);
  // One column right: relative columns move and $A$1 stays, so B5 = 100+1+10 = 111.
  sheet.Paste();
  EXPECT_EQ(sheet.FormulaText(5, 2), "=Sum(B1:B4)+$A$1+B$1");
  EXPECT_EQ(sheet.Text(5, 2), "111");
  sheet.SetSelection(1, 3, 1, 3);
  // Two columns right and four rows up: A1:A4 would need rows -3..0, giving #REF!. A$1 keeps its
  // row and only its column moves, to C$1.
  sheet.Paste();  // moves up four rows: A1-based rows fall off the sheet
  EXPECT_EQ(sheet.FormulaText(1, 3), "=Sum(#REF!)+$A$1+C$1");
  EXPECT_EQ(sheet.Text(1, 3), "#REF!");
}

TEST(SheetClipboard, CutClearsTheSource) {
  TF1Book6 sheet;
  sheet.SetText(1, 1, "move");
  Merge(sheet, 1, 1, 1, 2);
  // Cut empties the source at once, including its merge, yet the later paste still restores both.
  sheet.Cut();
  EXPECT_EQ(sheet.Text(1, 1), "");
  EXPECT_FALSE(sheet.MergedArea(1, 1));
  sheet.SetSelection(4, 4, 4, 4);
  sheet.Paste();
  EXPECT_EQ(sheet.Text(4, 4), "move");
  EXPECT_EQ(sheet.MergedArea(4, 5), (CellRange{4, 4, 4, 5}));
}

TEST(SheetEdit, ClearKinds) {
  struct Case {
    int kind;
    bool valueStays, formatStays, mergeStays;
  };
  // kClearFormats removes the merge together with the format. kClearValues keeps both.
  for (const Case c :
       {Case{kClearAll, false, false, false}, Case{kClearFormats, true, false, false},
        Case{kClearValues, false, true, true}}) {
    TF1Book6 sheet;
    sheet.SetText(2, 2, "v");
    sheet.SetSelection(2, 2, 2, 2);
    sheet.ApplyFormat(Bold());
    Merge(sheet, 2, 2, 2, 3);
    sheet.SetSelection(2, 2, 2, 3);
    sheet.Clear(c.kind);
    EXPECT_EQ(sheet.Text(2, 2) == "v", c.valueStays) << c.kind;
    EXPECT_EQ(sheet.StyleAt(2, 2).bold, c.formatStays) << c.kind;
    EXPECT_EQ(sheet.MergedArea(2, 2).has_value(), c.mergeStays) << c.kind;
  }
  TF1Book6 sheet;
  // 4 is not one of the clear kinds, so Clear throws.
  EXPECT_THROW(sheet.Clear(4), SheetError);
}

TEST(SheetEdit, InsertAndDeleteRowsMoveEverything) {
  TF1Book6 sheet;
  sheet.SetText(3, 1, "three");
  sheet.SetText(5, 1, "five");
  sheet.SetRowHeight(5, 600);
  sheet.SetNumber(6, 2, 7);
  sheet.SetFormula(7, 2, "B6*2");
  Merge(sheet, 5, 2, 5, 3);
  sheet.SetRowPageBreak(5);
  // The object's y1 of 4 lets the test see it move with the inserted rows.
  int marker = sheet.CreateObject(7, 0, 4, 10, 5);  // over row 5
  sheet.SetSelection(4, 1, 5, kSheetMaxCols);
  // Two rows are inserted at row 4, so every row from 4 down moves by 2. Texts, heights, formulas
  // and their references, merges, page breaks and object positions all move.
  sheet.InsertCells(kShiftRows);
  EXPECT_EQ(sheet.Text(3, 1), "three");
  EXPECT_EQ(sheet.Text(7, 1), "five");
  EXPECT_EQ(sheet.RowHeight(7), 600);
  EXPECT_EQ(sheet.FormulaText(9, 2), "=B8*2");
  EXPECT_EQ(sheet.Text(9, 2), "14");
  EXPECT_EQ(sheet.MergedArea(7, 3), (CellRange{7, 2, 7, 3}));
  EXPECT_EQ(sheet.NextRowPageBreak(1), 7);
  EXPECT_DOUBLE_EQ(sheet.Object(marker).y1, 6);

  sheet.SetSelection(4, 1, 5, 1);
  // The selection covers only column 1, but kShiftRows still removes rows 4–5 throughout, undoing
  // the insert.
  sheet.DeleteCells(kShiftRows);
  EXPECT_EQ(sheet.Text(5, 1), "five");
  EXPECT_EQ(sheet.FormulaText(7, 2), "=B6*2");
  EXPECT_EQ(sheet.NextRowPageBreak(1), 5);
  sheet.SetSelection(6, 1, 6, 1);
  // The referenced row is gone, so the reference becomes #REF! and so does the result.
  sheet.DeleteCells(kShiftRows);  // the row B7's formula points at
  EXPECT_EQ(sheet.FormulaText(6, 2), "=#REF!*2");
  EXPECT_EQ(sheet.Text(6, 2), "#REF!");

  // A reference to exactly the first inserted row moves; a range that ends inside deleted rows
  // ends at the row before them.
  TF1Book6 edges;
  // B2..B6 hold 2..6.
  for (int r = 2; r <= 6; ++r) edges.SetNumber(r, 2, r);
  edges.SetFormula(1, 1, "B4*10");
  edges.SetFormula(1, 2, "SUM(B2:B5)");
  edges.SetSelection(4, 1, 4, kSheetMaxCols);
  // B4 sits at the first inserted row, so it moves to B5 and still reads 4, giving 40. SUM's end
  // B5 moves to B6.
  edges.InsertCells(kShiftRows);
  EXPECT_EQ(edges.FormulaText(1, 1), "=B5*10");
  EXPECT_EQ(edges.Text(1, 1), "40");
  EXPECT_EQ(edges.FormulaText(1, 2), "=SUM(B2:B6)");
  edges.SetSelection(5, 1, 7, kSheetMaxCols);
  // Rows 5–7 go, and B6 was among them, so the range ends at row 4. Row 4 is the empty inserted
  // row, so 2+3 = 5.
  edges.DeleteCells(kShiftRows);
  EXPECT_EQ(edges.FormulaText(1, 2), "=SUM(B2:B4)");
  EXPECT_EQ(edges.Text(1, 2), "5");
}

TEST(SheetEdit, InsertAndDeleteColumns) {
  TF1Book6 sheet;
  sheet.SetText(1, 2, "b");
  sheet.SetText(1, 4, "d");
  sheet.SetColWidth(4, 3000);
  sheet.SetFormula(2, 1, "D1&B1");
  sheet.SetSelection(1, 3, 1, 3);
  // Inserting at column 3 moves D1 with its width to E1, and D1&B1 follows to E1&B1, which still
  // gives "db".
  sheet.InsertCells(kShiftCols);
  EXPECT_EQ(sheet.Text(1, 5), "d");
  EXPECT_EQ(sheet.ColWidth(5), 3000);
  EXPECT_EQ(sheet.Text(2, 1), "db");
  sheet.SetSelection(1, 2, 1, 2);
  sheet.DeleteCells(kShiftCols);
  EXPECT_EQ(sheet.Text(1, 4), "d");
  EXPECT_EQ(sheet.Text(1, 2), "");
  sheet.SetText(1, kSheetMaxCols, "edge");
  sheet.SetSelection(1, 1, 1, 1);
  // The failed insert must change nothing.
  EXPECT_THROW(sheet.InsertCells(kShiftCols), SheetError);  // would push "edge" off
  EXPECT_EQ(sheet.Text(1, kSheetMaxCols), "edge");
  // 2 is not a shift kind, so InsertCells throws.
  EXPECT_THROW(sheet.InsertCells(2), SheetError);
}

TEST(SheetEdit, DeletingAcrossAMergedAreaIsRefused) {
  TF1Book6 sheet;
  sheet.SetText(3, 1, "stay");
  Merge(sheet, 3, 1, 4, 2);
  // The area is A3:B4. A deletion may not split it by rows or by columns.
  sheet.SetSelection(4, 3, 4, 3);  // row 4 only; the area reaches row 3
  EXPECT_THROW(sheet.DeleteCells(kShiftRows), SheetError);
  sheet.SetSelection(1, 2, 1, 2);
  EXPECT_THROW(sheet.DeleteCells(kShiftCols), SheetError);
  EXPECT_EQ(sheet.Text(3, 1), "stay");
  EXPECT_TRUE(sheet.MergedArea(4, 2));
  sheet.SetSelection(3, 5, 4, 5);  // both rows: the area goes with them
  sheet.DeleteCells(kShiftRows);
  EXPECT_FALSE(sheet.MergedArea(3, 1));
  sheet.SetSelection(1, 1, 1, 1);
  sheet.AddSelection(5, 5, 5, 5);
  // A deletion with more than one selected range is refused.
  EXPECT_THROW(sheet.DeleteCells(kShiftRows), SheetError);
}

// NextRowPageBreak(n) gives the first break at row n or later, and 0 when there is none.
TEST(SheetEdit, PageBreaks) {
  TF1Book6 sheet;
  EXPECT_EQ(sheet.NextRowPageBreak(1), 0);
  sheet.SetRowPageBreak(10);
  sheet.SetRowPageBreak(30);
  sheet.SetColPageBreak(4);
  EXPECT_EQ(sheet.NextRowPageBreak(0), 10);
  EXPECT_EQ(sheet.NextRowPageBreak(10), 10);
  EXPECT_EQ(sheet.NextRowPageBreak(11), 30);
  EXPECT_EQ(sheet.NextRowPageBreak(31), 0);
  EXPECT_EQ(sheet.NextColPageBreak(1), 4);
  sheet.ClearRowPageBreak(10);
  EXPECT_EQ(sheet.NextRowPageBreak(1), 30);
}

TEST(SheetFormat, BlankFormatAppliesOnlyWhatWasSet) {
  TF1Book6 sheet;
  sheet.SetSelection(1, 1, 2, 2);
  CellFormat first;
  first.hAlign.Set(3);
  first.fontName.Set("黑体");
  first.fontSize.Set(14);
  first.numberFormat.Set("0.00");
  first.wrap.Set(true);
  sheet.ApplyFormat(first);
  CellFormat second;
  second.vAlign.Set(2);
  second.fontColor.Set(0xFF0000);
  // The second format sets only vAlign and fontColor, so the first format's fields survive.
  sheet.ApplyFormat(second);
  const CellStyle& s = sheet.StyleAt(2, 2);
  EXPECT_EQ(s.hAlign, 3);
  EXPECT_EQ(s.vAlign, 2);
  EXPECT_EQ(s.fontName, "黑体");
  EXPECT_EQ(s.fontSize, 14);
  EXPECT_EQ(s.fontColor, 0xFF0000u);
  EXPECT_TRUE(s.wrap);
  EXPECT_EQ(s.numberFormat, "0.00");
  EXPECT_EQ(sheet.NumberFormat(), "0.00");
  EXPECT_EQ(sheet.StyleAt(3, 3), CellStyle());
}

TEST(SheetFormat, InvalidNumberFormatIsNotApplied) {
  TF1Book6 sheet;
  sheet.SetSelection(1, 1, 1, 1);
  CellFormat f;
  f.bold.Set(true);
  f.numberFormat.Set("0.00\"");
  // The bad number format fails the whole call, so bold is not applied either.
  EXPECT_THROW(sheet.ApplyFormat(f), SheetError);
  EXPECT_FALSE(sheet.StyleAt(1, 1).bold);
  // This format string is refused too, and SetNumberFormat throws for it.
  EXPECT_THROW(sheet.SetNumberFormat("[Purple]0"), SheetError);
}

TEST(SheetFormat, SelectionFormatTellsMixedFromSet) {
  TF1Book6 sheet;
  sheet.SetSelection(1, 1, 1, 1);
  sheet.ApplyFormat(Bold());
  sheet.SetSelection(1, 1, 1, 2);
  // Cells that differ make a field mixed and unset. Cells that agree make it set, even to false.
  CellFormat f = sheet.SelectionFormat();
  EXPECT_TRUE(f.bold.IsMixed());
  EXPECT_FALSE(f.bold.IsSet());
  EXPECT_TRUE(f.italic.IsSet());
  EXPECT_FALSE(f.italic.Get());
  EXPECT_TRUE(f.merge.IsSet());
  EXPECT_FALSE(f.merge.Get());
  Merge(sheet, 3, 1, 3, 2);
  sheet.SetSelection(3, 2, 3, 2);  // grows to the whole area
  EXPECT_TRUE(sheet.SelectionFormat().merge.Get());
  // The selection grows to A3:B4, and only row 3 of it is merged.
  sheet.SetSelection(3, 2, 4, 2);
  EXPECT_TRUE(sheet.SelectionFormat().merge.IsMixed());
  EXPECT_FALSE(sheet.BlankFormat().bold.IsSet());
  EXPECT_FALSE(sheet.BlankFormat().bold.IsMixed());
}

// An outline on B2:D4 puts each side only on the edge cells. Interior sides such as (3,3)'s left
// stay at 0.
TEST(SheetFormat, BordersPerSideIncludingInside) {
  TF1Book6 sheet;
  sheet.SetSelection(2, 2, 4, 4);
  CellFormat box;
  for (int side : {kSideTop, kSideLeft, kSideBottom, kSideRight}) {
    box.Border(side).style.Set(1);
    box.Border(side).color.Set(0x0000FF);
  }
  sheet.ApplyFormat(box);
  EXPECT_EQ(sheet.StyleAt(2, 3).borders[kSideTop].style, 1);
  EXPECT_EQ(sheet.StyleAt(2, 3).borders[kSideTop].color, 0x0000FFu);
  EXPECT_EQ(sheet.StyleAt(2, 3).borders[kSideBottom].style, 0);
  EXPECT_EQ(sheet.StyleAt(3, 3).borders[kSideLeft].style, 0);
  EXPECT_EQ(sheet.StyleAt(4, 4).borders[kSideRight].style, 1);
  CellFormat read = sheet.SelectionFormat();
  for (int side : {kSideTop, kSideLeft, kSideBottom, kSideRight})
    EXPECT_EQ(read.Border(side).style.Get(), 1);
  EXPECT_EQ(read.Border(kSideInsideHorizontal).style.Get(), 0);

  CellFormat inside;
  inside.Border(kSideInsideHorizontal).style.Set(1);
  inside.Border(kSideInsideVertical).style.Set(1);
  // Inside borders set the top and left sides of interior cells. The outline's colour on the edge
  // stays.
  sheet.ApplyFormat(inside);
  EXPECT_EQ(sheet.StyleAt(3, 3).borders[kSideTop].style, 1);
  EXPECT_EQ(sheet.StyleAt(3, 3).borders[kSideLeft].style, 1);
  EXPECT_EQ(sheet.StyleAt(2, 3).borders[kSideTop].color, 0x0000FFu);  // outer side untouched
  read = sheet.SelectionFormat();
  EXPECT_EQ(read.Border(kSideInsideHorizontal).style.Get(), 1);
  EXPECT_EQ(read.Border(kSideInsideVertical).style.Get(), 1);
  // Border refuses the index 4.
  EXPECT_THROW(read.Border(4), SheetError);

  // Toggling one side, as the designer's border actions do.
  sheet.SetSelection(2, 2, 2, 2);
  CellFormat off;
  off.Border(kSideLeft).style.Set(0);
  // Style 0 set on one side clears that side only.
  sheet.ApplyFormat(off);
  EXPECT_EQ(sheet.StyleAt(2, 2).borders[kSideLeft].style, 0);
  EXPECT_EQ(sheet.StyleAt(2, 2).borders[kSideTop].style, 1);
}

TEST(SheetFormat, MergeAndUnmerge) {
  TF1Book6 sheet;
  sheet.SetText(1, 1, "a");
  sheet.SetText(1, 2, "b");
  Merge(sheet, 1, 1, 2, 2);
  EXPECT_EQ(sheet.MergedArea(2, 2), (CellRange{1, 1, 2, 2}));
  EXPECT_EQ(sheet.Text(1, 2), "b");  // covered cells keep their values
  sheet.SetSelection(2, 2, 2, 2);
  CellFormat off;
  off.merge.Set(false);
  // Any cell of the area unmerges it.
  sheet.ApplyFormat(off);
  EXPECT_FALSE(sheet.MergedArea(1, 1));
}

TEST(SheetFormat, WholeColumnFormatStopsAtTheUsedRows) {
  TF1Book6 sheet;
  // The whole-column format stops at the max row of 8, creating exactly 8 cells.
  sheet.SetMaxRow(8);
  sheet.SetSelection(1, 2, kSheetMaxRows, 2);
  sheet.ApplyFormat(Bold());
  EXPECT_TRUE(sheet.StyleAt(8, 2).bold);
  EXPECT_FALSE(sheet.StyleAt(9, 2).bold);
  EXPECT_EQ(sheet.Content().CellCount(), 8u);
}

TEST(SheetSizing, FitWidthsCountChineseDoubleAndHeightsWrap) {
  TF1Book6 sheet;
  sheet.SetText(1, 1, "abcd");
  sheet.SetText(1, 2, "张三李四");
  sheet.SetText(2, 3, "12345");
  // Width is text width plus 90 padding. At 10 pt a half-width character is 100 twips, so "abcd"
  // needs 490. The four full-width characters of "张三李四" count double, giving 890.
  sheet.FitColWidths(1, 1, 2, 3);
  int ascii = sheet.ColWidth(1), chinese = sheet.ColWidth(2);
  EXPECT_EQ(chinese - 90, 2 * (ascii - 90));
  EXPECT_EQ(ascii, 4 * 100 + 90);                  // 10 pt: half an em is 100 twips
  EXPECT_EQ(sheet.ColWidth(4), kDefaultColWidth);  // nothing to fit

  sheet.SetColWidth(1, 290);  // room for two half-width characters
  sheet.SetSelection(1, 1, 1, 1);
  CellFormat wrap;
  wrap.wrap.Set(true);
  sheet.ApplyFormat(wrap);
  sheet.SetText(3, 1, "one\ntwo");
  // Each line is 250 and each row adds 50. Column 1 leaves 290-90 = 200 for text, so wrapped
  // "abcd" takes 2 lines, giving 550. Row 3 gets the same from its explicit newline, and row 2 is
  // one line, giving 300.
  sheet.FitRowHeights(1, 1, 3, 3);
  EXPECT_EQ(sheet.RowHeight(1), 2 * 250 + 50);
  EXPECT_EQ(sheet.RowHeight(2), 300);
  EXPECT_EQ(sheet.RowHeight(3), 2 * 250 + 50);

  struct Narrow : TextMeasure {
    int TextWidth(std::string_view t, const FontSpec&) const override {
      return static_cast<int>(t.size());
    }
    int LineHeight(const FontSpec&) const override { return 10; }
  } narrow;
  sheet.SetTextMeasure(&narrow);
  sheet.FitColWidths(1, 2, 1, 2);
  // The custom measure counts bytes, so it is reset to nullptr before it goes out of scope.
  EXPECT_EQ(sheet.ColWidth(2), 12 + 90);  // 12 UTF-8 bytes by the injected measure
  sheet.SetTextMeasure(nullptr);
}

// The fit's memo and its skip of a cell shown as the one above: each column holds what one case
// puts in it, once under a measure that shapes every text and once under one that adds up plain
// characters (as the real one does for digits). 10 pt: a half-width character is 100 twips,
// bold a tenth more; 90 is the padding.
TEST(SheetSizing, FitWidthsMeasureWhatEachCellShowsOnce) {
  // Summed lets the sheet add up per-character widths for alphanumeric and "." text instead of
  // measuring whole strings.
  struct Summing : TextMeasure {
    struct Font : FontMeasure {
      explicit Font(FontSpec spec) : spec(std::move(spec)) {}
      int TextWidth(std::string_view t) const override {
        return HeadlessTextMeasure::Instance().TextWidth(t, spec);
      }
      int LineHeight() const override { return 250; }
      bool Summed(std::string_view t) const override {
        return std::all_of(t.begin(), t.end(), [](char c) { return std::isalnum(c) || c == '.'; });
      }
      FontSpec spec;
    };
    int TextWidth(std::string_view t, const FontSpec& f) const override {
      return HeadlessTextMeasure::Instance().TextWidth(t, f);
    }
    int LineHeight(const FontSpec&) const override { return 250; }
    std::unique_ptr<FontMeasure> ForFont(const FontSpec& f) const override {
      return std::make_unique<Font>(f);
    }
  } summing;
  struct Case {
    const char* what;
    std::vector<const char*> rows;  // "b:" bold, "f:" with the format "0.000", "=" a formula
    int width;
  };
  const Case cases[] = {
      {"a number in two styles", {"1234.5", "f:1234.5"}, 800 + 90},
      {"a text above in another style", {"abcd", "b:abcd"}, 440 + 90},
      {"a line ending in CR LF", {"abcd\r\nxy"}, 400 + 90},
      {"texts that show nothing", {"=\"\"", "\n", "\r\n"}, kDefaultColWidth},
  };
  const TextMeasure* const measures[] = {&HeadlessTextMeasure::Instance(), &summing};
  for (const TextMeasure* measure : measures) {
    TF1Book6 sheet;
    sheet.SetTextMeasure(measure);
    for (int col = 1; col <= static_cast<int>(std::size(cases)); ++col) {
      int row = 0;
      for (std::string_view entry : cases[col - 1].rows) {
        ++row;
        sheet.SetSelection(row, col, row, col);
        if (entry.starts_with("b:")) sheet.ApplyFormat(Bold());
        if (entry.starts_with("f:")) sheet.SetNumberFormat("0.000");
        // A marker is stripped only when the second character is ':', leaving the entry itself.
        if (entry.size() > 1 && entry[1] == ':') entry.remove_prefix(2);
        if (entry.starts_with('=')) {
          sheet.SetFormula(row, col, entry.substr(1));
        } else {
          sheet.SetText(row, col, entry);
        }
      }
    }
    // One fit over all case columns; each column must come out the same under both measures.
    sheet.FitColWidths(1, 1, 3, static_cast<int>(std::size(cases)));
    for (int col = 1; col <= static_cast<int>(std::size(cases)); ++col)
      EXPECT_EQ(sheet.ColWidth(col), cases[col - 1].width)
          << cases[col - 1].what << (measure == &summing ? ", summed" : "");
    sheet.SetTextMeasure(nullptr);
  }
}

// A large fit shares its rows out to several threads only when the measure may be used on any
// thread, and fits as one thread does.
TEST(SheetSizing, LargeFitsUseThreadsOnlyWhereTheMeasureAllowsWithTheSameSizes) {
  constexpr int kRows = 3000, kCols = 4;
  std::vector<int> sizes[2];
  for (const bool anyThread : {false, true}) {
    TF1Book6 sheet;
    for (int row = 1; row <= kRows; ++row) {
      // The varying numbers give texts of varying widths.
      sheet.SetText(row, 1, "编号" + std::to_string(row * 7919 % 100000));
      sheet.SetNumber(row, 2, row * 1.25);
      sheet.SetText(row, 3, row % 500 == 0 ? "很长的一段文字\n第二行" : "短");
      // Up to 40 x's in a wrapped 600-wide column need several lines.
      sheet.SetText(row, 4, std::string(static_cast<std::size_t>(row % 41), 'x'));
    }
    sheet.SetSelection(1, 4, kRows, 4);
    CellFormat wrap;
    wrap.wrap.Set(true);
    sheet.ApplyFormat(wrap);
    sheet.SetColWidth(4, 600);
    const testing::ThreadNotingMeasure measure(HeadlessTextMeasure::Instance(), anyThread);
    sheet.SetTextMeasure(&measure);
    sheet.FitRowHeights(1, 1, kRows, kCols);
    sheet.FitColWidths(1, 1, kRows, kCols);
    sheet.SetTextMeasure(nullptr);
    for (int col = 1; col <= kCols; ++col) sizes[anyThread].push_back(sheet.ColWidth(col));
    for (int row = 1; row <= kRows; ++row) sizes[anyThread].push_back(sheet.RowHeight(row));
    if (!anyThread) {
      // A measure not marked for any thread must be used only on the calling thread.
      EXPECT_EQ(measure.Threads(), std::set<std::thread::id>{std::this_thread::get_id()});
    } else if (std::thread::hardware_concurrency() > 1) {
      EXPECT_GT(measure.Threads().size(), 1u);
    }
  }
  // The threaded and single-thread fits must give identical widths and heights. sizes is indexed
  // by the bool.
  EXPECT_EQ(sizes[1], sizes[0]);
  // The wraps and second lines were met.
  EXPECT_GT(*std::max_element(sizes[0].begin() + kCols, sizes[0].end()), 3 * 250);
}

// After the per-cell fit, a merged area narrower than its one-line text widens its last shown
// column by what is missing; wrapped, wide enough, or reaching out of the range, it stays.
TEST(SheetSizing, MergedAreasNarrowerThanTheirTextWidenTheirLastColumn) {
  TF1Book6 sheet;
  auto merge = [&](int row, int col1, int col2, const char* text, bool wrap = false) {
    sheet.SetSelection(row, col1, row, col2);
    CellFormat f;
    f.merge.Set(true);
    if (wrap) f.wrap.Set(true);
    sheet.ApplyFormat(f);
    sheet.SetText(row, col1, text);
  };
  // What the text needs, as the per-cell fit measures it.
  const char* words = "贰拾贰万捌仟元整";
  TF1Book6 probe;
  probe.SetText(1, 1, words);
  probe.FitColWidths(1, 1, 1, 1);
  // needed includes the 90 padding, just as the sheet's fit computes it.
  const int needed = probe.ColWidth(1);
  ASSERT_GT(needed, 900);
  for (int col = 1; col <= 8; ++col) sheet.SetColWidth(col, 300);
  // A1:C1 is 900 wide against needed, so column 3 takes the difference.
  merge(1, 1, 3, words);                       // against 900
  // "Sum" needs 3*100+90 = 390, which fits in 600.
  merge(2, 4, 5, "Sum");                       // 390 against 600: wide enough
  merge(3, 4, 5, "很长很长很长的说明", true);  // wraps instead
  merge(4, 6, 8, words);
  // With column 8 hidden, F4:H4 shows only F and G, 600 wide, so column 7 is widened.
  sheet.SetColHidden(8, true);  // the last shown column is 7
  // H5:J5 ends past the range's column 9, so nothing is widened.
  merge(5, 8, 10, words);       // reaches past the range
  sheet.WidenMergedAreas(1, 1, 5, 9);
  EXPECT_EQ(sheet.ColWidth(1), 300);
  EXPECT_EQ(sheet.ColWidth(2), 300);
  EXPECT_EQ(sheet.ColWidth(3), 300 + needed - 900);
  EXPECT_EQ(sheet.ColWidth(4), 300);
  EXPECT_EQ(sheet.ColWidth(5), 300);
  EXPECT_EQ(sheet.ColWidth(6), 300);
  EXPECT_EQ(sheet.ColWidth(7), 300 + needed - 600);
  EXPECT_EQ(sheet.ColWidth(9), kDefaultColWidth);
  EXPECT_EQ(sheet.ColWidth(10), kDefaultColWidth);

  // Widened until the range's columns fill a page: a longer text is cut there; a range already
  // wider stays.
  TF1Book6 paged;
  for (int col = 1; col <= 6; ++col) paged.SetColWidth(col, 300);
  paged.SetSelection(1, 1, 1, 3);
  CellFormat area;
  area.merge.Set(true);
  paged.ApplyFormat(area);
  paged.SetText(1, 1, std::string(3000, 'x'));
  paged.SetSelection(2, 4, 2, 6);
  paged.ApplyFormat(area);
  paged.SetText(2, 4, words);
  // The six columns already take 1800, more than the 1500 page, so nothing changes.
  paged.WidenMergedAreas(1, 1, 2, 6, 1500);  // the six columns take 1800 already
  EXPECT_EQ(paged.ColWidth(3), 300);
  EXPECT_EQ(paged.ColWidth(6), 300);
  ASSERT_LT(needed, 2000);
  paged.WidenMergedAreas(1, 1, 2, 6, 5000);
  // The first area takes what the second leaves; the second then finds the page full.
  EXPECT_EQ(paged.ColWidth(3), 5000 - 900 - 600);
  EXPECT_EQ(paged.ColWidth(6), 300);
  paged.SetColWidth(3, 300);
  paged.WidenMergedAreas(2, 4, 2, 6, 5000);  // a range of the second area alone
  // Alone, D:F takes 900, so column 6 grows by needed-900.
  EXPECT_EQ(paged.ColWidth(6), 300 + needed - 900);
}

TEST(SheetObjects, CreateNameFindWalkSelectDelete) {
  TF1Book6 sheet;
  EXPECT_EQ(sheet.FirstObject(), 0);
  const char* names[] = {"Title", "Header", "Data", "Footer"};
  const char* captions[] = {"表头", "页头", "内容", "页脚"};
  int rows[] = {1, 3, 5, 7};
  for (int i = 0; i < 4; ++i) {
    // The ids that CreateObject returns are nonzero; FirstObject returns 0 when there are no
    // objects.
    int id = sheet.CreateObject(7, 0, rows[i] - 1, 10, rows[i]);
    sheet.SetObjectName(id, names[i]);
    sheet.SetObjectText(id, captions[i]);
  }
  int other = sheet.CreateObject(1, 2, 2, 3, 3);
  std::vector<std::string> walked;
  for (int id = sheet.FirstObject(); id != 0; id = sheet.NextObject(id))
    walked.push_back(sheet.ObjectName(id));
  // The walk follows creation order, and an unnamed object has an empty name.
  EXPECT_EQ(walked, (std::vector<std::string>{"Title", "Header", "Data", "Footer", ""}));
  int data = sheet.FindObject("Data");
  EXPECT_EQ(sheet.ObjectText(data), "内容");
  EXPECT_EQ(sheet.ObjectKind(data), 7);
  EXPECT_EQ(sheet.FindObject("Nope"), 0);
  // Remove every object of kinds 7 and 1, as the designer does before redrawing markers.
  bool first = true;
  for (int id = sheet.FirstObject(); id != 0; id = sheet.NextObject(id))
    if (sheet.ObjectKind(id) == 7 || sheet.ObjectKind(id) == 1) {
      // The first call's false replaces the selection, and later calls add to it.
      sheet.SelectObject(id, !first);
      first = false;
    }
  sheet.DeleteSelectedObjects();
  EXPECT_EQ(sheet.FirstObject(), 0);
  // A deleted id is refused.
  EXPECT_THROW(sheet.ObjectName(other), SheetError);
  // A negative coordinate is refused.
  EXPECT_THROW(sheet.CreateObject(7, 0, -1, 10, 0), SheetError);
}

TEST(SheetSetup, ResetEmptiesCellsThenSizes) {
  TF1Book6 sheet;
  sheet.SetText(2, 2, "x");
  Merge(sheet, 2, 2, 3, 3);
  sheet.SetRowHeight(2, 900);
  sheet.SetColWidth(2, 900);
  sheet.SetRowPageBreak(4);
  int marker = sheet.CreateObject(7, 0, 0, 10, 1);
  sheet.SetMaxRow(8);
  // Kind 1 clears cells, merges and page breaks but keeps sizes.
  sheet.ResetSheet(1, 1);
  EXPECT_EQ(sheet.Text(2, 2), "");
  EXPECT_FALSE(sheet.MergedArea(2, 2));
  EXPECT_EQ(sheet.NextRowPageBreak(1), 0);
  EXPECT_EQ(sheet.RowHeight(2), 900);
  // Kind 2 also resets row heights and column widths, while objects and the max row survive.
  sheet.ResetSheet(2, 1);
  EXPECT_EQ(sheet.RowHeight(2), kDefaultRowHeight);
  EXPECT_EQ(sheet.ColWidth(2), kDefaultColWidth);
  EXPECT_EQ(sheet.ObjectKind(marker), 7);
  EXPECT_EQ(sheet.MaxRow(), 8);
  // 3 is not a reset kind, so ResetSheet throws.
  EXPECT_THROW(sheet.ResetSheet(3, 1), SheetError);
}

}  // namespace
}  // namespace tolvaren
