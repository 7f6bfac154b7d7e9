#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/device/PrintBackend.h"

namespace tolvaren {

struct TReportPaper {
  std::string name;
  int width = 0;   // mm
  int height = 0;  // mm
  int code = 0;    // Windows paper code
};

// The papers page setup offers: the five fixed rows, then the printer's papers.
class TReportPapers {
 public:
  // Rows with the user-size code 256 are ignored.
  void Add(std::string_view name, int width, int code, int height);
  void Clear() { papers_.clear(); }
  int Count() const { return static_cast<int>(papers_.size()); }
  const TReportPaper& operator[](int index) const {
    return papers_[static_cast<std::size_t>(index)];
  }
  std::vector<std::string> GetNames() const;
  // Nothing happens for an index out of range.
  void GetPaperSize(int index, int& width, int& height) const;
  // The code of the last row of that size (width and height swapped for landscape); 256 none.
  int PaperCodeOf(int width, int height, bool landscape) const;
  // The first row of that size; -1 none.
  int IndexOfSize(int width, int height, bool landscape) const;
  void AddStandardPapers();
  // The fixed rows, then every paper of the printer in mm (a paper equal to a fixed row is
  // listed again).
  void LoadPrinterPapers(const std::vector<PrinterPaper>& printerPapers);

 private:
  std::vector<TReportPaper> papers_;
};

// True when every character is a decimal digit (also for the empty text).
bool IsAllDigits(std::string_view text);

// Every page of a job goes into one document: what the original did on every system it still
// ran on. Kept as a function because callers ask it.
constexpr bool IsNT5OrLater() {
  return true;
}

}  // namespace tolvaren
