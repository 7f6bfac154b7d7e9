#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/sheet/CellFormat.h"
#include "platform/sheet/SheetClipboard.h"
#include "platform/sheet/SheetContent.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/TextMeasure.h"

namespace tolvaren {

class CalculatedSheet;
class TF1Book6;
class WidthMemo;

// A search for a text over a rectangle, row by row; each Next gives the following hit.
class SheetFind {
 public:
  SheetFind(const TF1Book6& sheet, std::string text, CellRange range);
  // The next cell whose shown text contains the text (ASCII letters without case), or none.
  std::optional<std::pair<int, int>> Next();

 private:
  const TF1Book6* sheet_;
  std::string text_;
  CellRange range_;
  int row_;
  int col_;
};

// The spreadsheet model: cells, formats, merges, sizes in twips, page breaks, selection blocks,
// the shared clipboard, drawing objects, formulas and workbook files. The fill, the report
// engine and the exports use it alone; windows show it through the Qt view.
//
// Rows and columns count from 1; a sheet has at most 65536 rows and 256 columns, stored
// sparsely (memory follows the cells used). Operations that cannot be done throw SheetError and
// leave the sheet as it was.
//
// The programmatic operations fire no events. The view calls the user-facing operations
// (UserSelect, DblClick, EndEdit, MouseUp, KeyDown), which fire the callbacks.
class TF1Book6 {
 public:
  TF1Book6();
  TF1Book6(const TF1Book6&) = delete;
  TF1Book6& operator=(const TF1Book6&) = delete;

  // ---- Cells ----
  // The raw text: a text as stored, a number (or a formula's result) in General form.
  std::string Text(int row, int col) const;
  // Puts text by the entry rule: text that reads as a number becomes a number, unless the
  // cell's number format is "@", the text has a leading zero, or more than 15 significant
  // digits (identity numbers stay text). Never makes a formula. An empty text clears the value.
  void SetText(int row, int col, std::string_view text);
  // The text as shown: the value rendered with the cell's number format.
  std::string FormattedText(int row, int col) const;
  // The colour a number format section asks for ("[Red]"), if any.
  std::optional<std::uint32_t> FormattedColor(int row, int col) const;
  // formula with or without the leading "="; refused (SheetError) when it does not parse.
  void SetFormula(int row, int col, std::string_view formula);
  // "=" and the formula, or empty.
  std::string FormulaText(int row, int col) const;
  double Number(int row, int col) const;
  void SetNumber(int row, int col, double value);
  // 0 empty, 1 number, 2 text, 3 logical, 4 error; a formula gives the negative code of its
  // result.
  int CellType(int row, int col) const;
  // The cell as typed: "=" formula, else the raw text. Setting it takes "=" as a formula when
  // AllowFormulas is on, else as SetText.
  std::string EntryAt(int row, int col) const;
  void SetEntryAt(int row, int col, std::string_view entry);
  // The same for the active cell (`Entry`).
  std::string Entry() const { return EntryAt(content_.activeRow, content_.activeCol); }
  void SetEntry(std::string_view entry) {
    SetEntryAt(content_.activeRow, content_.activeCol, entry);
  }

  // ---- Rows and columns ----
  std::string RowHeading(int row) const;  // the row number unless set
  void SetRowHeading(int row, std::string_view text);
  std::string ColHeading(int col) const;  // the column letters unless set
  void SetColHeading(int col, std::string_view text);
  int RowHeight(int row) const;
  void SetRowHeight(int row, int twips);
  int ColWidth(int col) const;
  void SetColWidth(int col, int twips);
  bool RowHidden(int row) const;
  void SetRowHidden(int row, bool hidden);
  bool ColHidden(int col) const;
  void SetColHidden(int col, bool hidden);

