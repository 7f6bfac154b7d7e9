/*
 * Turns the sheet's twip sizes into pixel spans for one viewport size, then answers lookups from
 * those spans. The constructor clamps the fixed counts and the first scrolled row and column, then
 * lays out headings, fixed items and scrolled items until the viewport's end. Every query reads
 * the stored rows_ and cols_, except range placement, which also adds up sizes of rows or columns
 * that were scrolled out. A geometry reflects the sheet only as it was when built, and each lookup
 * is a linear scan over the shown spans.
 */
#include "platform/sheet/view/SheetGeometry.h"

#include <algorithm>

#include "platform/sheet/TF1Book6.h"

namespace tolvaren {

// Rounds as (twips * 2 + 15) / 30: 22 twips give 59 / 30 = 1 pixel, 23 twips give 61 / 30 = 2;
// zero or negative sizes give 0.
int TwipsToPixels(int twips) {
  return twips <= 0 ? 0 : (twips * 2 + kTwipsPerPixel) / (2 * kTwipsPerPixel);
}

// Exact for whole pixels: 4 pixels are 60 twips, which TwipsToPixels turns back into 4.
int PixelsToTwips(int pixels) {
  return pixels <= 0 ? 0 : pixels * kTwipsPerPixel;
}

namespace {
// A hidden row or column takes 0 pixels, so layout leaves it out and the position does not move
// past it.
int RowPixels(const TF1Book6& sheet, int row) {
  return sheet.RowHidden(row) ? 0 : TwipsToPixels(sheet.RowHeight(row));
}
int ColPixels(const TF1Book6& sheet, int col) {
  return sheet.ColHidden(col) ? 0 : TwipsToPixels(sheet.ColWidth(col));
}

// Lays out fixed indexes 1..fixed, then first.. until the viewport end.
std::vector<SheetGeometry::Span> LayOut(const TF1Book6& sheet, int start, int end, int fixed,
                                        int first, int last, int (*sizeOf)(const TF1Book6&, int)) {
  std::vector<SheetGeometry::Span> spans;
  int pos = start;
  // The min leaves out fixed indexes past the sheet's last; the loop ends once pos reaches end, so
  // the last span may run past the viewport and be cut by it.
  for (int i = 1; i <= std::min(fixed, last) && pos < end; ++i) {
    const int size = sizeOf(sheet, i);
    if (size > 0) spans.push_back({i, pos, size});
    pos += size;
  }
  // The scrolled part starts at first, which the constructor keeps above the fixed count, so no
  // index is laid out twice.
  for (int i = first; i <= last && pos < end; ++i) {
    const int size = sizeOf(sheet, i);
    if (size > 0) spans.push_back({i, pos, size});
    pos += size;
  }
  return spans;
}

// Only scrolled spans whose end lies within the viewport count; the minimum of 1 keeps page steps
// and scroll ranges moving when a single row is taller than the viewport.
int CountFull(const std::vector<SheetGeometry::Span>& spans, int fixed, int end) {
  int n = 0;
  for (const auto& s : spans)
    if (s.index > fixed && s.pos + s.size <= end) ++n;
  return std::max(1, n);
}

const SheetGeometry::Span* FindSpan(const std::vector<SheetGeometry::Span>& spans, int index) {
  for (const auto& s : spans)
    if (s.index == index) return &s;
  return nullptr;
}

// Half-open test: a point on a span's pos belongs to it, one on pos + size belongs to the next
// span.
const SheetGeometry::Span* SpanAt(const std::vector<SheetGeometry::Span>& spans, int p) {
  for (const auto& s : spans)
    if (p >= s.pos && p < s.pos + s.size) return &s;
  return nullptr;
}
}  // namespace

SheetGeometry::SheetGeometry(const TF1Book6& sheet, int width, int height)
    : sheet_(sheet),
      width_(width),
      height_(height),
      headerWidth_(TwipsToPixels(sheet.HdrWidth())),
      headerHeight_(TwipsToPixels(sheet.HdrHeight())),
      fixedRows_(std::clamp(sheet.FixedRows(), 0, sheet.MaxRow())),
      fixedCols_(std::clamp(sheet.FixedCols(), 0, sheet.MaxCol())) {
  // The max keeps the upper bound of the clamp from falling below the lower one when every row is
  // fixed, which std::clamp requires.
  firstRow_ = std::clamp(sheet.TopRow(), fixedRows_ + 1, std::max(fixedRows_ + 1, sheet.MaxRow()));
  firstCol_ = std::clamp(sheet.LeftCol(), fixedCols_ + 1, std::max(fixedCols_ + 1, sheet.MaxCol()));
  rows_ = LayOut(sheet, headerHeight_, height, fixedRows_, firstRow_, sheet.MaxRow(), RowPixels);
  cols_ = LayOut(sheet, headerWidth_, width, fixedCols_, firstCol_, sheet.MaxCol(), ColPixels);
}

int SheetGeometry::FullyVisibleScrolledRows() const {
  return CountFull(rows_, fixedRows_, height_);
}

int SheetGeometry::FullyVisibleScrolledCols() const {
  return CountFull(cols_, fixedCols_, width_);
}

std::optional<SheetGeometry::Span> SheetGeometry::RowSpan(int row) const {
  if (const Span* s = FindSpan(rows_, row)) return *s;
  return std::nullopt;
}

std::optional<SheetGeometry::Span> SheetGeometry::ColSpan(int col) const {
  if (const Span* s = FindSpan(cols_, col)) return *s;
  return std::nullopt;
}

SheetGeometry::Hit SheetGeometry::HitTest(int x, int y) const {
  // Headings are tested first: a point in both strips is the corner, and a point in one strip
  // needs only the span along that strip to name its heading.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  const bool inRowHeader = x < headerWidth_;
  const bool inColHeader = y < headerHeight_;
  if (inRowHeader && inColHeader) return {Area::Corner, 0, 0};
  const Span* col = inRowHeader ? nullptr : SpanAt(cols_, x);
  const Span* row = inColHeader ? nullptr : SpanAt(rows_, y);
  if (inColHeader) return col ? Hit{Area::ColHeader, 0, col->index} : Hit{};
  if (inRowHeader) return row ? Hit{Area::RowHeader, row->index, 0} : Hit{};
  if (!row || !col) return {};
  return {Area::Cell, row->index, col->index};
}

// The first shown span inside first..last anchors the range; with none shown there is nothing to
// place.
std::optional<SheetGeometry::Place> SheetGeometry::PlaceRows(int first, int last) const {
  const Span* shown = nullptr;
  for (const auto& s : rows_)
    if (s.index >= first && s.index <= last) {
      shown = &s;
      break;
    }
  if (!shown) return std::nullopt;
  Place place{shown->pos, 0};
  // Rows of the range before the first shown one move the start up by their height, so the range
  // keeps its full size: range 3..8 with rows 3 and 4 scrolled out at 20 pixels each and row 5
  // shown at y 60 starts at y 20.
  for (int i = first; i < shown->index; ++i) place.pos -= RowPixels(sheet_, i);
  // Only what can reach the viewport needs adding up.
  for (int i = first; i <= last && place.pos + place.size < height_; ++i)
    place.size += RowPixels(sheet_, i);
  return place;
}

std::optional<SheetGeometry::Place> SheetGeometry::PlaceCols(int first, int last) const {
  const Span* shown = nullptr;
  for (const auto& s : cols_)
    if (s.index >= first && s.index <= last) {
      shown = &s;
      break;
    }
  if (!shown) return std::nullopt;
  Place place{shown->pos, 0};
  for (int i = first; i < shown->index; ++i) place.pos -= ColPixels(sheet_, i);
  for (int i = first; i <= last && place.pos + place.size < width_; ++i)
    place.size += ColPixels(sheet_, i);
  return place;
}

// Both axes must show part of the range; otherwise the default Rect with zero size comes back,
// which Empty reports.
SheetGeometry::Rect SheetGeometry::RangeRect(const CellRange& range) const {
  const auto rows = PlaceRows(range.row1, range.row2);
  const auto cols = PlaceCols(range.col1, range.col2);
  if (!rows || !cols) return {};
  return {cols->pos, rows->pos, cols->size, rows->size};
}

}  // namespace tolvaren
