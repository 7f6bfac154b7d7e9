// Drawing one page of the spreadsheet report: the blocks around the body, then the fixed cells
// and the page's band cell by cell from the sheet's own formats.
#include <algorithm>
#include <cstdlib>

#include "foundation/utils/TextOps.h"
#include "platform/sheet/NumberShown.h"
#include "platform/sheet/TF1Book6.h"
#include "report/base/Rounding.h"
#include "report/book/F1BookReport.h"

namespace tolvaren {

namespace {

// For example, 0x112233 becomes 0x332211.
std::int32_t ReportColor(std::uint32_t rgb) {
  return static_cast<std::int32_t>(SwapRedBlue(rgb));
}

// Margins changed for the time of a drawing step come back also when it throws.
class MarginRestore {
 public:
  explicit MarginRestore(TMarginInfo& margin) : margin_(margin), kept_(margin) {}
  ~MarginRestore() { margin_ = kept_; }
  MarginRestore(const MarginRestore&) = delete;
  MarginRestore& operator=(const MarginRestore&) = delete;
  // The margins as they were when this scope began, before any change made in it.
  const TMarginInfo& Kept() const { return kept_; }

 private:
  TMarginInfo& margin_;
  TMarginInfo kept_;
};

}  // namespace

// Corner covers the cells in both the fixed rows and the fixed columns. FixedRows is the fixed
// rows over the page's columns, FixedCols the fixed columns beside the page's rows, and Body the
// page's band.
enum class PassKind { Corner, FixedRows, FixedCols, Body };

struct TvoF1BookReport::Pass {
  PassKind kind;
  int row1, row2, col1, col2;  // the cells of the pass
  int left, top;               // the first cell's top-left, 0.1 mm
  int rowLimit, colLimit;      // how far a merged area may grow
};

std::string TvoF1BookReport::GetCellText(int row, int col) const {
  // For the listed cell types, a cell whose raw text is "0" prints empty when the sheet hides zero
  // values. Every other cell prints its formatted text.
  switch (F1Book->CellType(row, col)) {
    case -3:
    case -1:
    case 0:
    case 1:
    case 3:
      if (!F1Book->ShowZeroValues() && F1Book->Text(row, col) == "0") return {};
      break;
    default:
      break;
  }
  return F1Book->FormattedText(row, col);
}

int TvoF1BookReport::NullRowCount(const TvoF1BookReportPage& page) const {
  // wanted is the number of rows still missing from RowCountPerPage after the fixed and band rows.
  // The result is further limited by how many rows of the last band row's height fit in the room
  // left. Example: 40 rows per page, 2 fixed and 30 in the band give 8 wanted; 300 left at height
  // 50 gives 6.
  if (AutoCalcRowCount() || !DrawNullRow()) return 0;
  const int wanted = RowCountPerPage() - fixedRow_ - (page.EndRow - page.StartRow + 1);
  const int height = RowHeight01mm(page.EndRow);
  if (wanted <= 0 || height <= 0) return 0;
  int used = FixedHeight();
  for (int r = page.StartRow; r <= page.EndRow; ++r) used += RowHeight01mm(r);
  return std::clamp((availableHeight_ - used) / height, 0, wanted);
}

int TvoF1BookReport::BodyWidth(const TvoF1BookReportPage& page) const {
  int width = FixedWidth();
  for (int c = page.StartCol; c <= page.EndCol; ++c) width += ColWidth01mm(c);
  return width;
}

int TvoF1BookReport::BodyHeight(const TvoF1BookReportPage& page) const {
  int height = FixedHeight();
  for (int r = page.StartRow; r <= page.EndRow; ++r) height += RowHeight01mm(r);
  // All padding rows take the height of the band's last row.
  return height + NullRowCount(page) * RowHeight01mm(page.EndRow);
}

void TvoF1BookReport::Centre(const TvoF1BookReportPage& page) {
  // Horizontal centring replaces the left margin, so an extent of 2100 and a body of 1700 give
  // Left 200. Vertical centring adds half the spare height between the top and bottom margins to
  // the top margin.
  if (HortCenter()) Margin.Left = (Info().ExtentWidth - BodyWidth(page)) / 2;
  if (VertCenter())
    Margin.Top += (Info().ExtentHeight - BodyHeight(page) - Margin.Top - Margin.Bottom) / 2;
}

void TvoF1BookReport::PlaceBlocks(const TMarginInfo& kept, const TvoF1BookReportPage& page) {
  // With no automatic position, the kept margins come back whole. Otherwise the bottom margin
  // becomes the room below the body. The footer band keeps its kept distance from the bottom
  // margin but never exceeds it; kept Bottom 150 and Footer 100 with a new Bottom of 400 give
  // Footer 350. The title band follows the top margin the same way.
  if (!AutoFooterPos() && !AutoTitlePos() && !AutoLeftPos() && !AutoRightPos()) {
    Margin = kept;
    return;
  }
  if (AutoFooterPos()) {
    Margin.Bottom = Info().ExtentHeight - Margin.Top - BodyHeight(page);
    Margin.Footer = std::min(Margin.Bottom - (kept.Bottom - kept.Footer), Margin.Bottom);
  } else {
    Margin.Bottom = kept.Bottom;
    Margin.Footer = kept.Footer;
  }
  if (AutoTitlePos()) {
    Margin.title = std::min(Margin.Top - (kept.Top - kept.title), Margin.Top);
  } else {
    Margin.Top = kept.Top;
    Margin.title = kept.title;
  }
  // Only AutoLeftPos keeps the centred left margin. AutoRightPos makes the right margin the room
  // to the right of the body.
  if (!AutoLeftPos()) Margin.Left = kept.Left;
  if (AutoRightPos())
    Margin.Right = Info().ExtentWidth - Margin.Left - BodyWidth(page);
  else
    Margin.Right = kept.Right;
}

void TvoF1BookReport::DrawPage(ReportCanvas& canvas, int pageIndex, int drawTarget) {
  if (!F1Book) throw Error("没有指定 F1Book ");
  int shiftX = 0, shiftY = 0;
  // For the printer, the physical offset in pixels becomes 0.1 mm with the opposite sign. An
  // offset of 100 at 600 pixels per inch gives -42.33, which rounds to -42.
  if (drawTarget == kDrawTargetPrinter) {
    shiftX = RoundHalfEven(-static_cast<double>(Info().PhysicalOffsetX) / Info().LogPixelsX * 254);
    shiftY = RoundHalfEven(-static_cast<double>(Info().PhysicalOffsetY) / Info().LogPixelsY * 254);
  }
  // The pen width is set again after the header and footer drawing, because that step leaves the
  // pen as it ends it.
  canvas.pen.width = Info().MinLineWidth;
  SetCanvas(&canvas);
  // pages_ counts from 0 and pageIndex from 1. An unknown page draws nothing, but the canvas has
  // already been set.
  const TvoF1BookReportPage* page = pages_.Get(pageIndex - 1);
  if (!page) return;

  originShiftX = shiftX;
  originShiftY = shiftY;
  // The shift is cleared on every exit, including by exception, so later header and footer drawing
  // is not shifted.
  struct ShiftReset {
    TvoBaseReport& report;
    ~ShiftReset() { report.originShiftX = report.originShiftY = 0; }
  } shiftReset{*this};
  {
    // Centring and block placement apply only to the header and footer drawing and are undone when
    // this scope ends.
    MarginRestore restore(Margin);
    if (HortCenter() || VertCenter()) Centre(*page);
    PlaceBlocks(restore.Kept(), *page);
    TvoCustomReport::DrawPage(canvas, pageIndex, drawTarget);
  }
  canvas.pen.width = Info().MinLineWidth;

  // The body is laid out from the restored margins, centred afresh and moved by the printer shift.
  // They are restored again when DrawPage returns.
  MarginRestore restore(Margin);
  Centre(*page);
  Margin.Inset(shiftX, shiftY);
  DrawBody(*page);
}

void TvoF1BookReport::DrawBody(const TvoF1BookReportPage& page) {
  const int left = Margin.Left;
  const int top = Margin.Top;
  const int fixedWidth = FixedWidth();
  const int fixedHeight = FixedHeight();
  // A merged area in the fixed cells may reach into the band only on the band next to them.
  const int fixedRowLimit = page.StartRow == fixedRow_ + 1 ? page.EndRow : fixedRow_;
  const int fixedColLimit = page.StartCol == fixedCol_ + 1 ? page.EndCol : fixedCol_;

  // The passes run in the order corner, fixed rows, fixed columns, band. The fixed rows and
  // columns are drawn on every page, offset from the margin corner by the fixed width and height.
  if (fixedRow_ > 0 && fixedCol_ > 0)
    DrawPass(
        {PassKind::Corner, 1, fixedRow_, 1, fixedCol_, left, top, fixedRowLimit, fixedColLimit},
        page);
  if (fixedRow_ > 0)
    DrawPass({PassKind::FixedRows, 1, fixedRow_, page.StartCol, page.EndCol, left + fixedWidth, top,
              fixedRowLimit, page.EndCol},
             page);
  if (fixedCol_ > 0)
    DrawPass({PassKind::FixedCols, page.StartRow, page.EndRow, 1, fixedCol_, left,
              top + fixedHeight, page.EndRow, fixedColLimit},
             page);
  DrawPass({PassKind::Body, page.StartRow, page.EndRow, page.StartCol, page.EndCol,
            left + fixedWidth, top + fixedHeight, page.EndRow, page.EndCol},
           page);
  // The frame is drawn last, over the cell borders.
  if (IsDrawBorder) DrawFrame(page);
}

void TvoF1BookReport::DrawPass(const Pass& pass, const TvoF1BookReportPage& page) {
  // PrintGridLineNoFixedRect gives the full grid to the band pass only.
  const bool gridAll = PrintGridLine || (PrintGridLineNoFixedRect && pass.kind == PassKind::Body);
  // bottomKept marks the passes that reach the page's last row, and rightKept those that reach its
  // last column.
  const bool bottomKept = pass.kind == PassKind::Body || pass.kind == PassKind::FixedCols;
  const bool rightKept = pass.kind == PassKind::Body || pass.kind == PassKind::FixedRows;

  // Built once per pass and used to decide whether number text fits its columns.
  NumberFonts numberFonts(*F1Book);
  int y = pass.top;
  for (int r = pass.row1; r <= pass.row2; ++r) {
    const int height = RowHeight01mm(r);
    int x = pass.left;
    for (int c = pass.col1; c <= pass.col2; ++c) {
      const int width = ColWidth01mm(c);
      const int cellX = x;
      x += width;
      // x has already moved on, so a hidden column still leaves the cells after it in place.
      if (width == 0 || height == 0) continue;  // hidden
      int lastRow = r, lastCol = c;
      bool cutBottom = false, cutRight = false;
      if (const auto area = F1Book->MergedArea(r, c)) {
        // Only the top-left cell of a merged area draws; the area's other cells are skipped. The
        // area is clipped at the pass limits, and a cut side loses its border, so an area over
        // rows 5 to 9 with rowLimit 7 draws rows 5 to 7 with no bottom border.
        if (area->row1 != r || area->col1 != c) continue;
        lastRow = std::min(area->row2, pass.rowLimit);
        lastCol = std::min(area->col2, pass.colLimit);
        cutBottom = area->row2 > pass.rowLimit;
        cutRight = area->col2 > pass.colLimit;
      }
      ReportRect rect{cellX, y, cellX + width, y + height};
      // The rectangle grows over the merged columns and rows, including hidden ones of size zero.
      for (int k = c + 1; k <= lastCol; ++k) rect.right += ColWidth01mm(k);
      for (int k = r + 1; k <= lastRow; ++k) rect.bottom += RowHeight01mm(k);

      const CellStyle& style = F1Book->StyleAt(r, c);
      const std::string text = GetCellText(r, c);
      if (!text.empty()) {
        ReportFont font;
        font.name = style.fontName;
        font.size = style.fontSize;
        font.color = PrintNoColor ? kColorBlack : ReportColor(style.fontColor);
        font.bold = style.bold;
        font.italic = style.italic;
        font.underline = style.underline;
        font.strikeOut = style.strikeOut;
        // Sheet codes map as hAlign 3 centre, 4 right, vAlign 2 middle, 3 bottom. Any other code
        // gives left and top.
        const int hAlign = style.hAlign == 3   ? kAlignCenter
                           : style.hAlign == 4 ? kAlignRight
                                               : kAlignLeft;
        const int vAlign = style.vAlign == 2   ? kAlignMiddle
                           : style.vAlign == 3 ? kAlignBottom
                                               : kAlignTop;
        if (ReadsAsNumber(F1Book->CellType(r, c), text, style.numberFormat)) {
          // Decided as the window decides it, so that whole there is whole here.
          std::vector<std::string> lines = textops::SplitLines(text);
          // A number that does not fit its columns shows the marks from numberFonts instead.
          // kTextNumber then lets the text use the cell's padding and skips wrapping.
          if (!numberFonts.Fits(r, c, lastCol, lines)) lines = {numberFonts.Marks(r, c, lastCol)};
          DrawTextBlock(rect, std::move(lines), std::move(font), kTextNumber, vAlign, hAlign);
        } else {
          // Other text wraps only when the cell's format asks for it; otherwise overflow is
          // clipped at the inset right edge.
          DrawTextBlock(rect, text, std::move(font), style.wrap ? kTextWrap : 0, vAlign, hAlign);
        }
      }

      CellBorders borders;
      // style.borders is read in the order top, left, bottom, right.
      ReportBorderSide* sides[4] = {&borders.top, &borders.left, &borders.bottom, &borders.right};
      for (int s = 0; s < 4; ++s) {
        const CellBorder& b = style.borders[static_cast<std::size_t>(s)];
        sides[s]->on = b.style != 0;
        // Without IsPrintLineStyle, every border that is on prints solid; without
        // IsPrintLineColor, it prints black.
        sides[s]->style = IsPrintLineStyle ? b.style : 1;
        sides[s]->color = IsPrintLineColor ? ReportColor(b.color) : kColorBlack;
      }
      if (IsPrintLineStyle) {
        // With sheet line styles, the bottom and right borders stay only on cells that reach the
        // page's last row or column, in passes that end there.
        borders.bottom.on = borders.bottom.on && bottomKept && lastRow == page.EndRow;
        borders.right.on = borders.right.on && rightKept && lastCol == page.EndCol;
      }
      // The grid turns on all four sides, but a side cut at a pass limit stays off.
      if (gridAll) borders.top.on = borders.left.on = borders.bottom.on = borders.right.on = true;
      if (cutBottom) borders.bottom.on = false;
      if (cutRight) borders.right.on = false;
      DrawCellBorders(rect, borders);
    }
    y += height;
  }
  // Padding rows follow only the passes that end at the bottom of the band.
  if (pass.kind == PassKind::Body || pass.kind == PassKind::FixedCols) DrawNullRows(pass, page);
}

void TvoF1BookReport::DrawNullRows(const Pass& pass, const TvoF1BookReportPage& page) {
  const int count = NullRowCount(page);
  if (count == 0) return;
  // Either grid flag gives the padding rows a full grid. Otherwise NullRowHorzLines and
  // NullRowVertLines choose which lines are drawn.
  const bool grid = PrintGridLine || PrintGridLineNoFixedRect;
  const bool horizontal = grid || NullRowHorzLines;
  const bool vertical = grid || NullRowVertLines;
  const int height = RowHeight01mm(page.EndRow);
  int y = pass.top;
  // Padding starts directly below the pass's last row.
  for (int r = pass.row1; r <= pass.row2; ++r) y += RowHeight01mm(r);
  CellBorders borders;
  borders.top.on = borders.bottom.on = horizontal;
  borders.left.on = borders.right.on = vertical;
  for (int n = 0; n < count; ++n, y += height) {
    int x = pass.left;
    for (int c = pass.col1; c <= pass.col2; ++c) {
      const int width = ColWidth01mm(c);
      if (width > 0) DrawCellBorders({x, y, x + width, y + height}, borders);
      x += width;
    }
  }
}

void TvoF1BookReport::DrawFrame(const TvoF1BookReportPage& page) {
  ReportCanvas& canvas = RequireCanvas();
  const ReportPen kept = canvas.pen;
  // The frame encloses the fixed cells, the band and the padding rows.
  const int left = ToDevice(Margin.Left);
  const int top = ToDevice(Margin.Top);
  const int right = ToDevice(Margin.Left + BodyWidth(page));
  const int bottom = ToDevice(Margin.Top + BodyHeight(page));
  // Frame lines are solid and twice the minimum width, and the pen is restored afterwards.
  canvas.pen.width = 2 * Info().MinLineWidth;
  canvas.pen.style = PenStyle::Solid;
  struct Side {
    TvoDrawBorder member;
    int x1, y1, x2, y2;
  };
  const Side sides[] = {{xdbLeft, left, top, left, bottom},
                        {xdbTop, left, top, right, top},
                        {xdbRight, right, top, right, bottom},
                        {xdbBottom, left, bottom, right, bottom}};
  for (const Side& side : sides) {
    // An unset side is painted white over the cell borders at that edge.
    canvas.pen.color = DrawBorder.test(side.member) ? kColorBlack : kColorWhite;
    canvas.Line(side.x1, side.y1, side.x2, side.y2);
  }
  canvas.pen = kept;
}

}  // namespace tolvaren
