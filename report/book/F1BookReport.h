#pragma once

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sheet/SheetTypes.h"
#include "report/base/CustomReport.h"

namespace tolvaren {

class TF1Book6;

// Forced page breaks: row or column n starts a new page. Kept sorted.
class TGridPageBreaks {
 public:
  std::vector<int> RowPageBreaks;
  std::vector<int> ColPageBreaks;

  bool IsRowBreak(int n) const;
  bool IsColBreak(int n) const;
  void Sort();
  void Clear() {
    RowPageBreaks.clear();
    ColPageBreaks.clear();
  }
};

// One page: the body band; the fixed rows and columns are added when drawing.
struct TvoF1BookReportPage {
  int StartRow = 0;
  int EndRow = 0;
  int StartCol = 0;
  int EndCol = 0;

  bool operator==(const TvoF1BookReportPage&) const = default;
};

class TvoF1BookReportPages {
 public:
  int Count() const { return static_cast<int>(pages_.size()); }
  // 0-based; null outside 0..Count-1.
  const TvoF1BookReportPage* Get(int index) const;
  void Clear() { pages_.clear(); }
  void Add(const TvoF1BookReportPage& page) { pages_.push_back(page); }
  const std::vector<TvoF1BookReportPage>& All() const { return pages_; }

 private:
  std::vector<TvoF1BookReportPage> pages_;
};

enum TvoDrawBorder { xdbLeft, xdbTop, xdbRight, xdbBottom };
using TvoDrawBorders = std::bitset<4>;

// The report whose body is rows 1..MaxRow and columns 1..MaxCol of a sheet, the first
// FixedRow rows and FixedCol columns repeated on every page.
class TvoF1BookReport : public TvoCustomReport {
 public:
  static constexpr int kMaxSheetRow = 65536;
  static constexpr int kMaxSheetCol = 256;
  static constexpr int kMinPageMM = 10;
  static constexpr int kMaxPageMM = 5000;

  explicit TvoF1BookReport(TReportInfo& info = ReportInfo());

  // The sheet; not owned. Its owner clears it before the sheet goes.
  TF1Book6* F1Book = nullptr;

  int FixedRow() const { return fixedRow_; }
  void SetFixedRow(int value) { fixedRow_ = value < 0 ? 0 : value; }
  int FixedCol() const { return fixedCol_; }
  void SetFixedCol(int value) { fixedCol_ = value < 0 ? 0 : value; }
  int MaxRow() const { return maxRow_; }
  void SetMaxRow(int value) { maxRow_ = value > kMaxSheetRow ? kMaxSheetRow : value; }
  int MaxCol() const { return maxCol_; }
  void SetMaxCol(int value) { maxCol_ = value > kMaxSheetCol ? kMaxSheetCol : value; }

  TvoDrawBorders DrawBorder = TvoDrawBorders().set();
  bool IsDrawBorder = true;
  bool PrintGridLine = false;
  bool PrintNoColor = false;
  bool AutoPageBreak = true;
  bool PrintGridLineNoFixedRect = false;
  bool IsPrintLineColor = false;
  bool RowCountOption = true;  // page setup offers a fixed row count
  bool NullRowHorzLines = true;
  bool NullRowVertLines = true;
  bool IsPrintLineStyle = false;
  // The name the preview's export offers, without folder and extension.
  std::string ExportName;
  // The last rows of the range that close it (a roster's footer): they are not printed on
  // pages of their own while the row above them fits on their page.
  int TrailingRows = 0;
  bool PrintColHeader = false;
  bool PrintRowHeader = false;

  // Options kept as attribute texts; read and written at each access.
  bool AutoCalcRowCount() const;
  void SetAutoCalcRowCount(bool value);
  // 30 when absent or no integer; kept within 1..65536.
  int RowCountPerPage() const;
  void SetRowCountPerPage(int value);
  // The fewest rows a page can be asked for: the repeated rows and one body row.
  int LeastRowCountPerPage() const;
  // The least room a page must leave the body, 0.1 mm: the repeated rows (columns) and the
  // first body row (column) that shows. Margins that leave less are refused by page setup and
  // cut to fit at pagination.
  int LeastBodyHeight() const;
  int LeastBodyWidth() const;
  bool RowAfterCol() const;
  void SetRowAfterCol(bool value);
  bool DrawNullRow() const;
  void SetDrawNullRow(bool value);
  bool HortCenter() const;
  void SetHortCenter(bool value);
  bool VertCenter() const;
  void SetVertCenter(bool value);
  bool AutoFooterPos() const;
  void SetAutoFooterPos(bool value);
  bool AutoTitlePos() const;
  void SetAutoTitlePos(bool value);
  bool AutoLeftPos() const;
  void SetAutoLeftPos(bool value);
  bool AutoRightPos() const;
  void SetAutoRightPos(bool value);

  TGridPageBreaks PageBreaks;
  const TvoF1BookReportPages& Pages() const { return pages_; }

