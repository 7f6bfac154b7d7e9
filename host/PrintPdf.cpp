#include "host/PrintPdf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>

#include <QCoreApplication>

#include "foundation/seams/HeadlessUiHost.h"
#include "platform/Error.h"
#include "platform/files/WholeFile.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/view/CallApplication.h"
#include "platform/sheet/view/QtTextMeasure.h"
#include "platform/text/Utf.h"
#include "report/book/F1BookReport.h"
#include "report/device/PrintDevice.h"
#include "report/info/ReportInfo.h"
#include "report/ui/QtPrintBackend.h"

namespace {

// Qt's fonts and PDF output for the time of one print. The module's calls leave no application
// object behind, and a later window call must find none of ours; a PDF needs no display.
std::unique_ptr<tolvaren::CallApplication> PrintApplication() {
  if (QCoreApplication::instance()) return nullptr;
  return std::make_unique<tolvaren::CallApplication>(
      tolvaren::CallApplication::Kind::OffscreenFonts, "tolvaren-host");
}

// The messages the print said, one a line.
std::string Said(const tolvaren::HeadlessUiHost& host) {
  std::string said;
  for (const auto& event : host.Events())
    if (event.kind == tolvaren::HeadlessUiHost::Event::Kind::Message)
      said += (said.empty() ? "" : "; ") + event.text;
  return said;
}

// The name Qt is to write path by. Qt takes file names as text; a path whose bytes are not UTF-8
// (a legal Linux name) is opened here and handed over as the open file's name in /proc, so that
// a path is taken as the bytes given.
class QtFileName {
 public:
  explicit QtFileName(const std::string& path) : name_(path) {
    if (tolvaren::utf::IsValid(path)) return;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0)
      throw tolvaren::Error("cannot write " + path + ": " + std::generic_category().message(errno));
    name_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~QtFileName() {
    if (fd_ >= 0) ::close(fd_);
  }
  QtFileName(const QtFileName&) = delete;
  QtFileName& operator=(const QtFileName&) = delete;
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  int fd_ = -1;
};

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
    const auto application = PrintApplication();
    // Whether a number fits its cell is measured as the window measures it.
    sheet.SetTextMeasure(&QtTextMeasure::Instance());
    int pages = 0;
    files::WriteWhole(target, [&](const std::string& temporary) {
      const QtFileName output(temporary);
      TvoPrintDevice device(std::make_shared<QtPrintBackend>());
      device.SetFileName(output.Name());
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
