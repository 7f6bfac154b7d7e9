#pragma once

#include <optional>
#include <vector>

#include "platform/sheet/SheetTypes.h"

namespace tolvaren {

class TF1Book6;

// The view draws at 96 pixels per inch: 15 twips a pixel.
inline constexpr int kTwipsPerPixel = 15;
// Rounded to the nearest pixel, halves up; a hidden row or column has size 0.
int TwipsToPixels(int twips);
int PixelsToTwips(int pixels);

// Where rows and columns of a sheet lie on a viewport of a given size, in pixels: the headings,
// then the fixed rows (or columns), then the scrolled ones from TopRow (LeftCol) on. A cell
// occupies [x, x + width) and its right and bottom pixel lines carry the grid; headings likewise.
class SheetGeometry {
 public:
  struct Span {
    int index = 0;  // row or column number
    int pos = 0;    // first pixel
    int size = 0;   // pixels, grid line included
  };
  enum class Area { None, Corner, ColHeader, RowHeader, Cell };
  struct Hit {
    Area area = Area::None;
    int row = 0;
    int col = 0;
  };

  SheetGeometry(const TF1Book6& sheet, int width, int height);

  int HeaderWidth() const { return headerWidth_; }
  int HeaderHeight() const { return headerHeight_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Rows (columns) shown, fixed first, each at least partly inside the viewport; hidden ones
  // left out.
  const std::vector<Span>& Rows() const { return rows_; }
  const std::vector<Span>& Cols() const { return cols_; }
  // Rows (columns) that fit wholly, not counting the fixed ones; at least 1.
  int FullyVisibleScrolledRows() const;
  int FullyVisibleScrolledCols() const;
  std::optional<Span> RowSpan(int row) const;
  std::optional<Span> ColSpan(int col) const;
  int FirstScrolledRow() const { return firstRow_; }
  int FirstScrolledCol() const { return firstCol_; }

  // The cell, heading or corner under a point; a point right of or below the last shown column
  // or row gives None.
  Hit HitTest(int x, int y) const;
  // The pixel rectangle (x, y, width, height) of a cell range as drawn: a range partly scrolled
  // out keeps its full size, placed so that its shown part is where it belongs. Empty (width or
  // height 0) when nothing of it is shown.
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
    bool operator==(const Rect&) const = default;
  };
  Rect RangeRect(const CellRange& range) const;

 private:
  struct Place {
    int pos = 0;
    int size = 0;
  };
  std::optional<Place> PlaceRows(int first, int last) const;
  std::optional<Place> PlaceCols(int first, int last) const;
  const TF1Book6& sheet_;
  int width_;
  int height_;
  int headerWidth_;
  int headerHeight_;
  int firstRow_;
  int firstCol_;
  int fixedRows_;
  int fixedCols_;
  std::vector<Span> rows_;
  std::vector<Span> cols_;
};

}  // namespace tolvaren
