// File type 9: the shown part of the sheet as one HTML table. Each distinct look of a cell is
// one class of a style sheet in the head, so a cell costs its class name and its text.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/WorkbookFile.h"
#include "platform/text/Cp936.h"
#include "platform/text/Utf.h"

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

// A CSS string in single quotes. Inside <style> no entity is decoded, so quotes, backslashes
// and "<" (which could close the element) are written as CSS escapes.
std::string CssString(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\' || c == '<' || c == '\n' || c == '\r') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%x ", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "'";
}

// After the sheet's own font, the faces that the sheet's Windows fonts have on the systems
// users open the file on.
constexpr const char* kFontStack =
    "'SimSun','NSimSun','Songti SC','Noto Sans CJK SC','Source Han Sans SC','WenQuanYi Micro Hei',"
    "'WenQuanYi Zen Hei','Microsoft YaHei','PingFang SC',sans-serif";

// Pixels a line of a cell takes in a browser whichever face of the stack it gets: an em for a
// Chinese character, two thirds of one for any other (the widest common faces take that for
// digits), a tenth more when bold, and the cell's padding and borders.
int BrowserWidthPx(std::string_view line, const CellStyle& s) {
  double ems = 0;
  std::size_t pos = 0;
  while (pos < line.size()) {
    char32_t c = U'?';
    try {
      c = utf::NextChar(line, pos);
    } catch (const std::exception&) {
      ++pos;
    }
    ems += c >= 0x1100 && (cp936::IsDoubleByte(c) || c >= 0x2E80) ? 1.0 : 2.0 / 3.0;
  }
  double px = ems * s.fontSize * 96.0 / 72.0;
  if (s.bold) px *= 1.1;
  return static_cast<int>(std::ceil(px)) + 4;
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

// What a table cell shows of its format. The bottom and right borders of a merged area come
// from its last row and column.
struct CellLook {
  std::uint32_t style = 0;
  CellBorder bottom;
  CellBorder right;
  bool numeric = false;
  std::uint32_t color = 0;

  auto Key() const {
    return std::make_tuple(style, bottom.style, bottom.color, right.style, right.color, numeric,
                           color);
  }
};

std::string LookCss(const CellStyle& s, const CellLook& look) {
  const char* align = s.hAlign == 2   ? "left"
                      : s.hAlign == 3 ? "center"
                      : s.hAlign == 4 ? "right"
                      : look.numeric  ? "right"
                                      : "left";
  const char* valign = s.vAlign == 1 ? "top" : s.vAlign == 2 ? "middle" : "bottom";
  std::string css = "text-align:" + std::string(align) + ";vertical-align:" + valign +
                    ";white-space:" + (s.wrap ? "pre-wrap" : "nowrap") +
                    ";font-family:" + CssString(s.fontName) + "," + kFontStack +
                    ";font-size:" + std::to_string(s.fontSize) + "pt";
  if (s.bold) css += ";font-weight:bold";
  if (s.italic) css += ";font-style:italic";
  if (s.underline || s.strikeOut)
    css += std::string(";text-decoration:") + (s.underline ? "underline" : "") +
           (s.underline && s.strikeOut ? " " : "") + (s.strikeOut ? "line-through" : "");
  css += ";color:" + Hex(look.color);
  css += ";border-top:" + BorderCss(s.borders[kSideTop]) +
         ";border-left:" + BorderCss(s.borders[kSideLeft]) +
         ";border-bottom:" + BorderCss(look.bottom) + ";border-right:" + BorderCss(look.right);
  return css;
}

// The classes of the style sheet, named in the order they are first needed: cell looks
// ("c0", "c1", ...) and row heights ("r0", ...).
class StyleSheet {
 public:
  explicit StyleSheet(const SheetContent& content) : content_(content) {}

  const std::string& CellClass(const CellLook& look) {
    auto [it, added] = byLook_.try_emplace(look.Key());
    if (added) it->second = Named("c", LookCss(content_.styles.Get(look.style), look), cells_);
    return it->second;
  }

  const std::string& RowClass(int pixels) {
    auto [it, added] = byHeight_.try_emplace(pixels);
    if (added) it->second = Named("r", "height:" + std::to_string(pixels) + "px", rows_);
    return it->second;
  }

  std::string Rules() const { return rules_; }

 private:
  // Two looks may still give the same rule (a colour override equal to the font's): one class.
  std::string Named(const char* prefix, const std::string& css,
                    std::map<std::string, std::string>& byCss) {
    auto [it, added] = byCss.try_emplace(css);
    if (added) {
      it->second = prefix + std::to_string(byCss.size() - 1);
      rules_ += "." + it->second + "{" + css + "}\n";
    }
    return it->second;
  }

  const SheetContent& content_;
  std::map<decltype(CellLook{}.Key()), std::string> byLook_;
  std::map<int, std::string> byHeight_;
  std::map<std::string, std::string> cells_, rows_;
  std::string rules_;
};

}  // namespace

