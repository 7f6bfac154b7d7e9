#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sheet/TF1Book6.h"
#include "roster/sheetformat/TFormatF1Book.h"

namespace tolvaren {

// The sheet editing commands of the main roster window on its visible sheet, without widgets:
// inserting and deleting rows and columns with their checks, freezing, uniting column data and
// the find under way. Refusals are information boxes ("提示") through the UiHost.
class TMainSheetEditor {
 public:
  explicit TMainSheetEditor(TF1Book6& sheet) : sheet_(sheet), format_(sheet) {}

  TF1Book6& Sheet() { return sheet_; }
  TFormatF1Book& Format() { return format_; }

  void InsertRow();
  void InsertCol();
  // MaxRow (MaxCol) loses the deleted rows (columns) that lay inside it, and stays at least 1.
  void DeleteRow();
  void DeleteCol();

  // Freezes the rows above and the columns left of the active cell (the active row too when a
  // whole row is selected); nothing when the active cell is outside 1..MaxRow, 1..MaxCol.
  void Lock();
  void Unlock();

  // Merges runs of equal shown text down each column of the first selected block, below the
  // titleRows title and header rows. Blank cells make no run, and a run that meets a merged
  // area is left as it is, so that no merge of the sheet is crossed or widened.
  void UniteCols(int titleRows);
  // Splits in each column of the first selected block the merges that UniteCols made there, so
  // that the sheet is as before. When it made none there that still stand (the sheet was filled
  // or opened since), every vertical merge of one column is split, its text written into the
  // cells it left blank.
  void UnuniteCols(int titleRows);

  // The next hit of text over rows 1..MaxRow, columns 1..MaxCol: a new search when none is
  // under way or the text differs. With no further hit the search ends and "查找完毕！！！" is
  // shown, so the next call starts over.
  std::optional<std::pair<int, int>> FindNext(const std::string& text);
  // Ends the search under way (the find dialog was shown or closed).
  void ResetFind() { finder_.reset(); }
  const std::string& FindText() const { return findText_; }

 private:
  bool MergeCrosses(const CellRange& range) const;
  // The checks shared by the four commands; the single row or column, or 0 after a refusal.
  int CheckInsert(bool rows);

  TF1Book6& sheet_;
  TFormatF1Book format_;
  // The merges UniteCols made and no UnuniteCols has split yet.
  std::vector<CellRange> united_;
  std::string findText_;
  std::optional<SheetFind> finder_;
};

}  // namespace tolvaren
