// File type 9: the shown part of the sheet as one HTML table.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/WorkbookFile.h"

namespace tolvaren {

namespace {

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\r':
        break;
      case '\n':
        out += "<br>";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Hex(std::uint32_t rgb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06x", rgb & 0xFFFFFF);
  return buf;
}

std::string BorderCss(const CellBorder& b) {
  if (b.style == 0) return "none";
  const char* line = "solid";
  int px = 1;
  switch (b.style) {
    case 2:
      px = 2;
      break;
    case 3:
      line = "dashed";
      break;
    case 4:
      line = "dotted";
      break;
    case 5:
      px = 3;
      break;
    case 6:
      line = "double";
      px = 3;
      break;
  }
  return std::to_string(px) + "px " + line + " " + Hex(b.color);
}

}  // namespace

void WriteHtml(const TF1Book6& sheet, const std::string& path) {
  const SheetContent& c = sheet.Content();
  sheet.EnsureCalculated();
  const int rows = std::min(sheet.MaxRow(), c.LastUsedRow());
  const int cols = std::min(sheet.MaxCol(), std::max(c.LastUsedCol(), 1));
  std::string out =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<meta "
      "http-equiv=\"Content-Type\" "
      "content=\"text/html; charset=utf-8\">\n<title></title>\n</head>\n<body>\n"
      "<table style=\"border-collapse:collapse;table-layout:fixed\">\n<colgroup>";
  for (int col = 1; col <= cols; ++col)
    if (!sheet.ColHidden(col))
      out += "<col style=\"width:" + std::to_string(sheet.ColWidth(col) / 15) + "px\">";
  out += "</colgroup>\n";
  for (int row = 1; row <= rows; ++row) {
    if (sheet.RowHidden(row)) continue;
    out += "<tr style=\"height:" + std::to_string(sheet.RowHeight(row) / 15) + "px\">";
    for (int col = 1; col <= cols; ++col) {
      if (sheet.ColHidden(col)) continue;
      int rowSpan = 1, colSpan = 1;
      CellBorder bottom, right;
      if (auto m = sheet.MergedArea(row, col)) {
        if (m->row1 != row || m->col1 != col) continue;  // covered by the area's first cell
        int r2 = std::min(m->row2, rows), c2 = std::min(m->col2, cols);
        rowSpan = colSpan = 0;
        for (int r = row; r <= r2; ++r) rowSpan += !sheet.RowHidden(r);
        for (int k = col; k <= c2; ++k) colSpan += !sheet.ColHidden(k);
        bottom = sheet.StyleAt(r2, col).borders[kSideBottom];
        right = sheet.StyleAt(row, c2).borders[kSideRight];
      } else {
        bottom = sheet.StyleAt(row, col).borders[kSideBottom];
        right = sheet.StyleAt(row, col).borders[kSideRight];
      }
      const CellStyle& s = sheet.StyleAt(row, col);
      int type = sheet.CellType(row, col);
      bool numeric = type == kCellNumber || type == -kCellNumber;
      const char* align = s.hAlign == 2   ? "left"
                          : s.hAlign == 3 ? "center"
                          : s.hAlign == 4 ? "right"
                          : numeric       ? "right"
                                          : "left";
      const char* valign = s.vAlign == 1 ? "top" : s.vAlign == 2 ? "middle" : "bottom";
      std::string style = "text-align:" + std::string(align) + ";vertical-align:" + valign +
                          ";white-space:" + (s.wrap ? "pre-wrap" : "nowrap") + ";overflow:hidden" +
                          ";font-family:'" + Escape(s.fontName) +
                          "';font-size:" + std::to_string(s.fontSize) + "pt";
      if (s.bold) style += ";font-weight:bold";
      if (s.italic) style += ";font-style:italic";
      if (s.underline || s.strikeOut)
        style += std::string(";text-decoration:") + (s.underline ? "underline" : "") +
                 (s.underline && s.strikeOut ? " " : "") + (s.strikeOut ? "line-through" : "");
      auto color = sheet.FormattedColor(row, col);
      style += ";color:" + Hex(color ? *color : s.fontColor);
      style += ";border-top:" + BorderCss(s.borders[kSideTop]) +
               ";border-left:" + BorderCss(s.borders[kSideLeft]) +
               ";border-bottom:" + BorderCss(bottom) + ";border-right:" + BorderCss(right);
      out += "<td";
      if (rowSpan > 1) out += " rowspan=\"" + std::to_string(rowSpan) + "\"";
      if (colSpan > 1) out += " colspan=\"" + std::to_string(colSpan) + "\"";
      out += " style=\"" + style + "\">";
      std::string text = sheet.FormattedText(row, col);
      if (!sheet.ShowZeroValues() && numeric && sheet.Number(row, col) == 0) text.clear();
      out += Escape(text);
      out += "</td>";
    }
    out += "</tr>\n";
  }
  out += "</table>\n</body>\n</html>\n";

  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> f(std::fopen(path.c_str(), "wb"));
  if (!f) throw SheetError("cannot write the HTML file " + path);
  bool ok = std::fwrite(out.data(), 1, out.size(), f.get()) == out.size();
  ok = std::fclose(f.release()) == 0 && ok;
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    throw SheetError("cannot write the HTML file " + path);
  }
}

}  // namespace tolvaren
