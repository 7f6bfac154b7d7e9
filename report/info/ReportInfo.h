#pragma once

#include <string>

#include "report/device/PrintDevice.h"
#include "report/info/ReportPapers.h"

namespace tolvaren {

// The page reports are laid out on and the metrics of the printer that will print it, which
// turn report lengths (0.1 mm) into device pixels.
class TReportInfo {
 public:
  // Takes the device's metrics at once (Refresh).
  explicit TReportInfo(TvoPrintDevice& device);

  TReportPapers Papers;
  int DPI = 600;
  double PixelsPerMM = 600 / 25.4;
  int PageHeightPx = 0;
  int PageWidthPx = 0;
  int PhysicalWidth = 0;
  int PageWidth = 210;  // mm
  int PhysicalHeight = 0;
  int PageHeight = 297;  // mm
  int MinLineWidth = 1;
  double PixelsPer01MM = 600 / 254.0;
  int ExtentWidth = 2100;  // 0.1 mm
  int ExtentHeight = 2970;
  int Orientation = 0;  // 0 portrait, otherwise landscape
  int PhysicalOffsetY = 0;
  int PhysicalOffsetX = 0;
  int LogPixelsY = 600;
  int LogPixelsX = 600;
  double PixelsPerMMY = 600 / 25.4;
  double PixelsPerMMX = 600 / 25.4;

  // Re-reads the printer metrics and the paper list; run after changing the paper, the
  // orientation or the printer.
  void Refresh();
  bool HasPrinter() { return device_.HasPrinters(); }
  int GetPaperCode(int width, int height) const {
    return Papers.PaperCodeOf(width, height, Orientation != 0);
  }
  // The paper upright, in mm: PageWidth and PageHeight are the page as it is printed.
  int PortraitWidth() const { return Orientation != 0 ? PageHeight : PageWidth; }
  int PortraitHeight() const { return Orientation != 0 ? PageWidth : PageHeight; }
  int CurrentPaperIndex() const {
    return Papers.IndexOfSize(PageWidth, PageHeight, Orientation != 0);
  }
  void SetJobTitle(const std::string& title) { device_.SetTitle(title); }
  TvoPrintDevice& Device() { return device_; }

 private:
  TvoPrintDevice& device_;
};

// The module's page information over PrintDevice(), created on first use.
TReportInfo& ReportInfo();

}  // namespace tolvaren
