// The spreadsheet report as an Excel workbook: the blocks around a copy of the body, and the
// page setup as the workbook's print settings.
#include <string>

#include "foundation/session/Log.h"
#include "platform/sheet/SheetClipboard.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/text/Blanks.h"
#include "platform/text/Utf.h"
#include "report/book/F1BookReport.h"

namespace tolvaren {

namespace {

// The export puts two rows (title, the three header lines) above the body.
constexpr int kRowsAbove = 2;

// Excel paper codes of the page sizes a spreadsheet program is told about, in mm upright.
int ExcelPaperCode(int width, int height) {
  struct Paper {
    int width, height, code;
  };
  constexpr Paper kPapers[] = {
      {297, 420, 8}, {148, 210, 11}, {250, 354, 12}, {182, 257, 13}, {378, 279, 39}};
  for (const Paper& p : kPapers)
    if (p.width == width && p.height == height) return p.code;
  return 9;
}

void FontInto(CellFormat& format, const ReportFont& font) {
  format.fontName.Set(font.name);
  format.fontSize.Set(font.size);
  format.fontColor.Set(SwapRedBlue(static_cast<std::uint32_t>(font.color)));
  format.bold.Set(font.bold);
  format.italic.Set(font.italic);
  format.underline.Set(font.underline);
  format.strikeOut.Set(font.strikeOut);
}

// The process-wide sheet clipboard holds what the user copied; the export borrows it.
class ClipboardKeeper {
 public:
  ClipboardKeeper() : kept_(SheetClipboard::Instance().Get()) {}
  ~ClipboardKeeper() {
    if (kept_)
      SheetClipboard::Instance().Set(*kept_);
    else
      SheetClipboard::Instance().Clear();
  }
  ClipboardKeeper(const ClipboardKeeper&) = delete;
  ClipboardKeeper& operator=(const ClipboardKeeper&) = delete;

 private:
  std::shared_ptr<const SheetClipboard::Content> kept_;
};

// Excel keeps at most this many characters in a page header or footer.
constexpr std::size_t kPageTextLimit = 255;

// Cut at a character, never inside an "&" code.
std::string LimitedPageText(const std::string& text, const char* what) {
  std::u32string chars = utf::Decode(text);
  if (chars.size() <= kPageTextLimit) return text;
  chars.resize(kPageTextLimit);
  std::size_t ampersands = 0;
  for (auto it = chars.rbegin(); it != chars.rend() && *it == U'&'; ++it) ++ampersands;
  if (ampersands % 2 == 1) chars.pop_back();
  LogMessage(std::string("the page ") + what + " of the Excel file is cut to " +
             std::to_string(kPageTextLimit) + " characters, Excel's limit");
  return utf::Encode(chars);
}

}  // namespace

std::string TvoF1BookReport::ExcelPageText(const THeaderFooter& block) const {
  // The macros Excel has codes for print as Excel counts and dates the pages.
  const std::pair<std::string_view, std::string_view> kCodes[] = {
      {TReportMacro::kPage, "&P"},
      {TReportMacro::kPageCount, "&N"},
      {TReportMacro::kDate, "&D"},
      {TReportMacro::kTime, "&T"},
  };
  auto literal = [](std::string_view text) {
    std::string out;
    for (char ch : text) {
      if (ch == '\r') continue;
      out += ch;
      if (ch == '&') out += '&';
    }
    return out;
  };
  const std::string text = std::string(TrimBlanks(block.GetText()));
  std::string out;
  std::size_t done = 0;
  for (std::size_t at = text.find('&'); at != std::string::npos; at = text.find('&', done)) {
    out += literal(std::string_view(text).substr(done, at - done));
    done = at + 1;
    const std::string_view rest = std::string_view(text).substr(at + 1);
    bool found = false;
    for (const auto& [name, code] : kCodes) {
      if (rest.starts_with(name)) {
        out += code;
        done += name.size();
        found = true;
        break;
      }
    }
    // Other macros are written as the text they stand for now.
    for (const auto& [name, value] : Macro.Items()) {
      if (found) break;
      if (!name.empty() && rest.starts_with(name)) {
        out += literal(value);
        done += name.size();
        found = true;
      }
    }
    if (!found) out += "&&";
  }
  out += literal(std::string_view(text).substr(done));
  return out;
}

namespace {

// "&L", "&C" and "&R" sections of the parts that are not empty.
std::string PageSections(const std::string& left, const std::string& centre,
                         const std::string& right) {
  std::string out;
  if (!left.empty()) out += "&L" + left;
  if (!centre.empty()) out += "&C" + centre;
  if (!right.empty()) out += "&R" + right;
  return out;
}

std::string Lines(const std::string& first, const std::string& second) {
  if (first.empty() || second.empty()) return first + second;
  return first + "\n" + second;
}

class SelectionKeeper {
 public:
  explicit SelectionKeeper(TF1Book6& sheet) : sheet_(sheet) {
    for (int i = 0; i < sheet.SelectionCount(); ++i) blocks_.push_back(sheet.Selection(i));
  }
  ~SelectionKeeper() {
    try {
      const CellRange& first = blocks_.front();
      sheet_.SetSelection(first.row1, first.col1, first.row2, first.col2);
      for (std::size_t i = 1; i < blocks_.size(); ++i)
        sheet_.AddSelection(blocks_[i].row1, blocks_[i].col1, blocks_[i].row2, blocks_[i].col2);
    } catch (const SheetError&) {
    }
  }
  SelectionKeeper(const SelectionKeeper&) = delete;
  SelectionKeeper& operator=(const SelectionKeeper&) = delete;