  int PageCount() const override { return pages_.Count(); }
  void GetPageRange(int pageIndex, int& startRow, int& startCol, int& endRow,
                    int& endCol) const override;
  // Cuts the body into row and column bands that fit the printable area and lists the pages
  // in print order; sets "[总页数]".
  void CalcPages();

  // Sheet sizes in 0.1 mm, each row or column rounded on its own; 0 when hidden.
  int ColWidth01mm(int col) const;
  int RowHeight01mm(int row) const;
  int FixedWidth() const;
  int FixedHeight() const;

  // The print settings text. Load reads every key and applies it; Save replaces text by a
  // new text of all keys in their order (text is unchanged when a value cannot be stored).
  void LoadPrintSettings(const std::string& text);
  // The width between the left and right margins of the paper a settings text sets, 0.1 mm, as
  // LoadPrintSettings would lay it out.
  static int PrintableWidthOf(const std::string& text);
  void SavePrintSettings(std::string& text) const;

  // Draws page pageIndex (from 1): the header and footer blocks, then the fixed cells and the
  // page's band cell by cell. A page index without a page draws nothing.
  void DrawPage(ReportCanvas& canvas, int pageIndex, int drawTarget) override;
  // The text printed for a cell: empty for a zero when the sheet hides zeros.
  std::string GetCellText(int row, int col) const;
  // Width and height (0.1 mm) of a page's body with its fixed cells and null rows.
  int BodyWidth(const TvoF1BookReportPage& page) const;
  int BodyHeight(const TvoF1BookReportPage& page) const;
  // Empty rows drawn below a page's band to fill it up to RowCountPerPage, as many as the body
  // of the paper holds.
  int NullRowCount(const TvoF1BookReportPage& page) const;

  // Paginates and shows the preview window.
  void Preview();
  // The page setup dialog; on OK the report is paginated again. True when confirmed.
  bool ExecutePageSetup();
  // Paginates and prints every page.
  void Print(bool showWait);
  // Prints pages fromPage to toPage in one job on the print device (a printer, or the file it
  // is set to). The wait window, when shown, can cancel before each page; the job is then
  // aborted. False when nothing was printed: no printer, a job that failed (its message has
  // failureHeading, when given, above the device's reason), or cancelled.
  bool PrintRange(int fromPage, int toPage, bool showWait, std::string_view failureHeading = {});
  // PrintRange into the PDF file fileName, whatever the device is set to: written whole under a
  // name of its own, checked, and renamed over fileName when complete; a failure leaves the old
  // file and is said as PrintRange says its own.
  bool PrintRangeToFile(const std::string& fileName, int fromPage, int toPage, bool showWait,
                        std::string_view failureHeading = {});
  // The report's paper and orientation in a printer's settings: a listed paper by its code, any
  // other size as a user size; the size is the portrait one, the orientation says landscape.
  void ApplyPaperToPlatformPrinter(TvoDevMode& devMode) const;
  void ApplyPaperToDevice();
  // Writes the report as an Excel workbook: header and footer blocks around the body, the
  // page setup in the workbook's print settings. False when the file could not be written;
  // the reason is then logged and kept in ExportError.
  bool ExportToExcelBook(const std::string& fileName);
  const std::string& ExportError() const { return exportError_; }
  // The page setup for a workbook of the body whose first row is rowsAbove + 1: paper,
  // orientation, centring, margins, and the fixed rows repeated on every page; the header and
  // footer blocks as the page header and footer; the settings text.
  SheetPrintSetup SheetPrintSettings(int rowsAbove) const;
  // A block in Excel's header codes: page number, page count, date and time as Excel's own
  // codes, any other macro as its text of now.
  std::string ExcelPageText(const THeaderFooter& block) const;

 private:
  std::string exportError_;  // why the last ExportToExcelBook failed
  struct Pass;
  void Centre(const TvoF1BookReportPage& page);
  void PlaceBlocks(const TMarginInfo& kept, const TvoF1BookReportPage& page);
  void DrawBody(const TvoF1BookReportPage& page);
  void DrawPass(const Pass& pass, const TvoF1BookReportPage& page);
  void DrawNullRows(const Pass& pass, const TvoF1BookReportPage& page);
  void DrawFrame(const TvoF1BookReportPage& page);

  bool Flag(std::string_view key) const;
  void SetFlag(std::string_view key, bool value);
  void CollectSheetPageBreaks();
  void FitMarginsToPaper();
  std::vector<int> SizeBands(bool rows, int available) const;
  // Bands of RowCountPerPage rows, fewer where their heights pass available.
  std::vector<int> CountBands(int available) const;

  TvoF1BookReportPages pages_;
  // The body's height on the paper at the last pagination, 0.1 mm.
  int availableHeight_ = 0;
  int fixedRow_ = 0;
  int fixedCol_ = 0;
  int maxRow_ = 10;
  int maxCol_ = 10;
};

}  // namespace tolvaren