  // ---- Properties ----
  int Row() const { return content_.activeRow; }
  void SetRow(int row) { SetActiveCell(row, content_.activeCol); }
  int Col() const { return content_.activeCol; }
  void SetCol(int col) { SetActiveCell(content_.activeRow, col); }
  int MaxRow() const { return content_.view.maxRow; }
  void SetMaxRow(int value);
  int MaxCol() const { return content_.view.maxCol; }
  void SetMaxCol(int value);
  int FixedRows() const { return content_.view.fixedRows; }
  void SetFixedRows(int value);
  int FixedCols() const { return content_.view.fixedCols; }
  void SetFixedCols(int value);
  int TopRow() const { return content_.view.topRow; }
  void SetTopRow(int value);
  int LeftCol() const { return content_.view.leftCol; }
  void SetLeftCol(int value);
  int SelStartRow() const { return content_.selection.front().row1; }
  int SelStartCol() const { return content_.selection.front().col1; }
  int SelEndRow() const { return content_.selection.front().row2; }
  int SelEndCol() const { return content_.selection.front().col2; }
  int SelectionCount() const { return static_cast<int>(content_.selection.size()); }
  // The view flags: stored, written to workbook files, read by the view and the printing.
  SheetView& View() { return content_.view; }
  const SheetView& View() const { return content_.view; }
  bool ShowGridLines() const { return content_.view.showGridLines; }
  void SetShowGridLines(bool v) { content_.view.showGridLines = v; }
  bool ShowZeroValues() const { return content_.view.showZeroValues; }
  void SetShowZeroValues(bool v) { content_.view.showZeroValues = v; }
  int ShowSelections() const { return content_.view.showSelections; }
  void SetShowSelections(int v) { content_.view.showSelections = v; }
  bool AllowDesigner() const { return content_.view.allowDesigner; }
  void SetAllowDesigner(bool v) { content_.view.allowDesigner = v; }
  bool AllowDelete() const { return content_.view.allowDelete; }
  void SetAllowDelete(bool v) { content_.view.allowDelete = v; }
  bool AllowEditHeaders() const { return content_.view.allowEditHeaders; }
  void SetAllowEditHeaders(bool v) { content_.view.allowEditHeaders = v; }
  bool AllowFormulas() const { return content_.view.allowFormulas; }
  void SetAllowFormulas(bool v) { content_.view.allowFormulas = v; }
  bool AllowInCellEditing() const { return content_.view.allowInCellEditing; }
  void SetAllowInCellEditing(bool v) { content_.view.allowInCellEditing = v; }
  bool AllowFillRange() const { return content_.view.allowFillRange; }
  void SetAllowFillRange(bool v) { content_.view.allowFillRange = v; }
  bool AllowMoveRange() const { return content_.view.allowMoveRange; }
  void SetAllowMoveRange(bool v) { content_.view.allowMoveRange = v; }
  bool EnterMovesDown() const { return content_.view.enterMovesDown; }
  void SetEnterMovesDown(bool v) { content_.view.enterMovesDown = v; }
  int HdrHeight() const { return content_.view.hdrHeight; }
  void SetHdrHeight(int twips) { content_.view.hdrHeight = twips; }
  int HdrWidth() const { return content_.view.hdrWidth; }
  void SetHdrWidth(int twips) { content_.view.hdrWidth = twips; }
  // The number format of the active cell; setting it applies it to the selection (an invalid
  // format is refused).
  std::string NumberFormat() const;
  void SetNumberFormat(std::string_view format);

  // ---- Selection ----
  // Selects one block and makes its top-left cell active. A block grows to cover every merged
  // area it touches. A whole row is columns 1 to 256, a whole column rows 1 to 65536.
  void SetSelection(int row1, int col1, int row2, int col2);
  // Adds a further block (the active cell stays).
  void AddSelection(int row1, int col1, int row2, int col2);
  // Bounds of selected block i (from 0).
  CellRange Selection(int index) const;
  // Makes the cell active and selects it (with its merged area).
  void SetActiveCell(int row, int col);

  // In-cell editing state for the view: started with the three start-editing flags (clear the
  // text first, in-cell editing, arrow keys leave the editor).
  struct EditState {
    bool active = false;
    int row = 0, col = 0;
    bool clear = false, inCell = false, arrowsExit = false;
    std::string text;  // what the editor holds
  };
  void StartEdit(bool clear, bool inCell, bool arrowsExit);
  const EditState& Editing() const { return edit_; }
  void SetEditText(std::string_view text) { edit_.text = std::string(text); }
  // Ends in-cell editing: fires OnEndEdit (text and cancel changeable) and stores the entry
  // unless cancelled. Returns false when cancelled or nothing was being edited.
  bool EndEdit();
  void CancelEdit() { edit_ = {}; }

  // ---- Clipboard (process-wide) ----
  // Copy the first selected block. Cut copies and then clears it.
  void Copy();
  void Cut();
  // Paste into the first selected block: values, formulas (relative references moved),
  // formats and merges. A block that is a whole multiple of the copied size is tiled;
  // otherwise the copy lands once at its top-left cell.
  void Paste();
  void PasteValues();
  // what: 1 all, 2 values, 3 formats (and merges); op must be 0 (no arithmetic).
  void PasteSpecial(int what, int op);
  // A paste (what as PasteSpecial) of a copy kept aside (SheetClipboard::Get after a Copy)
  // instead of what the clipboard holds now.
  void PasteCopy(const SheetClipboard::Content& copy, int what);
  // A paste of plain text from the first selected block's top-left cell: lines (LF, CR LF)
  // downwards, tab-separated values across, each stored as a typed entry would be (numbers
  // become numbers); merged areas and formats stay. The pasted range is selected.
  void PasteText(std::string_view text);
  // A paste (what as PasteSpecial) of source: its cells, else its text (not for formats alone).
  // SheetError when it holds nothing to paste.
  void PasteFromSource(const PasteSource& source, int what);
  // The cells a paste of source into the first selected block would cover; none when it holds
  // nothing to paste or the paste would run off the sheet.
  std::optional<CellRange> PasteArea(const PasteSource& source) const;

