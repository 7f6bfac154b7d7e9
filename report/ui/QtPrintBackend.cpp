/*
 * Implements the print backend on Qt PrintSupport. It lists queues, turns a queue's page sizes and
 * defaults into capabilities with Windows paper codes, and builds QPrinters from device modes. A
 * job runs StartDoc, then StartPage/EndPage for each page (with ResetPage between pages), then
 * EndDoc or AbortDoc, with CloseJob clearing the shared job state. A queue job is first painted
 * into a scratch PDF, which EndDoc checks and mends before handing it to SendPdfToQueue. File jobs
 * are checked the same way but not sent.
 */
#include "report/ui/QtPrintBackend.h"

#include <cmath>
#include <filesystem>

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "foundation/session/Log.h"
#include "foundation/session/PublicVars.h"
#include "platform/text/QtText.h"
#include "report/device/PrintDevice.h"
#include "report/ui/PdfCheck.h"
#include "report/ui/PdfRadicals.h"
#include "report/ui/PrintQueue.h"
#include "report/ui/QtReportPainter.h"

namespace tolvaren {

namespace {

// Converts millimetres to tenths of a millimetre, rounded, so 210.0 mm becomes 2100.
int Tenths(double mm) {
  return static_cast<int>(std::lround(mm * 10));
}

// Codes for page sizes without a Windows code; above the user-size code so that they are
// passed on by size.
constexpr int kFirstOwnPaperCode = kUserPaperCode + 1;

// Tries a Windows code below kUserPaperCode that Qt knows first, then a custom size from tenths of
// a millimetre, then A4. For example, width 2100 and length 2970 give a 210 x 297 mm page.
QPageSize PageSizeOf(const TvoDevMode& devMode) {
  if (devMode.paperSize < kUserPaperCode) {
    const QPageSize::PageSizeId id = QPageSize::id(devMode.paperSize);
    if (id != QPageSize::Custom) return QPageSize(id);
  }
  if (devMode.paperWidth > 0 && devMode.paperLength > 0)
    return QPageSize(QSizeF(devMode.paperWidth / 10.0, devMode.paperLength / 10.0),
                     QPageSize::Millimeter);
  return QPageSize(QPageSize::A4);
}

}  // namespace

void ApplyDevMode(QPrinter& printer, const TvoDevMode& devMode) {
  printer.setPageSize(PageSizeOf(devMode));
  // Orientation 2 is landscape; any other value is portrait.
  printer.setPageOrientation(devMode.orientation == 2 ? QPageLayout::Landscape
                                                      : QPageLayout::Portrait);
  if (devMode.fields & kDmCopies) printer.setCopyCount(std::max(1, devMode.copies));
  if (devMode.fields & kDmDuplex) {
    printer.setDuplex(devMode.duplex == 2   ? QPrinter::DuplexLongSide
                      : devMode.duplex == 3 ? QPrinter::DuplexShortSide
                                            : QPrinter::DuplexNone);
  }
}

QtPrintBackend::QtPrintBackend() = default;

// Ending the backend mid-job aborts the job, which removes its partial file.
QtPrintBackend::~QtPrintBackend() {
  if (painter_) AbortDoc();
}

std::vector<PrinterEntry> QtPrintBackend::EnumPrinters() {
  std::vector<PrinterEntry> printers;
  for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
    printers.push_back({info.printerName().toStdString(), info.makeAndModel().toStdString(), ""});
  return printers;
}

std::optional<std::string> QtPrintBackend::DefaultPrinterName() {
  const QString name = QPrinterInfo::defaultPrinterName();
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

std::optional<PrinterCaps> QtPrintBackend::OpenPrinter(const PrinterEntry& entry) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(ToQString(entry.device));
  if (info.isNull()) return std::nullopt;
  PrinterCaps caps;
  // Each size without a usable Windows code gets the next code from kFirstOwnPaperCode upward, in
  // the order Qt lists the sizes.
  int ownCode = kFirstOwnPaperCode;
  for (const QPageSize& size : info.supportedPageSizes()) {
    const int windowsId = size.windowsId();
    const QSizeF mm = size.size(QPageSize::Millimeter);
    caps.papers.push_back({windowsId > 0 && windowsId < kUserPaperCode ? windowsId : ownCode++,
                           size.name().toStdString(), Tenths(mm.width()), Tenths(mm.height())});
  }
  if (info.supportsCustomPageSizes()) {
    const QSizeF low = info.minimumPhysicalPageSize().size(QPageSize::Millimeter);
    const QSizeF high = info.maximumPhysicalPageSize().size(QPageSize::Millimeter);
    // Custom extents are set only when both bounds are valid and the maximum is not empty.
    if (low.isValid() && high.isValid() && !high.isEmpty()) {
      caps.minExtent = PaperExtent{Tenths(low.width()), Tenths(low.height())};
      caps.maxExtent = PaperExtent{Tenths(high.width()), Tenths(high.height())};
    }
  }
  // The queue's default layout gives the initial orientation and paper of the device mode.
  const QPageLayout layout = QPrinter(info).pageLayout();
  TvoDevMode& devMode = caps.devMode;
  devMode.fields = kDmOrientation | kDmPaperSize | kDmCopies;
  devMode.orientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
  const int windowsId = layout.pageSize().windowsId();
  if (windowsId > 0 && windowsId < kUserPaperCode) {
    devMode.paperSize = windowsId;
  } else {
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    devMode.paperSize = kUserPaperCode;
    devMode.paperWidth = Tenths(mm.width());
    devMode.paperLength = Tenths(mm.height());
    devMode.fields |= kDmPaperWidth | kDmPaperLength;
  }
  // Duplex is offered only when the queue lists more than one duplex mode.
  if (info.supportedDuplexModes().size() > 1) devMode.fields |= kDmDuplex;
  return caps;
}

std::unique_ptr<QPrinter> QtPrintBackend::MakePrinter(const PrinterEntry* entry,
                                                      const TvoDevMode& devMode,
                                                      const std::string& fileName,
                                                      const std::string& queueFile) const {
  std::unique_ptr<QPrinter> printer;
  if (entry) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(ToQString(entry->device));
    if (info.isNull()) return nullptr;
    printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  } else {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  }
  // The layout and resolution are read before switching to PDF output and set again afterwards, so
  // the scratch file keeps the queue's pages.
  if (entry && fileName.empty()) {
    // The queue's pages, margins and resolution, written as PDF; the queue makes the copies.
    ApplyDevMode(*printer, devMode);
    const QPageLayout layout = printer->pageLayout();
    const int dpi = printer->resolution();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(ToQString(queueFile));
    printer->setResolution(dpi);
    printer->setPageLayout(layout);
    // A single copy is written, because lp's -n option makes the copies.
    printer->setCopyCount(1);
    return printer;
  }
  if (!fileName.empty()) {
    // A file job uses the printer's resolution when a printer was given, and kFileDpi otherwise.
    const int dpi = entry ? printer->resolution() : kFileDpi;
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(ToQString(fileName));
    printer->setResolution(dpi);
    // Paper has no unprintable edge in a file.
    printer->setFullPage(true);
  }
  ApplyDevMode(*printer, devMode);
  return printer;
}

