// Clipboard, clearing, inserting and deleting, formats and fitting of the sheet model.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/sheet/CalculatedSheet.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/RunOnThreads.h"
#include "platform/sheet/SheetClipboard.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/WidthMemo.h"
#include "platform/text/Utf.h"

namespace tolvaren {

namespace {

// Finds the first cell whose column is at or after col, by binary search, so a row's cells must
// stay sorted by column. For cells at columns 2, 5 and 9, col 5 gives the cell at 5, col 6 gives
// the one at 9, and col 10 gives end().
std::vector<Cell>::iterator LowerCol(std::vector<Cell>& cells, int col) {
  return std::lower_bound(cells.begin(), cells.end(), col,
                          [](const Cell& c, int v) { return c.col < v; });
}

// Read-only twin of the search above, with the same rule that cells are sorted by column.
std::vector<Cell>::const_iterator LowerCol(const std::vector<Cell>& cells, int col) {
  return std::lower_bound(cells.begin(), cells.end(), col,
                          [](const Cell& c, int v) { return c.col < v; });
}

// Calls line(text) for each line of text, split at LF with a CR before it dropped; a text
// ending in LF has an empty last line.
template <typename Line>
void ForEachLine(std::string_view text, Line&& line) {
  // i runs up to size() inclusive so the text after the last LF is still delivered. "a\r\nb\n"
  // gives "a", "b" and then "".
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      std::string_view one = text.substr(start, i - start);
      if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
      line(one);
      start = i + 1;
    }
  }
}

// Room a cell keeps around its text, in twips.
constexpr int kCellPaddingX = 90;
// Added to the line count times the line height when a row's height is fitted.
constexpr int kCellPaddingY = 50;

// The pieces one line of a wrapping cell takes in `room` twips, each handed to piece(): greedy,
// one whole character at a time by its own width; a character wider than the room still takes a
// line of its own. The fit counts them and the window draws them, so both break alike.
template <typename Width, typename Piece>
void WrapLine(std::string_view line, int room, Width&& width, Piece&& piece) {
  // used holds the twips taken by the current piece; start marks where that piece begins in line.
  int used = 0;
  std::size_t start = 0, pos = 0;
  while (pos < line.size()) {
    const std::size_t at = pos;
    // A byte that does not decode is measured on its own, so the loop still moves forward on
    // broken UTF-8.
    try {
      utf::NextChar(line, pos);
    } catch (const std::exception&) {
      pos = at + 1;
    }
    const int w = width(line.substr(at, pos - at));
    // The used > 0 test puts the first character of each piece in unconditionally. With room 100
    // and characters 40 wide, "abcd" breaks after "ab" because 80 + 40 > 100, and yields "ab" and
    // "cd".
    if (used > 0 && used + w > room) {
      piece(line.substr(start, at - start));
      start = at;
      used = 0;
    }
    used += w;
  }
  // The last piece is always handed on, so even an empty line yields one empty piece.
  piece(line.substr(start));
}

// Rows a fitting thread takes at a time: enough to make the shared counter cheap, few enough to
// share the rows out evenly.
constexpr int kFitBlockRows = 64;

}  // namespace

// Only an edge at the sheet's maximum is narrowed: to the last used row or column, or to the
// view's limit when that lies further out and is below the maximum. A result of row1 - 1 or col1 -
// 1 marks an empty range. For rows 5 to the maximum, with row 3 the last used row and no view
// limit, row2 becomes 4, which is below row1.
CellRange TF1Book6::Effective(const CellRange& r) const {
  CellRange e = r;
  if (r.row2 == kSheetMaxRows) {
    int limit = content_.LastUsedRow();
    if (content_.view.maxRow < kSheetMaxRows) limit = std::max(limit, content_.view.maxRow);
    e.row2 = std::max(r.row1 - 1, std::min(limit, kSheetMaxRows));
  }
  if (r.col2 == kSheetMaxCols) {
    int limit = content_.LastUsedCol();
    if (content_.view.maxCol < kSheetMaxCols) limit = std::max(limit, content_.view.maxCol);
    e.col2 = std::max(r.col1 - 1, std::min(limit, kSheetMaxCols));
  }
  return e;
}

// A position without a stored cell takes style 0.
const CellStyle& TF1Book6::StyleAt(int row, int col) const {
  CheckCell(row, col);
  const Cell* c = content_.FindCell(row, col);
  return content_.styles.Get(c ? c->style : 0);
}

// Returns a copy of the merged area that holds the cell, or nothing when the cell is not merged.
std::optional<CellRange> TF1Book6::MergedArea(int row, int col) const {
  const CellRange* m = content_.merges.Find(row, col);
  return m ? std::optional<CellRange>(*m) : std::nullopt;
}

// ---------------------------------------------------------------- clipboard

void TF1Book6::Copy() {
  // Only the first selected block is copied. Whole-row or whole-column blocks are cut down to the
  // used part by Effective.
  CellRange block = content_.selection.front();
  CellRange e = Effective(block);
  SheetClipboard::Content clip;
  clip.filled = true;
  // The source end is kept at or past its start, so a copy of an empty area still spans at least
  // one row and one column.
  clip.source = {block.row1, block.col1, std::max(e.row2, block.row1),
                 std::max(e.col2, block.col1)};
  // Maps the sheet's style ids to the clipboard's own style table, so each distinct style is
  // interned into the clipboard only once.
  std::unordered_map<std::uint32_t, std::uint32_t> styleMap;
  // Rows past the stored ones hold no cells and are skipped.
  int lastRow = std::min<int>(e.row2, static_cast<int>(content_.rows.size()));
  for (int r = e.row1; r <= lastRow; ++r) {
    const auto& cells = content_.rows[r - 1].cells;
    for (auto it = LowerCol(cells, e.col1); it != cells.end() && it->col <= e.col2; ++it) {
      SheetClipboard::Entry en;
      // Positions are stored relative to the block's corner; paste adds them to each tile's
      // corner.
      en.row = static_cast<std::uint16_t>(r - e.row1);
      en.col = static_cast<std::uint16_t>(it->col - e.col1);
      en.kind = it->kind;
      auto [pos, added] = styleMap.try_emplace(it->style, 0);
      if (added) pos->second = clip.styles.Intern(content_.styles.Get(it->style));
      en.style = pos->second;
      en.number = it->number;
      // A formula keeps its source text together with its calculated result, so a values-only
      // paste can use the result without calculating again.
      if (it->kind == CellKind::Formula) {
        EnsureCalculated();
        en.text = it->formula->Source();
        en.result = it->result;
        en.resultText = it->text;
        en.number = it->number;
      } else {
        en.text = it->text;
      }
      clip.entries.push_back(std::move(en));
    }
  }
  // Only merges that lie wholly inside the copied block go along, made relative to its corner.
  for (const auto& m : content_.merges.Intersecting(e))
    if (e.ContainsRange(m))
      clip.merges.push_back({m.row1 - e.row1, m.col1 - e.col1, m.row2 - e.row1, m.col2 - e.col1});
  SheetClipboard::Instance().Set(std::move(clip));
}

