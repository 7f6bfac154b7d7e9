/*
 * Checks how a TF1Book6 sheet handles single cells. It covers the rule that decides whether typed
 * text is stored as a number or as text, and how number formats apply to multi-line values. It
 * also covers formula results, refused formulas, recalculation with cycle detection, sizes and
 * bounds, sparse storage, user-event callbacks and find. Most tests build a fresh sheet per case,
 * so no state carries between them. FormulaResults reuses one sheet and rewrites a single cell.
 */
#include <gtest/gtest.h>

#include "platform/sheet/TF1Book6.h"

namespace tolvaren {
namespace {

// A stored number is kept in its own shortest form, so "-12.50" reads back as "-12.5". Text stays
// text when it has leading zeros, more than 15 digits, a space, a trailing letter, a leading "=",
// or the "@" format, or when its value overflows a double.
TEST(SheetCells, EntryRuleDecidesNumberOrText) {
  struct Case {
    const char* text;
    const char* format;
    int type;
    const char* raw;
  };
  const Case cases[] = {
      {"123", "", kCellNumber, "123"},
      {"-12.50", "", kCellNumber, "-12.5"},
      {"0.5", "", kCellNumber, "0.5"},
      {"0", "", kCellNumber, "0"},
      {"1e3", "", kCellNumber, "1000"},
      {"+1.5", "", kCellNumber, "1.5"},
      {".5", "", kCellNumber, "0.5"},
      {"1e400", "", kCellText, "1e400"},                        // beyond a double
      {"1e-400", "", kCellNumber, "0"},                         // below one: zero, as C reads it
      {"123456789012345", "", kCellNumber, "123456789012345"},  // 15 digits
      {"1234567890123456", "", kCellText, "1234567890123456"},  // 16 digits
      {"110105194912310021", "", kCellText, "110105194912310021"},  // identity number
      {"11010519491231002X", "", kCellText, "11010519491231002X"},
      {"007", "", kCellText, "007"},
      {"-007", "", kCellText, "-007"},
      {"123", "@", kCellText, "123"},
      {" 12", "", kCellText, " 12"},
      {"12a", "", kCellText, "12a"},
      {"=1+1", "", kCellText, "=1+1"},  // text put is never a formula
      {"张三", "", kCellText, "张三"},
  };
  for (const auto& c : cases) {
    TF1Book6 sheet;
    // An empty format means the default. SetNumberFormat acts on the current selection, so the
    // cell must be selected first.
    if (*c.format) {
      sheet.SetSelection(2, 3, 2, 3);
      sheet.SetNumberFormat(c.format);
    }
    sheet.SetText(2, 3, c.text);
    EXPECT_EQ(sheet.CellType(2, 3), c.type) << c.text;
    EXPECT_EQ(sheet.Text(2, 3), c.raw) << c.text;
  }
}

// The values of a history range, one a line, show in the item's number format as a single
// value does; any other text shows as it is.
TEST(SheetCells, LinesOfNumbersTakeTheNumberFormat) {
  struct Case {
    const char* text;
    const char* format;
    const char* shown;
  };
  // "4961.8" under "0.00" shows "4961.80" and an empty line stays empty. A single non-numeric
  // line, the "@" format or a date format leaves every line as typed.
  const Case cases[] = {
      {"4961.8\n3209.65\n2944.6", "0.00", "4961.80\n3209.65\n2944.60"},
      {"4961.8\n\n2944.6", "0.00", "4961.80\n\n2944.60"},
      {"1,234.5\n-2", "#,##0.00", "1,234.50\n-2.00"},
      {"4961.8\n3209.65", "", "4961.8\n3209.65"},
      {"4961.8\n科员", "0.00", "4961.8\n科员"},
      {"4961.8\n3209.65", "@", "4961.8\n3209.65"},
      {"40000\n40001", "yyyy-mm-dd", "40000\n40001"},
  };
  for (const auto& c : cases) {
    TF1Book6 sheet;
    if (*c.format) {
      sheet.SetSelection(1, 1, 1, 1);
      sheet.SetNumberFormat(c.format);
    }
    sheet.SetText(1, 1, c.text);
    EXPECT_EQ(sheet.FormattedText(1, 1), c.shown) << c.text << " in " << c.format;
  }
}

// The numbers are 1200.50, 800 and -100, so the sum is 1900.5. "0012", the 18-character identity
// numbers and the empty value stay text, so COUNT gives 3.
TEST(SheetCells, FilledColumnSumsNumbersAndKeepsIdentityNumbers) {
  // As the fill writes values it read from the database, then a total under them.
  TF1Book6 sheet;
  const char* values[] = {"1200.50",           "800", "0012", "110105194912310021", "-100", "",
                          "320101198001011234"};
  // i = 0..6 writes rows 3..9 of column 2, which is B3:B9 in the formulas below.
  for (int i = 0; i < 7; ++i) sheet.SetText(3 + i, 2, values[i]);
  sheet.SetFormula(10, 2, "Sum(B3:B9)");
  sheet.SetFormula(11, 2, "COUNT(B3:B9)");
  sheet.Recalc();
  EXPECT_DOUBLE_EQ(sheet.Number(10, 2), 1900.5);
  EXPECT_EQ(sheet.FormattedText(10, 2), "1900.5");
  EXPECT_EQ(sheet.Text(11, 2), "3");
  EXPECT_EQ(sheet.Text(6, 2), "110105194912310021");
  EXPECT_EQ(sheet.Text(9, 2), "320101198001011234");
  EXPECT_EQ(sheet.Text(5, 2), "0012");
  // A negated type marks a formula cell, here one with a numeric result.
  EXPECT_EQ(sheet.CellType(10, 2), -kCellNumber);
}

// A1:A3 hold 10, 20 and 30, A4 holds text, and D2 holds an error. SUM, MAX and COUNT skip the
// text, while arithmetic on it gives #VALUE!. COUNT skips the error, but SUM passes it on, and
// AVERAGE of an empty range divides by zero.
TEST(SheetCells, FormulaResults) {
  TF1Book6 sheet;
  sheet.SetNumber(1, 1, 10);
  sheet.SetNumber(2, 1, 20);
  sheet.SetNumber(3, 1, 30);
  sheet.SetText(4, 1, "x");
  sheet.SetNumber(1, 4, 5);
  sheet.SetFormula(2, 4, "A1/0");
  sheet.SetNumber(3, 4, 7);
  struct Case {
    const char* formula;
    const char* text;
  };
  const Case cases[] = {
      {"=Sum(A1:A4)", "60"},          {"=AVERAGE(A1:A3)", "20"},  {"=Max(A1:A4)", "30"},
      {"=Min(A1:A3)", "10"},          {"=COUNT(A1:A4)", "3"},     {"=A1+A2*2", "50"},
      {"=(A1+A2)*2", "60"},           {"=-A1/4", "-2.5"},         {"=A1/0", "#DIV/0!"},
      {"=A4+1", "#VALUE!"},           {"=A1&\"元\"", "10元"},     {"=SUM(A1:A3,5)", "65"},
      {"=AVERAGE(C1:C3)", "#DIV/0!"}, {"=$A$1+A$2", "30"},        {"=A1>5", "1"},
      {"=COUNT(D1:D3)", "2"},         {"=SUM(D1:D3)", "#DIV/0!"}, {"=COUNT(A1:A4,D2)", "3"},
  };
  for (const auto& c : cases) {
    // Unlike SetFormula, SetEntryAt takes the leading "=", and EntryAt returns the entry
    // unchanged.
    sheet.SetEntryAt(5, 2, c.formula);
    EXPECT_EQ(sheet.FormattedText(5, 2), c.text) << c.formula;
    EXPECT_EQ(sheet.EntryAt(5, 2), c.formula);
  }
  // The last case was COUNT, which gives a number. A division by zero turns the same cell into a
  // formula error.
  EXPECT_EQ(sheet.CellType(5, 2), -kCellNumber);
  sheet.SetFormula(5, 2, "A1/0");
  EXPECT_EQ(sheet.CellType(5, 2), -kCellError);
}

// Each refusal must come before the cell is touched, so "keep" survives every bad entry.
TEST(SheetCells, BadFormulasAreRefusedAndChangeNothing) {
  TF1Book6 sheet;
  sheet.SetText(1, 1, "keep");
  for (const char* bad : {"=SUM(A1", "=FOO(A1)", "=1+", "=A1:B", "=\"open", "=1 2", "=A0"}) {
    EXPECT_THROW(sheet.SetEntryAt(1, 1, bad), SheetError) << bad;
    EXPECT_EQ(sheet.Text(1, 1), "keep");
  }
}

// No Recalc call is made here: setting C1 alone updates both dependents, 4+1=5 then 5*2=10, and 9
// gives 20. Pointing C1 back at A1 closes the loop A1→B1→C1→A1.
TEST(SheetCells, RecalculatesAfterEditsAndDetectsCycles) {
  TF1Book6 sheet;
  sheet.SetFormula(1, 1, "B1*2");
  sheet.SetFormula(1, 2, "C1+1");
  sheet.SetText(1, 3, "4");
  EXPECT_EQ(sheet.Text(1, 1), "10");
  sheet.SetText(1, 3, "9");
  EXPECT_EQ(sheet.Text(1, 1), "20");
  sheet.SetFormula(1, 3, "A1");
  EXPECT_EQ(sheet.Text(1, 1), "#CYCLE!");
}

TEST(SheetCells, AllowFormulasOffKeepsTypedFormulaAsText) {
  TF1Book6 sheet;
  sheet.SetAllowFormulas(false);
  sheet.SetEntryAt(1, 1, "=1+2");
  EXPECT_EQ(sheet.CellType(1, 1), kCellText);
  EXPECT_EQ(sheet.Text(1, 1), "=1+2");
}

// Column 27 follows Z, hence "AA". The bounds kSheetMaxRows and kSheetMaxCols are inclusive, index
// 0 is refused, and SetMaxRow clamps to the sheet limit.
TEST(SheetCells, RowsColumnsAndLimits) {
  TF1Book6 sheet;
  EXPECT_EQ(sheet.RowHeight(5), kDefaultRowHeight);
  EXPECT_EQ(sheet.ColWidth(5), kDefaultColWidth);
  sheet.SetRowHeight(5, 350);
  sheet.SetColWidth(5, 2000);
  sheet.SetRowHidden(6, true);
  sheet.SetColHidden(7, true);
  EXPECT_EQ(sheet.RowHeight(5), 350);
  EXPECT_EQ(sheet.ColWidth(5), 2000);
  EXPECT_TRUE(sheet.RowHidden(6));
  EXPECT_TRUE(sheet.ColHidden(7));
  EXPECT_FALSE(sheet.RowHidden(5));
  EXPECT_EQ(sheet.RowHeading(3), "3");
  EXPECT_EQ(sheet.ColHeading(27), "AA");
  sheet.SetRowHeading(3, "");
  sheet.SetColHeading(2, "2");
  EXPECT_EQ(sheet.RowHeading(3), "");
  EXPECT_EQ(sheet.ColHeading(2), "2");
  sheet.SetText(kSheetMaxRows, kSheetMaxCols, "corner");
  EXPECT_EQ(sheet.Text(kSheetMaxRows, kSheetMaxCols), "corner");
  EXPECT_THROW(sheet.SetText(kSheetMaxRows + 1, 1, "x"), SheetError);
  EXPECT_THROW(sheet.SetText(1, kSheetMaxCols + 1, "x"), SheetError);
  EXPECT_THROW(sheet.Text(0, 1), SheetError);
  sheet.SetMaxRow(100000);
  EXPECT_EQ(sheet.MaxRow(), kSheetMaxRows);
}

// Setting empty text removes the cell from storage rather than keeping an empty entry.
TEST(SheetCells, SparseStorageFollowsTheCellsUsed) {
  TF1Book6 sheet;
  sheet.SetText(60000, 200, "far");
  EXPECT_EQ(sheet.Content().CellCount(), 1u);
  sheet.SetText(60000, 200, "");
  EXPECT_EQ(sheet.Content().CellCount(), 0u);
}

// Only user-action methods fire callbacks; SetSelection does not. OnKeyDown and OnEndEdit get
// their arguments by reference, so they can rewrite the key, the text or the cancel flag.
TEST(SheetCells, EventsFireOnUserActionsOnly) {
  TF1Book6 sheet;
  int selChanges = 0, dbl = 0;
  sheet.OnSelChange = [&] { ++selChanges; };
  sheet.OnDblClick = [&](int r, int c) { dbl = r * 1000 + c; };
  sheet.OnEndEdit = [](std::string& text, bool& cancel) {
    if (text == "no") cancel = true;
    text += "!";
  };
  int lastKey = 0;
  sheet.OnKeyDown = [&](int& key, int) {
    lastKey = key;
    key = 0;
  };
  sheet.SetSelection(2, 2, 3, 3);
  EXPECT_EQ(selChanges, 0);
  sheet.UserSelect(4, 4, 4, 4, false);
  EXPECT_EQ(selChanges, 1);
  sheet.DblClick(4, 4);
  // The handler encodes the click as r*1000+c, so (4,4) gives 4004.
  EXPECT_EQ(dbl, 4004);
  int key = 46;
  sheet.KeyDown(key, 0);
  EXPECT_EQ(lastKey, 46);
  EXPECT_EQ(key, 0);

  sheet.StartEdit(false, true, true);
  sheet.SetEditText("yes");
  EXPECT_TRUE(sheet.EndEdit());
  EXPECT_EQ(sheet.Text(4, 4), "yes!");
  sheet.StartEdit(true, true, true);
  sheet.SetEditText("no");
  // A cancelled edit returns false and leaves the earlier value in place.
  EXPECT_FALSE(sheet.EndEdit());
  EXPECT_EQ(sheet.Text(4, 4), "yes!");
  // An edit under way is kept when the sheet is committed before writing.
  sheet.StartEdit(false, false, false);
  sheet.SetEditText("typed");
  // CommitEdit runs the OnEndEdit handler too, hence the appended "!".
  sheet.CommitEdit();
  EXPECT_EQ(sheet.Text(4, 4), "typed!");
}

TEST(SheetCells, FindWalksRowByRow) {
  TF1Book6 sheet;
  sheet.SetText(1, 3, "张三");
  sheet.SetText(2, 1, "李张三");
  sheet.SetText(2, 2, "abc");
  sheet.SetText(9, 9, "张三");  // outside the range
  // Matches come in row-major order, so (1,3) precedes (2,1). A match only needs to contain the
  // text, as "李张三" does.
  auto find = sheet.Find("张三", 1, 1, 5, 5);
  EXPECT_EQ(find.Next(), std::make_pair(1, 3));
  EXPECT_EQ(find.Next(), std::make_pair(2, 1));
  EXPECT_EQ(find.Next(), std::nullopt);
  auto ascii = sheet.Find("ABC", 1, 1, 5, 5);
  // ASCII letters match regardless of case.
  EXPECT_EQ(ascii.Next(), std::make_pair(2, 2));
  sheet.SetActiveCell(40, 30);
  sheet.ShowActiveCell();
  // ShowActiveCell scrolls so that the active cell becomes the top-left visible cell.
  EXPECT_EQ(sheet.TopRow(), 40);
  EXPECT_EQ(sheet.LeftCol(), 30);
}

}  // namespace
}  // namespace tolvaren