  // ---- Editing ----
  // 1 all (values, formats, merges), 2 formats (and merges), 3 values; on every block.
  void Clear(int kind);
  // Insert or delete whole rows (3) or whole columns (4) at the first selected block.
  // Deleting rows or columns that cross a merged area is refused; inserting is refused when
  // cells would be pushed off the sheet.
  void InsertCells(int shift);
  void DeleteCells(int shift);

  // ---- Page breaks (a break at n: row or column n starts a new page) ----
  // The next break at or after n, or 0 when none.
  int NextRowPageBreak(int n) const;
  int NextColPageBreak(int n) const;
  void SetRowPageBreak(int row);
  void ClearRowPageBreak(int row);
  void SetColPageBreak(int col);
  void ClearColPageBreak(int col);

  // ---- Formats ----
  static CellFormat BlankFormat() { return CellFormat(); }
  // The selection's format: each attribute set when every cell agrees, mixed otherwise. Merge
  // is set true when every cell lies in a merged area.
  CellFormat SelectionFormat() const;
  // Applies the set attributes to every block; borders by position in the block (outer sides
  // on the edge cells, the inside sides between cells). An invalid number format is refused
  // and nothing is applied. Merge true merges each block (unmerging what it touches), false
  // unmerges.
  void ApplyFormat(const CellFormat& format);
  const CellStyle& StyleAt(int row, int col) const;
  // The merged area holding the cell, if any.
  std::optional<CellRange> MergedArea(int row, int col) const;

  // ---- Sizing ----
  void FitColWidths(int row1, int col1, int row2, int col2);
  void FitRowHeights(int row1, int col1, int row2, int col2);
  // The lines the cell's shown text takes in its cell (its merged area) as the row-height fit
  // breaks them: at its line breaks and, when the cell wraps, wherever the next character would
  // pass the cell's width less its padding.
  std::vector<std::string> WrappedLines(int row, int col) const;
  // After fitting columns: a merged area within the range whose text (on one line, not wrapped)
  // is wider than its columns gets the missing width on its last shown column, until the shown
  // columns of the range are widest twips wide together (what a page holds): a longer text is
  // cut there, and an area of a range wider than that already is left as it is.
  void WidenMergedAreas(int row1, int col1, int row2, int col2,
                        int widest = std::numeric_limits<int>::max());
  // Null restores the headless approximation. Not owned.
  void SetTextMeasure(const TextMeasure* measure) {
    measure_ = measure ? measure : &HeadlessTextMeasure::Instance();
  }
  const TextMeasure& Measure() const { return *measure_; }
  // Formulas recalculate by themselves after each edit when read; this forces it.
  void Recalc();

  // ---- Drawing objects ----
  // Returns the new object's id (from 1).
  int CreateObject(int kind, double x1, double y1, double x2, double y2);
  void SetObjectName(int id, std::string_view name);
  std::string ObjectName(int id) const;
  void SetObjectText(int id, std::string_view text);
  std::string ObjectText(int id) const;
  int ObjectKind(int id) const;
  const DrawingObject& Object(int id) const;
  // Ids in creation order; 0 when there is none.
  int FirstObject() const;
  int NextObject(int id) const;
  // Selects the object, adding to the selected objects when add is set.
  void SelectObject(int id, bool add = false);
  void DeleteSelectedObjects();
  void DeleteObject(int id);
  // The id of the object of that name, 0 when none.
  int FindObject(std::string_view name) const;

  // ---- Find ----
  SheetFind Find(std::string_view text, int row1, int col1, int row2, int col2) const;

  // ---- Set-up and upkeep ----
  // Called with (1, 1) and then (2, 1) before a sheet is rebuilt. Part 1 empties the sheet of
  // its cells, formats, merges and page breaks; part 2 resets row heights, column widths,
  // hidden flags and headings. The second value is not used. Drawing objects, the view flags,
  // MaxRow and MaxCol stay; any other part is refused.
  void ResetSheet(int part, int option);
  // Ends an in-cell edit under way (keeping the typed text), so that a workbook written next
  // holds the sheet as shown.
  void CommitEdit();
  // Scrolls so that the active cell is in view (TopRow, LeftCol), given how many rows and
  // columns the view shows (20 by 8 until a view tells).
  void ShowActiveCell();
  void SetVisibleExtent(int rows, int cols) {
    visibleRows_ = std::max(1, rows);
    visibleCols_ = std::max(1, cols);
  }