// Copies first, so the clipboard holds the block before its cells, styles and merges are cleared.
void TF1Book6::Cut() {
  Copy();
  ClearBlock(content_.selection.front(), kClearAll);
}

// Kind 1 pastes everything: values, formulas, styles and merges.
void TF1Book6::Paste() {
  PasteKind(1);
}
// Kind 2 pastes values only, with formulas turned into their results, and leaves styles and merges
// alone.
void TF1Book6::PasteValues() {
  PasteKind(2);
}

// Kinds 1 to 3 are accepted; 3 pastes styles and merges but no values. Any arithmetic operation is
// refused.
void TF1Book6::PasteSpecial(int what, int op) {
  if (op != 0) throw SheetError("paste with arithmetic is not supported");
  if (what < 1 || what > 3)
    throw SheetError("paste kind " + std::to_string(what) + " does not exist");
  PasteKind(what);
}

// Repeats the source over the selected block when both of its sides are whole multiples; otherwise
// the plan's own tile counts stand. A 2-by-3 copy into a 4-by-6 block makes 2 by 2 tiles; into a
// 3-by-6 block it does not tile. A whole-column block gets a single tile downward and a whole-row
// block a single tile across.
TF1Book6::PastePlan TF1Book6::PlanPaste(const CellRange& source) const {
  const int cr = source.Rows(), cc = source.Cols();
  const CellRange& t = content_.selection.front();
  PastePlan plan;
  // Tiled only when the block is a whole multiple in both directions, as spreadsheets do.
  if (t.Rows() % cr == 0 && t.Cols() % cc == 0) {
    plan.tilesR = t.IsWholeCols() ? 1 : t.Rows() / cr;
    plan.tilesC = t.IsWholeRows() ? 1 : t.Cols() / cc;
  }
  plan.area = {t.row1, t.col1, t.row1 + plan.tilesR * cr - 1, t.col1 + plan.tilesC * cc - 1};
  return plan;
}

// Reports the area a paste would cover, without changing anything. Copied cells win over text, and
// nothing is returned when there is nothing to paste or the area would leave the sheet.
std::optional<CellRange> TF1Book6::PasteArea(const PasteSource& source) const {
  CellRange area;
  if (source.cells && source.cells->filled) {
    area = PlanPaste(source.cells->source).area;
  } else if (!source.text.empty()) {
    area = PlanTextPaste(source.text).area;
  } else {
    return std::nullopt;
  }
  if (area.row2 > kSheetMaxRows || area.col2 > kSheetMaxCols) return std::nullopt;
  return area;
}

// Text has no styles, so a formats-only paste of text is treated like an empty clipboard.
void TF1Book6::PasteFromSource(const PasteSource& source, int what) {
  if (source.cells) {
    PasteCopy(*source.cells, what);
  } else if (!source.text.empty() && what != 3) {
    PasteText(source.text);
  } else {
    throw SheetError("the clipboard is empty");
  }
}

// Reads the clipboard shared by all sheets; an unfilled one counts as empty.
void TF1Book6::PasteKind(int what) {
  auto clip = SheetClipboard::Instance().Get();
  if (!clip || !clip->filled) throw SheetError("the clipboard is empty");
  PasteFrom(*clip, what);
}

// Checks the kind before pasting a copy handed in by the caller rather than one taken from the
// shared clipboard.
void TF1Book6::PasteCopy(const SheetClipboard::Content& copy, int what) {
  if (what < 1 || what > 3)
    throw SheetError("paste kind " + std::to_string(what) + " does not exist");
  if (!copy.filled) throw SheetError("the copy is empty");
  PasteFrom(copy, what);
}

