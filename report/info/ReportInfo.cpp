#include "report/info/ReportInfo.h"

#include <algorithm>

#include "report/base/Rounding.h"

namespace tolvaren {

TReportInfo::TReportInfo(TvoPrintDevice& device) : device_(device) {
  Refresh();
}

void TReportInfo::Refresh() {
  PrinterMetrics metrics = NoPrinterMetrics();
  if (device_.HasPrinters() || !device_.FileName().empty()) {
    try {
      // The printer that will print: the device's chosen printer with the report's paper,
      // given upright; the orientation turns it.
      device_.SetPaperSize(PortraitWidth() * 10, PortraitHeight() * 10);
      device_.SetOrientation(Orientation);
      metrics = device_.Metrics();
    } catch (const EvoPrintDevice&) {
      // Printers but none usable (no default one): lay out as without a printer; printing
      // reports the cause.
    }
  }
  LogPixelsX = metrics.logPixelsX;
  LogPixelsY = metrics.logPixelsY;
  DPI = LogPixelsY;
  PixelsPerMM = DPI / 25.4;
  PixelsPerMMX = LogPixelsX / 25.4;
  PixelsPerMMY = LogPixelsY / 25.4;
  PhysicalWidth = metrics.physicalWidth;
  PhysicalHeight = metrics.physicalHeight;
  PhysicalOffsetX = metrics.physicalOffsetX;
  PhysicalOffsetY = metrics.physicalOffsetY;

  PixelsPer01MM = PixelsPerMM / 10;
  ExtentWidth = PageWidth * 10;
  ExtentHeight = PageHeight * 10;
  PageWidthPx = RoundHalfEven(PageWidth * PixelsPerMMX);
  PageHeightPx = RoundHalfEven(PageHeight * PixelsPerMMY);
  MinLineWidth = std::max(1, RoundHalfEven(0.25 * PixelsPerMM));

  std::vector<PrinterPaper> printerPapers;
  try {
    if (device_.HasPrinters()) printerPapers = device_.DriverPapers();
  } catch (const EvoPrintDevice&) {
  }
  Papers.LoadPrinterPapers(printerPapers);
}

TReportInfo& ReportInfo() {
  static TReportInfo info(PrintDevice());
  return info;
}

}  // namespace tolvaren
