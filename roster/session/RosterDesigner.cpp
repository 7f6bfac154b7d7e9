/*
 * Holds the editing logic of the roster designer over a sheet: opening, saving and leaving a
 * roster, guarded row and column shifts, copying and pasting cell definitions, roster properties
 * and print settings. The sheet shows cells and formats, while info_ keeps the definitions
 * (Items), the band marker rows and the roster's bounds. Every edit that moves cells must move
 * Items and the markers the same way, so each shift runs the line check, the sheet shift, the
 * definition move, the band move, the size change and AfterShift in that order. Most edits set
 * info_.Modified, which AskSave and CloseQuery read before a roster is left.
 */
#include "roster/session/RosterDesigner.h"

#include <algorithm>
#include <exception>

#include "foundation/seams/UiHost.h"
#include "foundation/utils/QXStrUtils.h"
#include "roster/model/RosterName.h"
#include "roster/model/RosterStore.h"
#include "roster/sql/SqlText.h"

namespace tolvaren {

namespace {

constexpr const char* kCaption = "提示";
constexpr const char* kAskSave = "数据已经改变，要保存吗？";
// The sheet's own refusals of a shift.
constexpr const char* kCannotInsert = "表格末尾已有内容，不能在此插入";
constexpr const char* kUnmergeFirst = "请先撤消合并的单元格";

// The messages of a guarded row or column edit, in the order they are checked.
struct LineTexts {
  // Said, in turn, when nothing is selected, when more than one line is, when a merge crosses the
  // line, and when the sheet has several selection blocks.
  const char* none;
  const char* several;
  const char* merged;
  const char* blocks;
};
constexpr LineTexts kInsertRow{"请选择需要插入行的位置", "插入时只能选择一行",
                               "发现合并的单元格，不允许插入", "能选择多个块时，不允许插入"};
constexpr LineTexts kInsertCol{"请选择需要插入列的位置", "插入时只能选择一列",
                               "发现合并的单元格，不允许插入", "能选择多个块时，不允许插入"};
constexpr LineTexts kDeleteRow{"请选择需要删除的行", "删除时只能选择一行",
                               "发现合并的单元格，不允许删除", "能选择多个块时，不允许删除"};
constexpr LineTexts kDeleteCol{"请选择需要删除的列", "只能选择一列", "发现合并的单元格，不允许删除",
                               "能选择多个块时，不允许删除"};

// The bands whose marker rows move with inserted and deleted rows; the title stays on top.
constexpr int kMovingBands[] = {bndHeader, bndData, bndFooter};

}  // namespace

// ---------------------------------------------------------------- clipboard

std::unique_ptr<TMCMemoryItem> CloneMemoryItem(const TMCMemoryItem& item) {
  // The copy is made for the item's own kind and then takes the source's values through Assign.
  auto copy = NewMemoryItem(item.MemoryType());
  copy->Assign(item);
  return copy;
}

void TMCDeisgnClipBoard::SetItem(const TMCMemoryItem& source) {
  Item = CloneMemoryItem(source);
}

// Copied items keep their place relative to the block's top-left cell: an item at row 7, column 4
// of a block starting at row 5, column 3 is kept at 2, 1. Item holds the active cell's definition
// when that cell lies in the block, and IsEmpty is true when no definition does.
void TMCDeisgnClipBoard::CopyBlock(const TMCMemoryItems& items, const CellRange& block,
                                   int activeRow, int activeCol) {
  block_.clear();
  Item.reset();
  blockRows_ = block.Rows();
  blockCols_ = block.Cols();
  for (const auto& item : items) {
    if (!block.Contains(item->Row, item->Col)) continue;
    if (item->Row == activeRow && item->Col == activeCol && !Item) SetItem(*item);
    auto copy = CloneMemoryItem(*item);
    copy->Row -= block.row1;
    copy->Col -= block.col1;
    block_.push_back(std::move(copy));
  }
  IsEmpty = block_.empty();
}

// Offsets are those stored by CopyBlock; the result is nullptr for a cell of the block with no
// definition.
const TMCMemoryItem* TMCDeisgnClipBoard::At(int dRow, int dCol) const {
  for (const auto& item : block_)
    if (item->Row == dRow && item->Col == dCol) return item.get();
  return nullptr;
}

// ---------------------------------------------------------------- designer

TRosterDesigner::TRosterDesigner(TF1Book6& sheet, TDesignerDialogs& dialogs)
    : sheet_(sheet), dialogs_(dialogs), info_(&sheet), format_(sheet) {
  // Printing defaults; PrepareReport points the report at the sheet again and loads the roster's
  // own print settings before use.
  report_.F1Book = &sheet_;
  report_.PrinterTitle = "花名册";
  report_.PreviewFormCaption = "打印预览";
  report_.SetRowCountPerPage(30);
  report_.AutoPageBreak = true;
  report_.SetAutoCalcRowCount(true);
}

std::string TRosterDesigner::Caption() const {
  std::string caption = "高级花名册设计器 - " + RosterNameShown(info_.MCName);
  // A roster not yet stored (MCID 0 or less) shows no number.
  if (info_.MCID > 0) caption += "（编号 " + std::to_string(info_.MCID) + "）";
  return caption;
}

void TRosterDesigner::Say(const char* text) {
  CurrentUiHost().ShowMessage(text, kCaption, MessageIcon::Information);
}

// ---- rosters

bool TRosterDesigner::OpenRoster(int mcid) {
  bool found = false;
  try {
    // A load that throws leaves the designer on its current roster and returns false; a missing
    // roster starts a new one, also returning false.
    found = info_.LoadRosterInfo(mcid);
  } catch (const std::exception& e) {
    // The definition and the sheet are as they were; nothing of them is lost.
    CurrentUiHost().ShowMessage(std::string("不能打开花名册：") + e.what(), kCaption,
                                MessageIcon::Warning);
    return false;
  }
  if (!found) {
    CurrentUiHost().ShowMessage("花名册不存在（可能已被删除），现在新建一个花名册", kCaption,
                                MessageIcon::Information);
    NewRoster();
    return false;
  }
  info_.DrawMarkers();  // a layout stored without some marker gets it back
  info_.ApplyDesignOptions();
  WriteColumnHeadings();
  // Loading counts as no change, so leaving right after opening asks nothing.
  info_.Modified = false;
  return true;
}

void TRosterDesigner::NewRoster() {
  info_.NewRoster();
  info_.ApplyDesignOptions();
  WriteColumnHeadings();
  info_.Modified = false;
}

bool TRosterDesigner::AskSave() {
  // True only when saving is allowed, something changed and the user answers yes; MayLeaveRoster
  // then saves, and a failed save keeps the roster open.
  return CanSave && info_.Modified && CurrentUiHost().AskYesNo(kAskSave, kCaption);
}

bool TRosterDesigner::MayLeaveRoster() {
  if (!AskSave()) return true;
  return Save();
}

bool TRosterDesigner::CloseQuery() {
  if (!CanSave || !info_.Modified) return true;
  // Yes closes only when the save succeeds; Cancel keeps the window open.
  switch (CurrentUiHost().AskYesNoCancel(kAskSave, kCaption)) {
    case Answer::Yes:
      return Save();
    case Answer::No:
      return true;
    case Answer::Cancel:
      break;
  }
  return false;
}

bool TRosterDesigner::FileNew() {
  if (!MayLeaveRoster()) return false;
  NewRoster();
  return true;
}

bool TRosterDesigner::FileOpen() {
  TRosterListRecord record;
  record.IsSave = false;
  record.Name = info_.MCName;
  record.EditedMCID = info_.MCID;
  // The list dialog comes first, so cancelling it never prompts for saving; OpenRoster reports its
  // own failures, so its result is not passed on.
  if (!dialogs_.ShowRosterList(record)) return false;
  if (!MayLeaveRoster()) return false;
  OpenRoster(record.MCID);
  return true;
}

bool TRosterDesigner::Save() {
  // Stored as it is, but the user learns now why its Excel output would fail.
  if (const std::string overlong = OverlongCellText(sheet_); !overlong.empty())
    CurrentUiHost().ShowMessage(overlong + "，输出为 Excel 时会失败。", kCaption,
                                MessageIcon::Warning);
  // A roster never stored goes through the save-as dialog.
  return info_.IsNew() ? SaveAs() : SaveExisting();
}

bool TRosterDesigner::SaveExisting() {
  // What another window stored meanwhile is not undone unseen.
  bool theirs = false;
  // When the merge is refused and theirs is set, the roster is reloaded from its stored state; in
  // both refused cases nothing is saved.
  if (!MergeOtherSaves(info_, theirs)) {
    if (theirs) OpenRoster(info_.MCID);
    return false;
  }
  return SaveExistingRoster(info_);
}

bool TRosterDesigner::SaveAs() {
  TRosterListRecord record;
  record.IsSave = true;
  record.Name = info_.MCName;
  record.IsPublic = info_.IsPublic;
  record.EditedMCID = info_.MCID;
  if (!dialogs_.ShowRosterList(record)) return false;
  // Overwriting an existing roster passes its MCID; otherwise kNewRosterID is passed.
  return SaveRosterAs(info_, record.Name, record.IsPublic,
                      record.Overwrite ? record.SaveMCID : kNewRosterID);
}

bool TRosterDesigner::SaveNew(const std::string& name, bool isPublic, int replaceMCID) {
  // A positive replaceMCID overwrites that roster; otherwise the roster is stored as new.
  if (replaceMCID > 0) return SaveRosterAs(info_, name, isPublic, replaceMCID);
  return SaveRoster(info_, "01", name, isPublic, 0, kNewRosterID);
}

// ---- rows and columns

bool TRosterDesigner::LineCrossedByMerge(bool rows, int line) const {
  // Example: for row 3, a merge over rows 3 to 4 crosses it and a merge within row 3 alone does
  // not; columns are checked the same way.
  const CellRange band =
      rows ? CellRange{line, 1, line, kSheetMaxCols} : CellRange{1, line, kSheetMaxRows, line};
  for (const CellRange& m : sheet_.Content().merges.Intersecting(band))
    if (rows ? (m.row1 != line || m.row2 != line) : (m.col1 != line || m.col2 != line)) return true;
  return false;
}

int TRosterDesigner::CheckLine(bool rows, bool insert) {
  const LineTexts& texts =
      rows ? (insert ? kInsertRow : kDeleteRow) : (insert ? kInsertCol : kDeleteCol);
  std::vector<int> list;
  // Counts whole selected lines. The first failing check is said and 0 is returned, which callers
  // take as a refusal because lines start at 1.
  const int count = rows ? format_.GetSelectedRows(list, 0, false, true)
                         : format_.GetSelectedCols(list, 0, false, true);
  if (count == 0) {
    Say(texts.none);
    return 0;
  }
  if (count > 1) {
    Say(texts.several);
    return 0;
  }
  if (LineCrossedByMerge(rows, list.front())) {
    Say(texts.merged);
    return 0;
  }
  if (sheet_.SelectionCount() > 1) {
    Say(texts.blocks);
    return 0;
  }
  return list.front();
}

bool TRosterDesigner::Shift(bool rows, bool insert, int line) {
  // The shift acts on the line of a single selected cell; the old selection and active cell are
  // put back only when the sheet refuses.
  const CellRange selected = sheet_.Selection(0);
  const int activeRow = sheet_.Row();
  const int activeCol = sheet_.Col();
  if (rows) {
    sheet_.SetSelection(line, 1, line, 1);
  } else {
    sheet_.SetSelection(1, line, 1, line);
  }
  const int kind = rows ? kShiftRows : kShiftCols;
  try {
    if (insert) {
      sheet_.InsertCells(kind);
    } else {
      sheet_.DeleteCells(kind);
    }
  } catch (const SheetError&) {
    sheet_.SetSelection(selected.row1, selected.col1, selected.row2, selected.col2);
    sheet_.SetActiveCell(activeRow, activeCol);
    Say(insert ? kCannotInsert : kUnmergeFirst);
    return false;
  }
  return true;
}

void TRosterDesigner::AfterShift() {
  // Definitions pushed off the end of the sheet have no cell any more.
  std::vector<const TMCMemoryItem*> gone;
  for (const auto& item : info_.Items)
    if (item->Row > kSheetMaxRows || item->Col > kSheetMaxCols) gone.push_back(item.get());
  // Removed after the loop so that Items is not changed while it is walked; the markers are then
  // redrawn at the bands' current TopRow values.
  for (const auto* item : gone) info_.Items.Remove(item);
  info_.DeleteMarkerObjects();
  info_.DrawMarkers();
  info_.Modified = true;
}

// Example: inserting at row 5 moves an item at row 5 to 6 and leaves one at 4; deleting row 5
// removes the item at 5 and moves one at 7 to 6.
void TRosterDesigner::MoveDefinitions(bool rows, int line, bool inserted) {
  std::vector<const TMCMemoryItem*> gone;
  for (const auto& item : info_.Items) {
    int& at = rows ? item->Row : item->Col;
    if (inserted) {
      if (at >= line) ++at;
    } else if (at == line) {
      gone.push_back(item.get());
    } else if (at > line) {
      --at;
    }
  }
  for (const auto* item : gone) info_.Items.Remove(item);
}

// Keeps the designer's bounds and the sheet's equal.
void TRosterDesigner::SetSheetSize(int maxRow, int maxCol) {
  info_.MaxRow = maxRow;
  info_.MaxCol = maxCol;
  sheet_.SetMaxRow(maxRow);
  sheet_.SetMaxCol(maxCol);
}

void TRosterDesigner::InsertRow() {
  const int row = CheckLine(true, true);
  if (row == 0) return;
  // Inserting above row 2 is refused even when the line checks pass.
  if (row < 2) {
    Say("行数必须大于 1");
    return;
  }
  if (!Shift(true, true, row)) return;
  MoveDefinitions(true, row, true);
  // A band whose marker row is at or below the inserted row moves down with it.
  for (int band : kMovingBands)
    if (info_.Bands[band].TopRow >= row) ++info_.Bands[band].TopRow;
  // A row inserted below the roster does not lengthen it.
  if (row <= info_.MaxRow && info_.MaxRow < kSheetMaxRows)
    SetSheetSize(info_.MaxRow + 1, info_.MaxCol);
  AfterShift();
}

void TRosterDesigner::DeleteRow() {
  const int row = CheckLine(true, false);
  if (row == 0) return;
  // Every band's marker row refuses deletion, the title's included.
  for (int band = bndTitle; band <= bndFooter; ++band) {
    if (info_.Bands[band].TopRow == row) {
      Say("数据标志行,不能删除！");
      return;
    }
  }
  const int dataTop = info_.Bands[bndData].TopRow;
  const int footerTop = info_.Bands[bndFooter].TopRow;
  // Example: a data marker at 5 and a footer marker at 7 leave row 6 as the only data row, so
  // deleting it is refused.
  if (row > dataTop && row < footerTop && footerTop - dataTop == 2) {
    Say("数据行,至少需要保留一行！");
    return;
  }
  if (!Shift(true, false, row)) return;
  MoveDefinitions(true, row, false);
  for (int band : kMovingBands)
    if (info_.Bands[band].TopRow > row) --info_.Bands[band].TopRow;
  // Only a row of the roster shortens it.
  if (row <= info_.MaxRow && info_.MaxRow > 1) SetSheetSize(info_.MaxRow - 1, info_.MaxCol);
  AfterShift();
}

void TRosterDesigner::InsertCol() {
  const int col = CheckLine(false, true);
  if (col == 0) return;
  if (!Shift(false, true, col)) return;
  MoveDefinitions(false, col, true);
  if (col <= info_.MaxCol && info_.MaxCol < kSheetMaxCols)
    SetSheetSize(info_.MaxRow, info_.MaxCol + 1);
  AfterShift();
  // Headings are numbers, so each column after the shifted one needs its heading rewritten.
  WriteColumnHeadings();
}

void TRosterDesigner::DeleteCol() {
  const int col = CheckLine(false, false);
  if (col == 0) return;
  if (!Shift(false, false, col)) return;
  MoveDefinitions(false, col, false);
  if (col <= info_.MaxCol && info_.MaxCol > 1) SetSheetSize(info_.MaxRow, info_.MaxCol - 1);
  AfterShift();
  WriteColumnHeadings();
}

void TRosterDesigner::WriteColumnHeadings() {
  // Headings stop at the sheet's column count or kSheetMaxCols, whichever is smaller.
  for (int col = 1; col <= sheet_.MaxCol() && col <= kSheetMaxCols; ++col)
    sheet_.SetColHeading(col, std::to_string(col));
}

// ---- definitions

std::vector<CellRange> TRosterDesigner::ClippedSelection() const {
  std::vector<CellRange> ranges;
  for (int i = 0; i < sheet_.SelectionCount(); ++i) {
    // Example: a selection of rows 18 to 40 with MaxRow 20 becomes rows 18 to 20, and one lying
    // wholly beyond the roster is dropped.
    CellRange r = sheet_.Selection(i);
    r.row2 = std::min(r.row2, info_.MaxRow);
    r.col2 = std::min(r.col2, info_.MaxCol);
    r.row1 = std::max(r.row1, 1);
    r.col1 = std::max(r.col1, 1);
    if (r.row1 <= r.row2 && r.col1 <= r.col2) ranges.push_back(r);
  }
  return ranges;
}

void TRosterDesigner::DeleteDefinitionsIn(const CellRange& range) {
  std::vector<const TMCMemoryItem*> gone;
  for (const auto& item : info_.Items)
    if (range.Contains(item->Row, item->Col)) gone.push_back(item.get());
  for (const auto* item : gone) info_.Items.Remove(item);
}

bool TRosterDesigner::PasteCells(PasteKind kind, const PasteSource& source,
                                 bool definitionsFollow) {
  const std::optional<CellRange> area = sheet_.PasteArea(source);
  if (!area) return false;  // nothing to paste, as the sheet's own paste says nothing
  // Only a paste that brings content, not format alone, and does not carry definitions asks before
  // definitions in the area are lost; answering no pastes nothing.
  if (kind != PasteKind::Format && !definitionsFollow) {
    int defined = 0;
    for (const auto& item : info_.Items)
      if (area->Contains(item->Row, item->Col)) ++defined;
    if (defined > 0 &&
        !CurrentUiHost().AskYesNo("粘贴的区域中有 " + std::to_string(defined) +
                                      " 个单元格已定义了条件，粘贴后它们的条件将被删除，"
                                      "只留下粘贴的内容。要继续吗？",
                                  kCaption))
      return false;
  }
  try {
    switch (kind) {
      case PasteKind::TextAndFormat:
        sheet_.PasteFromSource(source, 1);
        break;
      case PasteKind::Text:
        sheet_.PasteFromSource(source, 2);
        break;
      case PasteKind::Format:
        sheet_.PasteFromSource(source, 3);
        break;
    }
  } catch (const SheetError&) {
    return false;  // the sheet pasted nothing
  }
  // Definitions go only after the sheet has pasted, so a refused paste keeps them.
  info_.Modified = true;
  if (kind != PasteKind::Format && !definitionsFollow) DeleteDefinitionsIn(*area);
  if (kind != PasteKind::Text && UnmergeDataRowsIn(*area))
    Say("粘贴的合并区域不能跨过数据行，已经取消这些合并");
  return true;
}

bool TRosterDesigner::UnmergeDataRowsIn(const CellRange& area) {
  // Data rows lie strictly between the data and footer markers: markers at 5 and 9 give rows 6 to
  // 8.
  const int first = info_.Bands[bndData].TopRow + 1;
  const int last = info_.Bands[bndFooter].TopRow - 1;
  const CellRange selection = sheet_.Selection(0);
  const int activeRow = sheet_.Row(), activeCol = sheet_.Col();
  bool changed = false;
  for (int row = std::max(first, area.row1); row <= std::min(last, area.row2); ++row) {
    for (int col = area.col1; col <= area.col2; ++col) {
      const std::optional<CellRange> merged = sheet_.MergedArea(row, col);
      if (!merged) continue;
      sheet_.SetSelection(merged->row1, merged->col1, merged->row2, merged->col2);
      CellFormat unmerge = TF1Book6::BlankFormat();
      unmerge.merge.Set(false);
      sheet_.ApplyFormat(unmerge);
      changed = true;
    }
  }
  // Selection and active cell are restored only when a merge was undone, since only then was the
  // selection moved.
  if (changed) {
    sheet_.SetSelection(selection.row1, selection.col1, selection.row2, selection.col2);
    sheet_.SetActiveCell(activeRow, activeCol);
  }
  return changed;
}

void TRosterDesigner::CopyDefinitions() {
  clipBoard_.CopyBlock(info_.Items, sheet_.Selection(0), sheet_.Row(), sheet_.Col());
}

void TRosterDesigner::PasteDefinitions() {
  info_.Modified = true;
  const CellRange target = sheet_.Selection(0);
  const int blockRows = clipBoard_.BlockRows();
  const int blockCols = clipBoard_.BlockCols();
  // As the sheet pastes: the block repeated when the selection is a whole multiple of it,
  // else once at the selection's first cell.
  const bool tiled = target.Rows() % blockRows == 0 && target.Cols() % blockCols == 0;
  // Example: a 2 by 1 block with a 6 by 3 selection tiles (6 % 2 and 3 % 1 are 0), giving a 6 by 3
  // area; a 5 by 3 selection does not tile, giving 2 by 1. The area is then cut at the roster's
  // bounds.
  const int rows = tiled ? target.Rows() : blockRows;
  const int cols = tiled ? target.Cols() : blockCols;
  CellRange area{target.row1, target.col1, std::min(target.row1 + rows - 1, info_.MaxRow),
                 std::min(target.col1 + cols - 1, info_.MaxCol)};
  if (area.row1 > area.row2 || area.col1 > area.col2) return;
  // Definitions already in the area go even when the clipboard holds none, so pasting an empty
  // block clears them.
  DeleteDefinitionsIn(area);
  if (clipBoard_.IsEmpty) return;
  for (int row = area.row1; row <= area.row2; ++row) {
    for (int col = area.col1; col <= area.col2; ++col) {
      const TMCMemoryItem* source =
          clipBoard_.At((row - target.row1) % blockRows, (col - target.col1) % blockCols);
      if (!source) continue;
      auto item = CloneMemoryItem(*source);
      item->Row = row;
      item->Col = col;
      info_.Items.Add(std::move(item));
    }
  }
}

void TRosterDesigner::ClearDefinitions() {
  info_.Modified = true;
  for (const CellRange& range : ClippedSelection()) DeleteDefinitionsIn(range);
}

bool TRosterDesigner::ClearValueFormat() {
  if (!CurrentUiHost().AskYesNo("确认要删除吗？", kCaption)) return false;
  info_.Modified = true;
  sheet_.Clear(kClearAll);
  return true;
}

void TRosterDesigner::ClearAll() {
  // Definitions are cleared only after the user confirmed clearing values and formats.
  if (ClearValueFormat()) ClearDefinitions();
}

// ---- properties and view options

TRosterPropertyRecord TRosterDesigner::PropertyRecord() const {
  TRosterPropertyRecord record;
  record.MCID = info_.MCID;
  record.Name = info_.MCName;
  record.Descript = info_.Descript;
  record.MaxRow = info_.MaxRow;
  record.MaxCol = info_.MaxCol;
  record.IsPublic = info_.IsPublic;
  record.UseModal = info_.UseModal;
  record.SortFields = info_.SortFields;
  record.ShowGridLine = info_.ShowGridLine;
  record.ShowZeroValue = info_.ShowZeroValue;
  return record;
}

void TRosterDesigner::EditProperties() {
  TRosterPropertyRecord record = PropertyRecord();
  if (dialogs_.ShowRosterProperty(record)) ApplyProperties(record);
}

bool TRosterDesigner::ApplyProperties(const TRosterPropertyRecord& record) {
  // Checked before clamping: the roster must still reach the footer marker row.
  if (record.MaxRow < info_.Bands[bndFooter].TopRow) {
    Say("最小行数不能小于页脚位置");
    return false;
  }
  const int maxRow = std::clamp(record.MaxRow, 1, kSheetMaxRows);
  const int maxCol = std::clamp(record.MaxCol, 1, kSheetMaxCols);
  const CellRange selected = sheet_.Selection(0);
  const int activeRow = sheet_.Row();
  const int activeCol = sheet_.Col();
  auto unmerge = [this](const CellRange& range) {
    sheet_.SetSelection(range.row1, range.col1, range.row2, range.col2);
    CellFormat format = TF1Book6::BlankFormat();
    format.merge.Set(false);
    sheet_.ApplyFormat(format);
  };
  // Merged areas that the new bounds would cut are undone.
  if (maxCol != info_.MaxCol)
    unmerge({1, std::min(maxCol, info_.MaxCol) + 1, kSheetMaxRows, std::max(maxCol, info_.MaxCol)});
  // Example: cutting MaxCol from 10 to 8, or raising it from 8 to 10, undoes merges in columns 9
  // to 10 on every row; rows are handled the same way.
  if (maxRow != info_.MaxRow)
    unmerge({std::min(maxRow, info_.MaxRow) + 1, 1, std::max(maxRow, info_.MaxRow), kSheetMaxCols});
  // The unmerging moved the selection, so it is put back.
  sheet_.SetSelection(selected.row1, selected.col1, selected.row2, selected.col2);
  sheet_.SetActiveCell(activeRow, activeCol);

  // Definitions outside the roster would never be filled, yet would be saved.
  DeleteDefinitionsIn({maxRow + 1, 1, kSheetMaxRows + 1, kSheetMaxCols + 1});
  // The ranges reach past the sheet's last row and column, so everything beyond the new bounds is
  // covered.
  DeleteDefinitionsIn({1, maxCol + 1, kSheetMaxRows + 1, kSheetMaxCols + 1});

  // The name is stored without surrounding blanks.
  info_.MCName = TrimBlanks(record.Name);
  info_.Descript = record.Descript;
  info_.IsPublic = record.IsPublic;
  info_.UseModal = record.UseModal;
  info_.SortFields = record.SortFields;
  info_.ShowGridLine = record.ShowGridLine;
  info_.ShowZeroValue = record.ShowZeroValue;
  sheet_.SetShowGridLines(info_.ShowGridLine);
  sheet_.SetShowZeroValues(info_.ShowZeroValue);
  SetSheetSize(maxRow, maxCol);
  WriteColumnHeadings();
  info_.Modified = true;
  return true;
}

void TRosterDesigner::SetShowGridLine(bool show) {
  info_.ShowGridLine = show;
  sheet_.SetShowGridLines(show);
  info_.Modified = true;
}

void TRosterDesigner::SetShowZeroValue(bool show) {
  info_.ShowZeroValue = show;
  sheet_.SetShowZeroValues(show);
  info_.Modified = true;
}

// ---- printing

void TRosterDesigner::PrepareReport() {
  report_.F1Book = &sheet_;
  report_.SetMaxRow(info_.MaxRow);
  report_.SetMaxCol(info_.MaxCol);
  report_.SetFixedRow(0);
  report_.SetFixedCol(0);
  report_.PrintGridLine = false;
  report_.PrintGridLineNoFixedRect = false;
  // The roster's stored print settings are loaded after the fixed values above.
  report_.LoadPrintSettings(info_.PrintSetup);
  // The export name is the roster's name made into a valid file name.
  report_.ExportName = TQXStrUtils().ValidFileName("花名册 " + info_.MCName, false);
}

bool TRosterDesigner::StoreReportSettings() {
  // Starts from the stored text and compares after saving, so Modified is set only when printing
  // changed a setting; the result tells whether it did.
  std::string text = info_.PrintSetup;
  report_.SavePrintSettings(text);
  if (text == info_.PrintSetup) return false;
  info_.PrintSetup = text;
  info_.Modified = true;
  return true;
}

}  // namespace tolvaren