void WriteHtml(const TF1Book6& sheet, const std::string& path, const std::string& title) {
  const SheetContent& c = sheet.Content();
  sheet.EnsureCalculated();
  const int rows = std::min(sheet.MaxRow(), c.LastUsedRow());
  const int cols = std::min(sheet.MaxCol(), std::max(c.LastUsedCol(), 1));
  StyleSheet styles(c);

  // A column is widened to the room its unwrapped texts take in a browser, so that a value the
  // window shows whole is not clipped where the browser's face is wider than the window's.
  std::vector<int> room(static_cast<std::size_t>(cols) + 1, 0);
  const int filledRows = std::min(rows, static_cast<int>(c.rows.size()));
  for (int row = 1; row <= filledRows; ++row) {
    if (sheet.RowHidden(row)) continue;
    for (const Cell& cell : c.rows[static_cast<std::size_t>(row) - 1].cells) {
      const int col = cell.col;
      if (cell.kind == CellKind::Empty || col > cols || sheet.MergedArea(row, col)) continue;
      const CellStyle& s = sheet.StyleAt(row, col);
      if (s.wrap) continue;
      const std::string text = sheet.FormattedText(row, col);
      auto& r = room[static_cast<std::size_t>(col)];
      for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        r = std::max(r, BrowserWidthPx(std::string_view(text).substr(start, end - start), s));
        start = end + 1;
      }
    }
  }

  std::string columns = "<colgroup>";
  int tableWidth = 0;
  for (int col = 1; col <= cols; ++col) {
    if (sheet.ColHidden(col)) continue;
    const int px = std::max(sheet.ColWidth(col) / 15, room[static_cast<std::size_t>(col)]);
    tableWidth += px;
    columns += "<col style=\"width:" + std::to_string(px) + "px\">";
  }
  columns += "</colgroup>\n";

  std::string body;
  for (int row = 1; row <= rows; ++row) {
    if (sheet.RowHidden(row)) continue;
    body += "<tr class=\"" + styles.RowClass(sheet.RowHeight(row) / 15) + "\">";
    for (int col = 1; col <= cols; ++col) {
      if (sheet.ColHidden(col)) continue;
      int rowSpan = 1, colSpan = 1;
      CellLook look;
      if (auto m = sheet.MergedArea(row, col)) {
        if (m->row1 != row || m->col1 != col) continue;  // covered by the area's first cell
        int r2 = std::min(m->row2, rows), c2 = std::min(m->col2, cols);
        rowSpan = colSpan = 0;
        for (int r = row; r <= r2; ++r) rowSpan += !sheet.RowHidden(r);
        for (int k = col; k <= c2; ++k) colSpan += !sheet.ColHidden(k);
        look.bottom = sheet.StyleAt(r2, col).borders[kSideBottom];
        look.right = sheet.StyleAt(row, c2).borders[kSideRight];
      } else {
        look.bottom = sheet.StyleAt(row, col).borders[kSideBottom];
        look.right = sheet.StyleAt(row, col).borders[kSideRight];
      }
      const CellStyle& s = sheet.StyleAt(row, col);
      const int type = sheet.CellType(row, col);
      const Cell* own = c.FindCell(row, col);
      look.style = own ? own->style : 0;
      look.numeric = type == kCellNumber || type == -kCellNumber;
      const auto color = sheet.FormattedColor(row, col);
      look.color = color ? *color : s.fontColor;
      body += "<td";
      if (rowSpan > 1) body += " rowspan=\"" + std::to_string(rowSpan) + "\"";
      if (colSpan > 1) body += " colspan=\"" + std::to_string(colSpan) + "\"";
      body += " class=\"" + styles.CellClass(look) + "\">";
      std::string text = sheet.FormattedText(row, col);
      if (!sheet.ShowZeroValues() && look.numeric && sheet.Number(row, col) == 0) text.clear();
      body += Escape(text);
      body += "</td>";
    }
    body += "</tr>\n";
  }

  std::string out =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<meta "
      "http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n<title>" +
      Escape(title) +
      "</title>\n<style>\ntable{border-collapse:collapse;table-layout:fixed;width:" +
      std::to_string(tableWidth) + "px}\ntd{overflow:hidden}\n" + styles.Rules() +
      "</style>\n</head>\n<body>\n<table>\n" + columns + body + "</table>\n</body>\n</html>\n";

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