// Splits at LF into rows and at tab into cells. "1\t2\r\n3" gives rows {"1","2"} and {"3"} and an
// area of 2 rows by 2 columns. Unlike ForEachLine, a final LF adds no empty row, because the loop
// stops once text is empty.
TF1Book6::TextPastePlan TF1Book6::PlanTextPaste(std::string_view text) const {
  TextPastePlan plan;
  auto& lines = plan.lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto& values = lines.emplace_back();
    for (std::size_t start = 0;;) {
      const std::size_t tab = line.find('\t', start);
      // A length of npos takes the rest of the line, so the last value runs to the line's end.
      values.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  // The area is as wide as the longest row; shorter rows leave the cells to their right untouched.
  std::size_t width = 0;
  for (const auto& values : lines) width = std::max(width, values.size());
  const CellRange t = content_.selection.front();
  plan.area = {t.row1, t.col1, t.row1 + static_cast<int>(lines.size()) - 1,
               t.col1 + static_cast<int>(width) - 1};
  return plan;
}

void TF1Book6::PasteText(std::string_view text) {
  const auto [lines, p] = PlanTextPaste(text);
  // Empty text changes nothing, not even the selection.
  if (lines.empty()) return;
  if (p.row2 > kSheetMaxRows || p.col2 > kSheetMaxCols)
    throw SheetError("the paste would run off the sheet");
  // Each value goes through SetText, the same way a typed entry does.
  for (std::size_t r = 0; r < lines.size(); ++r)
    for (std::size_t c = 0; c < lines[r].size(); ++c)
      SetText(p.row1 + static_cast<int>(r), p.col1 + static_cast<int>(c), lines[r][c]);
  content_.selection.assign(1, p);
  content_.activeRow = p.row1;
  content_.activeCol = p.col1;
  MarkDirty();
}

// Tiles, target area and formula offsets all start from the top-left of the first selected block.
void TF1Book6::PasteFrom(const SheetClipboard::Content& copy, int what) {
  const SheetClipboard::Content* clip = &copy;
  const int cr = clip->source.Rows(), cc = clip->source.Cols();
  const CellRange t = content_.selection.front();
  const auto [tilesR, tilesC, p] = PlanPaste(clip->source);
  if (p.row2 > kSheetMaxRows || p.col2 > kSheetMaxCols)
    throw SheetError("the paste would run off the sheet");

  // Formulas are parsed before anything changes, so a bad one leaves the sheet as it was.
  std::vector<std::vector<std::shared_ptr<const Formula>>> formulas;
  bool anyFormula = false;
  for (const auto& en : clip->entries) anyFormula = anyFormula || en.kind == CellKind::Formula;
  if (what == 1 && anyFormula) {
    formulas.resize(static_cast<std::size_t>(tilesR) * tilesC);
    for (int tr = 0; tr < tilesR; ++tr)
      for (int tc = 0; tc < tilesC; ++tc) {
        int dRow = t.row1 + tr * cr - clip->source.row1,
            dCol = t.col1 + tc * cc - clip->source.col1;
        auto& list = formulas[tr * tilesC + tc];
        for (const auto& en : clip->entries)
          if (en.kind == CellKind::Formula)
            list.push_back(Formula::Parse(formula::MoveRelative(en.text, dRow, dCol)));
      }
  }

  // Clipboard style ids are interned into the sheet lazily, on first use; UINT32_MAX marks one not
  // yet mapped.
  std::vector<std::uint32_t> styleMap(clip->styles.Size(), UINT32_MAX);
  auto mapStyle = [&](std::uint32_t s) {
    if (styleMap[s] == UINT32_MAX) styleMap[s] = content_.styles.Intern(clip->styles.Get(s));
    return styleMap[s];
  };
  // Entries by clipboard row.
  std::vector<std::size_t> rowStart(cr + 1, clip->entries.size());
  for (std::size_t i = clip->entries.size(); i-- > 0;) rowStart[clip->entries[i].row] = i;
  for (int k = cr - 1; k >= 0; --k) rowStart[k] = std::min(rowStart[k], rowStart[k + 1]);

  // Merges under the target are dropped before the tiles lay down their own; a values-only paste
  // keeps them.
  if (what != 2) content_.merges.RemoveIntersecting(p);
  for (int tr = 0; tr < tilesR; ++tr) {
    for (int tc = 0; tc < tilesC; ++tc) {
      const int r0 = t.row1 + tr * cr, c0 = t.col1 + tc * cc;
      std::size_t formulaIndex = 0;
      for (int k = 0; k < cr; ++k) {
        const int row = r0 + k;
        auto begin = clip->entries.begin() + rowStart[k],
             end = clip->entries.begin() + rowStart[k + 1];
        // A row that is not stored and gets nothing is skipped, so no empty rows are created. A
        // stored row is still visited, so a full paste clears its span.
        if (begin == end && row > static_cast<int>(content_.rows.size())) continue;
        auto& cells = content_.TouchRow(row).cells;
        // A full paste replaces every cell in the tile's column span with the copied ones, and the
        // row stays sorted by column.
        if (what == 1) {
          std::vector<Cell> fresh;
          fresh.reserve(end - begin);
          for (auto en = begin; en != end; ++en) {
            Cell& c = fresh.emplace_back();
            c.col = static_cast<std::uint16_t>(c0 + en->col);
            c.kind = en->kind;
            c.style = mapStyle(en->style);
            c.number = en->number;
            if (en->kind == CellKind::Formula) {
              c.formula = formulas[tr * tilesC + tc][formulaIndex++];
            } else {
              c.text = en->text;
            }
          }
          // When no cell lies at or after c0 the new cells are appended. Otherwise the span [c0,
          // c0 + cc) is erased and they are inserted where it was.
          auto lo = LowerCol(cells, c0), hi = LowerCol(cells, c0 + cc);
          if (lo == cells.end()) {
            cells.insert(cells.end(), std::make_move_iterator(fresh.begin()),
                         std::make_move_iterator(fresh.end()));
          } else {
            auto at = cells.erase(lo, hi);
            cells.insert(at, std::make_move_iterator(fresh.begin()),
                         std::make_move_iterator(fresh.end()));
          }
          continue;
        }
        // Values or formats: the other half of each target cell stays.
        for (int col = c0; col < c0 + cc; ++col) {
          auto en = std::find_if(begin, end,
                                 [&](const SheetClipboard::Entry& x) { return c0 + x.col == col; });
          Cell* c = content_.FindCell(row, col);
          // A gap in the copy clears the value (kind 2) or resets the style (kind 3) of an
          // existing target cell, and the cell is dropped if nothing is left.
          if (en == end) {
            if (!c) continue;
            if (what == 2) {
              ClearValue(*c);
            } else {
              c->style = 0;
            }
            content_.DropIfBlank(row, col);
            continue;
          }
          Cell& target = c ? *c : content_.TouchCell(row, col);
          if (what == 3) {
            target.style = mapStyle(en->style);
          } else if (en->kind == CellKind::Formula) {
            if (en->result == FormulaValue::Kind::Number ||
                en->result == FormulaValue::Kind::Empty) {
              StoreNumber(target, en->number);
            } else {
              target.kind = CellKind::Text;
              target.text = en->resultText;
              target.formula.reset();
            }
          } else if (en->kind == CellKind::Empty) {
            ClearValue(target);
          } else {
            target.kind = en->kind;
            target.number = en->number;
            target.text = en->text;
            target.formula.reset();
          }
          // Removes a cell left without value and with style 0, for instance after an empty entry
          // was pasted into it.
          content_.DropIfBlank(row, col);
        }
      }
      // The copied merges are laid down again at each tile's corner.
      if (what != 2)
        for (const auto& m : clip->merges)
          content_.merges.Add({r0 + m.row1, c0 + m.col1, r0 + m.row2, c0 + m.col2});
    }
  }
  // The selection becomes the whole pasted area, with the active cell at its top-left.
  content_.selection.assign(1, p);
  content_.activeRow = p.row1;
  content_.activeCol = p.col1;
  MarkDirty();
}

// ---------------------------------------------------------------- clearing

void TF1Book6::ClearBlock(const CellRange& r, int kind) {
  // kClearAll erases cells outright. kClearFormats resets styles to 0, and the remaining kind
  // clears values. Cells left both empty and unstyled are removed afterwards.
  if (kind < kClearAll || kind > kClearValues)
    throw SheetError("clear kind " + std::to_string(kind) + " does not exist");
  CellRange e = Effective(r);
  // An effective range that is empty returns without marking the sheet dirty.
  if (e.row2 < e.row1 || e.col2 < e.col1) return;
  int lastRow = std::min<int>(e.row2, static_cast<int>(content_.rows.size()));
  for (int row = e.row1; row <= lastRow; ++row) {
    auto& cells = content_.rows[row - 1].cells;
    // hi is the first cell past e.col2, so [lo, hi) covers exactly the block's columns in this
    // row.
    auto lo = LowerCol(cells, e.col1), hi = LowerCol(cells, e.col2 + 1);
    if (kind == kClearAll) {
      cells.erase(lo, hi);
      continue;
    }
    for (auto it = lo; it != hi; ++it) {
      if (kind == kClearFormats) {
        it->style = 0;
      } else {
        ClearValue(*it);
      }
    }
    auto kept = std::remove_if(
        lo, hi, [](const Cell& c) { return c.kind == CellKind::Empty && c.style == 0; });
    cells.erase(kept, hi);
  }
  // Merged areas count as formatting, so only a values-only clear keeps them.
  if (kind != kClearValues) content_.merges.RemoveIntersecting(e);
  MarkDirty();
}

// Every selected block is cleared with the same kind.
void TF1Book6::Clear(int kind) {
  if (kind < kClearAll || kind > kClearValues)
    throw SheetError("clear kind " + std::to_string(kind) + " does not exist");
  for (const auto& b : content_.selection) ClearBlock(b, kind);
}

// ---------------------------------------------------------------- insert and delete

void TF1Book6::InsertCells(int shift) {
  // Inserting always moves whole rows or whole columns, as many as the block spans, at the block's
  // first row or column.
  if (content_.selection.size() > 1) throw SheetError("cannot insert with several blocks selected");
  const CellRange b = content_.selection.front();
  if (shift == kShiftRows) {
    ShiftRows(b.row1, b.Rows());
  } else if (shift == kShiftCols) {
    ShiftCols(b.col1, b.Cols());
  } else {
    throw SheetError("insert shift kind " + std::to_string(shift) + " is not supported");
  }
}

void TF1Book6::DeleteCells(int shift) {
  // Deleting passes a negative count, so the same shifting code removes the block's rows or
  // columns.
  if (content_.selection.size() > 1) throw SheetError("cannot delete with several blocks selected");
  const CellRange b = content_.selection.front();
  if (shift == kShiftRows) {
    ShiftRows(b.row1, -b.Rows());
  } else if (shift == kShiftCols) {
    ShiftCols(b.col1, -b.Cols());
  } else {
    throw SheetError("delete shift kind " + std::to_string(shift) + " is not supported");
  }
}

// A positive count inserts rows before at; a negative one deletes rows at through at + |count| -
// 1. Every check that can throw runs on copies before the sheet changes.
void TF1Book6::ShiftRows(int at, int count) {
  std::vector<CellRange> merges = content_.merges.All();
  if (count > 0) {
    // Rows past lastKept would be pushed off the sheet, so they must hold no cells.
    int lastKept = kSheetMaxRows - count;
    for (int r = lastKept + 1; r <= static_cast<int>(content_.rows.size()); ++r)
      if (!content_.rows[r - 1].cells.empty())
        throw SheetError("inserting would push cells off the sheet");
    // Merges that start at or below at move down. Merges that straddle at grow by count.
    for (auto& m : merges) {
      if (m.row1 >= at) {
        m.row1 += count;
        m.row2 += count;
      } else if (m.row2 >= at) {
        m.row2 += count;
      }
      if (m.row2 > kSheetMaxRows)
        throw SheetError("inserting would push merged cells off the sheet");
    }
    // Rows are stored only up to the last used one, so inserting past them needs no storage
    // change. After the insert the rows are cut back to the sheet's size.
    if (at <= static_cast<int>(content_.rows.size())) {
      content_.rows.insert(content_.rows.begin() + (at - 1), count, RowData());
      if (content_.rows.size() > static_cast<std::size_t>(kSheetMaxRows))
        content_.rows.resize(kSheetMaxRows);
    }
    // Page breaks at or below at move down, and those pushed past the last row are dropped.
    std::set<int> breaks;
    for (int b : content_.rowBreaks)
      if (b < at || b + count <= kSheetMaxRows) breaks.insert(b >= at ? b + count : b);
    content_.rowBreaks = std::move(breaks);
    // Drawing objects whose top is at or below the top edge of row at move down, clamped to the
    // sheet.
    for (auto& o : content_.objects)
      if (o.y1 >= at - 1) {
        o.y1 = std::min<double>(o.y1 + count, kSheetMaxRows);
        o.y2 = std::min<double>(o.y2 + count, kSheetMaxRows);
      }
  } else {
    // Deleting n rows from at through last. Merges fully inside go away and merges fully below
    // move up by n. One that reaches in from outside makes the delete throw before anything
    // changes.
    const int n = -count, last = at + n - 1;
    std::vector<CellRange> kept;
    for (const auto& m : merges) {
      if (m.row2 < at) {
        kept.push_back(m);
      } else if (m.row1 > last) {
        kept.push_back({m.row1 - n, m.col1, m.row2 - n, m.col2});
      } else if (m.row1 < at || m.row2 > last) {
        throw SheetError("cannot delete rows that cross a merged area");
      }
    }
    merges = std::move(kept);
    // Only stored rows are erased; deleting past them removes nothing from storage.
    if (at <= static_cast<int>(content_.rows.size()))
      content_.rows.erase(
          content_.rows.begin() + (at - 1),
          content_.rows.begin() + std::min<int>(last, static_cast<int>(content_.rows.size())));
    // Breaks inside the deleted rows go away, and those below move up by n.
    std::set<int> breaks;
    for (int b : content_.rowBreaks)
      if (b < at || b > last) breaks.insert(b > last ? b - n : b);
    content_.rowBreaks = std::move(breaks);
    // Objects lying wholly within the deleted rows are removed, and those starting at or below the
    // last deleted row move up.
    std::erase_if(content_.objects,
                  [&](const DrawingObject& o) { return o.y1 >= at - 1 && o.y2 <= last; });
    for (auto& o : content_.objects)
      if (o.y1 >= last) {
        o.y1 -= n;
        o.y2 -= n;
      }
  }
  // The merges, the formulas and the dirty mark are updated only after every check has passed.
  content_.merges.Assign(merges);
  AdjustFormulas(true, at, count);
  MarkDirty();
}

// Same scheme as ShiftRows, for columns. The cols vector is always kept at kSheetMaxCols entries.
void TF1Book6::ShiftCols(int at, int count) {
  std::vector<CellRange> merges = content_.merges.All();
  if (count > 0) {
    int lastKept = kSheetMaxCols - count;
    // Cells are sorted by column, so back() is the row's rightmost cell. It must not be pushed
    // past the sheet.
    for (const auto& d : content_.rows)
      if (!d.cells.empty() && d.cells.back().col > lastKept)
        throw SheetError("inserting would push cells off the sheet");
    for (auto& m : merges) {
      if (m.col1 >= at) {
        m.col1 += count;
        m.col2 += count;
      } else if (m.col2 >= at) {
        m.col2 += count;
      }
      if (m.col2 > kSheetMaxCols)
        throw SheetError("inserting would push merged cells off the sheet");
    }
    // Each cell at or after column at moves right by count; the order within the row stays the
    // same.
    for (auto& d : content_.rows)
      for (auto it = LowerCol(d.cells, at); it != d.cells.end(); ++it)
        it->col = static_cast<std::uint16_t>(it->col + count);
    // The inserted columns get default data, and the resize cuts off the ones pushed past the
    // sheet.
    content_.cols.insert(content_.cols.begin() + (at - 1), count, ColData());
    content_.cols.resize(kSheetMaxCols);
    std::set<int> breaks;
    for (int b : content_.colBreaks)
      if (b < at || b + count <= kSheetMaxCols) breaks.insert(b >= at ? b + count : b);
    content_.colBreaks = std::move(breaks);
    for (auto& o : content_.objects)
      if (o.x1 >= at - 1) {
        o.x1 = std::min<double>(o.x1 + count, kSheetMaxCols);
        o.x2 = std::min<double>(o.x2 + count, kSheetMaxCols);
      }
  } else {
    const int n = -count, last = at + n - 1;
    std::vector<CellRange> kept;
    for (const auto& m : merges) {
      if (m.col2 < at) {
        kept.push_back(m);
      } else if (m.col1 > last) {
        kept.push_back({m.row1, m.col1 - n, m.row2, m.col2 - n});
      } else if (m.col1 < at || m.col2 > last) {
        throw SheetError("cannot delete columns that cross a merged area");
      }
    }
    merges = std::move(kept);
    // Each row loses its cells in columns at through last, and the cells after them move left by
    // n.
    for (auto& d : content_.rows) {
      auto lo = LowerCol(d.cells, at), hi = LowerCol(d.cells, last + 1);
      auto rest = d.cells.erase(lo, hi);
      for (; rest != d.cells.end(); ++rest) rest->col = static_cast<std::uint16_t>(rest->col - n);
    }
    content_.cols.erase(content_.cols.begin() + (at - 1),
                        content_.cols.begin() + std::min(last, kSheetMaxCols));
    // Refills the columns freed at the right edge with default data.
    content_.cols.resize(kSheetMaxCols);
    std::set<int> breaks;
    for (int b : content_.colBreaks)
      if (b < at || b > last) breaks.insert(b > last ? b - n : b);
    content_.colBreaks = std::move(breaks);
    std::erase_if(content_.objects,
                  [&](const DrawingObject& o) { return o.x1 >= at - 1 && o.x2 <= last; });
    for (auto& o : content_.objects)
      if (o.x1 >= last) {
        o.x1 -= n;
        o.x2 -= n;
      }
  }
  content_.merges.Assign(merges);
  AdjustFormulas(false, at, count);
  MarkDirty();
}

// Rewrites every formula's references for an inserted or deleted band of rows or columns. A
// formula is parsed again only when its text actually changed.
void TF1Book6::AdjustFormulas(bool rows, int at, int count) {
  for (auto& d : content_.rows)
    for (auto& c : d.cells) {
      if (c.kind != CellKind::Formula) continue;
      const std::string& src = c.formula->Source();
      std::string moved = count > 0 ? formula::AdjustForInsert(src, rows, at, count)
                                    : formula::AdjustForDelete(src, rows, at, -count);
      if (moved != src) c.formula = Formula::Parse(moved);
    }
}

// ---------------------------------------------------------------- formats

CellFormat TF1Book6::SelectionFormat() const {
  CellFormat f;
  bool first = true;
  // One first flag per border slot: top, left, bottom, right, inside horizontal, inside vertical.
  bool firstSide[6] = {true, true, true, true, true, true};
  auto foldSide = [&](int side, int index, const CellBorder& b) {
    f.Border(side).style.Merge(b.style, firstSide[index]);
    f.Border(side).color.Merge(b.color, firstSide[index]);
    firstSide[index] = false;
  };
  int inMerge = 0, total = 0;
  for (const auto& block : content_.selection) {
    CellRange e = Effective(block);
    for (int r = e.row1; r <= e.row2; ++r)
      for (int c = e.col1; c <= e.col2; ++c) {
        const Cell* cell = content_.FindCell(r, c);
        const CellStyle& s = content_.styles.Get(cell ? cell->style : 0);
        f.FoldStyle(s, first);
        first = false;
        // Outer sides come only from cells on the block's edge. Inside lines are read from each
        // inner cell's bottom and right borders.
        if (r == e.row1) foldSide(kSideTop, 0, s.borders[kSideTop]);
        if (c == e.col1) foldSide(kSideLeft, 1, s.borders[kSideLeft]);
        if (r == e.row2) foldSide(kSideBottom, 2, s.borders[kSideBottom]);
        if (c == e.col2) foldSide(kSideRight, 3, s.borders[kSideRight]);
        if (r < e.row2) foldSide(kSideInsideHorizontal, 4, s.borders[kSideBottom]);
        if (c < e.col2) foldSide(kSideInsideVertical, 5, s.borders[kSideRight]);
        ++total;
        if (!content_.merges.Empty() && content_.merges.Find(r, c)) ++inMerge;
      }
  }
  // The merge state is true when every cell is merged, false when none is, and mixed otherwise. An
  // empty selection leaves it unset.
  if (total > 0) {
    if (inMerge == 0) {
      f.merge.Set(false);
    } else if (inMerge == total) {
      f.merge.Set(true);
    } else {
      f.merge.MarkMixed();
    }
  }
  return f;
}

// The number format is checked before anything changes, so a bad one throws with the sheet
// untouched.
void TF1Book6::ApplyFormat(const CellFormat& format) {
  if (format.numberFormat.IsSet()) {
    std::string why = numfmt::Check(format.numberFormat.Get());
    if (!why.empty())
      throw SheetError("invalid number format \"" + format.numberFormat.Get() + "\": " + why);
  }
  auto sideSet = [&](int side) {
    return format.Border(side).style.IsSet() || format.Border(side).color.IsSet();
  };
  bool anyBorder = false;
  for (int side : {0, 1, 2, 3, -1, -2}) anyBorder = anyBorder || sideSet(side);
  // Properties other than borders and merging; when none of them and no border is set, cell styles
  // are not touched.
  bool anyPlain = format.hAlign.IsSet() || format.vAlign.IsSet() || format.wrap.IsSet() ||
                  format.numberFormat.IsSet() || format.fontName.IsSet() ||
                  format.fontSize.IsSet() || format.fontCharset.IsSet() ||
                  format.fontColor.IsSet() || format.bold.IsSet() || format.italic.IsSet() ||
                  format.underline.IsSet() || format.strikeOut.IsSet();
  auto applySide = [&](CellBorder& b, int side) {
    const auto& bf = format.Border(side);
    if (bf.style.IsSet()) b.style = static_cast<std::uint8_t>(bf.style.Get());
    if (bf.color.IsSet()) b.color = bf.color.Get();
  };
  for (const auto& block : content_.selection) {
    CellRange e = Effective(block);
    if (e.row2 < e.row1 || e.col2 < e.col1) continue;
    if (anyPlain || anyBorder) {
      // Cells of one old style at the same place in the block end with the same new style.
      std::unordered_map<std::uint64_t, std::uint32_t> cache;
      for (int r = e.row1; r <= e.row2; ++r)
        for (int c = e.col1; c <= e.col2; ++c) {
          unsigned place =
              (r == e.row1) | ((r == e.row2) << 1) | ((c == e.col1) << 2) | ((c == e.col2) << 3);
          Cell* cell = content_.FindCell(r, c);
          std::uint32_t old = cell ? cell->style : 0;
          std::uint64_t key = (std::uint64_t(old) << 4) | place;
          auto [it, added] = cache.try_emplace(key, 0);
          if (added) {
            CellStyle s = format.ApplyTo(content_.styles.Get(old));
            if (anyBorder) {
              if (r == e.row1) applySide(s.borders[kSideTop], kSideTop);
              if (c == e.col1) applySide(s.borders[kSideLeft], kSideLeft);
              if (r == e.row2) applySide(s.borders[kSideBottom], kSideBottom);
              if (c == e.col2) applySide(s.borders[kSideRight], kSideRight);
              // Both cells on either side of an inner line take the inside border, so the two
              // sides of the line agree.
              if (r > e.row1) applySide(s.borders[kSideTop], kSideInsideHorizontal);
              if (r < e.row2) applySide(s.borders[kSideBottom], kSideInsideHorizontal);
              if (c > e.col1) applySide(s.borders[kSideLeft], kSideInsideVertical);
              if (c < e.col2) applySide(s.borders[kSideRight], kSideInsideVertical);
            }
            it->second = content_.styles.Intern(s);
          }
          // A cell whose style does not change is left alone, so no cell is created just to store
          // style 0.
          if (it->second == old) continue;
          (cell ? *cell : content_.TouchCell(r, c)).style = it->second;
          if (it->second == 0) content_.DropIfBlank(r, c);
        }
    }
    // Merging replaces every merge that touches the block with one merge over the whole block. A
    // single cell is not merged.
    if (format.merge.IsSet()) {
      content_.merges.RemoveIntersecting(e);
      if (format.merge.Get() && !e.IsSingleCell()) content_.merges.Add(e);
    }
  }
  // After merging, every selected block is grown with Grow.
  if (format.merge.IsSet() && format.merge.Get())
    for (auto& b : content_.selection) b = Grow(b);
}

// ---------------------------------------------------------------- fitting

std::string_view TF1Book6::Shown(const CalculatedSheet& sheet, const Cell& cell, int row,
                                 std::string& formatted) {
  // A text without a number format shows as it is: no copy, no second look-up.
  if (cell.kind == CellKind::Text && sheet.Content().styles.Get(cell.style).numberFormat.empty())
    return cell.text;
  // The returned view points into formatted, so it is valid only while the caller's string lives.
  formatted = sheet.FormattedText(row, cell.col);
  return formatted;
}

// The thread count is chosen from the number of stored cells in the range's rows.
std::size_t TF1Book6::FitThreadsFor(const CellRange& r) const {
  std::size_t cells = 0;
  const int lastRow = std::min<int>(r.row2, static_cast<int>(content_.rows.size()));
  for (int row = r.row1; row <= lastRow; ++row) cells += content_.rows[row - 1].cells.size();
  return FitThreads(*measure_, cells);
}

void TF1Book6::FitColWidths(int row1, int col1, int row2, int col2) {
  CheckCell(row1, col1);
  CheckCell(row2, col2);
  CellRange r{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2),
              std::max(col1, col2)};
  // The fitting threads read the sheet through this alone; the widths are set once they end.
  const CalculatedSheet sheet(*this);
  const SheetContent& content = sheet.Content();
  const TextMeasure& measure = *measure_;
  const int lastRow = std::min<int>(r.row2, static_cast<int>(content.rows.size()));
  std::vector<int> widest(r.Cols(), 0);
  std::mutex widestMutex;
  // Threads claim blocks of kFitBlockRows rows from this counter. For rows 1 to 200 the blocks
  // start at 1, 65, 129 and 193, and the next claim, 257, ends the thread.
  std::atomic<int> next{r.row1};
  // Each thread its own memo and font measures, over blocks of rows; the widest of each column
  // is the same whichever thread met it.
  RunOnThreads(FitThreadsFor(r), [&] {
    WidthMemo memo(measure, content.styles);
    std::vector<int> mine(r.Cols(), 0);
    // The cell this thread last met in each column: a roster repeats a value down a column.
    std::vector<const Cell*> above(r.Cols(), nullptr);
    for (int first; (first = next.fetch_add(kFitBlockRows)) <= lastRow;)
      FitColWidthsOfRows(sheet, memo, r, first, std::min(lastRow, first + kFitBlockRows - 1), above,
                         mine);
    // Each thread folds its column maxima into the shared result under the lock, once, after its
    // last block.
    const std::lock_guard<std::mutex> lock(widestMutex);
    for (std::size_t c = 0; c < mine.size(); ++c) widest[c] = std::max(widest[c], mine[c]);
  });
  // Columns where nothing was measured keep their width. Widths are capped at 32767 twips.
  for (int c = r.col1; c <= r.col2; ++c)
    if (widest[c - r.col1] > 0) content_.cols[c - 1].width = std::min(widest[c - r.col1], 32767);
}

