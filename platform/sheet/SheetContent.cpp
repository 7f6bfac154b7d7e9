/*
 * Stores a sheet's cells and merged ranges. MergeSet files merges by top row and keeps the tallest
 * merge height, which bounds how far back a lookup must scan. SheetContent keeps rows 1-based in a
 * vector, each row's cells sorted by column, with a direct-index shortcut for dense rows.
 * TouchCell and DropIfBlank add and remove cells, and the LastUsed queries find how far set rows
 * and columns reach.
 */
#include "platform/sheet/SheetContent.h"

#include <algorithm>

namespace tolvaren {

void MergeSet::Add(const CellRange& r) {
  byTopRow_[r.row1].push_back(r);
  // maxHeight_ only grows here; RemoveIntersecting does not lower it, and Assign resets it to 1.
  maxHeight_ = std::max(maxHeight_, r.Rows());
  ++count_;
}

const CellRange* MergeSet::Find(int row, int col) const {
  auto it = byTopRow_.upper_bound(row);
  while (it != byTopRow_.begin()) {
    --it;
    // A merge whose top row is maxHeight_ or more rows above cannot reach row: with maxHeight_ 3
    // and row 10, top rows 10, 9 and 8 are searched and 7 stops the scan.
    if (it->first <= row - maxHeight_) break;
    for (const auto& r : it->second)
      if (r.Contains(row, col)) return &r;
  }
  return nullptr;
}

std::vector<CellRange> MergeSet::Intersecting(const CellRange& q) const {
  std::vector<CellRange> out;
  // The first top row that could reach q.row1 is q.row1 - maxHeight_ + 1; top rows past q.row2 lie
  // wholly below the query.
  auto it = byTopRow_.lower_bound(q.row1 - maxHeight_ + 1);
  for (; it != byTopRow_.end() && it->first <= q.row2; ++it)
    for (const auto& r : it->second)
      if (r.Intersects(q)) out.push_back(r);
  return out;
}

int MergeSet::RemoveIntersecting(const CellRange& q) {
  int removed = 0;
  auto it = byTopRow_.lower_bound(q.row1 - maxHeight_ + 1);
  while (it != byTopRow_.end() && it->first <= q.row2) {
    auto& v = it->second;
    auto end =
        std::remove_if(v.begin(), v.end(), [&](const CellRange& r) { return r.Intersects(q); });
    removed += static_cast<int>(v.end() - end);
    v.erase(end, v.end());
    // Top rows left with no merges are erased so later scans skip them.
    it = v.empty() ? byTopRow_.erase(it) : std::next(it);
  }
  count_ -= removed;
  return removed;
}

std::vector<CellRange> MergeSet::All() const {
  std::vector<CellRange> out;
  out.reserve(count_);
  for (const auto& [row, v] : byTopRow_) out.insert(out.end(), v.begin(), v.end());
  return out;
}

void MergeSet::Assign(const std::vector<CellRange>& all) {
  byTopRow_.clear();
  maxHeight_ = 1;
  count_ = 0;
  for (const auto& r : all) Add(r);
}

const Cell* SheetContent::FindCell(int row, int col) const {
  if (row < 1 || row > static_cast<int>(rows.size())) return nullptr;
  const auto& cells = rows[row - 1].cells;
  // In a row holding every column from 1, column col sits at index col - 1; otherwise a binary
  // search over the sorted cells finds it.
  if (col >= 1 && static_cast<int>(cells.size()) >= col && cells[col - 1].col == col)
    return &cells[col - 1];
  auto it = std::lower_bound(cells.begin(), cells.end(), col,
                             [](const Cell& c, int v) { return c.col < v; });
  return it != cells.end() && it->col == col ? &*it : nullptr;
}

Cell* SheetContent::FindCell(int row, int col) {
  return const_cast<Cell*>(static_cast<const SheetContent*>(this)->FindCell(row, col));
}

RowData& SheetContent::TouchRow(int row) {
  // Growing the vector to row makes every earlier row exist, empty.
  if (row > static_cast<int>(rows.size())) rows.resize(row);
  return rows[row - 1];
}

Cell& SheetContent::TouchCell(int row, int col) {
  auto& cells = TouchRow(row).cells;
  // A row that holds every column up to this one keeps the cell at its column's place: one
  // look instead of a search, which counts when a whole roster is filled column by column.
  if (col >= 1 && static_cast<int>(cells.size()) >= col && cells[col - 1].col == col)
    return cells[col - 1];
  // Appending keeps the column order when col is past the last cell, the usual case when filling
  // left to right.
  if (cells.empty() || cells.back().col < col) {
    cells.emplace_back().col = static_cast<std::uint16_t>(col);
    return cells.back();
  }
  auto it = std::lower_bound(cells.begin(), cells.end(), col,
                             [](const Cell& c, int v) { return c.col < v; });
  if (it != cells.end() && it->col == col) return *it;
  it = cells.emplace(it);
  it->col = static_cast<std::uint16_t>(col);
  return *it;
}

void SheetContent::DropIfBlank(int row, int col) {
  if (row < 1 || row > static_cast<int>(rows.size())) return;
  auto& cells = rows[row - 1].cells;
  auto it = std::lower_bound(cells.begin(), cells.end(), col,
                             [](const Cell& c, int v) { return c.col < v; });
  // A cell is dropped only when it holds nothing and has style 0; an empty cell with a style
  // stays.
  if (it != cells.end() && it->col == col && it->kind == CellKind::Empty && it->style == 0)
    cells.erase(it);
}

int SheetContent::LastUsedRow() const {
  for (int r = static_cast<int>(rows.size()); r >= 1; --r) {
    const auto& d = rows[r - 1];
    // A row counts as used when it has cells, a height that is not negative, is hidden or has its
    // heading set.
    if (!d.cells.empty() || d.height >= 0 || d.hidden || d.headingSet) return r;
  }
  return 0;
}

int SheetContent::LastUsedCol() const {
  int last = 0;
  for (const auto& d : rows)
    if (!d.cells.empty()) last = std::max<int>(last, d.cells.back().col);
  // Column settings are sought only beyond the last column holding a cell, scanning down from
  // kSheetMaxCols, so cols must hold kSheetMaxCols entries.
  for (int c = kSheetMaxCols; c > last; --c) {
    const auto& d = cols[c - 1];
    if (d.width >= 0 || d.hidden || d.headingSet) return c;
  }
  return last;
}

std::size_t SheetContent::CellCount() const {
  std::size_t n = 0;
  for (const auto& d : rows) n += d.cells.size();
  return n;
}

}  // namespace tolvaren
