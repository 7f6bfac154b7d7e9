// File type 11: the shown part of the sheet as an Office Open XML workbook.
#include <xlsxwriter.h>

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/sheet/CalculatedSheet.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/NumberShown.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/WorkbookFile.h"
#include "platform/sheet/XlsxCheck.h"
#include "platform/text/Utf.h"

namespace tolvaren {

namespace {

// A text as XML can hold it: bytes that are no UTF-8 become U+FFFD, and characters XML has no
// place for (controls other than tab and line ends, U+FFFE, U+FFFF) are left out. The library
// escapes them in cell strings only; every other text it takes from us goes in as given.
std::string XmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    char32_t c = U'\uFFFD';
    try {
      c = utf::NextChar(text, pos);
    } catch (const TextError&) {
      pos = start + 1;
    }
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF) continue;
    utf::AppendChar(out, c);
  }
  return out;
}

lxw_color_t Color(std::uint32_t rgb) {
  return rgb == 0 ? LXW_COLOR_BLACK : rgb;
}

std::uint8_t BorderKind(std::uint8_t style) {
  return style <= LXW_BORDER_SLANT_DASH_DOT ? style : LXW_BORDER_THIN;
}

// Excel wants function names in capitals; references are case-blind anyway.
std::string ExcelFormula(const std::string& source) {
  std::string out = "=";
  bool quoted = false;
  for (char c : XmlText(source)) {
    if (c == '"') quoted = !quoted;
    out += quoted ? c : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

// How a cell's text is laid out beyond its style.
enum class TextLayout { AsStyled, Lines, Shrunk };

lxw_format* MakeFormat(lxw_workbook* wb, const CellStyle& s,
                       TextLayout layout = TextLayout::AsStyled) {
  lxw_format* f = workbook_add_format(wb);
  format_set_font_name(f, XmlText(s.fontName).c_str());
  format_set_font_size(f, s.fontSize);
  format_set_font_color(f, Color(s.fontColor));
  if (s.bold) format_set_bold(f);
  if (s.italic) format_set_italic(f);
  if (s.underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
  if (s.strikeOut) format_set_font_strikeout(f);
  if (s.hAlign == 2) format_set_align(f, LXW_ALIGN_LEFT);
  if (s.hAlign == 3) format_set_align(f, LXW_ALIGN_CENTER);
  if (s.hAlign == 4) format_set_align(f, LXW_ALIGN_RIGHT);
  if (s.vAlign == 1) format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
  if (s.vAlign == 2) format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
  if (s.vAlign == 3) format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM);
  // A spreadsheet marks a number too wide for its cell but cuts a text: a text that reads as a
  // number is shrunk to fit instead, so that it shows whole, and keeps its lines.
  if (layout == TextLayout::Shrunk) {
    format_set_shrink(f);
  } else if (s.wrap || layout == TextLayout::Lines) {
    format_set_text_wrap(f);
  }
  if (!s.numberFormat.empty()) format_set_num_format(f, XmlText(s.numberFormat).c_str());
  const auto& b = s.borders;
  if (b[kSideTop].style) {
    format_set_top(f, BorderKind(b[kSideTop].style));
    format_set_top_color(f, Color(b[kSideTop].color));
  }
  if (b[kSideLeft].style) {
    format_set_left(f, BorderKind(b[kSideLeft].style));
    format_set_left_color(f, Color(b[kSideLeft].color));
  }
  if (b[kSideBottom].style) {
    format_set_bottom(f, BorderKind(b[kSideBottom].style));
    format_set_bottom_color(f, Color(b[kSideBottom].color));
  }
  if (b[kSideRight].style) {
    format_set_right(f, BorderKind(b[kSideRight].style));
    format_set_right_color(f, Color(b[kSideRight].color));
  }
  return f;
}

lxw_datetime LxwDate(const DateText& d) {
  return lxw_datetime{d.year, d.month, d.day, d.hour, d.minute, static_cast<double>(d.second)};
}

void Check(lxw_error rc, const std::string& path) {
  if (rc != LXW_NO_ERROR)
    throw SheetError("cannot write the Excel file " + path + ": " + lxw_strerror(rc));
}

// The printable width of the setup's paper in 0.1 mm, or none for a paper of unknown size.
std::optional<int> PrintableWidth(const SheetPrintSetup& setup) {
  struct Paper {
    int code, width, height;  // mm, upright
  };
  static constexpr Paper kPapers[] = {{8, 297, 420},  {9, 210, 297},  {11, 148, 210},
                                      {12, 250, 354}, {13, 182, 257}, {39, 279, 378}};
  for (const Paper& p : kPapers)
    if (p.code == setup.paper)
      return (setup.landscape ? p.height : p.width) * 10 -
             static_cast<int>(std::lround((setup.marginLeft + setup.marginRight) * 254));
  return std::nullopt;
}

// Whether every column prints on one page width, as the roster's print paginates them: each
// width rounded to 0.1 mm on its own (halves to even), no column break.
bool FitsOnePageWidth(const CalculatedSheet& sheet, const SheetPrintSetup& setup) {
  const auto available = PrintableWidth(setup);
  if (!available || sheet.NextColPageBreak(2) > 0) return false;
  long total = 0;
  for (int col = 1; col <= sheet.MaxCol(); ++col)
    if (!sheet.ColHidden(col)) total += std::lrint(sheet.ColWidth(col) * 254.0 / 1440);
  return total <= *available;
}

void WritePrintSetup(lxw_worksheet* ws, const CalculatedSheet& sheet, const SheetPrintSetup& setup,
                     const std::string& path) {
  // A spreadsheet program measures widths with its own default font, which can make the
  // columns wider than ours: what fits one page width here is scaled to fit there too.
  if (FitsOnePageWidth(sheet, setup)) worksheet_fit_to_pages(ws, 1, 0);
  if (setup.landscape)
    worksheet_set_landscape(ws);
  else
    worksheet_set_portrait(ws);
  worksheet_set_paper(ws, static_cast<std::uint8_t>(setup.paper));
  if (setup.hCenter) worksheet_center_horizontally(ws);
  if (setup.vCenter) worksheet_center_vertically(ws);
  worksheet_set_margins(ws, setup.marginLeft, setup.marginRight, setup.marginTop,
                        setup.marginBottom);
  lxw_header_footer_options header{setup.marginHeader, nullptr, nullptr, nullptr};
  lxw_header_footer_options footer{setup.marginFooter, nullptr, nullptr, nullptr};
  Check(worksheet_set_header_opt(ws, XmlText(setup.header).c_str(), &header), path);
  Check(worksheet_set_footer_opt(ws, XmlText(setup.footer).c_str(), &footer), path);
  if (setup.titleRow1 > 0 && setup.titleRow2 >= setup.titleRow1)
    Check(worksheet_repeat_rows(ws, setup.titleRow1 - 1, setup.titleRow2 - 1), path);
}

// The breaks set by hand (a break at n starts a new page with row or column n) within the
// written part, and the frozen rows and columns, as the window and the print keep them.
void WriteBreaksAndPanes(lxw_worksheet* ws, const SheetContent& c, int rows, int cols,
                         const std::string& path) {
  // Zero ends the library's lists; a spreadsheet program keeps at most 1023 breaks of each kind.
  constexpr std::size_t kMaxBreaks = 1023;
  std::vector<lxw_row_t> rowBreaks;
  for (int row : c.rowBreaks)
    if (row > 1 && row <= rows && rowBreaks.size() < kMaxBreaks)
      rowBreaks.push_back(static_cast<lxw_row_t>(row - 1));
  std::vector<lxw_col_t> colBreaks;
  for (int col : c.colBreaks)
    if (col > 1 && col <= cols && colBreaks.size() < kMaxBreaks)
      colBreaks.push_back(static_cast<lxw_col_t>(col - 1));
  if (!rowBreaks.empty()) {
    rowBreaks.push_back(0);
    Check(worksheet_set_h_pagebreaks(ws, rowBreaks.data()), path);
  }
  if (!colBreaks.empty()) {
    colBreaks.push_back(0);
    Check(worksheet_set_v_pagebreaks(ws, colBreaks.data()), path);
  }
  const int fixedRows = std::clamp(c.view.fixedRows, 0, kSheetMaxRows - 1);
  const int fixedCols = std::clamp(c.view.fixedCols, 0, kSheetMaxCols - 1);
  if (fixedRows > 0 || fixedCols > 0)
    worksheet_freeze_panes(ws, static_cast<lxw_row_t>(fixedRows),
                           static_cast<lxw_col_t>(fixedCols));
}

// The library writes the rows through its temporary file and looks at no write error: the last
// row goes out now, the file is flushed and checked, and what it holds is noted to be found
// again in the finished workbook.
XlsxRowData FlushRows(lxw_worksheet* ws, const std::string& path) {
  lxw_worksheet_write_single_row(ws);
  FILE* rows = ws->optimize_tmpfile;
  const bool flushed = rows && std::fflush(rows) == 0;
  const int error = errno;
  if (!flushed || std::ferror(rows))
    throw SheetError("cannot write the Excel file " + path + ": its rows were not written" +
                     (flushed ? std::string() : std::string(" (") + std::strerror(error) + ")"));
  XlsxRowData data;
  data.crc = crc32(0, nullptr, 0);
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    const ssize_t n =
        ::pread(fileno(rows), buffer.data(), buffer.size(), static_cast<off_t>(data.size));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw SheetError("cannot write the Excel file " + path + ": its rows cannot be read");
    if (n == 0) return data;
    data.crc = crc32(data.crc, buffer.data(), static_cast<uInt>(n));
    data.size += static_cast<std::uint64_t>(n);
  }
}

}  // namespace