void TF1Book6::FitColWidthsOfRows(const CalculatedSheet& sheet, WidthMemo& memo, const CellRange& r,
                                  int first, int last, std::vector<const Cell*>& above,
                                  std::vector<int>& widest) {
  const SheetContent& content = sheet.Content();
  for (int row = first; row <= last; ++row) {
    const auto& cells = content.rows[row - 1].cells;
    for (auto it = LowerCol(cells, r.col1); it != cells.end() && it->col <= r.col2; ++it) {
      // Cells with no value are skipped, and so are cells in a merged area more than one column
      // wide.
      if (it->kind == CellKind::Empty) continue;
      const CellRange* m = content.merges.Empty() ? nullptr : content.merges.Find(row, it->col);
      if (m && m->Cols() > 1) continue;  // a merged area spreads over several columns
      const Cell* before = std::exchange(above[it->col - r.col1], &*it);
      // Numbers are compared bit by bit and texts by content. Formula cells never match, so they
      // are always measured.
      if (before && before->style == it->style && before->kind == it->kind &&
          (it->kind == CellKind::Number ? std::bit_cast<std::uint64_t>(before->number) ==
                                              std::bit_cast<std::uint64_t>(it->number)
                                        : it->kind == CellKind::Text && before->text == it->text))
        continue;  // shown alike, so already counted
      const std::string& format = content.styles.Get(it->style).numberFormat;
      int w;
      if (it->kind == CellKind::Number) {
        w = memo.WidestLineOfNumber(it->number, it->style,
                                    [&] { return ShownNumber(it->number, format); });
      } else if (it->kind == CellKind::Text && format.empty()) {
        w = memo.WidestLine(it->text, memo.FontOfStyle(it->style));
      } else if (it->kind == CellKind::Text) {
        w = memo.WidestLineOfText(it->text, it->style, [&] { return ShownText(it->text, format); });
      } else {
        w = memo.WidestLineOfCopy(sheet.FormattedText(row, it->col), memo.FontOfStyle(it->style));
      }
      // The padding is added to the measured width; only non-negative widths count.
      if (w >= 0) widest[it->col - r.col1] = std::max(widest[it->col - r.col1], w + kCellPaddingX);
    }
  }
}

