#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/WholeFile.h"
#include "report/device/PrintBackend.h"

class QPainter;
class QPrinter;

namespace tolvaren {

// The printers of the desktop (CUPS queues) through Qt PrintSupport; a job with a file name
// is written as PDF. A job for a queue is written as PDF too, to a scratch file of the module's
// laid out as the printer lays out its pages, checked whole and its text mended as a file job's
// is, and only then handed to the queue with the job's copies and sides: nothing cut reaches a
// printer. Windows paper codes stay the identifiers: each Qt page size carries its
// Windows code, and sizes without one get codes above 256 and travel as custom sizes in mm.
// Ports and paper bins have no meaning with CUPS: ports stay empty and no bins are listed.
class QtPrintBackend : public PrintBackend {
 public:
  QtPrintBackend();
  ~QtPrintBackend() override;

  std::vector<PrinterEntry> EnumPrinters() override;
  std::optional<std::string> DefaultPrinterName() override;
  std::optional<PrinterCaps> OpenPrinter(const PrinterEntry& printer) override;
  std::optional<PrinterMetrics> Metrics(const PrinterEntry* printer, const TvoDevMode& devMode,
                                        const std::string& fileName) override;
  std::shared_ptr<const TextMeasurer> Measurer(int dpiX, int dpiY) override;
  std::string StartDoc(const PrinterEntry* printer, const TvoDevMode& devMode,
                       const DocInfo& doc) override;
  void ResetPage(const TvoDevMode& devMode) override;
  void StartPage() override;
  void EndPage(const DisplayList& page) override;
  void EndDoc() override;
  void AbortDoc() override;
  void ProcessMessages() override;

  // Resolution of a job written to a file without a printer.
  static constexpr int kFileDpi = 600;

 private:
  // A printer writing fileName as PDF; with a queue's entry and no file name, one laid out as
  // that queue's pages are that writes queueFile.
  std::unique_ptr<QPrinter> MakePrinter(const PrinterEntry* printer, const TvoDevMode& devMode,
                                        const std::string& fileName,
                                        const std::string& queueFile = "queue.pdf") const;
  void CloseJob();

  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  std::optional<TvoDevMode> nextPage_;
  std::string fileName_;
  bool firstPage_ = true;
  // A queue's job: its scratch PDF, where it goes and with which settings.
  std::unique_ptr<files::ScratchFile> queueFile_;
  std::string queue_;
  std::string title_;
  TvoDevMode queueDevMode_;
};

// A printer's paper, orientation, copies and duplex from a device mode.
void ApplyDevMode(QPrinter& printer, const TvoDevMode& devMode);

// Makes the module's print device use the desktop's printers.
void InstallQtPrintBackend();

}  // namespace tolvaren
