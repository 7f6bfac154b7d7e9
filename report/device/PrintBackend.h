#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "report/base/DisplayList.h"
#include "report/base/TextMeasurer.h"

namespace tolvaren {

// Bits of TvoDevMode::fields, with the values of the Windows device mode they stand for.
inline constexpr unsigned kDmOrientation = 0x1;
inline constexpr unsigned kDmPaperSize = 0x2;
inline constexpr unsigned kDmPaperLength = 0x4;
inline constexpr unsigned kDmPaperWidth = 0x8;
inline constexpr unsigned kDmCopies = 0x100;
inline constexpr unsigned kDmDefaultSource = 0x200;
inline constexpr unsigned kDmDuplex = 0x1000;

inline constexpr int kUserPaperCode = 256;

// The settings a print job of the chosen printer uses. Paper codes are Windows paper codes
// (9 = A4); 256 and above are user sizes given by paperWidth x paperLength.
struct TvoDevMode {
  unsigned fields = 0;
  int orientation = 1;  // 1 portrait, 2 landscape
  int paperSize = 9;
  int paperLength = 0;  // 0.1 mm
  int paperWidth = 0;   // 0.1 mm
  int copies = 1;
  int defaultSource = 0;
  int duplex = 1;  // 1 simplex, 2 long edge, 3 short edge

  bool operator==(const TvoDevMode&) const = default;
};

struct PrinterEntry {
  std::string device;  // printer name
  std::string driver;
  std::string port;
};

struct PrinterPaper {
  int code = 0;
  std::string name;
  int width = 0;  // 0.1 mm
  int height = 0;
};

struct PrinterBin {
  int code = 0;
  std::string name;
};

struct PaperExtent {
  int width = 0;  // 0.1 mm
  int height = 0;
};

// What a printer reports when it is opened: its current settings and its capabilities.
struct PrinterCaps {
  TvoDevMode devMode;
  std::vector<PrinterPaper> papers;
  std::vector<PrinterBin> bins;
  std::optional<PaperExtent> minExtent;
  std::optional<PaperExtent> maxExtent;
};

// Resolution and page geometry of a device in its pixels.
struct PrinterMetrics {
  int logPixelsX = 600;
  int logPixelsY = 600;
  int physicalWidth = 0;
  int physicalHeight = 0;
  int physicalOffsetX = 0;
  int physicalOffsetY = 0;

  bool operator==(const PrinterMetrics&) const = default;
};

struct DocInfo {
  std::string title;
  std::string fileName;  // set: the job goes to this file as PDF
};

// The platform's printing: the Qt layer implements it over Qt PrintSupport; without one the
// system has no printer. A null printer stands for a job written to a file alone.
class PrintBackend {
 public:
  virtual ~PrintBackend() = default;

  virtual std::vector<PrinterEntry> EnumPrinters() = 0;
  // The default printer's name; empty when there is none.
  virtual std::optional<std::string> DefaultPrinterName() = 0;
  // Empty when the printer cannot be opened.
  virtual std::optional<PrinterCaps> OpenPrinter(const PrinterEntry& printer) = 0;
  // Empty when no context can be made for the printer with these settings.
  virtual std::optional<PrinterMetrics> Metrics(const PrinterEntry* printer,
                                                const TvoDevMode& devMode,
                                                const std::string& fileName) = 0;
  // Text metrics at the given resolution.
  virtual std::shared_ptr<const TextMeasurer> Measurer(int dpiX, int dpiY) = 0;

  // A job: StartDoc, then for each page StartPage and EndPage (which paints the page), then
  // EndDoc or AbortDoc. StartDoc answers an error text, empty on success.
  virtual std::string StartDoc(const PrinterEntry* printer, const TvoDevMode& devMode,
                               const DocInfo& doc) = 0;
  // The settings of the pages from the next one on (the device mode changed between pages).
  virtual void ResetPage(const TvoDevMode& devMode) = 0;
  virtual void StartPage() = 0;
  virtual void EndPage(const DisplayList& page) = 0;
  virtual void EndDoc() = 0;
  virtual void AbortDoc() = 0;

  // Lets the application handle pending events (a cancel button during printing).
  virtual void ProcessMessages() {}
};

// No printer installed and nothing to print to.
class NoPrintBackend : public PrintBackend {
 public:
  std::vector<PrinterEntry> EnumPrinters() override { return {}; }
  std::optional<std::string> DefaultPrinterName() override { return std::nullopt; }
  std::optional<PrinterCaps> OpenPrinter(const PrinterEntry&) override { return std::nullopt; }
  std::optional<PrinterMetrics> Metrics(const PrinterEntry*, const TvoDevMode&,
                                        const std::string&) override {
    return std::nullopt;
  }
  std::shared_ptr<const TextMeasurer> Measurer(int, int) override { return nullptr; }
  std::string StartDoc(const PrinterEntry*, const TvoDevMode&, const DocInfo&) override {
    return "no printing backend";
  }
  void ResetPage(const TvoDevMode&) override {}
  void StartPage() override {}
  void EndPage(const DisplayList&) override {}
  void EndDoc() override {}
  void AbortDoc() override {}
};

}  // namespace tolvaren