void TF1Book6::FitRowHeights(int row1, int col1, int row2, int col2) {
  CheckCell(row1, col1);
  CheckCell(row2, col2);
  CellRange r{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2),
              std::max(col1, col2)};
  // The fitting threads read the sheet through this alone and each fills its own rows' slots;
  // the heights are set once they end.
  const CalculatedSheet sheet(*this);
  const TextMeasure& measure = *measure_;
  const int lastRow = std::min<int>(r.row2, static_cast<int>(content_.rows.size()));
  // One slot per row from row1 to the last stored row. Each thread writes only the rows it
  // claimed, so no lock is needed.
  std::vector<int> heights(static_cast<std::size_t>(std::max(0, lastRow - r.row1 + 1)));
  std::atomic<int> next{r.row1};
  RunOnThreads(FitThreadsFor(r), [&] {
    WidthMemo memo(measure, sheet.Content().styles);
    // Every row is at least one line of the default style's font plus padding.
    const int single = memo.LineHeight(memo.FontOfStyle(0)) + kCellPaddingY;
    for (int first; (first = next.fetch_add(kFitBlockRows)) <= lastRow;) {
      for (int row = first; row <= std::min(lastRow, first + kFitBlockRows - 1); ++row)
        heights[row - r.row1] = std::min(FitRowHeight(sheet, memo, r, row, single), 32767);
    }
  });
  // Rows past the stored ones get no height.
  for (int row = r.row1; row <= lastRow; ++row)
    content_.rows[row - 1].height = heights[row - r.row1];
}

