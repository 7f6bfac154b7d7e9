/*
 * Drives TRosterDesigner against a test database and a headless UI host. It covers row and column
 * edits and their refusals, copying and pasting definitions, the property dialog, saving and
 * save-as, leaving with unsaved edits, opening, report settings, and who may list or change a
 * roster. Each test starts from a fresh designer on a new roster. ScriptedDialogs answers the list
 * and property dialogs through replaceable functions, while ui_ answers questions and records what
 * was said. Definitions, State and Column read the results back as comparable text and stored
 * values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/rights/Privilege.h"
#include "foundation/seams/HeadlessUiHost.h"
#include "foundation/seams/SiblingDialogs.h"
#include "platform/sheet/TF1Book6.h"
#include "roster/model/RosterBuilder.h"
#include "roster/model/RosterName.h"
#include "roster/model/RosterStore.h"
#include "roster/session/DesignDialogs.h"
#include "roster/session/RosterCatalogue.h"
#include "roster/session/RosterDesigner.h"
#include "roster/session/RosterSession.h"
#include "roster/tests/RosterTestDb.h"
#include "roster/wizard/RosterWizard.h"
#include "roster/wizard/WizardLaunch.h"

namespace tolvaren {
namespace {

// Answers the designer's two dialogs from the test.
class ScriptedDialogs : public TDesignerDialogs {
 public:
  // Both dialogs return false unless a test sets them, so the designer sees an unset dialog as
  // refused.
  std::function<bool(TRosterListRecord&)> list = [](TRosterListRecord&) { return false; };
  std::function<bool(TRosterPropertyRecord&)> property = [](TRosterPropertyRecord&) {
    return false;
  };
  // Counts list-dialog shows, so a test can check that a later save did not ask for a name again.
  int listCalls = 0;
  bool ShowRosterList(TRosterListRecord& record) override {
    ++listCalls;
    return list(record);
  }
  bool ShowRosterProperty(TRosterPropertyRecord& record) override { return property(record); }
};

// Save as under a name, as a new roster or over overwrite.
std::function<bool(TRosterListRecord&)> SaveAsAnswer(std::string name, int overwrite = -1,
                                                     bool isPublic = false) {
  // Fills the record as the list dialog would. Overwrite is set only for a positive roster id, and
  // SaveMCID keeps -1 for a new roster. The dialog must have been opened for saving.
  return [=](TRosterListRecord& r) {
    EXPECT_TRUE(r.IsSave);
    r.Name = name;
    r.IsPublic = isPublic;
    r.Overwrite = overwrite > 0;
    r.SaveMCID = overwrite;
    return true;
  };
}

// Renders each item as row,col:display text, sorted as strings so item order does not matter.
// String order puts "8,10" before "8,9".
std::string Definitions(const TMCExInfo& info) {
  std::vector<std::string> texts;
  for (const auto& item : info.Items)
    texts.push_back(std::to_string(item->Row) + "," + std::to_string(item->Col) + ":" +
                    MemoryItemDisplayText(*item));
  std::sort(texts.begin(), texts.end());
  std::string all;
  for (const auto& t : texts) all += t + " ";
  return all;
}

class DesignerTest : public testing::RosterDbTest {
 protected:
  // Each test starts from NewRoster, so bands sit at rows 1, 3, 5 and 7 on an 8 by 10 roster.
  void SetUp() override {
    RosterDbTest::SetUp();
    designer_ = std::make_unique<TRosterDesigner>(sheet_, dialogs_);
    designer_->NewRoster();
  }
  void TearDown() override {
    // The designer goes first, while the fixture's database and UI host still exist.
    designer_.reset();
    RosterDbTest::TearDown();
  }

  TMCExInfo& Info() { return designer_->Info(); }
  // Puts a parameter definition on a cell as a designer edit would. Any earlier item of the cell
  // is deleted first, since Find and Delete see only the first item of a cell. The sheet gets the
  // same text so display checks match.
  void Param(int row, int col, const std::string& text) {
    auto item = std::make_unique<TMCParamItem>();
    item->Row = row;
    item->Col = col;
    item->ParamString = text;
    Info().Items.Delete(row, col);
    Info().Items.Add(std::move(item));
    sheet_.SetText(row, col, text);
  }
  // Everything a guarded edit may change.
  std::string State() {
    // The band setup text carries every band's visibility and row, so any band shift shows. Only
    // the first 12 rows and columns of text are folded in, which covers the default 8 by 10
    // roster.
    std::string s = Definitions(Info()) + "| " + Info().WriteBandSetup() + " | " +
                    std::to_string(Info().MaxRow) + "x" + std::to_string(Info().MaxCol) + " " +
                    std::to_string(sheet_.MaxRow()) + "x" + std::to_string(sheet_.MaxCol()) +
                    (Info().Modified ? " modified" : "");
    for (int row = 1; row <= 12; ++row)
      for (int col = 1; col <= 12; ++col) s += sheet_.Text(row, col) + ";";
    return s;
  }
  db::DbValue Column(int mcid, const std::string& column) {
    const auto rows = db::QueryAll(
        DMConn().Connection(),
        "SELECT " + column + " FROM Pub_MCExInfo WHERE MCID = " + std::to_string(mcid));
    // A missing row reads as the text <no row>, so a comparison fails visibly instead of indexing
    // an empty result.
    return rows.rows.empty() ? db::DbValue("<no row>") : rows.rows[0][0];
  }
  // A stored roster of another operator, with a person source and a saved fill.
  int StoreForeignRoster(const std::string& owner, bool isPublic) {
    // Saves a roster on its own sheet, then writes the owner, order, person source, data size and
    // data blob straight into the store. A later save can thus be checked for which of these it
    // keeps. The UI events of this save are cleared.
    TF1Book6 sheet;
    RosterBuilder builder(sheet);
    builder.Name("别人的").Public(isPublic).Param(6, 1, "[序号]");
    EXPECT_TRUE(SaveRoster(builder.Info(), "01", "别人的", isPublic, 0, kNewRosterID));
    const int id = builder.Info().MCID;
    DMConn().Connection().Execute(
        "UPDATE Pub_MCExInfo SET OwnerUser = :O, MCOrder = 9, PersonSource = 'ps', DataMaxRow = "
        "40, DataMaxCol = 6, DataRange = :D WHERE MCID = " +
            std::to_string(id),
        {db::DbValue(owner), db::DbValue(db::Blob{1, 2, 3})});
    ui_->Clear();
    return id;
  }

  TF1Book6 sheet_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<TRosterDesigner> designer_;
};

// ---------------------------------------------------------------- rows and columns

TEST_F(DesignerTest, RefusedRowAndColumnEditsSayWhyAndChangeNothing) {
  enum class Op { InsertRow, DeleteRow, InsertCol, DeleteCol };
  struct Case {
    const char* name;
    Op op;
    std::function<void(TF1Book6&)> select;
    const char* message;
  };
  // Whole rows and columns are selected out to kSheetMaxCols or kSheetMaxRows. A lone cell such as
  // (4,2) counts as no line chosen.
  auto cell = [](TF1Book6& s) { s.SetSelection(4, 2, 4, 2); };
  auto row = [](int r) { return [r](TF1Book6& s) { s.SetSelection(r, 1, r, kSheetMaxCols); }; };
  auto col = [](int c) { return [c](TF1Book6& s) { s.SetSelection(1, c, kSheetMaxRows, c); }; };
  auto twoBlocks = [](bool rows) {
    return [rows](TF1Book6& s) {
      if (rows) {
        s.SetSelection(4, 1, 4, kSheetMaxCols);
      } else {
        s.SetSelection(1, 4, kSheetMaxRows, 4);
      }
      s.AddSelection(2, 2, 2, 2);
    };
  };
  // Row 4 and column 4 each carry a merged area that reaches the next line (as a title merged
  // across the columns does): the heading selects the one line and the merge check refuses it.
  auto merged = [](bool rows) {
    return [rows](TF1Book6& s) {
      CellFormat merge;
      merge.merge.Set(true);
      s.SetSelection(rows ? 4 : 2, rows ? 2 : 4, rows ? 5 : 2, rows ? 2 : 5);
      s.ApplyFormat(merge);
      if (rows) {
        s.SetSelection(4, 1, 4, kSheetMaxCols);
      } else {
        s.SetSelection(1, 4, kSheetMaxRows, 4);
      }
    };
  };
  auto rows23 = [](TF1Book6& s) { s.SetSelection(2, 1, 3, kSheetMaxCols); };
  auto cols23 = [](TF1Book6& s) { s.SetSelection(1, 2, kSheetMaxRows, 3); };
  // The title, data and footer marker rows 1, 5 and 7 cannot be deleted. Row 6, the only row of
  // the data band, must stay. An insert at row 1 is refused.
  const Case cases[] = {
      {"insert row, a cell", Op::InsertRow, cell, "请选择需要插入行的位置"},
      {"insert row, two rows", Op::InsertRow, rows23, "插入时只能选择一行"},
      {"insert row, merged", Op::InsertRow, merged(true), "发现合并的单元格，不允许插入"},
      {"insert row, two blocks", Op::InsertRow, twoBlocks(true), "能选择多个块时，不允许插入"},
      {"insert row 1", Op::InsertRow, row(1), "行数必须大于 1"},
      {"delete row, a cell", Op::DeleteRow, cell, "请选择需要删除的行"},
      {"delete row, two rows", Op::DeleteRow, rows23, "删除时只能选择一行"},
      {"delete row, merged", Op::DeleteRow, merged(true), "发现合并的单元格，不允许删除"},
      {"delete row, two blocks", Op::DeleteRow, twoBlocks(true), "能选择多个块时，不允许删除"},
      {"delete title marker", Op::DeleteRow, row(1), "数据标志行,不能删除！"},
      {"delete data marker", Op::DeleteRow, row(5), "数据标志行,不能删除！"},
      {"delete footer marker", Op::DeleteRow, row(7), "数据标志行,不能删除！"},
      {"delete the one data row", Op::DeleteRow, row(6), "数据行,至少需要保留一行！"},
      {"insert column, a cell", Op::InsertCol, cell, "请选择需要插入列的位置"},
      {"insert column, two", Op::InsertCol, cols23, "插入时只能选择一列"},
      {"insert column, merged", Op::InsertCol, merged(false), "发现合并的单元格，不允许插入"},
      {"insert column, two blocks", Op::InsertCol, twoBlocks(false), "能选择多个块时，不允许插入"},
      {"delete column, a cell", Op::DeleteCol, cell, "请选择需要删除的列"},
      {"delete column, two", Op::DeleteCol, cols23, "只能选择一列"},
      {"delete column, merged", Op::DeleteCol, merged(false), "发现合并的单元格，不允许删除"},
      {"delete column, two blocks", Op::DeleteCol, twoBlocks(false), "能选择多个块时，不允许删除"},
  };
  // Each case rebuilds one roster and clears Modified before the snapshot. A refused edit must
  // then say exactly its one message and leave definitions, bands, sizes, the flag and cell texts
  // unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    designer_->NewRoster();
    Param(6, 1, "[序号]");
    Param(4, 4, "&[单位]");
    sheet_.SetText(2, 2, "标题");
    c.select(sheet_);
    Info().Modified = false;
    const std::string before = State();
    ui_->Clear();
    switch (c.op) {
      case Op::InsertRow:
        designer_->InsertRow();
        break;
      case Op::DeleteRow:
        designer_->DeleteRow();
        break;
      case Op::InsertCol:
        designer_->InsertCol();
        break;
      case Op::DeleteCol:
        designer_->DeleteCol();
        break;
    }
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(State(), before);
  }
}

// An insert shifts every definition and band top row at or below the chosen row, or right of the
// chosen column, by one, and grows the roster by a line. A delete drops the line's definitions,
// pulls later ones back and shrinks the roster. Inserting at row 3, the header marker, gives bands
// 4, 6, 8 and moves (4,2) to (5,2). An insert below the last row moves nothing yet marks the
// roster modified.
TEST_F(DesignerTest, RowAndColumnEditsKeepBandsAndDefinitionsInStep) {
  struct Case {
    const char* name;
    bool rows;
    bool insert;
    int line;
    std::string definitions;
    std::string bands;  // header, data, footer rows
    int maxRow, maxCol;
    std::function<void(TRosterDesigner&)> prepare = nullptr;
  };
  // A roster as wide as the sheet, with a definition on its last column whose cell is empty.
  auto widest = [this](TRosterDesigner& d) {
    TRosterPropertyRecord record = d.PropertyRecord();
    record.MaxCol = kSheetMaxCols;
    // With MaxCol at the sheet's limit there is no column left for the item on the last column
    // once a column is inserted, so that item is dropped and MaxCol stays at the limit.
    ASSERT_TRUE(d.ApplyProperties(record));
    auto item = std::make_unique<TMCParamItem>();
    item->Row = 6;
    item->Col = kSheetMaxCols;
    item->ParamString = "";
    Info().Items.Add(std::move(item));
    sheet_.SetSelection(1, 2, kSheetMaxRows, 2);
  };
  // Definitions before: (4,2) (6,1) (6,3) (8,2); bands 1, 3, 5, 7; 8 x 10.
  const Case cases[] = {
      {"insert a data row", true, true, 6, "4,2:B 7,1:A 7,3:C 9,2:D ", "3 5 8", 9, 10},
      {"insert above the data band", true, true, 4, "5,2:B 7,1:A 7,3:C 9,2:D ", "3 6 8", 9, 10},
      {"insert below the roster", true, true, 20, "4,2:B 6,1:A 6,3:C 8,2:D ", "3 5 7", 8, 10},
      {"delete a free row", true, false, 4, "5,1:A 5,3:C 7,2:D ", "3 4 6", 7, 10},
      {"delete the last row", true, false, 8, "4,2:B 6,1:A 6,3:C ", "3 5 7", 7, 10},
      {"insert a column", false, true, 2, "4,3:B 6,1:A 6,4:C 8,3:D ", "3 5 7", 8, 11},
      {"delete a column", false, false, 2, "6,1:A 6,2:C ", "3 5 7", 8, 9},
      {"insert at the header marker", true, true, 3, "5,2:B 7,1:A 7,3:C 9,2:D ", "4 6 8", 9, 10},
      {"insert at the data marker", true, true, 5, "4,2:B 7,1:A 7,3:C 9,2:D ", "3 6 8", 9, 10},
      {"insert at the footer marker", true, true, 7, "4,2:B 6,1:A 6,3:C 9,2:D ", "3 5 8", 9, 10},
      {"delete the last column", false, false, 10, "4,2:B 6,1:A 6,3:C 8,2:D ", "3 5 7", 8, 9},
      {"insert pushes a definition off the last column", false, true, 2, "4,3:B 6,1:A 6,4:C 8,3:D ",
       "3 5 7", 8, kSheetMaxCols, widest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    designer_->NewRoster();
    Param(4, 2, "B");
    Param(6, 1, "A");
    Param(6, 3, "C");
    Param(8, 2, "D");
    if (c.rows) {
      // A row or column edit needs its line selected whole.
      sheet_.SetSelection(c.line, 1, c.line, kSheetMaxCols);
    } else {
      sheet_.SetSelection(1, c.line, kSheetMaxRows, c.line);
    }
    if (c.prepare) c.prepare(*designer_);
    ui_->Clear();
    if (c.rows) {
      c.insert ? designer_->InsertRow() : designer_->DeleteRow();
    } else {
      c.insert ? designer_->InsertCol() : designer_->DeleteCol();
    }
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(Definitions(Info()), c.definitions);
    const auto& b = Info().Bands;
    EXPECT_EQ(std::to_string(b[bndHeader].TopRow) + " " + std::to_string(b[bndData].TopRow) + " " +
                  std::to_string(b[bndFooter].TopRow),
              c.bands);
    EXPECT_EQ(b[bndTitle].TopRow, 1);
    EXPECT_EQ(Info().MaxRow, c.maxRow);
    EXPECT_EQ(sheet_.MaxRow(), c.maxRow);
    EXPECT_EQ(Info().MaxCol, c.maxCol);
    EXPECT_EQ(sheet_.MaxCol(), c.maxCol);
    // The last column's heading shows its number, so the headings follow the new width.
    EXPECT_EQ(sheet_.ColHeading(c.maxCol), std::to_string(c.maxCol));
    EXPECT_TRUE(Info().Modified);
    // Each marker sits on its band's row again.
    for (int band = bndTitle; band <= bndFooter; ++band) {
      const int id = sheet_.FindObject(BandName(band));
      ASSERT_NE(id, 0);
      EXPECT_EQ(sheet_.Object(id).y2, b[band].TopRow);
    }
    // The sheet moved the texts with the definitions.
    for (const auto& item : Info().Items)
      EXPECT_EQ(sheet_.Text(item->Row, item->Col), MemoryItemDisplayText(*item));
  }
}

// Text in the sheet's last row and last column leaves no room to shift anything out. Both inserts
// are therefore refused with one message, and roster, texts and selection stay as they were.
TEST_F(DesignerTest, ASheetThatRefusesTheShiftLeavesEverythingAsItWas) {
  Param(6, 1, "[序号]");
  sheet_.SetText(kSheetMaxRows, 1, "末行");
  sheet_.SetText(1, kSheetMaxCols, "末列");
  for (bool rows : {true, false}) {
    SCOPED_TRACE(rows);
    if (rows) {
      sheet_.SetSelection(4, 1, 4, kSheetMaxCols);
    } else {
      sheet_.SetSelection(1, 4, kSheetMaxRows, 4);
    }
    Info().Modified = false;
    const std::string before = State();
    ui_->Clear();
    rows ? designer_->InsertRow() : designer_->InsertCol();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"表格末尾已有内容，不能在此插入"});
    EXPECT_EQ(State(), before);
    // The selection stays where it was, starting on row 4 for rows and row 1 for the column.
    EXPECT_EQ(sheet_.Selection(0).row1, rows ? 4 : 1);
  }
}

// ---------------------------------------------------------------- definitions

TEST_F(DesignerTest, DefinitionsAreCopiedPastedAndClearedOverTheSelection) {
  struct Case {
    const char* name;
    CellRange copied;
    CellRange pasted;
    std::string after;
  };
  // Before: row 6 defines columns 1 and 3; row 4 defines column 2.
  const Case cases[] = {
      {"one cell fills the selection",
       {6, 1, 6, 1},
       {8, 1, 8, 3},
       "4,2:B 6,1:A 6,3:C 8,1:A 8,2:A 8,3:A "},
      {"a cell without definition removes them", {2, 2, 2, 2}, {6, 1, 6, 3}, "4,2:B "},
      {"a block keeps its offsets", {6, 1, 6, 3}, {4, 1, 4, 1}, "4,1:A 4,3:C 6,1:A 6,3:C "},
      {"a block repeats over a multiple",
       {6, 1, 6, 2},
       {8, 1, 8, 4},
       "4,2:B 6,1:A 6,3:C 8,1:A 8,3:A "},
      {"clipped to the roster", {6, 3, 6, 3}, {8, 9, 9, 12}, "4,2:B 6,1:A 6,3:C 8,10:C 8,9:C "},
  };
  // Paste fills the target from its top-left and repeats the copied block across a wider target. A
  // copied cell without a definition clears the target cell, so copying (6,1)-(6,3) onto row 4
  // removes B at (4,2). A two-cell block (A, none) over columns 1 to 4 gives A at 1 and 3. Pasting
  // over (8,9)-(9,12) keeps only row 8, columns 9 and 10, since the roster has 8 rows and 10
  // columns.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    designer_->NewRoster();
    Param(6, 1, "A");
    Param(6, 3, "C");
    Param(4, 2, "B");
    sheet_.SetSelection(c.copied.row1, c.copied.col1, c.copied.row2, c.copied.col2);
    designer_->CopyDefinitions();
    sheet_.SetSelection(c.pasted.row1, c.pasted.col1, c.pasted.row2, c.pasted.col2);
    designer_->PasteDefinitions();
    EXPECT_EQ(Definitions(Info()), c.after);
    EXPECT_TRUE(Info().Modified);
  }
  // The pasted definitions are copies: the clipboard keeps its own.
  EXPECT_EQ(dynamic_cast<TMCParamItem*>(designer_->ClipBoard().Item.get())->ParamString, "C");

  // ClearDefinitions removes items inside the selection (6,2)-(8,4) only, so A at (6,1) stays.
  designer_->NewRoster();
  Param(6, 1, "A");
  Param(6, 2, "B");
  sheet_.SetSelection(6, 2, 8, 4);
  designer_->ClearDefinitions();
  EXPECT_EQ(Definitions(Info()), "6,1:A ");
}

// Text pasted over defined cells takes their place whole, once the user said yes; on no
// nothing is pasted. A pasted merge never covers the data row, where it would hide the cells
// of every person; elsewhere it stays.
TEST_F(DesignerTest, APasteOverDefinedCellsReplacesThemOnYesAndNoMergeCoversTheDataRow) {
  using Paste = TRosterDesigner::PasteKind;
  // Filled cells copied elsewhere, as from the main window: two rows, the first merged.
  TF1Book6 filled;
  // filled.Copy puts the two-row block, its first row merged across three columns, where
  // PasteCells with PasteSource::OwnClipboard reads it.
  filled.SetText(1, 1, "EDITED-X");
  filled.SetText(2, 1, "3498.51");
  filled.SetText(2, 2, "男");
  filled.SetSelection(1, 1, 1, 3);
  CellFormat merge = TF1Book6::BlankFormat();
  merge.merge.Set(true);
  filled.ApplyFormat(merge);
  filled.SetSelection(1, 1, 2, 3);
  filled.Copy();

  // A paste at (6,2) covers (6,2)-(7,4), which holds A and B, hence the count of 2. A paste at row
  // 2 covers no definition and asks nothing.
  constexpr const char* kAsk =
      "粘贴的区域中有 2 个单元格已定义了条件，粘贴后它们的条件将被删除，只留下粘贴的内容。"
      "要继续吗？";
  constexpr const char* kMergeUndone = "粘贴的合并区域不能跨过数据行，已经取消这些合并";
  struct Case {
    const char* name;
    Paste kind;
    int row;  // where the paste goes, column 2
    bool definitionsFollow;
    bool answer;
    bool pasted;
    std::string definitions;  // after
    std::string text;         // of the paste's first cell after
    bool merged;              // the paste's first row merged after
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"no keeps everything",
       Paste::TextAndFormat,
       6,
       false,
       false,
       false,
       "4,3:H 6,2:A 6,3:B 8,2:T ",
       "A",
       false,
       {kAsk}},
      {"yes replaces the data row",
       Paste::TextAndFormat,
       6,
       false,
       true,
       true,
       "4,3:H 8,2:T ",
       "EDITED-X",
       false,
       {kAsk, kMergeUndone}},
      {"text alone brings no merge",
       Paste::Text,
       6,
       false,
       true,
       true,
       "4,3:H 8,2:T ",
       "EDITED-X",
       false,
       {kAsk}},
      {"formats leave the definitions",
       Paste::Format,
       6,
       false,
       false,
       true,
       "4,3:H 6,2:A 6,3:B 8,2:T ",
       "A",
       false,
       {kMergeUndone}},
      {"definitions pasted next are not asked about",
       Paste::TextAndFormat,
       6,
       true,
       false,
       true,
       "4,3:H 6,2:A 6,3:B 8,2:T ",
       "EDITED-X",
       false,
       {kMergeUndone}},
      {"a merge above the data row stays",
       Paste::TextAndFormat,
       2,
       false,
       true,
       true,
       "4,3:H 6,2:A 6,3:B 8,2:T ",
       "EDITED-X",
       true,
       {}},
  };
  // A and B sit on data row 6 under the paste, T and H outside it. Yes removes A and B and pastes;
  // no pastes nothing. Format alone neither asks nor touches definitions. definitionsFollow skips
  // the question since definitions are pasted next. Any merge landing on row 6 is undone with a
  // message, while at row 2 it stays silently.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    designer_->NewRoster();
    Param(6, 2, "A");
    Param(6, 3, "B");
    Param(8, 2, "T");
    Param(4, 3, "H");
    Info().Modified = false;
    ui_->Clear();
    ui_->SetDefaultAnswer(c.answer);
    sheet_.SetSelection(c.row, 2, c.row, 2);
    // The result says whether anything was pasted, and Modified follows it.
    EXPECT_EQ(designer_->PasteCells(c.kind, PasteSource::OwnClipboard(), c.definitionsFollow),
              c.pasted);
    EXPECT_EQ(Definitions(Info()), c.definitions);
    EXPECT_EQ(sheet_.Text(c.row, 2), c.text);
    EXPECT_EQ(sheet_.MergedArea(c.row, 2).has_value(), c.merged);
    EXPECT_EQ(Info().Modified, c.pasted);
    std::vector<std::string> said;
    for (const auto& e : ui_->Events()) said.push_back(e.text);
    EXPECT_EQ(said, c.said);
  }
}

// ClearAll asks once. Only a yes removes the selected cell's definition and text, leaving B at
// (6,2).
TEST_F(DesignerTest, DeletingAllRemovesDefinitionsOnlyWhenTheUserSaysYes) {
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    designer_->NewRoster();
    Param(6, 1, "A");
    Param(6, 2, "B");
    sheet_.SetSelection(6, 1, 6, 1);
    ui_->Clear();
    ui_->ScriptAnswers({yes});
    designer_->ClearAll();
    ASSERT_EQ(ui_->Events().size(), 1u);
    EXPECT_EQ(ui_->Events()[0].text, "确认要删除吗？");
    EXPECT_EQ(Definitions(Info()), yes ? "6,2:B " : "6,1:A 6,2:B ");
    EXPECT_EQ(sheet_.Text(6, 1), yes ? "" : "A");
    EXPECT_EQ(Info().Modified, yes);
  }
}

// ---------------------------------------------------------------- properties

TEST_F(DesignerTest, PropertiesAreAppliedWithinTheRostersBounds) {
  Param(6, 1, "A");
  Param(6, 8, "H");
  Param(8, 2, "B");
  CellFormat merge;
  merge.merge.Set(true);
  sheet_.SetSelection(2, 4, 2, 6);
  sheet_.ApplyFormat(merge);
  sheet_.SetSelection(3, 2, 3, 2);

  // A MaxRow below the footer's marker row is refused with one message, and the snapshot stays the
  // same.
  TRosterPropertyRecord below = designer_->PropertyRecord();
  below.MaxRow = 6;  // the footer's marker is on row 7
  Info().Modified = false;
  const std::string before = State();
  EXPECT_FALSE(designer_->ApplyProperties(below));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"最小行数不能小于页脚位置"});
  EXPECT_EQ(State(), before);

  // The bounds unchanged keep the definitions on the last row and column.
  ASSERT_EQ(Info().MaxRow, 8);
  EXPECT_TRUE(designer_->ApplyProperties(designer_->PropertyRecord()));
  EXPECT_EQ(Definitions(Info()), "6,1:A 6,8:H 8,2:B ");
  EXPECT_TRUE(sheet_.MergedArea(2, 4).has_value());
  EXPECT_EQ(sheet_.MaxRow(), 8);

  // EditProperties applies what the dialog returns. The name is trimmed, the sheet takes the new
  // size, grid and zero options, and the earlier selection stays.
  dialogs_.property = [](TRosterPropertyRecord& r) {
    r.Name = "  新名  ";
    r.Descript = "说明";
    r.MaxRow = 40000;  // beyond the old limit of 30000
    r.MaxCol = 5;
    r.UseModal = ",工资管理,";
    r.IsPublic = true;
    r.SortFields = "CondRowCount=0";
    r.ShowGridLine = false;
    r.ShowZeroValue = true;
    return true;
  };
  designer_->EditProperties();
  const TMCExInfo& info = Info();
  EXPECT_EQ(info.MCName, "新名");
  EXPECT_EQ(info.Descript, "说明");
  EXPECT_EQ(info.MaxRow, 40000);
  EXPECT_EQ(sheet_.MaxRow(), 40000);
  EXPECT_EQ(info.MaxCol, 5);
  EXPECT_EQ(sheet_.MaxCol(), 5);
  EXPECT_EQ(sheet_.ColHeading(5), "5");
  EXPECT_EQ(info.UseModal, ",工资管理,");
  EXPECT_TRUE(info.IsPublic);
  EXPECT_EQ(info.SortFields, "CondRowCount=0");
  EXPECT_FALSE(sheet_.ShowGridLines());
  EXPECT_TRUE(sheet_.ShowZeroValues());
  EXPECT_TRUE(info.Modified);
  // The definition beyond the new last column is gone; the merge across it is undone.
  EXPECT_EQ(Definitions(info), "6,1:A 8,2:B ");
  EXPECT_FALSE(sheet_.MergedArea(2, 4).has_value());
  EXPECT_EQ(sheet_.Selection(0), (CellRange{3, 2, 3, 2}));

  // As many rows as the footer's marker row is the least accepted.
  TRosterPropertyRecord footer = designer_->PropertyRecord();
  footer.MaxRow = 7;
  ui_->Clear();
  EXPECT_TRUE(designer_->ApplyProperties(footer));
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(info.MaxRow, 7);
  EXPECT_EQ(sheet_.MaxRow(), 7);
  // MaxRow 7 drops the definition on row 8.
  EXPECT_EQ(Definitions(info), "6,1:A ");
}

// ---------------------------------------------------------------- saving

TEST_F(DesignerTest, SavingANewRosterAsksForANameAndStoresIt) {
  // A roster never stored asks for a name through the list dialog and gets MCID 1 in the empty
  // store. It is owned by the current operator, has no person source, and stores its one
  // definition.
  Info().UseModal = ",人员管理,";
  Param(6, 1, "[序号]");
  Info().Modified = true;
  dialogs_.list = SaveAsAnswer("新名册");
  ASSERT_TRUE(designer_->Save());
  EXPECT_EQ(Info().MCID, 1);
  EXPECT_FALSE(Info().Modified);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"保存完毕"});
  EXPECT_EQ(Column(1, "MCName"), db::DbValue("新名册"));
  EXPECT_EQ(Column(1, "OwnerUser"), db::DbValue("tester"));
  EXPECT_TRUE(Column(1, "PersonSource").IsNull());
  EXPECT_EQ(StoredItems().rows.size(), 1u);

  // Saving again stores under the same id without asking.
  Info().Modified = true;
  ASSERT_TRUE(designer_->Save());
  // Still one dialog: a stored roster saves under its MCID.
  EXPECT_EQ(dialogs_.listCalls, 1);
  EXPECT_EQ(StoredRosters().rows.size(), 1u);
}

// A cell text longer than an Excel cell holds is stored, and the save says that its Excel output
// will fail, naming the cell.
TEST_F(DesignerTest, SavingSaysWhenACellsTextIsLongerThanAnExcelCellHolds) {
  // A text of exactly kExcelCellMaxChars saves without warning. One character more adds a warning,
  // naming row 4, column 3 and both counts, before the save's own message.
  sheet_.SetText(4, 3, std::string(kExcelCellMaxChars, 'x'));
  dialogs_.list = SaveAsAnswer("长文字");
  ASSERT_TRUE(designer_->Save());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"保存完毕"});
  sheet_.SetText(4, 3, std::string(kExcelCellMaxChars, 'x') + "多");
  ui_->Clear();
  ASSERT_TRUE(designer_->Save());
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{"第 4 行第 3 列的文字有 32768 个字符，超过了 Excel "
                                      "单元格能容纳的 32767 个字符，输出为 Excel 时会失败。",
                                      "保存完毕"}));
  EXPECT_EQ(ui_->Messages()[0].icon, MessageIcon::Warning);
}

// Saving an opened roster of another operator rewrites its layout. It keeps the owner, order,
// person source, data size and blob that StoreForeignRoster wrote.
TEST_F(DesignerTest, SavingTheOpenedRosterKeepsItsDataAndOwner) {
  const int id = StoreForeignRoster("other", true);
  ASSERT_TRUE(designer_->OpenRoster(id));
  Param(6, 2, "新");
  ASSERT_TRUE(designer_->Save());
  EXPECT_EQ(Column(id, "PersonSource"), db::DbValue("ps"));
  EXPECT_EQ(Column(id, "DataMaxRow").AsInteger(), 40);
  EXPECT_EQ(Column(id, "DataRange").AsBlob(), (db::Blob{1, 2, 3}));
  EXPECT_EQ(Column(id, "OwnerUser"), db::DbValue("other"));
  EXPECT_EQ(Column(id, "MCOrder").AsInteger(), 9);
}

// A save writes what this designer changed: the name, description and print settings another
// window stored since the roster was read stay; a part both changed, or a layout another window
// changed, is asked about (keep mine, take the stored roster, cancel).
TEST_F(DesignerTest, ASaveDoesNotUndoWhatAnotherWindowStoredMeanwhile) {
  // The designer opens the roster and edits a cell. A second TMCExInfo on its own sheet plays the
  // other window: it loads the same id, changes something and stores it with SaveExistingRoster.
  const int id = StoreForeignRoster("tester", true);
  ASSERT_TRUE(designer_->OpenRoster(id));
  Param(6, 2, "本窗口的");
  Info().Modified = true;
  TF1Book6 otherSheet;
  TMCExInfo other(&otherSheet);
  auto otherSaves = [&](const std::function<void()>& change) {
    ASSERT_TRUE(other.LoadRosterInfo(id));
    change();
    ASSERT_TRUE(SaveExistingRoster(other));
  };
  otherSaves([&] {
    other.MCName = "新名";
    other.Descript = "新描述";
    other.PrintSetup = "<~marginleft=~150~>";
  });
  // Only questions count; messages such as the save's own are left out.
  auto questions = [&] {
    std::vector<std::string> texts;
    for (const auto& e : ui_->Events())
      if (e.kind == HeadlessUiHost::Event::Kind::Question) texts.push_back(e.text);
    return texts;
  };
  ui_->Clear();
  // The other window changed only name, description and print setup, none of which this designer
  // touched. The save asks nothing, keeps them, takes the new name into Info, and stores this
  // designer's cell.
  ASSERT_TRUE(designer_->Save());
  EXPECT_EQ(questions(), std::vector<std::string>{});
  EXPECT_EQ(Column(id, "MCName"), db::DbValue("新名"));
  EXPECT_EQ(Column(id, "Descript"), db::DbValue("新描述"));
  EXPECT_EQ(Column(id, "PrintSetup"), db::DbValue("<~marginleft=~150~>"));
  EXPECT_EQ(Info().MCName, "新名");
  ASSERT_TRUE(other.LoadRosterInfo(id));
  EXPECT_EQ(otherSheet.Text(6, 2), "本窗口的");

  // round makes each stored change differ from the one before, so the other window's save always
  // changes something.
  int round = 0;
  const struct Case {
    const char* what;
    Answer answer;
    std::function<void()> mine;
    std::function<void()> theirs;
    const char* changed;
  } cases[] = {
      {"description, cancel", Answer::Cancel, [&] { Info().Descript = "mine"; },
       [&] { other.Descript = "theirs " + std::to_string(round); }, "描述"},
      {"description, theirs", Answer::No, [&] { Info().Descript = "mine"; },
       [&] { other.Descript = "theirs " + std::to_string(round); }, "描述"},
      {"description, mine", Answer::Yes, [&] { Info().Descript = "mine"; },
       [&] { other.Descript = "theirs " + std::to_string(round); }, "描述"},
      {"layout, theirs", Answer::No, [&] { Info().UseModal = ",人员管理,"; },
       [&] { otherSheet.SetText(4, 1, "他们的" + std::to_string(round)); }, "表格和单元格定义"},
  };
  // Each case reopens the roster, changes one part here, and lets the other window change the same
  // part, or the layout, before the save. The question names that part. Yes stores mine and
  // returns true. No loads the stored roster, clearing Modified. Cancel stores nothing and keeps
  // the edits marked modified.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++round;
    ASSERT_TRUE(designer_->OpenRoster(id));
    c.mine();
    Info().Modified = true;
    otherSaves(c.theirs);
    const db::DbValue descript = Column(id, "Descript");
    ui_->Clear();
    ui_->ScriptYesNoCancel({c.answer});
    EXPECT_EQ(designer_->Save(), c.answer == Answer::Yes);
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_NE(questions()[0].find(std::string("改动了：") + c.changed + "。"), std::string::npos)
        << questions()[0];
    EXPECT_EQ(Column(id, "Descript"), c.answer == Answer::Yes ? db::DbValue("mine") : descript);
    // Taking theirs shows the stored roster; cancel keeps this designer's edits.
    EXPECT_EQ(Info().Modified, c.answer == Answer::Cancel);
    if (c.answer == Answer::No) EXPECT_EQ(Info().Descript, descript.AsText());
  }
}

// Save-as onto a stored roster takes its MCID and keeps its order and owner. It clears the stored
// person source, data blob and data size, and stores this designer's two items; the store still
// holds one roster.
TEST_F(DesignerTest, SaveAsOntoAnotherRosterTakesItsIdAndOrderButNotItsData) {
  const int other = StoreForeignRoster("other", true);
  Param(6, 1, "[序号]");
  Param(6, 2, "第二");
  Info().Modified = true;
  dialogs_.list = SaveAsAnswer("别人的", other);
  ASSERT_TRUE(designer_->SaveAs());
  EXPECT_EQ(Info().MCID, other);
  EXPECT_EQ(Column(other, "MCOrder").AsInteger(), 9);
  EXPECT_EQ(Column(other, "OwnerUser"), db::DbValue("other"));
  EXPECT_TRUE(Column(other, "PersonSource").IsNull());
  EXPECT_TRUE(Column(other, "DataRange").IsNull());
  EXPECT_EQ(Column(other, "DataMaxRow").AsInteger(), 0);
  EXPECT_EQ(StoredItems().rows.size(), 2u);
  EXPECT_EQ(StoredRosters().rows.size(), 1u);
}

TEST_F(DesignerTest, RostersSavedInTheModuleModesArePrivateToTheModeOwner) {
  struct Case {
    ModuleMode mode;
    const char* owner;
  };
  for (const Case& c :
       {Case{ModuleMode::PX, "PXDavirEzozuzoUser"}, Case{ModuleMode::ZP, "ZPDavirEzozuzoUser"}}) {
    SCOPED_TRACE(c.owner);
    // In the PX and ZP modes the save goes under the case's owner name and as private, although
    // the save-as answer asked for public.
    SetModuleMode(c.mode);
    designer_->NewRoster();
    Info().Modified = true;
    dialogs_.list = SaveAsAnswer(c.owner, -1, true);
    ASSERT_TRUE(designer_->Save());
    EXPECT_EQ(Column(Info().MCID, "OwnerUser"), db::DbValue(c.owner));
    EXPECT_EQ(Column(Info().MCID, "IsPublic").AsInteger(), 0);
  }
}

// A module saves a stored roster under its owner and visibility: it stays in every list it was
// in, and the designer shows what was stored. The module's wizard changes neither.
TEST_F(DesignerTest, ARosterSavedFromAModuleKeepsItsOwnerAndVisibility) {
  struct Case {
    ModuleMode mode;
    bool isPublic;
    bool viaWizard;
  };
  const Case cases[] = {{ModuleMode::ZP, true, false},
                        {ModuleMode::PX, true, true},
                        {ModuleMode::ZP, false, true},
                        {ModuleMode::Roster, true, false}};
  // Each case stores a roster owned by demo and checks, as operator other in Roster mode, whether
  // it is listed. It then opens and saves the roster as SA in the case's mode, optionally after a
  // wizard run that accepts everything. Owner and visibility must survive, and the listing must
  // match the one before, which shows the roster exactly when it is public.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + (c.isPublic ? " public" : " private") +
                 (c.viaWizard ? " wizard" : ""));
    SetModuleMode(ModuleMode::Roster);
    const int id = StoreForeignRoster("demo", c.isPublic);
    Pub().UserName = "other";
    const auto listed = [&] {
      std::vector<int> ids;
      for (const auto& entry : LoadDesignRosterList()) ids.push_back(entry.MCID);
      return std::count(ids.begin(), ids.end(), id) == 1;
    };
    const bool listedBefore = listed();
    SetModuleMode(c.mode);
    Pub().UserName = "SA";
    ASSERT_TRUE(designer_->OpenRoster(id));
    if (c.viaWizard) {
      TRosterCatalogue catalogue;
      ASSERT_TRUE(LaunchRosterWizard(Info(), catalogue.Fields(), catalogue.Tables(),
                                     ItemRights::OfOperator(),
                                     [](TRosterWizard&) { return true; }));
      EXPECT_EQ(Info().IsPublic, c.isPublic);
    }
    Param(6, 2, "新");
    ASSERT_TRUE(designer_->Save());
    EXPECT_EQ(Column(id, "OwnerUser"), db::DbValue("demo"));
    EXPECT_EQ(Column(id, "IsPublic").AsInteger(), c.isPublic ? 1 : 0);
    EXPECT_EQ(Info().IsPublic, c.isPublic);
    EXPECT_EQ(designer_->PropertyRecord().IsPublic, c.isPublic);
    SetModuleMode(ModuleMode::Roster);
    Pub().UserName = "other";
    EXPECT_EQ(listed(), listedBefore);
    EXPECT_EQ(listedBefore, c.isPublic);
  }
}

// Closing, new and open all ask whether to save unsaved edits. Closing offers yes, no and cancel.
// Edits are left on no, or on yes when save-as names the roster and the store succeeds. A
// cancelled save-as or a failing store keeps the roster and its Modified flag.
TEST_F(DesignerTest, EditsAreLeftOnlyWhenSavedOrGivenUp) {
  struct Case {
    const char* name;
    Answer answer;
    bool saveAsOk;
    bool failStore;
    bool leaves;
  };
  const Case cases[] = {
      {"no", Answer::No, false, false, true},
      {"cancel", Answer::Cancel, true, false, false},
      {"yes, save as cancelled", Answer::Yes, false, false, false},
      {"yes, store failed", Answer::Yes, true, true, false},
      {"yes, saved", Answer::Yes, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int way = 0; way < 3; ++way) {  // closing, new, open
      SCOPED_TRACE(way);
      if (way > 0 && c.answer == Answer::Cancel) continue;  // new and open ask yes or no
      designer_->NewRoster();
      Param(6, 1, "未保存");
      Info().Modified = true;
      ui_->Clear();
      dialogs_.listCalls = 0;
      dialogs_.list = [&](TRosterListRecord& r) {
        if (!r.IsSave) {
          r.MCID = 99;  // no such roster: a new one opens
          return true;
        }
        return c.saveAsOk && SaveAsAnswer("存" + std::to_string(way))(r);
      };
      if (way == 0) {
        ui_->ScriptYesNoCancel({c.answer});
      } else {
        ui_->ScriptAnswers({c.answer == Answer::Yes});
      }
      // With failStore the connection is set to fail part way through, so the store does not
      // succeed. FailAt(0) afterwards lets the checks run normally.
      connection_->FailAt(c.failStore ? 3 : 0);
      bool left = false;
      if (way == 0) {
        left = designer_->CloseQuery();
      } else if (way == 1) {
        left = designer_->FileNew();
        // Leaving replaced the roster with an empty one, so its items are gone exactly when left
        // is true.
        EXPECT_EQ(left, Info().Items.Count() == 0);
      } else {
        left = designer_->FileOpen();
        EXPECT_EQ(left, Info().Items.Count() == 0);
      }
      connection_->FailAt(0);
      EXPECT_EQ(left, c.leaves);
      // Each way of leaving asks the same question first.
      EXPECT_EQ(ui_->Events().at(0).text, "数据已经改变，要保存吗？");
      if (!c.leaves) {
        EXPECT_EQ(Definitions(Info()), "6,1:未保存 ");
        EXPECT_TRUE(Info().Modified);
      }
    }
  }
  // Without the right to save nobody is asked.
  designer_->CanSave = false;
  Info().Modified = true;
  ui_->Clear();
  EXPECT_TRUE(designer_->CloseQuery());
  EXPECT_TRUE(ui_->Events().empty());
}

// ---------------------------------------------------------------- opening

TEST_F(DesignerTest, ARosterThatIsGoneOrUnreadableIsNotOpened) {
  // An id with no stored roster is reported, and the designer falls back to a new roster with all
  // four markers.
  EXPECT_FALSE(designer_->OpenRoster(42));
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"花名册不存在（可能已被删除），现在新建一个花名册"});
  EXPECT_TRUE(Info().IsNew());
  for (int band = bndTitle; band <= bndFooter; ++band)
    EXPECT_NE(sheet_.FindObject(BandName(band)), 0);

  // A layout of another installation is refused and the designer keeps its roster.
  Param(6, 1, "留下");
  InsertRoster(5, db::Blob{'P', 'K', 3, 4, 0, 0}, "");
  ui_->Clear();
  EXPECT_FALSE(designer_->OpenRoster(5));
  ASSERT_EQ(MessageTexts().size(), 1u);
  // Only the message's leading text is fixed; rfind at position 0 checks that prefix, and the
  // reason that follows may vary.
  EXPECT_EQ(MessageTexts()[0].rfind("不能打开花名册：", 0), 0u);
  EXPECT_EQ(Definitions(Info()), "6,1:留下 ");
  EXPECT_EQ(sheet_.Text(6, 1), "留下");
}

// PrepareReport sizes the report to the roster, 8 by 10. StoreReportSettings returns whether the
// stored settings text changed and marks the roster only then. The first store fills an empty
// text, a second prepare and store changes nothing, and a new rows-per-page count changes it
// again.
TEST_F(DesignerTest, ReportSettingsMarkTheRosterOnlyWhenTheyChange) {
  designer_->PrepareReport();
  EXPECT_EQ(designer_->Report().MaxRow(), 8);
  EXPECT_EQ(designer_->Report().MaxCol(), 10);
  Info().Modified = false;
  EXPECT_TRUE(designer_->StoreReportSettings());  // an empty text becomes the full one
  EXPECT_TRUE(Info().Modified);
  Info().Modified = false;
  designer_->PrepareReport();
  EXPECT_FALSE(designer_->StoreReportSettings());
  EXPECT_FALSE(Info().Modified);
  designer_->Report().SetRowCountPerPage(12);
  EXPECT_TRUE(designer_->StoreReportSettings());
  EXPECT_TRUE(Info().Modified);
}

TEST_F(DesignerTest, OnlyTheOwnerOrAnAdministratorModifiesARoster) {
  const int foreign = StoreForeignRoster("O'Brien", true);
  TF1Book6 sheet;
  RosterBuilder own(sheet);
  ASSERT_TRUE(SaveRoster(own.Info(), "01", "自己的", false, 0, kNewRosterID));
  TRosterSession session;
  // The operator may change a roster he owns. Another's roster becomes changeable once the
  // operator name matches its owner, or for SA after its privileges are loaded. The owner name
  // holding a quote checks that the comparison still matches.
  EXPECT_TRUE(session.MayModifyRoster(own.Info().MCID));
  EXPECT_FALSE(session.MayModifyRoster(foreign));
  Pub().UserName = "O'Brien";  // quoted in the statement
  EXPECT_TRUE(session.MayModifyRoster(foreign));
  Pub().UserName = "SA";
  ASSERT_TRUE(LoadPrivilege(DMConn().Connection(), "SA"));
  EXPECT_TRUE(session.MayModifyRoster(foreign));
  // FreePrivilege undoes LoadPrivilege so the administrator's rights do not carry past this test.
  FreePrivilege();
}

// ---------------------------------------------------------------- the two dialogs' rules

TEST_F(DesignerTest, TheRosterListFollowsTheModuleMode) {
  auto insert = [](int id, const char* owner, int isPublic, int order) {
    DMConn().Connection().Execute(
        "INSERT INTO Pub_MCExInfo (OwnerUser, MCID, MCOrder, MCName, ClsID, IsPublic) VALUES "
        "(:O, :I, :R, :N, '01', :P)",
        {db::DbValue(owner), db::DbValue(id), db::DbValue(order),
         db::DbValue(std::string("名册") + std::to_string(id)), db::DbValue(isPublic)});
  };
  insert(1, "tester", 0, 4);
  insert(2, "other", 1, 3);
  insert(3, "other", 0, 2);
  insert(4, "PXDavirEzozuzoUser", 0, 1);
  insert(5, "PXDavirEzozuzoUser", 1, 5);
  insert(6, "O'Brien", 0, 6);
  struct Case {
    ModuleMode mode;
    const char* user;
    std::vector<int> ids;
  };
  // In Roster mode the list holds the public rosters and the operator's own, sorted by MCOrder:
  // for tester that is 2 (order 3), 1 (order 4), then 5 (order 5). PX mode lists only roster 4,
  // not public roster 5 of the same owner, and ZP mode lists none.
  const Case cases[] = {
      {ModuleMode::Roster, "tester", {2, 1, 5}},  // public ones and his own, in order
      {ModuleMode::PX, "tester", {4}},
      {ModuleMode::ZP, "tester", {}},
      {ModuleMode::Roster, "O'Brien", {2, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    SetModuleMode(c.mode);
    Pub().UserName = c.user;
    std::vector<int> ids;
    for (const auto& entry : LoadDesignRosterList()) ids.push_back(entry.MCID);
    EXPECT_EQ(ids, c.ids);
  }
}

TEST_F(DesignerTest, SaveAsNamesAreCheckedAndAnExistingNameIsReplacedOnlyOnYes) {
  const std::vector<TRosterListEntry> list = {{3, "Staff"}, {8, "工资表"}};
  // The question names the roster as the lists do (no owner: roster 3 is not stored here).
  const std::string kReplaceStaff =
      "花名册“Staff（编号 3）”已经存在，要替换吗?\n替换后它原来的定义和保存的数据都不再保留。";
  struct Case {
    const char* typed;
    std::initializer_list<bool> answers;
    bool ok;
    std::string message;
    bool overwrite;
    int saveMCID;
    std::string name;
  };
  const std::string tooLong(101, 'x');
  const Case cases[] = {
      {"  新表 ", {}, true, "", false, -1, "新表"},
      {"STAFF", {true}, true, kReplaceStaff, true, 3, "STAFF"},
      {"staff", {false}, false, kReplaceStaff, false, -1, ""},
      {"   ", {}, false, "花名册名称不能为空", false, -1, ""},
      {tooLong.c_str(),
       {},
       false,
       "花名册名称太长，不能超过 100 个字节（50 个汉字）",
       false,
       -1,
       ""},
  };
  // ConfirmSaveAs trims the typed name and refuses a blank one or one over 100 bytes. It finds an
  // existing name without case: STAFF matches Staff, id 3, and replaces it only on yes, setting
  // Overwrite and SaveMCID 3 while keeping the name as typed. The last argument ticks public,
  // which the record takes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ui_->Clear();
    ui_->ScriptAnswers(c.answers);
    TRosterListRecord record;
    record.IsSave = true;
    EXPECT_EQ(ConfirmSaveAs(record, list, c.typed, true), c.ok);
    if (c.message.empty()) {
      EXPECT_TRUE(ui_->Events().empty());
    } else {
      ASSERT_EQ(ui_->Events().size(), 1u);
      EXPECT_EQ(ui_->Events()[0].text, c.message);
    }
    EXPECT_EQ(record.Overwrite, c.overwrite);
    EXPECT_EQ(record.SaveMCID, c.saveMCID);
    if (c.ok) {
      EXPECT_EQ(record.Name, c.name);
      EXPECT_TRUE(record.IsPublic);
    }
  }
  // In the PX mode the public box counts for nothing.
  SetModuleMode(ModuleMode::PX);
  TRosterListRecord record;
  ASSERT_TRUE(ConfirmSaveAs(record, list, "私有", true));
  EXPECT_FALSE(record.IsPublic);

  ui_->Clear();
  // ConfirmOpen takes a list index. -1 means nothing chosen and asks for a choice; index 1 opens
  // MCID 8.
  EXPECT_FALSE(ConfirmOpen(record, list, -1));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"请选择需要打开的花名册"});
  EXPECT_TRUE(ConfirmOpen(record, list, 1));
  EXPECT_EQ(record.MCID, 8);
}

// Save-as, the property dialog and the wizard refuse the same names by the same rule (the
// receive too, in its own tests): a tab, line break, line or paragraph separator or other
// control character inside, and a name of full-width blanks.
TEST_F(DesignerTest, EveryPlaceThatNamesARosterRefusesControlCharactersAndBlanks) {
  const struct Case {
    std::string name;
    const char* refusal;  // of save-as and the wizard; the property dialog says "名称..."
  } cases[] = {
      {"人员\t名单", "花名册名称不能含有制表符、换行等控制字符"},
      {"人员\n名单", "花名册名称不能含有制表符、换行等控制字符"},
      {"人员\r\n名单", "花名册名称不能含有制表符、换行等控制字符"},
      {std::string("人员\x01名单"), "花名册名称不能含有制表符、换行等控制字符"},
      {std::string("人员\x7F"), "花名册名称不能含有制表符、换行等控制字符"},
      // Qt breaks lines at the separators; the C1 controls show as nothing or as boxes.
      {"人员\u2028名单", "花名册名称不能含有制表符、换行等控制字符"},
      {"人员\u2029名单", "花名册名称不能含有制表符、换行等控制字符"},
      {"人员\u0085名单", "花名册名称不能含有制表符、换行等控制字符"},
      {"人员\u0080", "花名册名称不能含有制表符、换行等控制字符"},
      {"人员\u009F", "花名册名称不能含有制表符、换行等控制字符"},
      {std::string("人员\xFF名单"), "花名册名称不能含有制表符、换行等控制字符"},  // no UTF-8
      {"人员\u2027名单", ""},      // the hyphenation point beside them is a character
      {"\u3000 \u3000", nullptr},  // blank: each place's own text
      {"人员　名单", ""},          // a full-width blank inside is a name
  };
  // Each name goes through save-as, the property dialog and the wizard's check. An accepted name
  // raises nothing anywhere. A refused one gives two messages: save-as first, then the property
  // dialog with the same text minus its leading roster word. The wizard returns the save-as text.
  // A blank name has its own text in each place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_->Clear();
    TRosterListRecord saveAs;
    const bool saved = ConfirmSaveAs(saveAs, {}, c.name, true);
    TRosterPropertyRecord property;
    property.Name = c.name;
    const bool kept = ConfirmProperty(property);
    const std::string wizard = TRosterWizard::CheckName(c.name);
    // An empty refusal marks an accepted name, and nullptr a blank one.
    if (c.refusal && !*c.refusal) {
      EXPECT_TRUE(saved);
      EXPECT_TRUE(kept);
      EXPECT_EQ(wizard, "");
      EXPECT_TRUE(ui_->Events().empty());
      continue;
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(kept);
    ASSERT_EQ(MessageTexts().size(), 2u);
    if (c.refusal) {
      EXPECT_EQ(MessageTexts()[0], c.refusal);
      EXPECT_EQ(MessageTexts()[1], std::string(c.refusal).substr(std::string("花名册").size()));
      EXPECT_EQ(wizard, c.refusal);
    } else {
      EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"花名册名称不能为空", "名称不能为空"}));
      EXPECT_EQ(wizard, "请输入花名册名称!");
    }
  }
}

// Where several rosters share the name, nothing is replaced that the user did not choose: the
// save-as replaces the one selected in its list after a question naming it, or asks to pick one
// or give another name; the wizard, which has no list, asks for another name. One roster of the
// name is asked about by id and owner, also when another operator owns it.
TEST_F(DesignerTest, ASaveReplacesOnlyTheRosterTheUserWasShown) {
  auto insert = [](int id, const char* owner, const char* name) {
    DMConn().Connection().Execute(
        "INSERT INTO Pub_MCExInfo (OwnerUser, MCID, MCOrder, MCName, ClsID, IsPublic) VALUES "
        "(:O, :I, :I, :N, '01', 1)",
        {db::DbValue(owner), db::DbValue(id), db::DbValue(name)});
  };
  insert(5, "SA", "B历史测试");
  insert(6, "demo", "B历史测试");
  insert(7, "demo", "人员名单");
  SetModuleMode(ModuleMode::Roster);
  const std::vector<TRosterListEntry> list = LoadDesignRosterList();
  // Messages and questions alike.
  auto said = [&] {
    std::vector<std::string> texts;
    for (const auto& e : ui_->Events()) texts.push_back(e.text);
    return texts;
  };
  ASSERT_EQ(list.size(), 3u);
  const std::string lost = "”已经存在，要替换吗?\n替换后它原来的定义和保存的数据都不再保留。";
  const std::string several =
      "有 2 个花名册名为“B历史测试”：B历史测试（编号 5，SA）、B历史测试（编号 6，demo）。\n";
  struct Case {
    const char* typed;
    int selected;
    std::initializer_list<bool> answers;
    std::string said;
    int replaced;  // -1: nothing
  };
  // The list holds ids 5, 6 and 7 at indices 0, 1 and 2. With nothing selected, or index 2, which
  // is no namesake, save-as lists both namesakes and asks to pick one or rename. Index 1 or 0 asks
  // about that roster alone by id and owner, and replaces it only on yes. A name held by one
  // roster is asked about even with nothing selected.
  const Case cases[] = {
      {"B历史测试", -1, {}, several + "请在列表中点选要替换的一个，或另起一个名称。", -1},
      {"B历史测试", 2, {}, several + "请在列表中点选要替换的一个，或另起一个名称。", -1},
      {"B历史测试", 1, {true}, "花名册“B历史测试（编号 6，demo）" + lost, 6},
      {"B历史测试", 0, {false}, "花名册“B历史测试（编号 5，SA）" + lost, -1},
      {"人员名单", -1, {true}, "花名册“人员名单（编号 7，demo）" + lost, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.selected));
    ui_->Clear();
    ui_->ScriptAnswers(c.answers);
    TRosterListRecord record;
    record.IsSave = true;
    // Save-as returns true only when it replaces a roster.
    EXPECT_EQ(ConfirmSaveAs(record, list, c.typed, true, c.selected), c.replaced > 0);
    EXPECT_EQ(said(), std::vector<std::string>{c.said});
    EXPECT_EQ(record.Overwrite ? record.SaveMCID : -1, c.replaced);
  }

  // AskReplaceRoster cannot choose among namesakes and asks for another name. With one roster of
  // the name it trims the typed name, asks, and returns that id on yes.
  ui_->Clear();
  EXPECT_EQ(AskReplaceRoster("B历史测试"), -1);
  EXPECT_EQ(said(), std::vector<std::string>{several + "不能确定替换哪一个，请另起一个名称。"});
  ui_->Clear();
  ui_->ScriptAnswers({true});
  EXPECT_EQ(AskReplaceRoster(" 人员名单 "), 7);
  EXPECT_EQ(said(), std::vector<std::string>{"花名册“人员名单（编号 7，demo）" + lost});
}

// One rule decides "the same name" for the lists, the questions and the receive: the store's
// (letters without case, blanks at the end not counted); the lists tell namesakes apart by the
// id and owner they read with the list, with no query per entry.
TEST_F(DesignerTest, RostersOfOneNameAreFoundByTheStoresRuleAndLabelledFromTheListsRead) {
  const struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"Staff", "staff", true},    {"Staff  ", "STAFF", true},    {"Staff", " Staff", false},
      {"工资表", "工资表 ", true}, {"工资表", "工资表　", false}, {"工资表", "工资", false},
  };
  // Case is ignored and trailing ASCII blanks are dropped. A leading blank, or a trailing
  // full-width blank, makes a different name.
  for (const Case& c : cases) EXPECT_EQ(SameRosterName(c.a, c.b), c.same) << c.a << "|" << c.b;

  for (const auto& [id, owner, name] :
       {std::tuple{5, "SA", "Staff "}, std::tuple{6, "demo", "staff"},
        std::tuple{7, "demo", "工资表"}})
    DMConn().Connection().Execute(
        "INSERT INTO Pub_MCExInfo (OwnerUser, MCID, MCOrder, MCName, ClsID, IsPublic) VALUES "
        "(:O, :I, :I, :N, '01', 1)",
        {db::DbValue(owner), db::DbValue(id), db::DbValue(name)});
  const std::vector<TRosterListEntry> list = LoadDesignRosterList();
  connection_->FailAt(0);
  // Only the namesakes, "Staff " with its blank and "staff", get an id and owner. The connection
  // must run no statement while labelling.
  EXPECT_EQ(RosterListLabels(list),
            (std::vector<std::string>{"Staff （编号 5，SA）", "staff（编号 6，demo）", "工资表"}));
  EXPECT_EQ(connection_->Count(), 0) << ::testing::PrintToString(connection_->Log());
  ui_->Clear();
  TRosterListRecord record;
  // STAFF matches two rosters and nothing is selected, so save-as refuses and lists them.
  EXPECT_FALSE(ConfirmSaveAs(record, list, "STAFF", true));
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(MessageTexts()[0].rfind("有 2 个花名册名为“STAFF”", 0), 0u) << MessageTexts()[0];
}

TEST_F(DesignerTest, PropertyDialogRules) {
  struct Tick {
    const char* useModal;
    std::vector<bool> ticked;
  };
  const Tick ticks[] = {
      {",人员管理,保险管理,", {true, false, false, true, false}},
      {",", {false, false, false, false, false}},
      {"人员管理", {false, false, false, false, false}},
  };
  // ModalTicked ticks a module only when UseModal holds it between commas, so a bare name ticks
  // nothing.
  for (const Tick& t : ticks) {
    std::vector<bool> ticked;
    for (const auto& entry : ModalEntries()) ticked.push_back(ModalTicked(t.useModal, entry));
    EXPECT_EQ(ticked, t.ticked) << t.useModal;
  }
  // ComposeUseModal wraps the names in commas and writes an empty list as a single comma.
  EXPECT_EQ(ComposeUseModal({}), ",");
  EXPECT_EQ(ComposeUseModal({"人员管理", "合同管理"}), ",人员管理,合同管理,");

  // SortTextOf gives the stored text of the chosen P_Sort row. An unknown id, or a cleared choice,
  // gives an empty text. SortDescription only tells empty from non-empty.
  DMConn().Connection().Execute("INSERT INTO P_Sort VALUES (4, '按编号', 'CondRowCount=1')");
  SortChoice choice;
  choice.ok = true;
  choice.sortId = 4;
  EXPECT_EQ(SortTextOf(choice), "CondRowCount=1");
  choice.sortId = 5;
  EXPECT_EQ(SortTextOf(choice), "");
  choice.sortId = 4;
  choice.cleared = true;
  EXPECT_EQ(SortTextOf(choice), "");
  EXPECT_EQ(SortDescription(""), "默认人员顺序");
  EXPECT_EQ(SortDescription("x"), "指定的人员顺序");

  // ConfirmProperty trims the name and refuses a blank one with an error message under an error
  // caption.
  TRosterPropertyRecord record;
  record.Name = "  ";
  EXPECT_FALSE(ConfirmProperty(record));
  ASSERT_EQ(ui_->Messages().size(), 1u);
  EXPECT_EQ(ui_->Messages()[0].text, "名称不能为空");
  EXPECT_EQ(ui_->Messages()[0].caption, "错误");
  EXPECT_EQ(ui_->Messages()[0].icon, MessageIcon::Error);
  record.Name = " 名 ";
  EXPECT_TRUE(ConfirmProperty(record));
  EXPECT_EQ(record.Name, "名");

  // A stored roster renamed to the name of another listed one keeps it only on yes; an unchanged
  // name is not asked about, nor is a roster not stored yet (its save asks).
  for (int id : {1, 2})
    DMConn().Connection().Execute(
        "INSERT INTO Pub_MCExInfo (OwnerUser, MCID, MCOrder, MCName, ClsID, IsPublic) VALUES "
        "(:O, :I, :I, :N, '01', 1)",
        {db::DbValue(Pub().UserName), db::DbValue(id),
         db::DbValue(std::string("名册") + std::to_string(id))});
  // Renaming stored roster 1 to the name of roster 2 asks: no refuses, yes accepts. Keeping the
  // old name, or renaming a roster not yet stored (MCID -1), asks nothing, so there are two
  // questions in all.
  ui_->Clear();
  ui_->ScriptAnswers({false, true});
  record.MCID = 1;
  record.Name = "名册2";
  EXPECT_FALSE(ConfirmProperty(record, "名册1"));
  EXPECT_TRUE(ConfirmProperty(record, "名册1"));
  record.Name = "名册1";
  EXPECT_TRUE(ConfirmProperty(record, "名册1"));
  record.MCID = -1;
  record.Name = "名册2";
  EXPECT_TRUE(ConfirmProperty(record, "未命名名册"));
  ASSERT_EQ(ui_->Events().size(), 2u);
  EXPECT_EQ(ui_->Events()[0].text,
            "已有名为“名册2”的花名册，两个花名册将同名，只能靠编号区分。仍使用这个名称吗?");
}

}  // namespace
}  // namespace tolvaren
