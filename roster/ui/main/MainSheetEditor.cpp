/*
 * Implements the sheet commands of TMainSheetEditor on a TF1Book6 and the TFormatF1Book bound to
 * it. Each insert and delete command first runs its checks, which refuse with an information box,
 * then changes the sheet inside Guarded and adjusts MaxRow or MaxCol, the roster's own extent.
 * UniteCols merges runs of equal text and records each merge in united_, so that UnuniteCols can
 * split exactly those; without such records it splits vertical one-column merges and refills their
 * cells. FindNext keeps one SheetFind in finder_ between calls, for as long as the searched text
 * stays the same.
 */
#include "roster/ui/main/MainSheetEditor.h"

#include <algorithm>
#include <vector>

#include "foundation/seams/UiHost.h"

namespace tolvaren {

namespace {

// Every refusal of a command goes out through this information box under the "提示" caption.
void Say(const char* text) {
  CurrentUiHost().ShowMessage(text, "提示", MessageIcon::Information);
}

// The guard of the control's commands: a refusal of the control is swallowed without a message.
template <class Body>
void Guarded(Body&& body) {
  // Only SheetError is caught; any other exception passes on to the caller.
  try {
    body();
  } catch (const SheetError&) {
  }
}

}  // namespace

bool TMainSheetEditor::MergeCrosses(const CellRange& range) const {
  // True when any merged area of the sheet overlaps the range, even by one cell.
  return !sheet_.Content().merges.Intersecting(range).empty();
}

int TMainSheetEditor::CheckInsert(bool rows) {
  std::vector<int> list;
  // count is the number of selected rows or columns, and list receives their numbers.
  const int count = rows ? format_.GetSelectedRows(list, 0, false, true)
                         : format_.GetSelectedCols(list, 0, false, true);
  if (count == 0) {
    Say(rows ? "请选择需要插入行的位置" : "请选择需要插入列的位置");
    return 0;
  }
  if (count > 1) {
    Say(rows ? "插入时只能选择一行" : "插入时只能选择一列");
    return 0;
  }
  // Rows and columns count from 1, so 0 stays free as the refusal value.
  const int line = list.front();
  // The check covers the whole width (or height) of the sheet, so a merge anywhere along the line
  // refuses the insert.
  const CellRange range =
      rows ? CellRange{line, 1, line, kSheetMaxCols} : CellRange{1, line, kSheetMaxRows, line};
  if (MergeCrosses(range)) {
    Say("发现合并的单元格，不允许插入");
    return 0;
  }
  // The check for several blocks comes last, after the row or column and its merges were checked.
  if (sheet_.SelectionCount() > 1) {
    Say("能选择多个块时，不允许插入");
    return 0;
  }
  return line;
}

void TMainSheetEditor::InsertRow() {
  const int row = CheckInsert(true);
  if (row == 0) return;
  Guarded([&] {
    sheet_.SetSelection(row, 1, row, kSheetMaxCols);
    // Row 20 of a roster with MaxRow 20 is inside it, so MaxRow becomes 21; an insert at row 25
    // leaves it at 20. The roster grows only while MaxRow is below kSheetMaxRows.
    sheet_.InsertCells(3);
    // A row inserted below the roster's last row does not lengthen it.
    if (row <= sheet_.MaxRow() && sheet_.MaxRow() < kSheetMaxRows)
      sheet_.SetMaxRow(sheet_.MaxRow() + 1);
    // The new row takes an empty heading.
    sheet_.SetRowHeading(row, "");
  });
}

void TMainSheetEditor::InsertCol() {
  const int col = CheckInsert(false);
  if (col == 0) return;
  Guarded([&] {
    sheet_.SetSelection(1, col, kSheetMaxRows, col);
    // As for rows: an insert at or left of MaxCol widens the roster by one column, up to
    // kSheetMaxCols.
    sheet_.InsertCells(4);
    if (col <= sheet_.MaxCol() && sheet_.MaxCol() < kSheetMaxCols)
      sheet_.SetMaxCol(sheet_.MaxCol() + 1);
    sheet_.SetColHeading(col, "");
  });
}

void TMainSheetEditor::DeleteRow() {
  std::vector<int> list;
  if (format_.GetSelectedRows(list, 0, false, true) == 0) {
    Say("请选择需要删除的行");
    return;
  }
  // The first selected block, read before the delete, gives the rows that are counted out of
  // MaxRow.
  const CellRange block = sheet_.Selection(0);
  // The merge check spans from the first to the last selected row across the whole width.
  if (MergeCrosses({list.front(), 1, list.back(), kSheetMaxCols})) {
    Say("发现合并的单元格，不允许删除");
    return;
  }
  if (sheet_.SelectionCount() > 1) {
    Say("能选择多个块时，不允许删除");
    return;
  }
  Guarded([&] {
    // MaxRow is read before DeleteCells so that the count uses the roster's length as it stood.
    const int maxRow = sheet_.MaxRow();
    sheet_.DeleteCells(3);
    // Only rows of the roster shorten it; deleting every row leaves one.
    const int inside = std::max(0, std::min(block.row2, maxRow) - block.row1 + 1);
    sheet_.SetMaxRow(std::max(1, maxRow - inside));
  });
}

void TMainSheetEditor::DeleteCol() {
  std::vector<int> list;
  if (format_.GetSelectedCols(list, 0, false, true) == 0) {
    Say("请选择需要删除的列");
    return;
  }
  const CellRange block = sheet_.Selection(0);
  if (MergeCrosses({1, list.front(), kSheetMaxRows, list.back()})) {
    Say("发现合并的单元格，不允许删除");
    return;
  }
  if (sheet_.SelectionCount() > 1) {
    Say("能选择多个块时，不允许删除");
    return;
  }
  Guarded([&] {
    const int maxCol = sheet_.MaxCol();
    sheet_.DeleteCells(4);
    // The same count on columns: for example, MaxCol 10 with columns 9..12 deleted gives inside 2,
    // and MaxCol becomes 8.
    const int inside = std::max(0, std::min(block.col2, maxCol) - block.col1 + 1);
    sheet_.SetMaxCol(std::max(1, maxCol - inside));
  });
}

void TMainSheetEditor::Lock() {
  const int row = sheet_.Row();
  const int col = sheet_.Col();
  if (row < 1 || row > sheet_.MaxRow() || col < 1 || col > sheet_.MaxCol()) return;
  const CellRange first = sheet_.Selection(0);
  // A whole row is selected when the first block spans columns 1 to kSheetMaxCols. With the active
  // cell at (5,3), that freezes 5 rows and 2 columns; otherwise it freezes 4 rows and 2 columns.
  const bool wholeRow = first.col1 == 1 && first.col2 == kSheetMaxCols;
  sheet_.SetFixedRows(wholeRow ? row : row - 1);
  sheet_.SetFixedCols(col - 1);
}

void TMainSheetEditor::Unlock() {
  sheet_.SetFixedRows(0);
  sheet_.SetFixedCols(0);
  // Scrolls back to the top-left corner once nothing is frozen.
  sheet_.SetTopRow(1);
  sheet_.SetLeftCol(1);
}

void TMainSheetEditor::UniteCols(int titleRows) {
  const CellRange block = sheet_.Selection(0);
  const int maxRow = sheet_.MaxRow();
  // With no row below the title rows there is nothing to unite.
  if (titleRows >= maxRow) return;
  // Columns of the block past MaxCol are left out.
  const int lastCol = std::min(block.col2, sheet_.MaxCol());
  for (int col = block.col1; col <= lastCol; ++col) {
    // start and text describe the run under way, from the first row below the title rows.
    int start = titleRows + 1;
    std::string text = sheet_.FormattedText(start, col);
    auto mergeRun = [&](int end) {
      const CellRange run{start, col, end, col};
      // Single-cell runs, blank text and runs that touch an existing merge are skipped, so no
      // merge is crossed or widened.
      if (end <= start || text.empty() || MergeCrosses(run)) return;
      sheet_.SetSelection(run.row1, run.col1, run.row2, run.col2);
      CellFormat merge;
      merge.merge.Set(true);
      sheet_.ApplyFormat(merge);
      // Each merge made is recorded for UnuniteCols.
      united_.push_back(run);
    };
    // With titleRows 2 and rows 3..7 reading A, A, B, B, B: row 5 differs, so rows 3..4 are merged
    // and the run restarts at 5. The final mergeRun after the loop merges 5..7.
    for (int row = start + 1; row <= maxRow; ++row) {
      std::string here = sheet_.FormattedText(row, col);
      if (here == text) continue;
      mergeRun(row - 1);
      start = row;
      text = std::move(here);
    }
    mergeRun(maxRow);
  }
  // The merges moved the selection; it returns to the first cell.
  sheet_.SetSelection(1, 1, 1, 1);
}

void TMainSheetEditor::UnuniteCols(int titleRows) {
  const CellRange block = sheet_.Selection(0);
  const int maxRow = sheet_.MaxRow();
  if (titleRows >= maxRow) return;
  const int lastCol = std::min(block.col2, sheet_.MaxCol());
  auto split = [&](const CellRange& merged) {
    sheet_.SetSelection(merged.row1, merged.col1, merged.row2, merged.col2);
    CellFormat unmerge;
    unmerge.merge.Set(false);
    sheet_.ApplyFormat(unmerge);
  };
  // Ours: the cells under them kept their own entries, so the sheet is as it was.
  bool ours = false;
  // Each recorded merge in the block's columns is dropped from united_. It is split only when the
  // sheet still holds a merged area exactly equal to it, since the sheet may have been filled or
  // opened since. Records for other columns stay.
  std::erase_if(united_, [&](const CellRange& run) {
    if (run.col1 < block.col1 || run.col1 > lastCol) return false;
    const auto area = sheet_.MergedArea(run.row1, run.col1);
    if (area && *area == run) {
      split(run);
      ours = true;
    }
    return true;
  });
  // The fallback runs only when no recorded merge was split.
  for (int col = block.col1; col <= lastCol && !ours; ++col) {
    int row = titleRows + 1;
    while (row < maxRow) {
      const auto area = sheet_.MergedArea(row, col);
      // Cells outside any merge, one-row areas and areas wider than one column are stepped over;
      // an area is skipped as a whole, past its last row.
      if (!area || area->row2 == area->row1 || area->col1 != area->col2) {
        row = area ? area->row2 + 1 : row + 1;
        continue;
      }
      const CellRange merged = *area;
      // The text sits in the area's top cell and is read before the split.
      const std::string text = sheet_.EntryAt(merged.row1, merged.col1);
      split(merged);
      // Only cells the split left empty get the top cell's text; cells with their own entry keep
      // it.
      for (int r = merged.row1 + 1; r <= merged.row2; ++r)
        if (sheet_.EntryAt(r, col).empty()) sheet_.SetEntryAt(r, col, text);
      row = merged.row2 + 1;
    }
  }
  sheet_.SetSelection(1, 1, 1, 1);
}

std::optional<std::pair<int, int>> TMainSheetEditor::FindNext(const std::string& text) {
  // A search starts on the first call, after ResetFind, or when the text changes; otherwise the
  // search under way continues from its last hit.
  if (!finder_ || text != findText_) {
    findText_ = text;
    // The search covers only the roster's area, 1..MaxRow by 1..MaxCol, as it stands when the
    // search starts.
    finder_.emplace(sheet_.Find(text, 1, 1, sheet_.MaxRow(), sheet_.MaxCol()));
  }
  if (auto hit = finder_->Next()) return hit;
  // Dropping the finder makes the next call start a new search from the beginning.
  finder_.reset();
  Say("查找完毕！！！");
  return std::nullopt;
}

}  // namespace tolvaren