int TF1Book6::FitRowHeight(const CalculatedSheet& sheet, WidthMemo& memo, const CellRange& r,
                           int row, int single) {
  const SheetContent& content = sheet.Content();
  int height = single;
  const auto& cells = content.rows[row - 1].cells;
  for (auto it = LowerCol(cells, r.col1); it != cells.end() && it->col <= r.col2; ++it) {
    if (it->kind == CellKind::Empty) continue;
    const CellRange* m = content.merges.Empty() ? nullptr : content.merges.Find(row, it->col);
    // Cells in a merged area taller than one row are left out of the row's height.
    if (m && m->Rows() > 1) continue;
    const CellStyle& s = content.styles.Get(it->style);
    const int font = memo.FontOfStyle(it->style);
    // A number shows on one line unless its format holds a line break: no need to format it.
    if (!s.wrap && it->kind == CellKind::Number && s.numberFormat.find('\n') == std::string::npos) {
      height = std::max(height, memo.LineHeight(font) + kCellPaddingY);
      continue;
    }
    int width = 0;
    if (m) {
      // A merged cell wraps in the visible width of all its columns.
      for (int c = m->col1; c <= m->col2; ++c) width += sheet.ColHidden(c) ? 0 : sheet.ColWidth(c);
    } else {
      width = sheet.ColWidth(it->col);
    }
    // Room is kept at 1 twip or more. With width 1000 the room is 910, so a line of 20 characters
    // 100 twips wide wraps 9 to a line, into 3 lines.
    int room = std::max(1, width - kCellPaddingX);
    int lines = 0;
    std::string formatted;
    ForEachLine(Shown(sheet, *it, row, formatted), [&](std::string_view line) {
      // A line that does not wrap, or an empty one, counts as exactly one line.
      if (!s.wrap || line.empty()) {
        ++lines;
        return;
      }
      WrapLine(
          line, room, [&](std::string_view c) { return memo.LineWidth(c, font); },
          [&](std::string_view) { ++lines; });
    });
    height = std::max(height, lines * memo.LineHeight(font) + kCellPaddingY);
  }
  return height;
}

