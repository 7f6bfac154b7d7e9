#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/Error.h"

namespace tolvaren {

// Any refusal of a sheet operation: bad arguments, an invalid number format or formula, a
// delete across a merged area, a file that cannot be written. The sheet is unchanged then.
class SheetError : public Error {
 public:
  using Error::Error;
};

inline constexpr int kSheetMaxRows = 65536;
inline constexpr int kSheetMaxCols = 256;

// Sizes in twips used when a row or column was never sized.
inline constexpr int kDefaultRowHeight = 300;
inline constexpr int kDefaultColWidth = 1080;

// A rectangle of cells, 1-based and inclusive.
struct CellRange {
  int row1 = 1;
  int col1 = 1;
  int row2 = 1;
  int col2 = 1;

  bool Contains(int row, int col) const {
    return row >= row1 && row <= row2 && col >= col1 && col <= col2;
  }
  bool Intersects(const CellRange& o) const {
    return row1 <= o.row2 && o.row1 <= row2 && col1 <= o.col2 && o.col1 <= col2;
  }
  bool ContainsRange(const CellRange& o) const {
    return o.row1 >= row1 && o.row2 <= row2 && o.col1 >= col1 && o.col2 <= col2;
  }
  int Rows() const { return row2 - row1 + 1; }
  int Cols() const { return col2 - col1 + 1; }
  bool IsSingleCell() const { return row1 == row2 && col1 == col2; }
  bool IsWholeRows() const { return col1 == 1 && col2 == kSheetMaxCols; }
  bool IsWholeCols() const { return row1 == 1 && row2 == kSheetMaxRows; }
  bool operator==(const CellRange&) const = default;
};

// Type codes of a cell: a formula gives the negative code of its result.
enum CellTypeCode : int {
  kCellEmpty = 0,
  kCellNumber = 1,
  kCellText = 2,
  kCellLogical = 3,
  kCellError = 4,
};

// Shift kinds of insert and delete, and the clear kinds.
inline constexpr int kShiftRows = 3;
inline constexpr int kShiftCols = 4;
inline constexpr int kClearAll = 1;
inline constexpr int kClearFormats = 2;
inline constexpr int kClearValues = 3;

// How a spreadsheet program prints the sheet, written into Excel files with the cells.
struct SheetPrintSetup {
  bool landscape = false;
  int paper = 9;  // Excel paper code: 9 A4, 8 A3, 11 A5, 12 B4, 13 B5
  bool hCenter = false;
  bool vCenter = false;
  // Inches, as workbooks keep them.
  double marginLeft = 0.7;
  double marginRight = 0.7;
  double marginTop = 0.75;
  double marginBottom = 0.75;
  double marginHeader = 0.3;
  double marginFooter = 0.3;
  // Rows repeated at the top of every printed page; 0 none.
  int titleRow1 = 0;
  int titleRow2 = 0;
  // The page header and footer in Excel's codes ("&L", "&C", "&R", "&P" ...), at most 255
  // characters each.
  std::string header;
  std::string footer;
  // The page setup of the report that prints the sheet, as its program stores it; kept so that
  // whoever is handed the sheet can print it as its roster would.
  std::string reportSettings;

  bool HasPageTexts() const {
    return !header.empty() || !footer.empty() || !reportSettings.empty();
  }
  bool operator==(const SheetPrintSetup&) const = default;
};

// Workbook file types.
inline constexpr int kFileHtml = 9;
inline constexpr int kFileExcel = 11;
inline constexpr int kFileWorkbook = 12;

}  // namespace tolvaren
