// File type 9: the shown part of the sheet as HTML tables. Each distinct look of a cell is one
// class of a style sheet in the head, so a cell costs its class name and its text.
//
// The rows go out in blocks of about kBlockRows, each a table of the same fixed columns inside a
// block the browser may leave unlaid while it is off screen: a browser lays out a long sheet
// without measuring every cell. The file is streamed: the first pass over the cells names the
// classes, the second writes the rows.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "platform/files/WholeFile.h"
#include "platform/sheet/CalculatedSheet.h"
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

int LinePixels(const CellBorder& b) {
  return b.style == 0 ? 0 : b.style == 2 ? 2 : b.style == 5 || b.style == 6 ? 3 : 1;
}

std::string BorderCss(const CellBorder& b) {
  if (b.style == 0) return "none";
  const char* line = b.style == 3   ? "dashed"
                     : b.style == 4 ? "dotted"
                     : b.style == 6 ? "double"
                                    : "solid";
  return std::to_string(LinePixels(b)) + "px " + line + " " + Hex(b.color);
}

// What a table cell shows of its format. The bottom and right borders of a merged area come
// from its last row and column.
struct CellLook {
  std::uint32_t style = 0;
  CellBorder top;
  CellBorder bottom;
  CellBorder right;
  bool numeric = false;
  std::uint32_t color = 0;

