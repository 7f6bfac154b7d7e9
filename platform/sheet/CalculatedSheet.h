#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/sheet/CellStyle.h"
#include "platform/sheet/SheetContent.h"
#include "platform/sheet/SheetTypes.h"

namespace tolvaren {

class TF1Book6;

// A sheet whose formulas are calculated, for readers on any number of threads: none of its reads
// calculates or writes anything, so readers cannot race each other. The only calculation is done
// by the constructor, on the thread that makes the view, before it is handed on. The sheet must
// not change while the view is read; a read of a cell that finds it changed throws SheetError
// rather than show stale or half-calculated values.
class CalculatedSheet {
 public:
  explicit CalculatedSheet(const TF1Book6& sheet);

  const SheetContent& Content() const;
  int MaxRow() const;
  int MaxCol() const;
  int RowHeight(int row) const;
  int ColWidth(int col) const;
  bool RowHidden(int row) const;
  bool ColHidden(int col) const;
  int NextColPageBreak(int col) const;
  bool ShowZeroValues() const;
  const std::optional<SheetPrintSetup>& PrintSetup() const;
  const CellStyle& StyleAt(int row, int col) const;
  std::optional<CellRange> MergedArea(int row, int col) const;

  // As TF1Book6's reads of the same names.
  std::string FormattedText(int row, int col) const;
  std::optional<std::uint32_t> FormattedColor(int row, int col) const;
  int CellType(int row, int col) const;
  double Number(int row, int col) const;

  // 12 own workbook, 11 Excel (xlsx), 9 HTML, written whole (see TF1Book6::Write). Several
  // files may be written at once from one view.
  void Write(const std::string& path, int fileType) const;

 private:
  // The cell at (row, col), or null; throws when the sheet changed after it was calculated.
  const Cell* Find(int row, int col) const;

  const TF1Book6& sheet_;
};

}  // namespace tolvaren