std::optional<PrinterMetrics> QtPrintBackend::Metrics(const PrinterEntry* entry,
                                                      const TvoDevMode& devMode,
                                                      const std::string& fileName) {
  const auto printer = MakePrinter(entry, devMode, fileName);
  if (!printer || !printer->isValid()) return std::nullopt;
  const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
  const QRectF page = printer->pageRect(QPrinter::DevicePixel);
  PrinterMetrics metrics;
  metrics.logPixelsX = printer->logicalDpiX();
  metrics.logPixelsY = printer->logicalDpiY();
  metrics.physicalWidth = static_cast<int>(std::lround(paper.width()));
  metrics.physicalHeight = static_cast<int>(std::lround(paper.height()));
  metrics.physicalOffsetX = static_cast<int>(std::lround(page.left() - paper.left()));
  metrics.physicalOffsetY = static_cast<int>(std::lround(page.top() - paper.top()));
  return metrics;
}

std::shared_ptr<const TextMeasurer> QtPrintBackend::Measurer(int dpiX, int dpiY) {
  return std::make_shared<QtTextMeasurer>(dpiX, dpiY);
}

std::string QtPrintBackend::StartDoc(const PrinterEntry* entry, const TvoDevMode& devMode,
                                     const DocInfo& doc) {
  // Clears anything left from an earlier job before the new one starts.
  CloseJob();
  if (entry && doc.fileName.empty()) {
    try {
      // The scratch PDF is created in the temporary directory; if creation throws, the message is
      // returned instead of starting the job.
      queueFile_ =
          std::make_unique<files::ScratchFile>(PublicVar().GetTempDir(), "PrintJob", ".pdf");
    } catch (const std::exception& e) {
      return std::string("无法写入打印文件：") + e.what();
    }
    queue_ = entry->device;
    title_ = doc.title;
    queueDevMode_ = devMode;
  }
  printer_ = MakePrinter(entry, devMode, doc.fileName, queueFile_ ? queueFile_->Path() : "");
  if (!printer_) {
    CloseJob();
    return "打印机 " + (entry ? entry->device : std::string()) + " 不存在";
  }
  printer_->setDocName(ToQString(doc.title));
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(printer_.get())) {
    CloseJob();
    if (!doc.fileName.empty()) return "无法写入文件 " + doc.fileName;
    return "打印机 " + (entry ? entry->device : std::string()) + " 不能开始打印";
  }
  // This path is what EndDoc checks and AbortDoc removes.
  fileName_ = queueFile_ ? queueFile_->Path() : doc.fileName;
  firstPage_ = true;
  nextPage_.reset();
  return {};
}

