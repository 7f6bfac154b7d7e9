#include "host/PrintPdf.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include <QGuiApplication>

#include "foundation/seams/HeadlessUiHost.h"
#include "platform/Error.h"
#include "platform/files/WholeFile.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/view/QtTextMeasure.h"
#include "report/book/F1BookReport.h"
#include "report/device/PrintDevice.h"
#include "report/info/ReportInfo.h"
#include "report/ui/QtPrintBackend.h"

namespace {

// Qt's fonts and PDF output for the time of one print. The module's calls leave no application
// object behind, and a later window call must find none of ours; a PDF needs no display.
class PrintApplication {
 public:
  PrintApplication() {
    if (!QCoreApplication::instance())
      application_ = std::make_unique<QGuiApplication>(argc_, argv_);
  }

 private:
  char name_[14] = "tolvaren-host";
  char platformOption_[10] = "-platform";
  char platform_[10] = "offscreen";
  char* argv_[4] = {name_, platformOption_, platform_, nullptr};
  int argc_ = 3;
  std::unique_ptr<QGuiApplication> application_;
};

// The messages the print said, one a line.
std::string Said(const tolvaren::HeadlessUiHost& host) {
  std::string said;
  for (const auto& event : host.Events())
    if (event.kind == tolvaren::HeadlessUiHost::Event::Kind::Message)
      said += (said.empty() ? "" : "; ") + event.text;
  return said;
}

}  // namespace

bool PrintDataFileToPdf(const std::string& dataFile, const std::string& pdf) {
  namespace fs = std::filesystem;
  using namespace tolvaren;
  if (dataFile.empty() || !fs::exists(dataFile)) {
    std::cout << "Printed: (no data file)\n";
    return false;
  }
  const auto host = std::make_shared<HeadlessUiHost>();
  const std::shared_ptr<UiHost> previousHost = SetCurrentUiHost(host);
  struct HostBack {
    std::shared_ptr<UiHost> previous;
    ~HostBack() { SetCurrentUiHost(previous); }
  } hostBack{previousHost};
  try {
    TF1Book6 sheet;
    sheet.Read(dataFile);
    const fs::path target(pdf);
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    const PrintApplication application;
    // Whether a number fits its cell is measured as the window measures it.
    sheet.SetTextMeasure(&QtTextMeasure::Instance());
    int pages = 0;
    files::WriteWhole(target, [&](const std::string& temporary) {
      TvoPrintDevice device(std::make_shared<QtPrintBackend>());
      device.SetFileName(temporary);
      TReportInfo info(device);
      TvoF1BookReport report(info);
      report.F1Book = &sheet;
      report.PrinterTitle = "花名册";
      // As the roster's window prints it: its stored page setup over the filled sheet.
      const auto& setup = sheet.PrintSetup();
      report.LoadPrintSettings(setup ? setup->reportSettings : std::string());
      report.SetMaxRow(sheet.MaxRow());
      report.SetMaxCol(sheet.MaxCol());
      report.SetFixedRow(sheet.FixedRows());
      report.SetFixedCol(sheet.FixedCols());
      report.PrintGridLine = false;
      report.PrintGridLineNoFixedRect = false;
      info.Refresh();
      report.CalcPages();
      pages = report.PageCount();
      if (!report.PrintRange(1, pages, false)) {
        const std::string said = Said(*host);
        throw Error(said.empty() ? std::string("nothing was printed") : said);
      }
    });
    std::cout << "Printed: " << pdf << "\nPages: " << pages << "\n";
    return true;
  } catch (const std::exception& e) {
    std::cerr << "tolvaren-host: cannot print " << dataFile << " to " << pdf << ": " << e.what()
              << "\n";
    std::cout << "Printed: (failed)\n";
    return false;
  }
}
