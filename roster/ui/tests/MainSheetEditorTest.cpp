/*
 * Tests for TMainSheetEditor, each run over a 10-row, 5-column sheet whose cells hold their own
 * row and column as text. A test selects whole rows, whole columns or cells on the sheet, calls
 * one editor method, then checks MaxRow or MaxCol, cell texts, merged areas, frozen rows and
 * columns, or the messages recorded by the headless host. The editor keeps the fixture's sheet, so
 * it sees every selection the test makes directly on that sheet.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/seams/HeadlessUiHost.h"
#include "roster/ui/main/MainSheetEditor.h"
#include "testsupport/CallScope.h"

namespace tolvaren {
namespace {

using List = std::vector<std::string>;

class MainSheetEditorTest : public ::testing::Test {
 protected:
  // Each cell gets "row-col", so cell (7,1) reads "7-1" and a test can tell which row a cell came
  // from after a move. The call scope is built over host_, whose recorded messages Messages()
  // reads.
  void SetUp() override {
    call_ = std::make_unique<testsupport::CallScope>(nullptr, host_);
    sheet_.SetMaxRow(10);
    sheet_.SetMaxCol(5);
    for (int row = 1; row <= 10; ++row)
      for (int col = 1; col <= 5; ++col)
        sheet_.SetText(row, col, std::to_string(row) + "-" + std::to_string(col));
  }
  void TearDown() override { call_.reset(); }
  List Messages() const {
    List texts;
    for (const auto& m : host_->Messages()) texts.push_back(m.text);
    return texts;
  }
  // A whole row spans every column up to kSheetMaxCols, and a whole column every row up to
  // kSheetMaxRows. Insert and delete accept only such selections.
  void Rows(int r1, int r2) { sheet_.SetSelection(r1, 1, r2, kSheetMaxCols); }
  void Cols(int c1, int c2) { sheet_.SetSelection(1, c1, kSheetMaxRows, c2); }

  std::shared_ptr<HeadlessUiHost> host_ = std::make_shared<HeadlessUiHost>();
  std::unique_ptr<testsupport::CallScope> call_;
  TF1Book6 sheet_;
  // Declared after sheet_, so the sheet is built before the editor is given it.
  TMainSheetEditor editor_{sheet_};
};

TEST_F(MainSheetEditorTest, DeletingKeepsMaxRowAndMaxColToTheLinesInside) {
  struct Case {
    bool rows;
    int first, last;
    int expectedMax;
  };
  // MaxRow shrinks only by the deleted rows that lie inside it. For example, rows 9..12 of a
  // 10-row sheet remove rows 9 and 10, leaving 8. Deleting every row or column still leaves one.
  const Case cases[] = {
      {true, 3, 4, 8},     // two rows inside
      {true, 9, 12, 8},    // two of four inside
      {true, 20, 22, 10},  // none inside
      {true, 1, 10, 1},    // every row: one stays
      {false, 2, 3, 3},    // two columns, not one
      {false, 5, 7, 4},   {false, 1, 5, 1},
  };
  for (const Case& c : cases) {
    // Refills the sheet and restores 10 rows and 5 columns, which the previous case shrank.
    // TearDown then drops that case's call scope.
    SetUp();
    if (c.rows) {
      Rows(c.first, c.last);
      editor_.DeleteRow();
      EXPECT_EQ(sheet_.MaxRow(), c.expectedMax) << c.first << ".." << c.last;
    } else {
      Cols(c.first, c.last);
      editor_.DeleteCol();
      EXPECT_EQ(sheet_.MaxCol(), c.expectedMax) << c.first << ".." << c.last;
    }
    TearDown();
  }
  // Cells moved up: row 5 is what row 7 was after deleting 5..6.
  SetUp();
  Rows(5, 6);
  editor_.DeleteRow();
  EXPECT_EQ(sheet_.Text(5, 1), "7-1");
}

TEST_F(MainSheetEditorTest, OneColumnSheetKeepsItsColumn) {
  // Like deleting every row, deleting the only column must not leave zero columns.
  sheet_.SetMaxCol(1);
  Cols(1, 1);
  editor_.DeleteCol();
  EXPECT_EQ(sheet_.MaxCol(), 1);
}

TEST_F(MainSheetEditorTest, InsertAndDeleteRefuseWhatTheyCannotDo) {
  // Each refused call adds exactly one message, in call order. The final checks show that none of
  // them changed the sheet.
  sheet_.SetSelection(2, 2, 3, 3);  // no whole row or column
  editor_.InsertRow();
  editor_.InsertCol();
  editor_.DeleteRow();
  editor_.DeleteCol();
  Rows(2, 3);
  editor_.InsertRow();
  // A merge across row 4 blocks both inserting and deleting at that row.
  sheet_.SetSelection(4, 1, 4, 2);
  CellFormat merge;
  merge.merge.Set(true);
  sheet_.ApplyFormat(merge);
  Rows(4, 4);
  editor_.InsertRow();
  editor_.DeleteRow();
  Rows(6, 6);
  // A second selected block makes the delete refuse, even though both blocks are whole rows.
  sheet_.AddSelection(8, 1, 8, kSheetMaxCols);
  editor_.DeleteRow();
  EXPECT_EQ(Messages(),
            (List{"请选择需要插入行的位置", "请选择需要插入列的位置", "请选择需要删除的行",
                  "请选择需要删除的列", "插入时只能选择一行", "发现合并的单元格，不允许插入",
                  "发现合并的单元格，不允许删除", "能选择多个块时，不允许删除"}));
  EXPECT_EQ(sheet_.MaxRow(), 10);
  EXPECT_EQ(sheet_.Text(6, 1), "6-1");
}

TEST_F(MainSheetEditorTest, InsertGrowsTheRosterAndEmptiesTheHeading) {
  // The new empty row 3 pushes the old row 3 down, so "3-1" is now at (4,1).
  Rows(3, 3);
  editor_.InsertRow();
  EXPECT_EQ(sheet_.MaxRow(), 11);
  EXPECT_EQ(sheet_.Text(3, 1), "");
  EXPECT_EQ(sheet_.Text(4, 1), "3-1");
  EXPECT_EQ(sheet_.RowHeading(3), "");
  Cols(2, 2);
  editor_.InsertCol();
  EXPECT_EQ(sheet_.MaxCol(), 6);
  EXPECT_EQ(sheet_.Text(1, 3), "1-2");
}

TEST_F(MainSheetEditorTest, LockFreezesAboveAndLeftOfTheActiveCell) {
  // Active cell (4,3) freezes the 3 rows above it and the 2 columns left of it.
  sheet_.SetActiveCell(4, 3);
  editor_.Lock();
  EXPECT_EQ(sheet_.FixedRows(), 3);
  EXPECT_EQ(sheet_.FixedCols(), 2);
  Rows(4, 4);
  editor_.Lock();
  EXPECT_EQ(sheet_.FixedRows(), 4);  // a whole row freezes itself too
  // Row 12 lies past MaxRow 10, so the frozen rows stay at 4.
  sheet_.SetActiveCell(12, 1);       // outside the roster: nothing
  editor_.Lock();
  EXPECT_EQ(sheet_.FixedRows(), 4);
  editor_.Unlock();
  EXPECT_EQ(sheet_.FixedRows(), 0);
  EXPECT_EQ(sheet_.FixedCols(), 0);
}

TEST_F(MainSheetEditorTest, UniteMergesRunsOfEqualTextAndUnuniteSplitsThem) {
  // Rows 3..8 of column 2 read 总部×3, 分部×2, 总部. The runs 3..5 and 6..7 merge, while the single 总部
  // at row 8 stays unmerged.
  const char* units[] = {"总部", "总部", "总部", "分部", "分部", "总部"};
  for (int i = 0; i < 6; ++i) sheet_.SetText(3 + i, 2, units[i]);
  sheet_.SetMaxRow(8);
  sheet_.SetSelection(5, 2, 5, 2);
  editor_.UniteCols(2);
  ASSERT_TRUE(sheet_.MergedArea(3, 2).has_value());
  EXPECT_EQ(sheet_.MergedArea(3, 2)->row2, 5);
  EXPECT_EQ(sheet_.MergedArea(6, 2)->row2, 7);
  EXPECT_FALSE(sheet_.MergedArea(8, 2).has_value());
  EXPECT_FALSE(sheet_.MergedArea(2, 2).has_value());  // title rows untouched
  EXPECT_EQ(sheet_.Selection(0).row1, 1);

  sheet_.SetSelection(5, 2, 5, 2);
  editor_.UnuniteCols(2);
  EXPECT_FALSE(sheet_.MergedArea(3, 2).has_value());
  EXPECT_FALSE(sheet_.MergedArea(6, 2).has_value());
  EXPECT_EQ(sheet_.Text(4, 2), "总部");
  EXPECT_EQ(sheet_.Text(7, 2), "分部");
}

// A roster's footer below the data: its own merged areas and blank cells. Uniting a column
// merges only the data's runs, and ununiting gives back the sheet as it was, entries and merges.
TEST_F(MainSheetEditorTest, UniteLeavesBlankCellsAndMergedAreasAloneAndUnuniteRestoresAll) {
  const char* units[] = {"总部", "总部", "分部", "分部"};
  for (int i = 0; i < 4; ++i) sheet_.SetText(3 + i, 2, units[i]);
  auto merge = [&](int r1, int c1, int r2, int c2) {
    sheet_.SetSelection(r1, c1, r2, c2);
    CellFormat f;
    f.merge.Set(true);
    sheet_.ApplyFormat(f);
  };
  // Rows 7 and 8 are blanked first, so the data's last run ends at row 6 and blank cells follow
  // it.
  for (int row = 7; row <= 8; ++row)
    for (int col = 1; col <= 5; ++col) sheet_.SetEntryAt(row, col, "");
  sheet_.SetText(7, 1, "合计");
  merge(7, 1, 7, 3);                          // the totals' caption, over the column's blank cell
  sheet_.SetText(9, 2, "制表人：&[制表人]");  // equal texts inside a merged area
  sheet_.SetText(10, 2, "制表人：&[制表人]");
  merge(9, 2, 10, 4);
  auto snapshot = [&] {
    std::vector<std::string> cells;
    for (int row = 1; row <= 10; ++row)
      for (int col = 1; col <= 5; ++col) cells.push_back(sheet_.EntryAt(row, col));
    return std::make_pair(cells, sheet_.Content().merges.All());
  };
  const auto before = snapshot();

  sheet_.SetSelection(4, 2, 4, 2);
  editor_.UniteCols(2);
  // Expected merges are the footer's two plus the runs 3..4 and 5..6. Both lists are sorted by
  // top-left corner, so the order returned by All() does not matter.
  std::vector<CellRange> united = before.second;
  united.push_back({3, 2, 4, 2});
  united.push_back({5, 2, 6, 2});
  std::vector<CellRange> merges = sheet_.Content().merges.All();
  auto order = [](const CellRange& a, const CellRange& b) {
    return std::tie(a.row1, a.col1) < std::tie(b.row1, b.col1);
  };
  std::sort(united.begin(), united.end(), order);
  std::sort(merges.begin(), merges.end(), order);
  EXPECT_EQ(merges, united);
  EXPECT_EQ(sheet_.FormattedText(7, 1), "合计");

  sheet_.SetSelection(4, 2, 4, 2);
  editor_.UnuniteCols(2);
  const auto after = snapshot();
  EXPECT_EQ(after.first, before.first);
  EXPECT_EQ(after.second, before.second);

  // Merges it did not make itself (the sheet was filled or opened since): the vertical ones of
  // one column are split, their text in the cells they left blank; others stay.
  merge(3, 5, 5, 5);
  sheet_.SetEntryAt(4, 5, "");
  TMainSheetEditor opened(sheet_);
  sheet_.SetSelection(1, 2, 1, 5);
  opened.UnuniteCols(2);
  EXPECT_FALSE(sheet_.MergedArea(4, 5).has_value());
  EXPECT_EQ(sheet_.EntryAt(4, 5), "3-5");
  EXPECT_EQ(sheet_.EntryAt(5, 5), "5-5");
  EXPECT_EQ(sheet_.Content().merges.All(), before.second);
}

TEST_F(MainSheetEditorTest, FindWalksTheHitsThenSaysItIsDoneAndStartsOver) {
  sheet_.SetText(2, 4, "张三");
  sheet_.SetText(7, 1, "张三丰");
  // Hits come in row order, and "张三丰" counts because it contains the text. The third call returns
  // nothing and gives one message. The fourth starts over at the first hit.
  auto first = editor_.FindNext("张三");
  auto second = editor_.FindNext("张三");
  auto none = editor_.FindNext("张三");
  auto again = editor_.FindNext("张三");
  ASSERT_TRUE(first && second && again);
  EXPECT_EQ(*first, std::make_pair(2, 4));
  EXPECT_EQ(*second, std::make_pair(7, 1));
  EXPECT_FALSE(none);
  EXPECT_EQ(*again, *first);
  EXPECT_EQ(Messages(), (List{"查找完毕！！！"}));
}

}  // namespace
}  // namespace tolvaren
