#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/sheet/CellStyle.h"
#include "platform/sheet/Formula.h"
#include "platform/sheet/SheetTypes.h"

namespace tolvaren {

enum class CellKind : std::uint8_t { Empty, Number, Text, Formula };

// One stored cell. Blank cells exist only to carry a format.
struct Cell {
  std::uint16_t col = 0;
  CellKind kind = CellKind::Empty;
  // For formulas: the kind of the last result (Empty, Number, Text, Error).
  FormulaValue::Kind result = FormulaValue::Kind::Empty;
  std::uint32_t style = 0;
  double number = 0;  // the number, or a formula's numeric result
  std::string text;   // the text, or a formula's text or error result
  std::shared_ptr<const Formula> formula;
};
// A filled roster holds millions of cells: the small fields share the first eight bytes.
static_assert(sizeof(Cell) <= 64);

struct RowData {
  std::vector<Cell> cells;   // sorted by column
  std::int32_t height = -1;  // -1: default
  bool hidden = false;
  bool headingSet = false;
  std::string heading;
};

struct ColData {
  std::int32_t width = -1;
  bool hidden = false;
  bool headingSet = false;
  std::string heading;
};

// Kind 7 is the rectangle the roster layout uses as band marker; other kinds are stored alike.
// Coordinates are in cells from the sheet's top-left corner: x 0 is the left edge of column 1,
// y 2 the top edge of row 3.
struct DrawingObject {
  int id = 0;
  int kind = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string name;
  std::string text;
  bool selected = false;
};

// Merged areas, found by the row they start on.
class MergeSet {
 public:
  void Add(const CellRange& r);
  // The merged area holding the cell, or null.
  const CellRange* Find(int row, int col) const;
  std::vector<CellRange> Intersecting(const CellRange& r) const;
  // Removes every area that intersects r; returns how many.
  int RemoveIntersecting(const CellRange& r);
  std::vector<CellRange> All() const;
  void Assign(const std::vector<CellRange>& all);
  bool Empty() const { return byTopRow_.empty(); }
  std::size_t Size() const { return count_; }

 private:
  std::map<int, std::vector<CellRange>> byTopRow_;
  int maxHeight_ = 1;
  std::size_t count_ = 0;
};

struct SheetView {
  int maxRow = kSheetMaxRows;
  int maxCol = kSheetMaxCols;
  int fixedRows = 0;
  int fixedCols = 0;
  int topRow = 1;
  int leftCol = 1;
  bool showGridLines = true;
  bool showZeroValues = true;
  int showSelections = 1;  // 0 never, 1 when focused, 2 always
  bool allowDesigner = true;
  bool allowDelete = true;
  bool allowEditHeaders = true;
  bool allowFormulas = true;
  bool allowInCellEditing = true;
  bool allowFillRange = true;
  bool allowMoveRange = true;
  bool enterMovesDown = true;
  int hdrHeight = 250;  // twips
  int hdrWidth = 500;
  bool operator==(const SheetView&) const = default;
};

// Everything a workbook file holds. Reading a file builds a new one and swaps it in whole, so a
// file that fails to read leaves the sheet as it was.
struct SheetContent {
  std::vector<RowData> rows;  // rows[r - 1]; only up to the last row touched
  std::vector<ColData> cols = std::vector<ColData>(kSheetMaxCols);
  StyleTable styles;
  MergeSet merges;
  std::set<int> rowBreaks;
  std::set<int> colBreaks;
  std::vector<DrawingObject> objects;  // in creation order
  int nextObjectId = 1;
  SheetView view;
  // Set by whoever prints the sheet; written into Excel files and kept in our own.
  std::optional<SheetPrintSetup> printSetup;
  std::vector<CellRange> selection{CellRange{}};
  int activeRow = 1;
  int activeCol = 1;
  mutable bool dirty = false;  // formulas need recalculation

  const Cell* FindCell(int row, int col) const;
  Cell* FindCell(int row, int col);
  Cell& TouchCell(int row, int col);
  // Drops the cell when it holds neither value nor format.
  void DropIfBlank(int row, int col);
  RowData& TouchRow(int row);
  // Last row that holds a cell, a size, a heading or a hidden flag.
  int LastUsedRow() const;
  int LastUsedCol() const;
  std::size_t CellCount() const;
};

}  // namespace tolvaren