 private:
  TF1Book6& sheet_;
  std::vector<CellRange> blocks_;
};

}  // namespace

SheetPrintSetup TvoF1BookReport::SheetPrintSettings(int rowsAbove) const {
  const TReportInfo& info = Info();
  SheetPrintSetup setup;
  setup.landscape = info.Orientation == 1;
  setup.paper = ExcelPaperCode(info.PortraitWidth(), info.PortraitHeight());
  setup.hCenter = HortCenter();
  setup.vCenter = VertCenter();
  auto inches = [](int tenthsOfMM) { return tenthsOfMM / 254.0; };
  setup.marginLeft = inches(Margin.Left);
  setup.marginRight = inches(Margin.Right);
  setup.marginTop = inches(Margin.TopSpace());
  setup.marginBottom = inches(Margin.BottomSpace());
  setup.marginHeader = inches(std::min(Margin.Top, Margin.title)) / 2;
  setup.marginFooter = inches(std::min(Margin.Bottom, Margin.Footer)) / 2;
  if (fixedRow_ > 0 && fixedRow_ < maxRow_) {
    setup.titleRow1 = rowsAbove + 1;
    setup.titleRow2 = rowsAbove + fixedRow_;
  }
  // The main title stands above the centred title line, the main footer below the left one.
  setup.header =
      LimitedPageText(PageSections(ExcelPageText(TitleLeft),
                                   Lines(ExcelPageText(Title), ExcelPageText(TitleCenter)),
                                   ExcelPageText(TitleRight)),
                      "header");
  setup.footer =
      LimitedPageText(PageSections(Lines(ExcelPageText(FooterLeft), ExcelPageText(Footer)),
                                   ExcelPageText(FooterCenter), ExcelPageText(FooterRight)),
                      "footer");
  SavePrintSettings(setup.reportSettings);
  return setup;
}

bool TvoF1BookReport::ExportToExcelBook(const std::string& fileName) {
  if (!F1Book) throw Error("没有指定 F1Book ");
  RefreshDateTimeMacros();
  const int maxRow = maxRow_;
  const int maxCol = std::max(1, maxCol_);
  TF1Book6 book;
  book.SetMaxRow(maxRow + kRowsAbove + 2);
  book.SetMaxCol(maxCol);
  for (int c = 1; c <= maxCol; ++c) {
    book.SetColWidth(c, F1Book->ColWidth(c));
    book.SetColHidden(c, F1Book->ColHidden(c));
  }
  {
    SelectionKeeper selection(*F1Book);
    ClipboardKeeper clipboard;
    if (maxRow >= 1) {
      F1Book->SetSelection(1, 1, maxRow, maxCol);
      F1Book->Copy();
      book.SetSelection(kRowsAbove + 1, 1, kRowsAbove + 1, 1);
      book.Paste();
    }
  }
  for (int r = 1; r <= maxRow; ++r) {
    book.SetRowHeight(r + kRowsAbove, F1Book->RowHeight(r));
    book.SetRowHidden(r + kRowsAbove, F1Book->RowHidden(r));
    // Numbers are made of texts only as the sheet's entry rule makes them: identity numbers,
    // leading zeros and text-formatted cells stay text.
    for (int c = 1; c <= maxCol; ++c)
      if (book.CellType(r + kRowsAbove, c) == kCellText)
        book.SetText(r + kRowsAbove, c, book.Text(r + kRowsAbove, c));
  }
  const int footerRow = maxRow + kRowsAbove + 1;
  const int lastRow = footerRow + 1;
  book.SetRowHeight(1, 800);
  book.SetRowHeight(lastRow, 1500);

  struct Block {
    const THeaderFooter& block;
    int row, col;
    int hAlign;  // 2 left, 3 centre, 4 right
  };
  const Block blocks[] = {
      {TitleLeft, 2, 1, 2},
      {FooterLeft, footerRow, 1, 2},
      {TitleCenter, 2, maxCol / 2 + 1, 3},
      {FooterCenter, footerRow, maxCol / 2 + 1, 3},
      {TitleRight, 2, maxCol, 4},
      {FooterRight, footerRow, maxCol, 4},
  };
  auto blockText = [this](const THeaderFooter& block) {
    return ExpandMacros(std::string(TrimBlanks(block.GetText())));
  };
  auto format = [&book](int row1, int col1, int row2, int col2,
                        const std::function<void(CellFormat&)>& set) {
    book.SetSelection(row1, col1, row2, col2);
    CellFormat f = TF1Book6::BlankFormat();
    set(f);
    book.ApplyFormat(f);
  };
  for (const Block& b : blocks) {
    const std::string text = blockText(b.block);
    if (text.empty()) continue;
    // With one or two columns blocks share a cell: their texts are joined.
    const std::string before = book.Text(b.row, b.col);
    book.SetText(b.row, b.col, before.empty() ? text : before + " " + text);
    format(b.row, b.col, b.row, b.col, [&](CellFormat& f) {
      FontInto(f, b.block.Font);
      f.hAlign.Set(b.hAlign);
    });
  }
  book.SetText(1, 1, blockText(Title));
  format(1, 1, 1, maxCol, [&](CellFormat& f) {
    FontInto(f, Title.Font);
    f.merge.Set(maxCol > 1);
    f.hAlign.Set(3);
    f.vAlign.Set(2);
    f.wrap.Set(false);
  });
  book.SetText(lastRow, 1, blockText(Footer));
  format(lastRow, 1, lastRow, maxCol, [&](CellFormat& f) {
    FontInto(f, Footer.Font);
    f.merge.Set(maxCol > 1);
    f.hAlign.Set(2);
    f.vAlign.Set(1);
    f.wrap.Set(true);
  });
  if (maxRow >= 1) {
    format(kRowsAbove + 1, 1, kRowsAbove + maxRow, maxCol, [&](CellFormat& f) {
      const std::pair<int, TvoDrawBorder> sides[] = {{kSideTop, xdbTop},
                                                     {kSideLeft, xdbLeft},
                                                     {kSideBottom, xdbBottom},
                                                     {kSideRight, xdbRight}};
      for (const auto& [side, member] : sides) {
        f.Border(side).style.Set(IsDrawBorder && DrawBorder.test(member) ? 2 : 1);
        f.Border(side).color.Set(0);
      }
    });
  }
  book.SetSelection(1, 1, 1, 1);
  book.SetPrintSetup(SheetPrintSettings(kRowsAbove));

  // The book writes whole: an old file stays until the new one is complete.
  exportError_.clear();
  try {
    book.Write(fileName, kFileExcel);
  } catch (const std::exception& e) {
    exportError_ = e.what();
    LogMessage("the Excel file " + fileName + " was not written: " + exportError_);
    return false;
  }
  return true;
}

}  // namespace tolvaren