  auto Key() const {
    return std::make_tuple(style, top.style, top.color, bottom.style, bottom.color, right.style,
                           right.color, numeric, color);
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
  css += ";border-top:" + BorderCss(look.top) + ";border-left:" + BorderCss(s.borders[kSideLeft]) +
         ";border-bottom:" + BorderCss(look.bottom) + ";border-right:" + BorderCss(look.right);
  return css;
}

// The line a single table draws where a cell's bottom border meets the top border of the cell
// below: the wider one, then the stronger style, then the upper cell's.
CellBorder Collapsed(const CellBorder& upper, const CellBorder& lower) {
  if (lower.style == 0) return upper;
  if (upper.style == 0) return lower;
  auto weight = [](const CellBorder& b) {
    const int rank = b.style == 6 ? 3 : b.style == 3 ? 1 : b.style == 4 ? 0 : 2;
    return LinePixels(b) * 4 + rank;
  };
  return weight(lower) > weight(upper) ? lower : upper;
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

constexpr int kBlockRows = 100;

// One cell of the table as it is written: where it is, what it spans and how it looks.
struct TableCell {
  int row = 0, col = 0;
  int rowSpan = 1, colSpan = 1;
  CellLook look;
};

// A block of rows: its last row, its height in pixels as the row heights give it, and the width
// of the widest line under it when another block follows.
struct Block {
  int lastRow = 0;
  int pixels = 0;
  int line = 0;
};

// The shown cells in the order they are written, row by row, with the blocks the rows fall in.
// A block never ends inside a merged area, so no area is cut between two tables; where two
// blocks meet, the upper row carries the line the two borders make and the lower none, as one
// table would draw it.
class SheetWalk {
 public:
  explicit SheetWalk(const CalculatedSheet& sheet)
      : sheet_(sheet),
        content_(sheet.Content()),
        rows_(std::min(sheet.MaxRow(), content_.LastUsedRow())),
        cols_(std::min(sheet.MaxCol(), std::max(content_.LastUsedCol(), 1))),
        reach_(static_cast<std::size_t>(std::max(rows_, 0)) + 1, 0) {
    for (const CellRange& m : content_.merges.All())
      if (m.row1 >= 1 && m.row1 <= rows_) reach_[m.row1] = std::max(reach_[m.row1], m.row2);
  }

  int Cols() const { return cols_; }
  const std::vector<Block>& Blocks() const { return blocks_; }

  // row(r) is called for each shown row before its cells, cell(c) for each of its cells.
  // The first walk finds the blocks; later walks give the same rows, cells and blocks.
  void Walk(const std::function<void(int row)>& row,
            const std::function<void(const TableCell& cell)>& cell) {
    const bool finding = blocks_.empty();
    int inBlock = 0, reach = 0, pixels = 0;
    std::size_t block = 0;
    bool blockStart = true;
    for (int r = 1; r <= rows_; ++r) {
      if (sheet_.RowHidden(r)) continue;
      ++inBlock;
      reach = std::max(reach, reach_[r]);
      pixels += sheet_.RowHeight(r) / 15;
      int below = r + 1;
      while (below <= rows_ && sheet_.RowHidden(below)) ++below;
      bool blockEnd;
      if (finding) {
        blockEnd = below > rows_ || (inBlock >= kBlockRows && reach <= r);
        if (blockEnd) blocks_.push_back({r, pixels});
      } else {
        blockEnd = blocks_[block].lastRow == r;
      }
      row(r);
      const int line =
          WalkRow(r, blockStart && block > 0, blockEnd && below <= rows_ ? below : 0, cell);
      if (finding && blockEnd) blocks_.back().line = line;
      blockStart = blockEnd;
      if (blockEnd) {
        inBlock = pixels = 0;
        ++block;
      }
    }
    if (finding && blocks_.empty()) blocks_.push_back({0, 0});
  }

 private:
  // noTop: the row starts a block after another (its top borders are drawn above it); below:
  // the next shown row when this one ends a block before another, else 0. Gives the width of
  // the widest line drawn under the row there.
  int WalkRow(int r, bool noTop, int below, const std::function<void(const TableCell&)>& cell) {
    int line = 0;
    for (int col = 1; col <= cols_; ++col) {
      if (sheet_.ColHidden(col)) continue;
      TableCell t{r, col};
      CellLook& look = t.look;
      if (auto m = sheet_.MergedArea(r, col)) {
        if (m->row1 != r || m->col1 != col) continue;  // covered by the area's first cell
        int r2 = std::min(m->row2, rows_), c2 = std::min(m->col2, cols_);
        t.rowSpan = t.colSpan = 0;
        for (int k = r; k <= r2; ++k) t.rowSpan += !sheet_.RowHidden(k);
        for (int k = col; k <= c2; ++k) t.colSpan += !sheet_.ColHidden(k);
        look.bottom = sheet_.StyleAt(r2, col).borders[kSideBottom];
        look.right = sheet_.StyleAt(r, c2).borders[kSideRight];
      } else {
        look.bottom = sheet_.StyleAt(r, col).borders[kSideBottom];
        look.right = sheet_.StyleAt(r, col).borders[kSideRight];
      }
      const CellStyle& s = sheet_.StyleAt(r, col);
      if (!noTop) look.top = s.borders[kSideTop];
      if (below != 0) {
        const auto m = sheet_.MergedArea(below, col);
        const CellStyle& next = m ? sheet_.StyleAt(m->row1, m->col1) : sheet_.StyleAt(below, col);
        look.bottom = Collapsed(look.bottom, next.borders[kSideTop]);
        line = std::max(line, LinePixels(look.bottom));
      }
      const int type = sheet_.CellType(r, col);
      const Cell* own = content_.FindCell(r, col);
      look.style = own ? own->style : 0;
      look.numeric = type == kCellNumber || type == -kCellNumber;
      const auto color = sheet_.FormattedColor(r, col);
      look.color = color ? *color : s.fontColor;
      cell(t);
    }
    return line;
  }

  const CalculatedSheet& sheet_;
  const SheetContent& content_;
  const int rows_, cols_;
  std::vector<int> reach_;  // by row: the last row of the merged areas starting there
  std::vector<Block> blocks_;
};

}  // namespace

void WriteHtml(const CalculatedSheet& sheet, files::StreamedFile& out, const std::string& title) {
  StyleSheet styles(sheet.Content());
  SheetWalk walk(sheet);
  walk.Walk([&](int row) { styles.RowClass(sheet.RowHeight(row) / 15); },
            [&](const TableCell& cell) { styles.CellClass(cell.look); });

  // A column is widened to the room its unwrapped texts take in a browser, so that a value the
  // window shows whole is not clipped where the browser's face is wider than the window's.
  const SheetContent& c = sheet.Content();
  const int cols = walk.Cols();
  std::vector<int> room(static_cast<std::size_t>(cols) + 1, 0);
  const int filledRows =
      std::min({sheet.MaxRow(), c.LastUsedRow(), static_cast<int>(c.rows.size())});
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

  out << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<meta "
         "http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n<title>"
      << Escape(title)
      << "</title>\n<style>\ntable{border-collapse:collapse;table-layout:fixed;width:"
      << std::to_string(tableWidth)
      << "px}\ntd{overflow:hidden}\n.b{content-visibility:auto;width:" << std::to_string(tableWidth)
      << "px}\n"
      << styles.Rules() << "</style>\n</head>\n<body>\n";

  // A block is as wide as its table: the browser clips what runs past it. Its height before it
  // is laid out is its rows' heights; the browser keeps the real one once it has been shown. Each
  // table takes half of its outer lines into its box, so a block moves up by half the line above
  // it, where one table would have shared the line.
  const std::vector<Block>& blocks = walk.Blocks();
  std::size_t block = 0;
  bool open = false, rowOpen = false;
  auto openBlock = [&] {
    out << "<div class=\"b\" style=\"contain-intrinsic-height:auto "
        << std::to_string(blocks[block].pixels) << "px";
    if (const int above = block > 0 ? blocks[block - 1].line : 0; above > 0)
      out << ";margin-top:-"
          << (above % 2 ? std::to_string(above / 2) + ".5" : std::to_string(above / 2)) << "px";
    out << "\"><table>\n" << columns;
    open = true;
  };
  std::string text;
  walk.Walk(
      [&](int row) {
        if (rowOpen) out << "</tr>\n";
        if (open && blocks[block].lastRow < row) {
          out << "</table></div>\n";
          ++block;
          open = false;
        }
        if (!open) openBlock();
        out << "<tr class=\"" << styles.RowClass(sheet.RowHeight(row) / 15) << "\">";
        rowOpen = true;
      },
      [&](const TableCell& cell) {
        out << "<td";
        if (cell.rowSpan > 1) out << " rowspan=\"" << std::to_string(cell.rowSpan) << '"';
        if (cell.colSpan > 1) out << " colspan=\"" << std::to_string(cell.colSpan) << '"';
        out << " class=\"" << styles.CellClass(cell.look) << "\">";
        text = sheet.FormattedText(cell.row, cell.col);
        if (!sheet.ShowZeroValues() && cell.look.numeric && sheet.Number(cell.row, cell.col) == 0)
          text.clear();
        out << Escape(text) << "</td>";
      });
  if (rowOpen) out << "</tr>\n";
  if (!open) openBlock();  // a sheet without shown rows is one empty table
  out << "</table></div>\n</body>\n</html>\n";
}

}  // namespace tolvaren