// Gives the lines a cell shows, broken exactly as FitRowHeight counts them. Without wrapping it
// splits only at line breaks.
std::vector<std::string> TF1Book6::WrappedLines(int row, int col) const {
  CheckCell(row, col);
  std::vector<std::string> lines;
  const CellStyle& s = StyleAt(row, col);
  const std::string shown = FormattedText(row, col);
  if (!s.wrap) {
    ForEachLine(shown, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
  }
  // A merged cell wraps over the visible width of its area; otherwise the cell's own column sets
  // the width.
  const CellRange area = MergedArea(row, col).value_or(CellRange{row, col, row, col});
  int width = 0;
  for (int c = area.col1; c <= area.col2; ++c) width += ColHidden(c) ? 0 : ColWidth(c);
  const int room = std::max(1, width - kCellPaddingX);
  WidthMemo memo(*measure_, content_.styles);
  const Cell* cell = content_.FindCell(row, col);
  const int font = memo.FontOfStyle(cell ? cell->style : 0);
  ForEachLine(shown, [&](std::string_view line) {
    // An empty line stays as one empty line instead of being wrapped.
    if (line.empty()) {
      lines.emplace_back();
      return;
    }
    WrapLine(
        line, room, [&](std::string_view c) { return memo.LineWidth(c, font); },
        [&](std::string_view piece) { lines.emplace_back(piece); });
  });
  return lines;
}

// Widens merged areas that lie wholly inside the column range, are at least two columns wide, do
// not wrap and hold a value. The growth goes to the area's last visible column so that its widest
// line fits.
void TF1Book6::WidenMergedAreas(int row1, int col1, int row2, int col2, int widest) {
  CheckCell(row1, col1);
  CheckCell(row2, col2);
  const CellRange r{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2),
                    std::max(col1, col2)};
  const auto shownWidth = [&](int from, int to) {
    int width = 0;
    for (int c = from; c <= to; ++c) width += ColHidden(c) ? 0 : ColWidth(c);
    return width;
  };
  for (const CellRange& m : content_.merges.Intersecting(r)) {
    if (m.Cols() < 2 || m.col2 > r.col2 || m.col1 < r.col1) continue;
    const Cell* cell = content_.FindCell(m.row1, m.col1);
    if (!cell || cell->kind == CellKind::Empty) continue;
    const CellStyle& s = content_.styles.Get(cell->style);
    if (s.wrap) continue;  // its text wraps inside the area instead
    const FontSpec font = FontOf(s);
    int needed = 0;
    const std::string shown = FormattedText(m.row1, m.col1);
    ForEachLine(shown, [&](std::string_view line) {
      // needed is the widest shown line plus the padding.
      if (!line.empty()) needed = std::max(needed, measure_->TextWidth(line, font) + kCellPaddingX);
    });
    int width = 0;
    int last = 0;  // the area's last shown column takes what is missing
    for (int c = m.col1; c <= m.col2; ++c) {
      if (ColHidden(c)) continue;
      width += ColWidth(c);
      last = c;
    }
    // The other columns of the range keep their room on the page.
    const int others = shownWidth(r.col1, r.col2) - width;
    // The growth is capped so the whole range stays within widest. With the range 5000 wide, the
    // area 2000 and widest 6000, needed is capped at 3000 and the last column grows by 1000.
    if (widest - others < needed) needed = widest - others;
    // last stays 0 when every column of the area is hidden, and then nothing is widened.
    if (last == 0 || width >= needed) continue;
    SetColWidth(last, ColWidth(last) + needed - width);
  }
}

}  // namespace tolvaren
