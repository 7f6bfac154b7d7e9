// Loads arbitrary print settings texts into a report. Whatever was loaded writes out, reads
// back and writes out again to the same text (a value that cannot be written, which only a
// text holding it can give, fails with ParamTextError and leaves the text alone), and the
// report cuts a small sheet into pages with those settings.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/texts/MarkerText.h"
#include "foundation/texts/ParamTextError.h"
#include "platform/sheet/TF1Book6.h"
#include "report/book/F1BookReport.h"
#include "report/device/PrintDevice.h"

namespace {

using namespace tolvaren;

bool AllStorable(const std::string& text) {
  return marker::UnstorableNames(text).empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TvoPrintDevice device{std::make_shared<NoPrintBackend>()};
  static TF1Book6* sheet = [] {
    static TF1Book6 s;
    for (int row = 1; row <= 40; ++row) {
      s.SetText(row, 1, "第" + std::to_string(row) + "行");
      s.SetNumber(row, 2, row * 1.5);
    }
    s.SetRowHeight(3, 4000);
    s.SetColWidth(2, 20000);
    return &s;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);

  TReportInfo info{device};
  TvoF1BookReport report{info};
  report.LoadPrintSettings(text);
  // The stored form joins a block's lines with CR LF, so a last empty line cannot be told from
  // none; that is the form's limit, not a fault.
  for (THeaderFooter* block :
       {&report.Title, &report.TitleLeft, &report.TitleCenter, &report.TitleRight, &report.Footer,
        &report.FooterLeft, &report.FooterCenter, &report.FooterRight})
    while (!block->Strings.empty() && block->Strings.back().empty()) block->Strings.pop_back();
  std::string written = "kept";
  try {
    report.SavePrintSettings(written);
  } catch (const ParamTextError&) {
    if (written != "kept" || AllStorable(text)) std::abort();
    return 0;
  }

  TReportInfo otherInfo{device};
  TvoF1BookReport back{otherInfo};
  back.LoadPrintSettings(written);
  std::string again;
  back.SavePrintSettings(again);
  if (again != written) {
    std::fprintf(stderr, "written:\n%s\nread back and written again:\n%s\n", written.c_str(),
                 again.c_str());
    std::abort();
  }

  report.F1Book = sheet;
  report.SetMaxRow(40);
  report.SetMaxCol(3);
  report.SetFixedRow(static_cast<int>(size % 3));
  report.CalcPages();
  if (report.PageCount() < 1) std::abort();
  return 0;
}