  // ---- Printing ----
  // The page setup written into Excel files (type 11); none gives the spreadsheet program's
  // defaults.
  const std::optional<SheetPrintSetup>& PrintSetup() const { return content_.printSetup; }
  void SetPrintSetup(std::optional<SheetPrintSetup> setup) { content_.printSetup = setup; }

  // ---- Files ----
  // 12 own workbook, 11 Excel (xlsx), 9 HTML. Throws SheetError when the file cannot be
  // written; a partly written file is removed.
  void Write(const std::string& path, int fileType) const;
  // Reads a workbook of our own (type 12). A file of another format, a newer version, or a
  // corrupt or truncated file is refused with FormatError and the sheet stays as it was.
  void Read(const std::string& path);

  // ---- Events ----
  std::function<void(int row, int col)> OnDblClick;
  std::function<void(std::string& text, bool& cancel)> OnEndEdit;
  std::function<void()> OnSelChange;
  std::function<void(int button, int shift, int x, int y)> OnMouseUp;
  std::function<void(int& key, int shift)> OnKeyDown;

  // User actions of the view; each fires its event.
  void UserSelect(int row1, int col1, int row2, int col2, bool add);
  void DblClick(int row, int col);
  void MouseUp(int button, int shift, int x, int y);
  void KeyDown(int& key, int shift);

  // For the files and the view: the stored content.
  const SheetContent& Content() const { return content_; }

 private:
  friend class SheetFind;
  friend class CalculatedSheet;
  // Values of formula cells are brought up to date: the one read that writes. Threads read
  // through a CalculatedSheet, which calls it once before they start.
  void EnsureCalculated() const;
  // Reads of one cell that never calculate: its formula, if any, is up to date.
  std::string ShownOf(const Cell& cell) const;
  std::optional<std::uint32_t> ColorOf(const Cell& cell) const;
  static int TypeOf(const Cell& cell);
  static double NumberOf(const Cell& cell);
  void CheckCell(int row, int col) const;
  CellRange Grow(CellRange r) const;
  // A block limited to the used part of the sheet (whole rows and columns are not walked to
  // the sheet's end).
  CellRange Effective(const CellRange& r) const;
  void StoreNumber(Cell& cell, double value);
  void ClearValue(Cell& cell);
  void PasteKind(int what);
  void PasteFrom(const SheetClipboard::Content& clip, int what);
  // Where a paste of a copied block of source's size lands: the tiles across and down, and
  // the whole area.
  struct PastePlan {
    int tilesR = 1;
    int tilesC = 1;
    CellRange area;
  };
  PastePlan PlanPaste(const CellRange& source) const;
  // A plain text's values by line and tab, and where a paste of them from the first selected
  // block's top-left cell lands.
  struct TextPastePlan {
    std::vector<std::vector<std::string_view>> lines;
    CellRange area;
  };
  TextPastePlan PlanTextPaste(std::string_view text) const;
  void ClearBlock(const CellRange& r, int kind);
  void ShiftRows(int at, int count);  // count < 0 deletes
  void ShiftCols(int at, int count);
  void AdjustFormulas(bool rows, int at, int count);
  void RecalcAll() const;
  // Where the formula cells of one recalculation stand; a cell not listed is still pending.
  enum class Evaluation : std::uint8_t { Running, Done };
  using Evaluations = std::unordered_map<const Cell*, Evaluation>;
  FormulaValue EvaluateCell(const Cell& cell, int row, int depth, Evaluations& evaluations) const;
  DrawingObject& ObjectRef(int id);
  void MarkDirty() { content_.dirty = true; }

  SheetContent content_;
  EditState edit_;
  const TextMeasure* measure_ = &HeadlessTextMeasure::Instance();
  // The cell's text as FormattedText shows it, in formatted when it must be made.
  static std::string_view Shown(const CalculatedSheet& sheet, const Cell& cell, int row,
                                std::string& formatted);
  // A number or a text as format shows it; as it is (a number in the general form) when the
  // format is invalid. Any thread.
  static std::string ShownNumber(double number, const std::string& format);
  static std::string ShownText(const std::string& text, const std::string& format);
  // The threads fitting the cells of r takes.
  std::size_t FitThreadsFor(const CellRange& r) const;
  // The widest of each column of r (in widest, from r.col1) over rows first to last, grown with
  // what these rows need; above holds the cell last met in each column. A fitting thread's
  // work: it reads the sheet through sheet alone.
  static void FitColWidthsOfRows(const CalculatedSheet& sheet, WidthMemo& memo, const CellRange& r,
                                 int first, int last, std::vector<const Cell*>& above,
                                 std::vector<int>& widest);
  // The height row needs for the cells of r, at least single.
  static int FitRowHeight(const CalculatedSheet& sheet, WidthMemo& memo, const CellRange& r,
                          int row, int single);
  int visibleRows_ = 20;
  int visibleCols_ = 8;
  friend class SheetFormulaContext;
};

}  // namespace tolvaren