void WriteExcel(const CalculatedSheet& sheet, const std::string& path) {
  const SheetContent& c = sheet.Content();
  const int rows = std::min(sheet.MaxRow(), c.LastUsedRow());
  const int cols = std::min(sheet.MaxCol(), std::max(c.LastUsedCol(), 1));

  // Constant memory: the cells of a row are written out when the next row starts, into
  // libxlsxwriter's own unnamed temporary files beside the file.
  std::string folder = std::filesystem::path(path).parent_path().string();
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = folder.empty() ? nullptr : folder.data();
  lxw_workbook* raw = workbook_new_opt(path.c_str(), &options);
  if (!raw) throw SheetError("cannot write the Excel file " + path);
  // workbook_close writes and frees; without a successful close the file is removed.
  bool closed = false;
  auto cleanup = [&]() {
    if (!closed) {
      workbook_close(raw);
      std::error_code ec;
      std::filesystem::remove(path, ec);
    }
  };
  try {
    lxw_worksheet* ws = workbook_add_worksheet(raw, nullptr);
    if (!ws) throw SheetError("cannot write the Excel file " + path);
    if (sheet.PrintSetup()) WritePrintSetup(ws, sheet, *sheet.PrintSetup(), path);
    WriteBreaksAndPanes(ws, c, rows, cols, path);
    std::vector<lxw_format*> formats(c.styles.Size(), nullptr);
    auto format = [&](std::uint32_t id) {
      if (!formats[id]) formats[id] = MakeFormat(raw, c.styles.Get(id));
      return formats[id];
    };
    // Text on several lines wraps, as the window shows it: a cell without wrap would run
    // its lines over the rows above.
    std::vector<lxw_format*> wrapped(c.styles.Size(), nullptr);
    auto wrappedFormat = [&](std::uint32_t id) {
      if (c.styles.Get(id).wrap) return format(id);
      if (!wrapped[id]) wrapped[id] = MakeFormat(raw, c.styles.Get(id), TextLayout::Lines);
      return wrapped[id];
    };
    std::vector<lxw_format*> shrunk(c.styles.Size(), nullptr);
    auto shrunkFormat = [&](std::uint32_t id) {
      if (!shrunk[id]) shrunk[id] = MakeFormat(raw, c.styles.Get(id), TextLayout::Shrunk);
      return shrunk[id];
    };
    for (int col = 1; col <= cols; ++col) {
      lxw_row_col_options hidden{};
      hidden.hidden = sheet.ColHidden(col);
      auto px = static_cast<std::uint16_t>((sheet.ColWidth(col) + 7) / 15);
      Check(worksheet_set_column_pixels_opt(ws, col - 1, col - 1, px, nullptr,
                                            hidden.hidden ? &hidden : nullptr),
            path);
    }
    // Rows are written in order and leave memory as the next one starts, so a merged area is
    // made when its last row is reached (it covers written rows without writing them again);
    // its cells without content of their own are written row by row as blanks, and the cells
    // of a row come after the areas so that each edge cell keeps its own borders.
    const int dataRows = std::min(rows, static_cast<int>(c.rows.size()));
    int lastRow = dataRows;
    std::vector<CellRange> merges;
    for (const auto& m : c.merges.All()) {
      if (m.row1 > rows || m.col1 > cols) continue;
      CellRange k{m.row1, m.col1, std::min(m.row2, rows), std::min(m.col2, cols)};
      if (k.IsSingleCell()) continue;
      merges.push_back(k);
      lastRow = std::max(lastRow, k.row2);
    }
    std::sort(merges.begin(), merges.end(),
              [](const CellRange& a, const CellRange& b) { return a.row1 < b.row1; });
    std::vector<CellRange> open;  // the areas over the current row
    std::size_t nextMerge = 0;
    for (int row = 1; row <= lastRow; ++row) {
      const lxw_row_t r = row - 1;
      if (row <= dataRows) {
        const RowData& d = c.rows[row - 1];
        if (d.height >= 0 || d.hidden) {
          lxw_row_col_options hidden{};
          hidden.hidden = d.hidden;
          Check(worksheet_set_row_opt(ws, r, sheet.RowHeight(row) / 20.0, nullptr,
                                      d.hidden ? &hidden : nullptr),
                path);
        }
      }
      while (nextMerge < merges.size() && merges[nextMerge].row1 == row)
        open.push_back(merges[nextMerge++]);
      for (auto m = open.begin(); m != open.end();) {
        for (int col = m->col1; col <= m->col2; ++col)
          if (!c.FindCell(row, col)) Check(worksheet_write_blank(ws, r, col - 1, format(0)), path);
        if (m->row2 != row) {
          ++m;
          continue;
        }
        Check(worksheet_merge_range(ws, m->row1 - 1, m->col1 - 1, r, m->col2 - 1, "", format(0)),
              path);
        if (!c.FindCell(m->row1, m->col1) && m->row1 == row)
          Check(worksheet_write_blank(ws, r, m->col1 - 1, format(0)), path);
        m = open.erase(m);
      }
      if (row > dataRows) continue;
      for (const Cell& cell : c.rows[row - 1].cells) {
        if (cell.col > cols) break;
        lxw_format* f = format(cell.style);
        lxw_col_t k = cell.col - 1;
        switch (cell.kind) {
          case CellKind::Empty:
            Check(worksheet_write_blank(ws, r, k, f), path);
            break;
          case CellKind::Number:
            Check(worksheet_write_number(ws, r, k, cell.number, f), path);
            break;
          case CellKind::Text: {
            // A date text under a date format is a date to the reader, shown in that format.
            const auto date = numfmt::IsDateFormat(c.styles.Get(cell.style).numberFormat)
                                  ? ReadDateText(cell.text)
                                  : std::nullopt;
            if (date) {
              lxw_datetime dt = LxwDate(*date);
              Check(worksheet_write_datetime(ws, r, k, &dt, f), path);
            } else {
              const std::string& numberFormat = c.styles.Get(cell.style).numberFormat;
              const auto numberLines = ShownNumberLines(cell.text, numberFormat);
              // The library escapes the controls of a string, not bytes that are no UTF-8.
              const std::string text = numberLines                  ? *numberLines
                                       : utf::IsValid(cell.text) ? cell.text
                                                                 : XmlText(cell.text);
              const bool lines = text.find('\n') != std::string::npos;
              Check(worksheet_write_string(ws, r, k, text.c_str(),
                                           ReadsAsNumber(kCellText, text, numberFormat)
                                               ? shrunkFormat(cell.style)
                                           : lines ? wrappedFormat(cell.style)
                                                   : f),
                    path);
            }
            break;
          }
          case CellKind::Formula: {
            std::string formula = ExcelFormula(cell.formula->Source());
            if (cell.result == FormulaValue::Kind::Text ||
                cell.result == FormulaValue::Kind::Error) {
              Check(worksheet_write_formula_str(ws, r, k, formula.c_str(), f,
                                                XmlText(cell.text).c_str()),
                    path);
            } else {
              Check(worksheet_write_formula_num(ws, r, k, formula.c_str(), f, cell.number), path);
            }
            break;
          }
        }
      }
    }
    const XlsxRowData rowData = FlushRows(ws, path);
    lxw_error rc = workbook_close(raw);
    closed = true;
    if (rc != LXW_NO_ERROR) {
      std::error_code ec;
      std::filesystem::remove(path, ec);
      Check(rc, path);
    }
    // Nor does it look at the write errors of the parts it assembles while closing.
    try {
      CheckXlsxWhole(path, rowData);
    } catch (...) {
      std::error_code ec;
      std::filesystem::remove(path, ec);
      throw;
    }
  } catch (...) {
    cleanup();
    throw;
  }
}

}  // namespace tolvaren
