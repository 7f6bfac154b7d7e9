/*
 * Test doubles for the report engine: a measurer with fixed character widths, and a backend that
 * returns scripted printers, capabilities and metrics and records each job call as a line of log.
 * Tests fill the public fields before handing the backend to a print device, then read log, pages
 * and lastDevMode to check the order of calls and the settings the device sent.
 */
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text/Utf.h"
#include "report/base/TextMeasurer.h"
#include "report/device/PrintBackend.h"

namespace tolvaren::testing {

// An ASCII character is one font size wide, any other character two; a line is twice the
// font size high.
class FakeMeasurer : public TextMeasurer {
 public:
  int TextWidth(std::string_view text, const ReportFont& font) const override {
    int width = 0;
    // For "A中" at size 10: 10 for the ASCII letter plus 20 for the other character gives 30.
    for (char32_t c : utf::Decode(text)) width += (c < 0x80 ? 1 : 2) * font.size;
    return width;
  }
  int TextHeight(std::string_view, const ReportFont& font) const override { return 2 * font.size; }
};

// A scripted platform: printers, their capabilities, and a log of the job calls.
class FakeBackend : public PrintBackend {
 public:
  std::vector<PrinterEntry> printers;
  std::optional<std::string> defaultName;
  PrinterCaps caps;
  PrinterMetrics metrics{300, 300, 2480, 3508, 50, 60};
  // Returned as is by StartDoc, as the platform's answer to starting a job.
  std::string startError;
  // When set, EndPage throws before logging, so that page shows up in neither log nor pages.
  bool throwOnEndPage = false;
  std::vector<std::string> log;
  std::vector<DisplayList> pages;
  TvoDevMode lastDevMode;

  std::vector<PrinterEntry> EnumPrinters() override { return printers; }
  std::optional<std::string> DefaultPrinterName() override { return defaultName; }
  std::optional<PrinterCaps> OpenPrinter(const PrinterEntry& p) override {
    // Each open is logged, so a test can count how often the device opens a printer; every open
    // returns the same caps.
    log.push_back("open " + p.device);
    return caps;
  }
  std::optional<PrinterMetrics> Metrics(const PrinterEntry*, const TvoDevMode& devMode,
                                        const std::string&) override {
    // Keeps the device mode of the last query, so a test can check the paper and orientation the
    // device passed on.
    lastDevMode = devMode;
    return metrics;
  }
  std::shared_ptr<const TextMeasurer> Measurer(int, int) override {
    return std::make_shared<FakeMeasurer>();
  }
  std::string StartDoc(const PrinterEntry* p, const TvoDevMode&, const DocInfo& doc) override {
    // A null entry is logged as "-".
    log.push_back("start " + (p ? p->device : std::string("-")) + " " + doc.title);
    return startError;
  }
  void ResetPage(const TvoDevMode& devMode) override {
    log.push_back("reset " + std::to_string(devMode.orientation));
  }
  void StartPage() override { log.push_back("page"); }
  void EndPage(const DisplayList& page) override {
    if (throwOnEndPage) throw std::runtime_error("paper jam");
    log.push_back("endpage");
    pages.push_back(page);
  }
  void EndDoc() override { log.push_back("end"); }
  void AbortDoc() override { log.push_back("abort"); }
};

}  // namespace tolvaren::testing