// The new mode is only stored here; StartPage applies it before the next page break.
void QtPrintBackend::ResetPage(const TvoDevMode& devMode) {
  nextPage_ = devMode;
}

void QtPrintBackend::StartPage() {
  if (!printer_) return;
  // The first page uses the setup from StartDoc. Later pages apply any pending mode and then call
  // newPage.
  if (!firstPage_) {
    if (nextPage_) {
      ApplyDevMode(*printer_, *nextPage_);
      nextPage_.reset();
    }
    printer_->newPage();
  }
  firstPage_ = false;
}

void QtPrintBackend::EndPage(const DisplayList& page) {
  if (painter_) PaintDisplayList(*painter_, page);
}

void QtPrintBackend::EndDoc() {
  // Having no painter counts as ended.
  const bool ended = !painter_ || painter_->end();
  const bool failed = printer_ && printer_->printerState() == QPrinter::Error;
  const std::string file = fileName_;
  // The file is closed with its printer; a queue's scratch file goes when this call ends.
  const std::unique_ptr<files::ScratchFile> queueFile = std::move(queueFile_);
  const std::string queue = queue_;
  CloseJob();
  // With no file, such as after a failed StartDoc, there is nothing to check.
  if (file.empty()) return;
  // Qt's PDF output says nothing of a write the disk refused: the file itself is looked at.
  std::string damage = ended && !failed ? PdfDamage(file) : std::string("not ended");
  if (damage.empty()) {
    try {
      // A PDF's text reads as the characters drawn, whichever CJK face drew them.
      MendRadicalNames(file);
    } catch (const Error& e) {
      damage = e.what();
    }
  }
  if (!damage.empty()) {
    std::error_code ignored;
    // A damaged file is removed before the error is logged and thrown.
    std::filesystem::remove(file, ignored);
    LogMessage("the PDF file " + file + " was not written whole: " + damage);
    if (queueFile)
      throw EvoPrintDevice("打印机 " + queue + " 没有收到打印作业：打印文件 " + file +
                           " 没有写完整");
    throw EvoPrintDevice("无法写入文件 " + file + "：文件没有写完整");
  }
  if (!queueFile) return;
  // The device mode and title saved in StartDoc give lp its copies, sides and job title.
  const std::string refused = SendPdfToQueue(queue, file, title_, queueDevMode_);
  if (refused.empty()) return;
  LogMessage("the print queue " + queue + " did not take the job: " + refused);
  throw EvoPrintDevice("打印机 " + queue + " 没有收到打印作业：" + refused);
}

void QtPrintBackend::AbortDoc() {
  // Aborts the printer before ending the painter.
  if (printer_) printer_->abort();
  if (painter_ && painter_->isActive()) painter_->end();
  // A cancelled job leaves no half-written file behind.
  if (!fileName_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(fileName_, ignored);
  }
  CloseJob();
}

void QtPrintBackend::CloseJob() {
  painter_.reset();
  printer_.reset();
  fileName_.clear();
  queueFile_.reset();
  queue_.clear();
}

void QtPrintBackend::ProcessMessages() {
  // Events are pumped only when an application object exists.
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void InstallQtPrintBackend() {
  SetPrintBackend(std::make_shared<QtPrintBackend>());
}

}  // namespace tolvaren
