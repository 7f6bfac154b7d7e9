#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/sheet/TF1Book6.h"
#include "report/book/F1BookReport.h"
#include "roster/model/MCExInfo.h"
#include "roster/session/DesignDialogs.h"
#include "roster/sheetformat/TFormatF1Book.h"

namespace tolvaren {

class TMCTextParamList;
class TvoFields;
class TvoTables;

// The copied cell definitions: the active cell's (Item) and those of the whole copied block at
// their offsets from its top-left cell.
class TMCDeisgnClipBoard {
 public:
  std::unique_ptr<TMCMemoryItem> Item;
  bool IsEmpty = true;

  // A new item of the source's kind, assigned from it, replaces Item.
  void SetItem(const TMCMemoryItem& source);

  // Takes the definitions of block (its cells only) from items; the active cell's becomes Item.
  void CopyBlock(const TMCMemoryItems& items, const CellRange& block, int activeRow, int activeCol);
  int BlockRows() const { return blockRows_; }
  int BlockCols() const { return blockCols_; }
  // The definition copied at (row, col) of the block, 0-based offsets; null when none.
  const TMCMemoryItem* At(int dRow, int dCol) const;

 private:
  std::vector<std::unique_ptr<TMCMemoryItem>> block_;  // Row and Col hold the offsets
  int blockRows_ = 1;
  int blockCols_ = 1;
};

// A copy of item of its own kind.
std::unique_ptr<TMCMemoryItem> CloneMemoryItem(const TMCMemoryItem& item);

// The roster designer without its window: the layout sheet (the window's), the roster's
// definition over it, and everything the designer's actions do to them. Questions and messages
// go through the UiHost, the two roster dialogs through dialogs.
class TRosterDesigner {
 public:
  TRosterDesigner(TF1Book6& sheet, TDesignerDialogs& dialogs);
  TRosterDesigner(const TRosterDesigner&) = delete;
  TRosterDesigner& operator=(const TRosterDesigner&) = delete;

  TF1Book6& Sheet() { return sheet_; }
  TMCExInfo& Info() { return info_; }
  // The window's caption: the roster's name and, once stored, its id, by which the questions
  // about rosters of one name tell them apart.
  std::string Caption() const;
  TFormatF1Book& FormatBook() { return format_; }
  TMCDeisgnClipBoard& ClipBoard() { return clipBoard_; }
  // voRep: the report over the layout sheet with the designer's settings.
  TvoF1BookReport& Report() { return report_; }

  // Handed on to the cell definition dialog; not owned.
  const TMCTextParamList* TextParams = nullptr;
  TvoFields* Fields = nullptr;
  TvoTables* Tables = nullptr;
  bool ShowWizard = false;
  // Whether the operator may save (the save action is enabled): only then is he asked to save.
  bool CanSave = true;

  // ---- Rosters ----
  // Opens roster mcid. A roster that is not stored opens a new roster with a message; a layout
  // that cannot be read is refused with a message and the designer keeps what it had. True
  // when the roster was opened.
  bool OpenRoster(int mcid);
  void NewRoster();
  // "数据已经改变，要保存吗？" when there are edits the operator may save; true for yes.
  bool AskSave();
  // Before the designer leaves the roster (new, open): true when it may, that is nothing to
  // save, the user said no, or the save succeeded.
  bool MayLeaveRoster();
  // Closing: yes/no/cancel; true when the window may close.
  bool CloseQuery();
  // "新建": leave the roster, then a new one; false when the user kept the roster.
  bool FileNew();
  // "打开...": the roster list, leave the roster, open the chosen one; true when the roster was
  // left, whether the chosen one opened or not (a missing one leaves a new roster).
  bool FileOpen();
  bool Save();
  bool SaveExisting();
  bool SaveAs();
  // A new roster as the wizard names it; over roster replaceMCID when that is above 0 (the user
  // said to replace the roster of that name).
  bool SaveNew(const std::string& name, bool isPublic, int replaceMCID = 0);

  // ---- Layout ----
  void InsertRow();
  void DeleteRow();
  void InsertCol();
  void DeleteCol();
  // After the sheet's copy: the definitions of the copied block.
  void CopyDefinitions();
  // What the sheet's paste takes from its clipboard.
  enum class PasteKind { TextAndFormat, Text, Format };
  // The sheet's paste into the selection. Text pasted over defined cells takes their place
  // whole: the user is asked, and their definitions go on yes; on no nothing is pasted. With
  // definitionsFollow (the definitions are pasted next) nobody is asked. A pasted merge that
  // reaches into the data band's rows is undone, and the user told: it would hide cells of
  // every person. False when nothing was pasted.
  bool PasteCells(PasteKind kind, const PasteSource& source, bool definitionsFollow = false);
  // The copied definitions into the selection (clipped to the roster).
  void PasteDefinitions();
  // The definitions of the selection (clipped to the roster) removed.
  void ClearDefinitions();
  // "文字+格式" of the delete menu: asks; true when the user said yes and the cells were cleared.
  bool ClearValueFormat();
  // "全部" of the delete menu: texts, formats and definitions, only on yes.
  void ClearAll();
  // "名册属性": the property dialog, applied on OK.
  void EditProperties();
  // Applies a confirmed property record; false (with its message) when it is refused.
  bool ApplyProperties(const TRosterPropertyRecord& record);
  TRosterPropertyRecord PropertyRecord() const;
  void SetShowGridLine(bool show);
  void SetShowZeroValue(bool show);
  // "1", "2", ... over the columns 1 to MaxCol.
  void WriteColumnHeadings();
  void SetModified() { info_.Modified = true; }

  // ---- Printing ----
  // Before page setup, preview and print: the roster's ranges and its print settings.
  void PrepareReport();
  // The report's settings into the roster; Modified only when the text changed. True then.
  bool StoreReportSettings();

 private:
  void Say(const char* text);
  // The whole row (column) the selection holds, or 0 after the message that says why not.
  int CheckLine(bool rows, bool insert);
  bool LineCrossedByMerge(bool rows, int line) const;
  // Selects the line's first cell and shifts; false when the sheet refused (nothing changed).
  bool Shift(bool rows, bool insert, int line);
  // The definitions after an inserted line move on; those on a deleted line go, those after it
  // move back.
  void MoveDefinitions(bool rows, int line, bool inserted);
  void AfterShift();
  std::vector<CellRange> ClippedSelection() const;
  void DeleteDefinitionsIn(const CellRange& range);
  // Unmerges the merged areas within area that reach into the data band's rows; true when any.
  bool UnmergeDataRowsIn(const CellRange& area);
  void SetSheetSize(int maxRow, int maxCol);

  TF1Book6& sheet_;
  TDesignerDialogs& dialogs_;
  TMCExInfo info_;
  TFormatF1Book format_;
  TMCDeisgnClipBoard clipBoard_;
  TvoF1BookReport report_;
};

}  // namespace tolvaren
