/*
 * Drives TFormatF1Book against a TF1Book6 of 6 rows by 5 columns and reads the sheet back to check
 * what each command leaves behind. Most tests build a Fixture, which sizes the sheet, merges B2:C3
 * first for the merged shape and then selects the case's range, so each format call acts on the
 * current selection. Border tests pair every SetBorder call with Expected, a model of the toggles,
 * and ExpectLines compares that model cell by cell. Whole-row and whole-column selections run to
 * the sheet's limits, but the cells they format stop at MaxRow and MaxCol.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/sheet/TF1Book6.h"
#include "roster/sheetformat/TFormatF1Book.h"

namespace tolvaren {
namespace {

// The sheets below are 6 rows by 5 columns, so whole rows and columns end there.
constexpr int kRows = 6;
constexpr int kCols = 5;

enum class Shape { Cell, Block, Merged, WholeRow, WholeCol };

struct ShapeCase {
  const char* name;
  Shape shape;
  CellRange selected;   // what is selected
  CellRange formatted;  // the cells a format reaches
};

// Later tests pick these by position: 0 cell, 1 block B2:D4, 2 merged B2:C3, 3 whole row 3, 4
// whole column C. The whole row is selected out to kSheetMaxCols, yet only columns 1 to kCols are
// expected to change.
const std::array<ShapeCase, 5> kShapes = {{
    {"cell", Shape::Cell, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {"block", Shape::Block, {2, 2, 4, 4}, {2, 2, 4, 4}},
    {"merged", Shape::Merged, {2, 2, 3, 3}, {2, 2, 3, 3}},
    {"wholeRow", Shape::WholeRow, {3, 1, 3, kSheetMaxCols}, {3, 1, 3, kCols}},
    {"wholeCol", Shape::WholeCol, {1, 3, kSheetMaxRows, 3}, {1, 3, kRows, 3}},
}};

struct Fixture {
  TF1Book6 sheet;
  TFormatF1Book format{sheet};
  // The merge is made before the final selection, so the merged shape starts with B2:C3 already
  // joined and then selected again as a block.
  explicit Fixture(const ShapeCase& c) {
    sheet.SetMaxRow(kRows);
    sheet.SetMaxCol(kCols);
    if (c.shape == Shape::Merged) {
      sheet.SetSelection(2, 2, 3, 3);
      format.SetMerge(true);
    }
    Select(c.selected);
  }
  void Select(const CellRange& r) { sheet.SetSelection(r.row1, r.col1, r.row2, r.col2); }
};

// Which lines a border mask leaves: the four outer sides and the two inside directions.
struct Lines {
  bool left = false, top = false, right = false, bottom = false, insideV = false, insideH = false;
  bool operator==(const Lines&) const = default;
};

// Models one SetBorder press. A toggle turns its sides off when every one of them is on, and turns
// them all on otherwise. Mask 63 sets all six lines, 0 clears them, and any other mask leaves the
// lines as they were. For example, from no lines, mask 15 pressed twice draws the frame and then
// removes it.
Lines Expected(Lines start, int mask) {
  auto toggle = [](std::initializer_list<bool*> sides) {
    bool all = true;
    for (bool* s : sides) all = all && *s;
    for (bool* s : sides) *s = !all;
  };
  Lines l = start;
  switch (mask) {
    case 1:
      toggle({&l.left});
      break;
    case 2:
      toggle({&l.top});
      break;
    case 4:
      toggle({&l.right});
      break;
    case 8:
      toggle({&l.bottom});
      break;
    case 15:
      toggle({&l.left, &l.top, &l.right, &l.bottom});
      break;
    case 48:
      toggle({&l.insideV, &l.insideH});
      break;
    case 63:
      l = {true, true, true, true, true, true};
      break;
    case 0:
      l = {};
      break;
    default:
      break;
  }
  return l;
}

// Checks every cell of the formatted range and the ring around it.
void ExpectLines(const TF1Book6& sheet, const CellRange& f, const CellRange& selected,
                 const Lines& l, std::uint32_t color, const std::string& where) {
  // Style 1 means a line and 0 means none; the colour is checked only where a line is expected.
  auto side = [&](int row, int col, int s, bool on, const char* what) {
    const CellBorder& b = sheet.StyleAt(row, col).borders[s];
    EXPECT_EQ(b.style, on ? 1 : 0) << where << " " << what << " of " << row << "," << col;
    if (on) {
      EXPECT_EQ(b.color, color) << where << " colour of " << row << "," << col;
    }
  };
  // Outer lines come from the range's edge cells, while every side shared by two cells of the
  // range takes insideH or insideV on both of those cells.
  for (int r = f.row1; r <= f.row2; ++r)
    for (int c = f.col1; c <= f.col2; ++c) {
      side(r, c, kSideTop, r == f.row1 ? l.top : l.insideH, "top");
      side(r, c, kSideBottom, r == f.row2 ? l.bottom : l.insideH, "bottom");
      side(r, c, kSideLeft, c == f.col1 ? l.left : l.insideV, "left");
      side(r, c, kSideRight, c == f.col2 ? l.right : l.insideV, "right");
    }
  // The ring one cell wide around the selection, clamped to the sheet, must keep a default style,
  // so a border never spills onto the facing side of a neighbouring cell.
  for (int r = std::max(1, selected.row1 - 1); r <= std::min(kSheetMaxRows, selected.row2 + 1); ++r)
    for (int c = std::max(1, selected.col1 - 1); c <= std::min(kSheetMaxCols, selected.col2 + 1);
         ++c) {
      if (selected.Contains(r, c)) continue;
      EXPECT_EQ(sheet.StyleAt(r, c), CellStyle()) << where << " outside at " << r << "," << c;
    }
}

// Every shape is run with every known mask, from no lines and from all lines, pressed once and
// twice: 160 fixtures, each on a fresh sheet.
TEST(FormatF1Book, BorderMasksOverEveryKindOfSelection) {
  const Lines none{}, all{true, true, true, true, true, true};
  for (const auto& shape : kShapes)
    for (int mask : {1, 2, 4, 8, 15, 48, 63, 0})
      for (const Lines& start : {none, all})
        for (int presses = 1; presses <= 2; ++presses) {
          Fixture fx(shape);
          fx.format.SetLineColor(0x00FF00);
          // Mask 63 is applied first to reach the all-lines start; the model starts from all
          // rather than replaying that press.
          if (start == all) fx.format.SetBorder(63);
          Lines expected = start;
          for (int i = 0; i < presses; ++i) {
            fx.format.SetBorder(mask);
            expected = Expected(expected, mask);
          }
          std::string where = std::string(shape.name) + " mask " + std::to_string(mask) +
                              (start == all ? " from all" : " from none") + " x" +
                              std::to_string(presses);
          ExpectLines(fx.sheet, shape.formatted, shape.selected, expected, 0x00FF00, where);
        }
}

TEST(FormatF1Book, TogglesAddWhenAnySideIsMissingAndIgnoreOtherMasks) {
  Fixture fx(kShapes[1]);
  // Only the left side is on before the frame press.
  fx.format.SetBorder(1);
  // The frame is not all there, so it is drawn, the left side included.
  fx.format.SetBorder(15);
  ExpectLines(fx.sheet, kShapes[1].formatted, kShapes[1].selected, {true, true, true, true}, 0,
              "frame over left");
  // A side that only some cells of the selection have counts as missing.
  fx.sheet.SetSelection(2, 2, 2, 2);
  // B2 alone gets a bottom line, then B2:D2 is pressed. C2 and D2 lack that line, so the press
  // adds it to all three cells instead of removing B2's.
  fx.format.SetBorder(8);
  fx.sheet.SetSelection(2, 2, 2, 4);
  fx.format.SetBorder(8);
  for (int c = 2; c <= 4; ++c) EXPECT_EQ(fx.sheet.StyleAt(2, c).borders[kSideBottom].style, 1);
  // Masks other than the eight known ones do nothing.
  for (int mask : {3, 5, 16, 32, 64, -1}) {
    // A5:B6 lies outside the block framed above, so any style found there could only come from the
    // unknown mask.
    fx.sheet.SetSelection(5, 1, 6, 2);
    fx.format.SetBorder(mask);
    EXPECT_EQ(fx.sheet.StyleAt(5, 1), CellStyle()) << mask;
  }
}

TEST(FormatF1Book, MergeAndUnmerge) {
  struct Case {
    int shape;
    bool merge;
    // The merged area holding B2 after the call, or none.
    std::optional<CellRange> areaAt22;  // merged area holding B2 afterwards
  };
  const Case cases[] = {
      {0, true, std::nullopt},  // one cell stays one cell
      {1, true, CellRange{2, 2, 4, 4}}, {1, false, std::nullopt},
      {2, false, std::nullopt},  // the merged area comes apart
      {2, true, CellRange{2, 2, 3, 3}},
  };
  for (const auto& c : cases) {
    Fixture fx(kShapes[c.shape]);
    fx.format.SetMerge(c.merge);
    EXPECT_EQ(fx.sheet.MergedArea(2, 2), c.areaAt22) << kShapes[c.shape].name << c.merge;
  }
  // Whole rows and whole columns are never merged or unmerged.
  for (int shape : {3, 4}) {
    for (bool merge : {true, false}) {
      // C3:D3 is merged first, then the whole row or column is selected again; SetMerge must leave
      // that merge as it was and make no new one at A3.
      Fixture fx(kShapes[shape]);
      fx.sheet.SetSelection(3, 3, 3, 4);
      fx.format.SetMerge(true);
      fx.Select(kShapes[shape].selected);
      fx.format.SetMerge(merge);
      EXPECT_EQ(fx.sheet.MergedArea(3, 3), (CellRange{3, 3, 3, 4})) << shape << merge;
      EXPECT_FALSE(fx.sheet.MergedArea(3, 1).has_value());
    }
  }
  // A block of whole rows or columns anywhere in the selection stops the merge, through the
  // toolbar's path and the cell format dialog's.
  for (int shape : {3, 4}) {
    for (bool dialog : {false, true}) {
      // B2:C3 plus a whole-row or whole-column block gives a two-block selection, and neither
      // block may end up merged.
      Fixture fx(kShapes[0]);
      fx.sheet.SetSelection(2, 2, 3, 3);
      const CellRange whole = kShapes[shape].selected;
      fx.sheet.AddSelection(whole.row1, whole.col1, whole.row2, whole.col2);
      if (dialog) {
        CellFormat f;
        f.merge.Set(true);
        fx.format.ApplyCellFormat(f);
      } else {
        fx.format.SetMerge(true);
      }
      EXPECT_FALSE(fx.sheet.MergedArea(2, 2).has_value()) << shape << dialog;
      EXPECT_FALSE(fx.sheet.MergedArea(whole.row1, whole.col1).has_value()) << shape << dialog;
    }
  }
  // A block that touches a merged area takes it in.
  Fixture fx(kShapes[2]);
  fx.sheet.SetSelection(3, 3, 5, 4);
  fx.format.SetMerge(true);
  EXPECT_EQ(fx.sheet.MergedArea(5, 4), (CellRange{2, 2, 5, 4}));
}

TEST(FormatF1Book, AlignmentsAndWrapReachTheSelectionOnly) {
  for (const auto& shape : kShapes) {
    for (int h : {kHAlignLeft, kHAlignCenter, kHAlignRight})
      for (int v : {kVAlignTop, kVAlignCenter, kVAlignBottom}) {
        Fixture fx(shape);
        // A frame is drawn first so the later checks can show that alignment leaves borders in
        // place.
        fx.format.SetBorder(15);
        fx.format.SetHAlign(h);
        fx.format.SetVAlign(v);
        const CellRange f = shape.formatted;
        for (int r = f.row1; r <= f.row2; ++r)
          for (int c = f.col1; c <= f.col2; ++c) {
            const CellStyle& s = fx.sheet.StyleAt(r, c);
            EXPECT_EQ(s.hAlign, h) << shape.name;
            EXPECT_EQ(s.vAlign, v) << shape.name;
            EXPECT_FALSE(s.wrap);
          }
        // The frame drawn before is still there.
        EXPECT_EQ(fx.sheet.StyleAt(f.row1, f.col1).borders[kSideTop].style, 1) << shape.name;
        EXPECT_EQ(fx.sheet.StyleAt(f.row2, f.col2).borders[kSideRight].style, 1) << shape.name;
        // The cell below the range must still read hAlign 1 for every h tried. A whole column is
        // skipped because the row under its formatted range is still part of the selection.
        if (shape.shape != Shape::WholeCol) {
          EXPECT_EQ(fx.sheet.StyleAt(f.row2 + 1, f.col1).hAlign, 1) << shape.name;
        }
      }

    Fixture fx(shape);
    const CellRange f = shape.formatted;
    auto expectWrap = [&](bool on, const char* step) {
      for (int r = f.row1; r <= f.row2; ++r)
        for (int c = f.col1; c <= f.col2; ++c)
          EXPECT_EQ(fx.sheet.StyleAt(r, c).wrap, on) << shape.name << " " << step;
    };
    fx.format.ToggleWrap();
    expectWrap(true, "first");
    fx.format.ToggleWrap();
    expectWrap(false, "second");
    // Some cells wrapped and some not: the toggle wraps them all.
    fx.sheet.SetSelection(f.row1, f.col1, f.row1, f.col1);
    fx.format.ToggleWrap();
    fx.Select(shape.selected);
    fx.format.ToggleWrap();
    // (a cell of a merged area selects the whole area)
    expectWrap(shape.shape != Shape::Cell && shape.shape != Shape::Merged, "mixed");
  }
}

// ChooseFont hands the callback a FontChoice preset from the selection and applies it only when
// the callback returns true. The second call keeps bold and size 14, takes the new name, italic
// and colour, and forces the charset back to kChineseCharset even though the callback set 0.
TEST(FormatF1Book, FontDialogIsPresetFromTheSelectionAndAlwaysWritesGb2312) {
  TF1Book6 sheet;
  TFormatF1Book format(sheet);
  sheet.SetSelection(1, 1, 2, 2);
  CellFormat bold;
  bold.bold.Set(true);
  bold.fontSize.Set(14);
  sheet.ApplyFormat(bold);
  FontChoice seen;
  EXPECT_FALSE(format.ChooseFont([&](FontChoice& f) {
    seen = f;
    f.italic = true;
    return false;
  }));
  EXPECT_EQ(seen.name, "宋体");
  EXPECT_EQ(seen.size, 14);
  EXPECT_TRUE(seen.bold);
  EXPECT_EQ(seen.charset, kChineseCharset);
  EXPECT_FALSE(sheet.StyleAt(1, 1).italic);  // cancelled

  EXPECT_TRUE(format.ChooseFont([](FontChoice& f) {
    f.name = "黑体";
    f.italic = true;
    f.charset = 0;
    f.color = 0xFF0000;
    return true;
  }));
  const CellStyle& s = sheet.StyleAt(2, 2);
  EXPECT_EQ(s.fontName, "黑体");
  EXPECT_TRUE(s.italic && s.bold);
  EXPECT_EQ(s.fontSize, 14);
  EXPECT_EQ(s.fontColor, 0xFF0000u);
  EXPECT_EQ(s.fontCharset, kChineseCharset);
}

TEST(FormatF1Book, CellFormatResultKeepsTheMergeGuardAndSkipsRefusedNumberFormats) {
  TF1Book6 sheet;
  sheet.SetMaxRow(kRows);
  sheet.SetMaxCol(kCols);
  TFormatF1Book format(sheet);
  CellFormat changes;
  changes.merge.Set(true);
  changes.bold.Set(true);
  changes.numberFormat.Set("[>100]0");  // conditions are not supported
  // Rows 2 and 3 are selected whole, so the merge is refused. Bold still reaches column kCols, and
  // the conditional number format is dropped, leaving an empty one.
  sheet.SetSelection(2, 1, 3, kSheetMaxCols);
  format.ApplyCellFormat(changes);
  EXPECT_FALSE(sheet.MergedArea(2, 1).has_value());
  EXPECT_TRUE(sheet.StyleAt(3, kCols).bold);
  EXPECT_EQ(sheet.StyleAt(3, kCols).numberFormat, "");

  changes.numberFormat.Set("0.00");
  // The same changes, with merge and bold still set, applied to the block A2:B3 do merge it and do
  // set 0.00.
  sheet.SetSelection(2, 1, 3, 2);
  format.ApplyCellFormat(changes);
  EXPECT_EQ(sheet.MergedArea(3, 2), (CellRange{2, 1, 3, 2}));
  EXPECT_EQ(sheet.StyleAt(2, 1).numberFormat, "0.00");
}

TEST(FormatF1Book, SelectedRowsAndColumns) {
  struct Case {
    const char* name;
    std::vector<CellRange> blocks;
    int after;
    bool includeAll;
    bool sort;
    std::vector<int> rows, cols;
  };
  const CellRange all{1, 1, kSheetMaxRows, kSheetMaxCols};
  // The getters list whole rows or columns of the selection that lie after `after`, bounded by
  // MaxRow and MaxCol. A whole-sheet block counts only with includeAll, so with after 3 it gives
  // rows 4 to 6 and columns 4 and 5. Without sort the order of the blocks is kept, as 5, 2, 3
  // shows.
  const Case cases[] = {
      {"no whole rows", {{2, 2, 3, 3}}, 0, true, true, {}, {}},
      {"whole rows", {{4, 1, 6, kSheetMaxCols}}, 0, false, false, {4, 5, 6}, {}},
      {"whole rows after 4", {{4, 1, 6, kSheetMaxCols}}, 4, false, false, {5, 6}, {}},
      {"whole columns", {{1, 2, kSheetMaxRows, 3}}, 0, false, false, {}, {2, 3}},
      {"whole sheet without includeAll", {all}, 0, false, false, {}, {}},
      {"whole sheet with includeAll", {all}, 3, true, false, {4, 5, 6}, {4, 5}},
      {"two blocks unsorted",
       {{5, 1, 5, kSheetMaxCols}, {2, 1, 3, kSheetMaxCols}},
       0,
       false,
       false,
       {5, 2, 3},
       {}},
      {"two blocks sorted",
       {{5, 1, 5, kSheetMaxCols}, {2, 1, 3, kSheetMaxCols}},
       0,
       false,
       true,
       {2, 3, 5},
       {}},
  };
  for (const auto& c : cases) {
    TF1Book6 sheet;
    sheet.SetMaxRow(kRows);
    sheet.SetMaxCol(kCols);
    TFormatF1Book format(sheet);
    sheet.SetSelection(c.blocks[0].row1, c.blocks[0].col1, c.blocks[0].row2, c.blocks[0].col2);
    for (std::size_t i = 1; i < c.blocks.size(); ++i)
      sheet.AddSelection(c.blocks[i].row1, c.blocks[i].col1, c.blocks[i].row2, c.blocks[i].col2);
    // Both vectors start out holding 99, so the checks also show that the output replaces their
    // contents instead of adding to them.
    std::vector<int> rows{99}, cols{99};
    EXPECT_EQ(format.GetSelectedRows(rows, c.after, c.includeAll, c.sort),
              static_cast<int>(c.rows.size()))
        << c.name;
    EXPECT_EQ(rows, c.rows) << c.name;
    format.GetSelectedCols(cols, c.after, c.includeAll, c.sort);
    EXPECT_EQ(cols, c.cols) << c.name;
    // IsAllSelected is expected true exactly when the first block covers the whole sheet.
    EXPECT_EQ(format.IsAllSelected(), c.blocks[0] == all) << c.name;
  }
}

TEST(FormatF1Book, RowAndColumnFreeOfMergesReachingOut) {
  TF1Book6 sheet;
  sheet.SetMaxRow(kRows);
  sheet.SetMaxCol(kCols);
  TFormatF1Book format(sheet);
  sheet.SetSelection(2, 2, 3, 2);  // B2:B3, two rows
  format.SetMerge(true);
  sheet.SetSelection(5, 3, 5, 4);  // C5:D5, one row
  format.SetMerge(true);
  // Beyond MaxCol on row 1, but reached through a merge that starts inside it.
  sheet.SetSelection(1, 5, 1, 6);
  format.SetMerge(true);
  sheet.SetSelection(1, 8, 2, 8);
  format.SetMerge(true);
  sheet.SetSelection(4, 4, 4, 4);

  // A merged area that starts within columns 1 to MaxCol and spans more than one row makes those
  // rows not free. B2:B3 blocks rows 2 and 3, while C5:D5 lies on one row.
  EXPECT_FALSE(format.IsRowFree(2));
  EXPECT_FALSE(format.IsRowFree(3));
  EXPECT_TRUE(format.IsRowFree(4));
  EXPECT_TRUE(format.IsRowFree(5));
  EXPECT_TRUE(format.IsRowFree(1));  // H1:H2 lies outside columns 1 to MaxCol and E1:F1
  EXPECT_TRUE(format.IsColFree(2));  // B2:B3 stays in its column
  EXPECT_TRUE(format.IsColFree(1));
  // Columns follow the same rule: C5:D5 reaches column 4 and E1:F1 runs past MaxCol, so columns 3
  // and 5 are not free, while the one-column H1:H2 leaves column 8 free.
  EXPECT_FALSE(format.IsColFree(3));
  EXPECT_FALSE(format.IsColFree(5));
  EXPECT_TRUE(format.IsColFree(8));
  // The user's selection and active cell are left alone.
  EXPECT_EQ(sheet.Selection(0), (CellRange{4, 4, 4, 4}));
  EXPECT_EQ(sheet.Row(), 4);
  // With a second block in the selection, row 4 and column 1, free a moment ago, are reported as
  // not free.
  sheet.AddSelection(6, 1, 6, 1);
  EXPECT_FALSE(format.IsRowFree(4));
  EXPECT_FALSE(format.IsColFree(1));
}

TEST(FormatF1Book, PageBreaks) {
  TF1Book6 sheet;
  TFormatF1Book format(sheet);
  format.ToggleRowBreak(2, 1);  // not after the limit's next row
  EXPECT_EQ(sheet.NextRowPageBreak(1), 0);
  format.ToggleRowBreak(3, 1);
  EXPECT_EQ(sheet.NextRowPageBreak(1), 3);
  format.ToggleRowBreak(3, 1);
  EXPECT_EQ(sheet.NextRowPageBreak(1), 0);
  for (int r : {5, 9, 40}) format.ToggleRowBreak(r, 0);
  for (int c : {2, 7}) format.ToggleColBreak(c, 0);
  // Column 1 is the column just after limit 0, the same case that kept row 2 out with limit 1
  // above.
  format.ToggleColBreak(1, 0);
  EXPECT_EQ(sheet.NextColPageBreak(1), 2);
  // ClearPageBreaks removes row and column breaks alike.
  format.ClearPageBreaks();
  EXPECT_EQ(sheet.NextRowPageBreak(1), 0);
  EXPECT_EQ(sheet.NextColPageBreak(1), 0);
}

}  // namespace
}  // namespace tolvaren
