// Printing the spreadsheet report through the print device, and its windows.
#include <algorithm>
#include <optional>
#include <string>

#include "foundation/seams/CurrentSlot.h"
#include "foundation/seams/UiHost.h"
#include "foundation/session/Log.h"
#include "platform/files/WholeFile.h"
#include "report/base/PrintWait.h"
#include "report/book/F1BookReport.h"
#include "report/book/ReportWindows.h"

namespace tolvaren {

namespace {

// Shown by PrintRange when the device has no printer and no output file is set; kHint is the
// caption of every message box in this file.
constexpr std::string_view kNoPrinter = "系统没有安装打印机";
constexpr std::string_view kHint = "提示";

// Progress text for the wait window, e.g. SendingText(3, 12) is the text for the third of twelve
// pages; the count is always the whole report's page count, not the length of the printed range.
std::string SendingText(int page, int pageCount) {
  return "正在发送数据到打印机(" + std::to_string(page) + "/" + std::to_string(pageCount) +
         "),请稍侯....";
}

using ReportWindowsSlot = CurrentSlot<ReportWindows, HeadlessReportWindows>;

}  // namespace

// Preview and ExecutePageSetup reach the user only through the object this returns.
ReportWindows& CurrentReportWindows() {
  return ReportWindowsSlot::Get();
}

// Hands the given windows over to the slot, so that Preview and ExecutePageSetup use them from
// then on.
std::shared_ptr<ReportWindows> SetCurrentReportWindows(std::shared_ptr<ReportWindows> windows) {
  return ReportWindowsSlot::Install(std::move(windows));
}

// Custom paper is written in tenths of a millimetre from the upright size, e.g. 210 x 297 becomes
// 2100 x 2970; report orientation 0 becomes 1 and any other value becomes 2.
void TvoF1BookReport::ApplyPaperToPlatformPrinter(TvoDevMode& devMode) const {
  const int code = Info().GetPaperCode(Info().PageWidth, Info().PageHeight);
  if (code == kUserPaperCode) {
    devMode.paperSize = kUserPaperCode;
    devMode.paperWidth = Info().PortraitWidth() * 10;
    devMode.paperLength = Info().PortraitHeight() * 10;
    devMode.fields |= kDmPaperSize | kDmPaperWidth | kDmPaperLength;
  } else if (devMode.fields & kDmPaperSize) {
    devMode.paperSize = code;
  }
  devMode.orientation = Info().Orientation == 0 ? 1 : 2;
  devMode.fields |= kDmOrientation;
}

void TvoF1BookReport::ApplyPaperToDevice() {
  TvoPrintDevice& device = Info().Device();
  // The device is given the upright size in tenths of a millimetre and the orientation separately.
  device.SetPaperSize(Info().PortraitWidth() * 10, Info().PortraitHeight() * 10);
  device.SetOrientation(Info().Orientation);
}

void TvoF1BookReport::Preview() {
  if (!F1Book) throw Error("没有指定 F1Book ");
  CalcPages();
  CurrentReportWindows().Preview(*this);
}

// Returns false when the page setup window is not accepted; pages are recomputed only when a sheet
// is attached, because CalcPages throws without one.
bool TvoF1BookReport::ExecutePageSetup() {
  if (!CurrentReportWindows().PageSetup(*this)) return false;
  Info().Refresh();
  if (F1Book) CalcPages();
  return true;
}

void TvoF1BookReport::Print(bool showWait) {
  if (!F1Book) throw Error("没有指定 F1Book ");
  // The pages are cut for the paper the job will print on.
  Info().Refresh();
  CalcPages();
  PrintRange(1, PageCount(), showWait);
}

bool TvoF1BookReport::PrintRange(int fromPage, int toPage, bool showWait,
                                 std::string_view failureHeading) {
  if (!F1Book) throw Error("没有指定 F1Book ");
  TvoPrintDevice& device = Info().Device();
  // A job written to a file needs no installed printer.
  if (!device.HasPrinters() && device.FileName().empty()) {
    CurrentUiHost().ShowMessage(std::string(kNoPrinter), std::string(kHint),
                                MessageIcon::Information);
    return false;
  }
  // Report info and device are refreshed before the paper is applied, so the job prints on the
  // paper the report now names.
  Info().Refresh();
  device.Refresh();
  ApplyPaperToDevice();
  device.SetTitle(PrinterTitle);

  // The range is clamped to the existing pages, e.g. 0..99 on a 12-page report prints 1..12; an
  // empty range returns false before any job is opened.
  fromPage = std::max(fromPage, 1);
  toPage = std::min(toPage, PageCount());
  if (fromPage > toPage) return false;

  // With showWait false the scope is given no wait window.
  PrintWaitScope wait(showWait ? &CurrentPrintWait() : nullptr, SendingText(1, PageCount()));
  bool cancelled = false;
  try {
    TvoPrintJob job(device);
    for (int page = fromPage; page <= toPage; ++page) {
      if (wait.Cancelled()) {
        cancelled = true;
        break;
      }
      DrawPage(device.Canvas(), page, kDrawTargetPrinter);
      wait.Update(SendingText(page, PageCount()));
      // A new page is started only between pages, so the job does not end with a blank page.
      if (page < toPage) device.NewPage();
    }
    // A cancelled job is marked aborted before Finish, and the call returns false.
    if (cancelled) device.SetAborted(true);
    job.Finish();
  } catch (const EvoPrintDevice& e) {
    // The job is aborted by then; the device's reason goes under the heading.
    const std::string reason = e.what();
    CurrentUiHost().ShowMessage(
        failureHeading.empty() ? reason : std::string(failureHeading) + "\n" + reason,
        std::string(kHint), MessageIcon::Warning);
    return false;
  }
  return !cancelled;
}

bool TvoF1BookReport::PrintRangeToFile(const std::string& fileName, int fromPage, int toPage,
                                       bool showWait, std::string_view failureHeading) {
  TvoPrintDevice& device = Info().Device();
  struct FileBack {
    TvoPrintDevice& device;
    std::string kept;
    ~FileBack() { device.SetFileName(kept); }
  } back{device, device.FileName()};
  // A job that failed has said so; it only keeps the old file.
  struct NotPrinted {};
  bool printed = false;
  try {
    // The device writes to the temporary path that WriteWhole hands over; FileBack puts the
    // earlier file name back on every exit, including exceptions.
    files::WriteWhole(fileName, [&](const std::string& temporary) {
      device.SetFileName(temporary);
      printed = PrintRange(fromPage, toPage, showWait, failureHeading);
      // PrintRange has already shown its message, so NotPrinted is caught below without a second
      // one.
      if (!printed) throw NotPrinted{};
    });
  } catch (const NotPrinted&) {
    return false;
  } catch (const std::exception& e) {
    LogMessage("the PDF file " + fileName + " was not written: " + e.what());
    const std::string reason = "无法写入文件 " + fileName + "：" + e.what();
    CurrentUiHost().ShowMessage(
        failureHeading.empty() ? reason : std::string(failureHeading) + "\n" + reason,
        std::string(kHint), MessageIcon::Warning);
    return false;
  }
  return printed;
}

}  // namespace tolvaren
