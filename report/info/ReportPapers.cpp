/*
 * Builds the paper list that page setup offers: the fixed standard rows first, then the printer's
 * papers turned from 0.1 mm into whole millimetres. Size lookups swap width and height for
 * landscape, so a size given as printed matches the upright rows; PaperCodeOf scans from the end
 * and IndexOfSize from the start.
 */
#include "report/info/ReportPapers.h"

#include "report/base/Rounding.h"

namespace tolvaren {

void TReportPapers::Add(std::string_view name, int width, int code, int height) {
  // Since no row ever holds code 256, a 256 from PaperCodeOf always means that no row matched.
  if (code == kUserPaperCode) return;
  papers_.push_back({std::string(name), width, height, code});
}

std::vector<std::string> TReportPapers::GetNames() const {
  std::vector<std::string> names;
  for (const auto& paper : papers_) names.push_back(paper.name);
  return names;
}

void TReportPapers::GetPaperSize(int index, int& width, int& height) const {
  if (index < 0 || index >= Count()) return;
  width = papers_[static_cast<std::size_t>(index)].width;
  height = papers_[static_cast<std::size_t>(index)].height;
}

int TReportPapers::PaperCodeOf(int width, int height, bool landscape) const {
  if (landscape) std::swap(width, height);
  // Scanning backwards lets a printer paper listed after a fixed row of the same size, such as a
  // driver's 210 x 297 paper after the fixed A4 row, give its own code.
  for (auto it = papers_.rbegin(); it != papers_.rend(); ++it)
    if (it->width == width && it->height == height) return it->code;
  return kUserPaperCode;
}

int TReportPapers::IndexOfSize(int width, int height, bool landscape) const {
  if (landscape) std::swap(width, height);
  for (int i = 0; i < Count(); ++i)
    if (papers_[static_cast<std::size_t>(i)].width == width &&
        papers_[static_cast<std::size_t>(i)].height == height)
      return i;
  return -1;
}

void TReportPapers::AddStandardPapers() {
  Add("A3 ( 297 x 420 毫米)", 297, 8, 420);
  Add("A4 ( 210 x 297 毫米)", 210, 9, 297);
  Add("A5 ( 148 x 210 毫米)", 148, 11, 210);
  Add("B4 ( 250 x 354 毫米)", 250, 12, 354);
  Add("B5 ( 182 x 257 毫米)", 182, 13, 257);
}

void TReportPapers::LoadPrinterPapers(const std::vector<PrinterPaper>& printerPapers) {
  Clear();
  AddStandardPapers();
  // Sizes round half to even, e.g. 2970 tenths gives 297 mm and 2159 gives 216 mm.
  for (const auto& paper : printerPapers)
    Add(paper.name, RoundHalfEven(paper.width / 10.0), paper.code,
        RoundHalfEven(paper.height / 10.0));
}

bool IsAllDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace tolvaren
