/*
 * Implements the sheet model's cell operations over SheetContent: values and their entry rule,
 * shown text and colours, formula recalculation, headings and sizes, view properties, selection
 * blocks grown over merged areas, page breaks, drawing objects, find, reset and the user-event
 * entry points. SetText, SetNumber and SetFormula mark the content dirty. Any read of a formula
 * cell calls EnsureCalculated, which runs RecalcAll once. RecalcAll evaluates every formula cell
 * through SheetFormulaContext, which evaluates referenced formula cells first and tracks each in
 * an Evaluations map, so each is computed once and a cycle yields "#CYCLE!". Results are cached in
 * the cell's result, number and text fields, which ShownOf, ColorOf, TypeOf and NumberOf read.
 */
#include "platform/sheet/TF1Book6.h"

#include <algorithm>
#include <cmath>

#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/NumberShown.h"
#include "platform/text/Ascii.h"

namespace tolvaren {

namespace {

// The entry rule: numeric text becomes a number unless it must stay text.
bool EntryIsNumber(std::string_view text, std::string_view numberFormat, double& value) {
  // A "@" format keeps every entry as text, so it is checked before any parsing.
  if (numberFormat == "@") return false;
  // ParseNumber must accept the text and fills value, which is the number stored when this returns
  // true; SetText calls this only with non-empty text, so text[0] below exists.
  if (!formula::ParseNumber(text, value)) return false;
  std::size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  // A zero followed by another digit keeps the entry as text: "007" and "-01" stay text, while
  // "0", "0.5" and "-0.5" pass because no digit follows the zero.
  if (i + 1 < text.size() && text[i] == '0' && text[i + 1] >= '0' && text[i + 1] <= '9')
    return false;
  // Counts digits from the first non-zero digit up to any exponent, skipping signs and the point:
  // "100" counts 3, "0.000123" counts 3, and a 16-digit identity number counts 16 and stays text.
  int significant = 0;
  bool started = false;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') continue;
    if (c != '0') started = true;
    if (started) ++significant;
  }
  return significant <= 15;
}

}  // namespace

// Formulas read the sheet through this; formula cells are evaluated on demand so the order of
// recalculation follows the references.
class SheetFormulaContext : public FormulaContext {
 public:
  // depth is the nesting depth of the formula being evaluated; each referenced formula cell is
  // evaluated one level deeper, which EvaluateCell limits.
  SheetFormulaContext(const TF1Book6& sheet, int depth, TF1Book6::Evaluations& evaluations)
      : sheet_(sheet), depth_(depth), evaluations_(evaluations) {}

  // Formula cells go through EvaluateCell, which returns the cached result when that cell is
  // already done in this recalculation, or evaluates it first.
  FormulaValue Value(const Cell& c, int row) {
    switch (c.kind) {
      case CellKind::Empty:
        return {};
      case CellKind::Number:
        return FormulaValue::Num(c.number);
      case CellKind::Text:
        return FormulaValue::Str(c.text);
      case CellKind::Formula:
        return sheet_.EvaluateCell(c, row, depth_ + 1, evaluations_);
    }
    return {};
  }
  // A cell that was never stored reads as an empty value.
  FormulaValue CellValue(int row, int col) override {
    const Cell* c = sheet_.content_.FindCell(row, col);
    return c ? Value(*c, row) : FormulaValue{};
  }
  void ForEachInRange(const CellRange& r,
                      const std::function<void(const FormulaValue&)>& visit) override {
    const auto& rows = sheet_.content_.rows;
    // Rows past the stored ones hold nothing, so a whole-column range walks only the stored rows,
    // not all 65536.
    int last = std::min<int>(r.row2, static_cast<int>(rows.size()));
    for (int row = r.row1; row <= last; ++row) {
      const auto& cells = rows[row - 1].cells;
      // Cells are sorted by column, so a binary search finds the first one at or after col1.
      auto it = std::lower_bound(cells.begin(), cells.end(), r.col1,
                                 [](const Cell& c, int v) { return c.col < v; });
      // Format-only blank cells are skipped, so range functions are never handed empty values.
      for (; it != cells.end() && it->col <= r.col2; ++it)
        if (it->kind != CellKind::Empty) visit(Value(*it, row));
    }
  }

 private:
  const TF1Book6& sheet_;
  int depth_;
  TF1Book6::Evaluations& evaluations_;
};

// ---------------------------------------------------------------- find

SheetFind::SheetFind(const TF1Book6& sheet, std::string text, CellRange range)
    : sheet_(&sheet), text_(std::move(text)), range_(range), row_(range.row1), col_(range.col1) {}

std::optional<std::pair<int, int>> SheetFind::Next() {
  // An empty search text finds nothing.
  if (text_.empty()) return std::nullopt;
  const auto& rows = sheet_->content_.rows;
  // The cursor (row_, col_) resumes where the previous hit left it.
  int lastRow = std::min<int>(range_.row2, static_cast<int>(rows.size()));
  while (row_ <= lastRow) {
    const auto& cells = rows[row_ - 1].cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), col_,
                               [](const Cell& c, int v) { return c.col < v; });
    for (; it != cells.end() && it->col <= range_.col2; ++it) {
      if (it->kind == CellKind::Empty) continue;
      int col = it->col;
      // Matches the shown text, so a number is found as its format renders it; FormattedText may
      // recalculate the sheet first.
      if (ascii::FindNoCase(sheet_->FormattedText(row_, col), text_) != std::string::npos) {
        std::pair<int, int> hit{row_, col};
        // The next call starts at the column after this hit, so the same cell is not found twice.
        col_ = col + 1;
        return hit;
      }
    }
    ++row_;
    // Each following row is searched from the range's first column again.
    col_ = range_.col1;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- cells

TF1Book6::TF1Book6() = default;

void TF1Book6::CheckCell(int row, int col) const {
  // Each public cell operation calls this first, so an out-of-range coordinate throws before
  // anything changes.
  if (row < 1 || row > kSheetMaxRows || col < 1 || col > kSheetMaxCols)
    throw SheetError("cell (" + std::to_string(row) + ", " + std::to_string(col) +
                     ") is outside the sheet");
}

void TF1Book6::EnsureCalculated() const {
  // dirty is mutable, so const reads can recalculate.
  if (content_.dirty) RecalcAll();
}

std::string TF1Book6::Text(int row, int col) const {
  CheckCell(row, col);
  const Cell* c = content_.FindCell(row, col);
  if (!c) return {};
  switch (c->kind) {
    case CellKind::Empty:
      return {};
    case CellKind::Number:
      // A number is given in General form whatever the cell's number format.
      return numfmt::General(c->number);
    case CellKind::Text:
      return c->text;
    case CellKind::Formula:
      EnsureCalculated();
      // A formula's text result and its error text are both kept in c->text.
      return c->result == FormulaValue::Kind::Number ? numfmt::General(c->number) : c->text;
  }
  return {};
}

void TF1Book6::StoreNumber(Cell& cell, double value) {
  cell.kind = CellKind::Number;
  cell.number = value;
  // Swapping with an empty string releases the text's buffer, which clear() would keep.
  std::string().swap(cell.text);
  cell.formula.reset();
}

// The style is kept, so a formatted cell stays as a blank cell that only carries its format.
void TF1Book6::ClearValue(Cell& cell) {
  cell.kind = CellKind::Empty;
  cell.number = 0;
  std::string().swap(cell.text);
  cell.formula.reset();
}

void TF1Book6::SetText(int row, int col, std::string_view text) {
  CheckCell(row, col);
  // Marked dirty even when clearing, because formulas may read this cell.
  MarkDirty();
  // An empty text on a cell that does not exist creates nothing.
  if (text.empty()) {
    if (Cell* c = content_.FindCell(row, col)) {
      ClearValue(*c);
      content_.DropIfBlank(row, col);
    }
    return;
  }
  Cell& c = content_.TouchCell(row, col);
  double v = 0;
  // The entry rule reads the cell's own number format, so a cell formatted "@" keeps "123" as
  // text; a new cell has style 0.
  if (EntryIsNumber(text, content_.styles.Get(c.style).numberFormat, v)) {
    StoreNumber(c, v);
  } else {
    c.kind = CellKind::Text;
    c.text.assign(text);
    c.formula.reset();
  }
}

std::string TF1Book6::FormattedText(int row, int col) const {
  CheckCell(row, col);
  const Cell* c = content_.FindCell(row, col);
  if (!c) return {};
  // Only formula cells need recalculation; plain values are shown as stored.
  if (c->kind == CellKind::Formula) EnsureCalculated();
  return ShownOf(*c);
}

std::string TF1Book6::ShownOf(const Cell& c) const {
  if (c.kind == CellKind::Empty) return {};
  const std::string& fmt = content_.styles.Get(c.style).numberFormat;
  bool numeric = c.kind == CellKind::Number ||
                 (c.kind == CellKind::Formula && c.result == FormulaValue::Kind::Number);
  bool error = c.kind == CellKind::Formula && c.result == FormulaValue::Kind::Error;
  if (numeric) return ShownNumber(c.number, fmt);
  // Errors are shown as their text, whatever the format.
  if (error) return c.text;
  // Text cells and formula text results go through the format's text section.
  return ShownText(c.text, fmt);
}

std::string TF1Book6::ShownText(const std::string& text, const std::string& format) {
  // The values of a history range, one a line, are shown as a single value is.
  if (auto lines = ShownNumberLines(text, format)) return std::move(*lines);
  // An invalid format makes FormatText throw; the text is then shown as it is.
  try {
    return numfmt::FormatText(text, format).text;
  } catch (const SheetError&) {
    return text;
  }
}

std::string TF1Book6::ShownNumber(double number, const std::string& format) {
  try {
    return numfmt::FormatNumber(number, format).text;
  } catch (const SheetError&) {
    // Formats are checked before they are stored; a sheet from elsewhere may still hold one.
    return numfmt::General(number);
  }
}

std::optional<std::uint32_t> TF1Book6::FormattedColor(int row, int col) const {
  CheckCell(row, col);
  const Cell* c = content_.FindCell(row, col);
  if (!c) return std::nullopt;
  if (c->kind == CellKind::Formula) EnsureCalculated();
  return ColorOf(*c);
}

std::optional<std::uint32_t> TF1Book6::ColorOf(const Cell& c) const {
  if (c.kind == CellKind::Empty) return std::nullopt;
  const std::string& fmt = content_.styles.Get(c.style).numberFormat;
  // Empty or invalid formats give no colour; they are checked up front instead of catching the
  // exception as ShownNumber does.
  if (fmt.empty() || !numfmt::IsValid(fmt)) return std::nullopt;
  bool numeric = c.kind == CellKind::Number ||
                 (c.kind == CellKind::Formula && c.result == FormulaValue::Kind::Number);
  return numeric ? numfmt::FormatNumber(c.number, fmt).color
                 : numfmt::FormatText(c.text, fmt).color;
}

void TF1Book6::SetFormula(int row, int col, std::string_view text) {
  CheckCell(row, col);
  // Only one leading "=" is stripped: "==1" hands "=1" to the parser.
  if (!text.empty() && text[0] == '=') text.remove_prefix(1);
  auto parsed = Formula::Parse(text);  // throws before anything changes
  // The cell is touched only after the parse succeeds, so a formula that fails to parse leaves no
  // new cell.
  Cell& c = content_.TouchCell(row, col);
  c.kind = CellKind::Formula;
  c.formula = std::move(parsed);
  c.text.clear();
  // The cached result is stale here; the dirty mark makes the next read recalculate before it is
  // used.
  c.number = 0;
  MarkDirty();
}

std::string TF1Book6::FormulaText(int row, int col) const {
  CheckCell(row, col);
  const Cell* c = content_.FindCell(row, col);
  // The parsed formula's Source is prefixed with "=" so the text reads as typed.
  return c && c->kind == CellKind::Formula ? "=" + c->formula->Source() : std::string();
}

double TF1Book6::Number(int row, int col) const {
  CheckCell(row, col);
  const Cell* c = content_.FindCell(row, col);
  if (!c) return 0;
  if (c->kind == CellKind::Formula) EnsureCalculated();
  return NumberOf(*c);
}

double TF1Book6::NumberOf(const Cell& c) {
  // A formula with a text, error or empty result reads as 0.
  if (c.kind == CellKind::Formula) return c.result == FormulaValue::Kind::Number ? c.number : 0;
  if (c.kind == CellKind::Number) return c.number;
  double v = 0;
  // A text cell that parses as a number reads as that number, as happens with texts the
  // leading-zero or digit-count rules kept as text.
  if (c.kind == CellKind::Text && formula::ParseNumber(c.text, v)) return v;
  return 0;
}

void TF1Book6::SetNumber(int row, int col, double value) {
  CheckCell(row, col);
  // NaN and the infinities are refused before the cell is touched.
  if (!std::isfinite(value)) throw SheetError("a cell cannot hold an infinite or undefined number");
  StoreNumber(content_.TouchCell(row, col), value);
  MarkDirty();
}

int TF1Book6::CellType(int row, int col) const {
  CheckCell(row, col);
  const Cell* c = content_.FindCell(row, col);
  if (!c) return kCellEmpty;
  if (c->kind == CellKind::Formula) EnsureCalculated();
  return TypeOf(*c);
}

int TF1Book6::TypeOf(const Cell& c) {
  switch (c.kind) {
    case CellKind::Empty:
      return kCellEmpty;
    case CellKind::Number:
      return kCellNumber;
    case CellKind::Text:
      return kCellText;
    case CellKind::Formula:
      switch (c.result) {
        case FormulaValue::Kind::Text:
          return -kCellText;
        case FormulaValue::Kind::Error:
          return -kCellError;
        // Any other result kind, including a never-evaluated Empty, reads as a number.
        default:
          return -kCellNumber;
      }
  }
  return kCellEmpty;
}

std::string TF1Book6::EntryAt(int row, int col) const {
  // A formula cell's entry is its formula, so the editor shows "=..." instead of the result.
  std::string f = FormulaText(row, col);
  return f.empty() ? Text(row, col) : f;
}

void TF1Book6::SetEntryAt(int row, int col, std::string_view entry) {
  // A lone "=" is stored as text, and so is any "=" entry when formulas are not allowed: "=A1"
  // then stays the text "=A1".
  if (!entry.empty() && entry[0] == '=' && entry.size() > 1 && content_.view.allowFormulas) {
    SetFormula(row, col, entry);
  } else {
    SetText(row, col, entry);
  }
}

// ---------------------------------------------------------------- rows and columns

std::string TF1Book6::RowHeading(int row) const {
  CheckCell(row, 1);
  // Rows past the stored ones, or without a heading of their own, show their number: row 12 gives
  // "12".
  if (row <= static_cast<int>(content_.rows.size()) && content_.rows[row - 1].headingSet)
    return content_.rows[row - 1].heading;
  return std::to_string(row);
}

void TF1Book6::SetRowHeading(int row, std::string_view text) {
  CheckCell(row, 1);
  // TouchRow extends the stored rows up to this row.
  auto& d = content_.TouchRow(row);
  d.headingSet = true;
  d.heading.assign(text);
}

std::string TF1Book6::ColHeading(int col) const {
  CheckCell(1, col);
  // cols always holds one entry for each of the 256 columns, so it is indexed directly.
  const auto& d = content_.cols[col - 1];
  return d.headingSet ? d.heading : formula::ColumnLetters(col);
}

void TF1Book6::SetColHeading(int col, std::string_view text) {
  CheckCell(1, col);
  auto& d = content_.cols[col - 1];
  d.headingSet = true;
  d.heading.assign(text);
}

int TF1Book6::RowHeight(int row) const {
  CheckCell(row, 1);
  if (row <= static_cast<int>(content_.rows.size()) && content_.rows[row - 1].height >= 0)
    return content_.rows[row - 1].height;
  return kDefaultRowHeight;
}

void TF1Book6::SetRowHeight(int row, int twips) {
  // Clamped rather than refused: -5 gives 0 and 40000 gives 32767.
  CheckCell(row, 1);
  // Heights are 16-bit values.
  content_.TouchRow(row).height = std::clamp(twips, 0, 32767);
}

int TF1Book6::ColWidth(int col) const {
  CheckCell(1, col);
  int w = content_.cols[col - 1].width;
  return w >= 0 ? w : kDefaultColWidth;
}

void TF1Book6::SetColWidth(int col, int twips) {
  CheckCell(1, col);
  content_.cols[col - 1].width = std::clamp(twips, 0, 32767);
}

bool TF1Book6::RowHidden(int row) const {
  CheckCell(row, 1);
  return row <= static_cast<int>(content_.rows.size()) && content_.rows[row - 1].hidden;
}

void TF1Book6::SetRowHidden(int row, bool hidden) {
  CheckCell(row, 1);
  // Unhiding a row past the stored rows changes nothing, so no row is created just to hold false.
  if (hidden || row <= static_cast<int>(content_.rows.size()))
    content_.TouchRow(row).hidden = hidden;
}

bool TF1Book6::ColHidden(int col) const {
  CheckCell(1, col);
  return content_.cols[col - 1].hidden;
}

void TF1Book6::SetColHidden(int col, bool hidden) {
  CheckCell(1, col);
  content_.cols[col - 1].hidden = hidden;
}

// ---------------------------------------------------------------- properties

void TF1Book6::SetMaxRow(int value) {
  // View properties are clamped into range, never refused.
  content_.view.maxRow = std::clamp(value, 1, kSheetMaxRows);
}
void TF1Book6::SetMaxCol(int value) {
  content_.view.maxCol = std::clamp(value, 1, kSheetMaxCols);
}
void TF1Book6::SetFixedRows(int value) {
  content_.view.fixedRows = std::clamp(value, 0, kSheetMaxRows);
}
void TF1Book6::SetFixedCols(int value) {
  content_.view.fixedCols = std::clamp(value, 0, kSheetMaxCols);
}
void TF1Book6::SetTopRow(int value) {
  content_.view.topRow = std::clamp(value, 1, kSheetMaxRows);
}
void TF1Book6::SetLeftCol(int value) {
  content_.view.leftCol = std::clamp(value, 1, kSheetMaxCols);
}

std::string TF1Book6::NumberFormat() const {
  return StyleAt(content_.activeRow, content_.activeCol).numberFormat;
}

// Only the number format is set in f, so ApplyFormat changes just that attribute on every selected
// block and refuses an invalid format.
void TF1Book6::SetNumberFormat(std::string_view format) {
  CellFormat f;
  f.numberFormat.Set(std::string(format));
  ApplyFormat(f);
}

// ---------------------------------------------------------------- selection

CellRange TF1Book6::Grow(CellRange r) const {
  // Without merged areas no block needs to grow.
  if (content_.merges.Empty()) return r;
  // Whole rows or columns stay what the heading named, as in spreadsheet programs: a title merged
  // across columns must not turn a click on one column heading into several.
  const bool wholeCols = r.row1 == 1 && r.row2 == kSheetMaxRows;
  const bool wholeRows = r.col1 == 1 && r.col2 == kSheetMaxCols;
  if (wholeCols || wholeRows) return r;
  // Repeats until nothing changes, because a grown block can meet further areas: with areas B2:C2
  // and C3:D3, a block B2:B3 grows to B2:C3 and then to B2:D3.
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& m : content_.merges.Intersecting(r)) {
      // Areas already inside the block leave it as it is.
      if (r.ContainsRange(m)) continue;
      r = {std::min(r.row1, m.row1), std::min(r.col1, m.col1), std::max(r.row2, m.row2),
           std::max(r.col2, m.col2)};
      changed = true;
    }
  }
  return r;
}

void TF1Book6::SetSelection(int row1, int col1, int row2, int col2) {
  CheckCell(row1, col1);
  CheckCell(row2, col2);
  CellRange r{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2),
              std::max(col1, col2)};
  // Every block is replaced by this one; the active cell comes from the requested rectangle before
  // growing, not from the grown one.
  content_.selection.assign(1, Grow(r));
  content_.activeRow = r.row1;
  content_.activeCol = r.col1;
}

void TF1Book6::AddSelection(int row1, int col1, int row2, int col2) {
  CheckCell(row1, col1);
  CheckCell(row2, col2);
  CellRange r{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2),
              std::max(col1, col2)};
  // The block is appended; the active cell is left as it was.
  content_.selection.push_back(Grow(r));
}

CellRange TF1Book6::Selection(int index) const {
  // An index outside the blocks throws instead of reading past the vector.
  if (index < 0 || index >= static_cast<int>(content_.selection.size()))
    throw SheetError("selection block " + std::to_string(index) + " does not exist");
  return content_.selection[index];
}

void TF1Book6::SetActiveCell(int row, int col) {
  SetSelection(row, col, row, col);
}

void TF1Book6::StartEdit(bool clear, bool inCell, bool arrowsExit) {
  edit_.active = true;
  edit_.row = content_.activeRow;
  edit_.col = content_.activeCol;
  edit_.clear = clear;
  edit_.inCell = inCell;
  edit_.arrowsExit = arrowsExit;
  // Unless cleared, the editor starts with the cell's entry, so a formula is edited as "=...".
  edit_.text = clear ? std::string() : EntryAt(edit_.row, edit_.col);
}

bool TF1Book6::EndEdit() {
  if (!edit_.active) return false;
  // The state is copied and cleared before the callback, so a handler sees no edit under way, and
  // an EndEdit it calls returns false.
  EditState e = edit_;
  edit_ = {};
  std::string text = e.text;
  bool cancel = false;
  // The handler may rewrite text or set cancel.
  if (OnEndEdit) OnEndEdit(text, cancel);
  if (cancel) return false;
  // Stored through SetEntryAt, so the entry rule and AllowFormulas apply; a formula that fails to
  // parse throws here, with the edit already ended.
  SetEntryAt(e.row, e.col, text);
  return true;
}

// ---------------------------------------------------------------- page breaks

namespace {
int NextIn(const std::set<int>& s, int n) {
  // lower_bound includes n itself, and n below 1 searches from 1: with breaks {5, 10}, n 5 gives
  // 5, n 6 gives 10 and n 11 gives 0.
  auto it = s.lower_bound(std::max(n, 1));
  return it == s.end() ? 0 : *it;
}
}  // namespace

int TF1Book6::NextRowPageBreak(int n) const {
  return NextIn(content_.rowBreaks, n);
}
int TF1Book6::NextColPageBreak(int n) const {
  return NextIn(content_.colBreaks, n);
}

void TF1Book6::SetRowPageBreak(int row) {
  CheckCell(row, 1);
  content_.rowBreaks.insert(row);
}
void TF1Book6::ClearRowPageBreak(int row) {
  // Clearing a row that has no break does nothing.
  content_.rowBreaks.erase(row);
}
void TF1Book6::SetColPageBreak(int col) {
  CheckCell(1, col);
  content_.colBreaks.insert(col);
}
void TF1Book6::ClearColPageBreak(int col) {
  content_.colBreaks.erase(col);
}

// ---------------------------------------------------------------- recalculation

void TF1Book6::Recalc() {
  // Forces a recalculation even when nothing is marked dirty.
  content_.dirty = true;
  RecalcAll();
}

void TF1Book6::RecalcAll() const {
  // dirty is cleared first, so reads made during evaluation do not start a nested recalculation.
  content_.dirty = false;
  // Pointers into the cells stay valid because evaluation writes only a cell's cached fields,
  // never the rows or cell vectors.
  std::vector<std::pair<int, const Cell*>> formulas;
  for (std::size_t r = 0; r < content_.rows.size(); ++r)
    for (const auto& c : content_.rows[r].cells)
      if (c.kind == CellKind::Formula) formulas.emplace_back(static_cast<int>(r + 1), &c);
  Evaluations evaluations;
  evaluations.reserve(formulas.size());
  // Each formula starts at depth 0; cells already evaluated as another formula's references return
  // their cached result.
  for (auto [row, c] : formulas) EvaluateCell(*c, row, 0, evaluations);
}

FormulaValue TF1Book6::EvaluateCell(const Cell& c, int row, int depth,
                                    Evaluations& evaluations) const {
  // Reads the cached result back from the cell's fields.
  auto result = [&c]() -> FormulaValue {
    switch (c.result) {
      case FormulaValue::Kind::Number:
        return FormulaValue::Num(c.number);
      case FormulaValue::Kind::Text:
        return FormulaValue::Str(c.text);
      case FormulaValue::Kind::Error:
        return FormulaValue::Err(c.text);
      default:
        return {};
    }
  };
  // try_emplace inserts Running only when the cell is first met; pending is true just for that
  // first call.
  const auto [state, pending] = evaluations.try_emplace(&c, Evaluation::Running);
  if (!pending && state->second == Evaluation::Done) return result();
  FormulaValue v;
  // A chain of references deeper than this is treated like a cycle rather than risking the
  // stack.
  if (!pending || depth > 5000) {
    v = FormulaValue::Err("#CYCLE!");
  } else {
    SheetFormulaContext ctx(*this, depth, evaluations);
    v = c.formula->Evaluate(ctx);
  }
  // The cached result lives in the cell; evaluation never changes what the user sees
  // otherwise, so the sheet stays logically const.
  Cell& m = const_cast<Cell&>(c);
  // An empty result is stored as the number 0, so a formula pointing at an empty cell shows 0.
  m.result = v.kind == FormulaValue::Kind::Empty ? FormulaValue::Kind::Number : v.kind;
  m.number = v.kind == FormulaValue::Kind::Number ? v.number : 0;
  m.text = v.kind == FormulaValue::Kind::Number || v.kind == FormulaValue::Kind::Empty
               ? std::string()
               : v.text;
  // Marked Done only after the result is stored, so later reads in this recalculation take the
  // cache.
  evaluations[&c] = Evaluation::Done;
  return result();
}

// ---------------------------------------------------------------- drawing objects

DrawingObject& TF1Book6::ObjectRef(int id) {
  // Linear search in creation order; an unknown id throws.
  for (auto& o : content_.objects)
    if (o.id == id) return o;
  throw SheetError("drawing object " + std::to_string(id) + " does not exist");
}

const DrawingObject& TF1Book6::Object(int id) const {
  // The const_cast only shares the lookup; nothing is changed through it.
  return const_cast<TF1Book6*>(this)->ObjectRef(id);
}

int TF1Book6::CreateObject(int kind, double x1, double y1, double x2, double y2) {
  // All four coordinates must be finite and lie within 0 to 256 across and 0 to 65536 down.
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) ||
      x1 < 0 || y1 < 0 || x2 < 0 || y2 < 0 || std::max(x1, x2) > kSheetMaxCols ||
      std::max(y1, y2) > kSheetMaxRows)
    throw SheetError("drawing object outside the sheet");
  DrawingObject o;
  // nextObjectId only grows, so ids of deleted objects are not given out again.
  o.id = content_.nextObjectId++;
  o.kind = kind;
  // Corners are normalised so that x1 <= x2 and y1 <= y2, whatever order they came in.
  o.x1 = std::min(x1, x2);
  o.x2 = std::max(x1, x2);
  o.y1 = std::min(y1, y2);
  o.y2 = std::max(y1, y2);
  content_.objects.push_back(o);
  return o.id;
}

void TF1Book6::SetObjectName(int id, std::string_view name) {
  ObjectRef(id).name.assign(name);
}
std::string TF1Book6::ObjectName(int id) const {
  return Object(id).name;
}
void TF1Book6::SetObjectText(int id, std::string_view text) {
  ObjectRef(id).text.assign(text);
}
std::string TF1Book6::ObjectText(int id) const {
  return Object(id).text;
}
int TF1Book6::ObjectKind(int id) const {
  return Object(id).kind;
}

int TF1Book6::FirstObject() const {
  return content_.objects.empty() ? 0 : content_.objects.front().id;
}

int TF1Book6::NextObject(int id) const {
  const auto& v = content_.objects;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i].id == id) return i + 1 < v.size() ? v[i + 1].id : 0;
  throw SheetError("drawing object " + std::to_string(id) + " does not exist");
}

void TF1Book6::SelectObject(int id, bool add) {
  // Checks that the object exists before any selected flag changes.
  ObjectRef(id);
  for (auto& o : content_.objects)
    if (o.id == id) {
      o.selected = true;
    } else if (!add) {
      o.selected = false;
    }
}

void TF1Book6::DeleteSelectedObjects() {
  std::erase_if(content_.objects, [](const DrawingObject& o) { return o.selected; });
}

void TF1Book6::DeleteObject(int id) {
  // Checks the id first, so deleting an unknown object throws instead of doing nothing.
  ObjectRef(id);
  std::erase_if(content_.objects, [id](const DrawingObject& o) { return o.id == id; });
}

int TF1Book6::FindObject(std::string_view name) const {
  // Names need not be unique; the first object in creation order with that name is found.
  for (const auto& o : content_.objects)
    if (o.name == name) return o.id;
  return 0;
}

// ---------------------------------------------------------------- find, set-up, events

SheetFind TF1Book6::Find(std::string_view text, int row1, int col1, int row2, int col2) const {
  // The rectangle is normalised, and the search starts at its top-left cell.
  CheckCell(row1, col1);
  CheckCell(row2, col2);
  return SheetFind(
      *this, std::string(text),
      {std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2)});
}

void TF1Book6::ResetSheet(int part, int option) {
  if (part == 1) {
    // Cells are emptied but rows are kept, so row sizes, hidden flags and headings survive part 1;
    // shrink_to_fit releases the cell memory.
    for (auto& r : content_.rows) {
      r.cells.clear();
      r.cells.shrink_to_fit();
    }
    content_.styles = StyleTable();
    content_.merges.Assign({});
    content_.rowBreaks.clear();
    content_.colBreaks.clear();
    // No formulas remain, so nothing needs recalculation.
    content_.dirty = false;
  } else if (part == 2) {
    for (auto& r : content_.rows) {
      r.height = -1;
      r.hidden = false;
      r.headingSet = false;
      r.heading.clear();
    }
    // Columns are reset to 256 default entries, which ColHeading and ColWidth index directly.
    content_.cols.assign(kSheetMaxCols, ColData());
  } else {
    throw SheetError("sheet set-up part " + std::to_string(part) + " does not exist");
  }
  // Trim rows that hold nothing any more.
  while (!content_.rows.empty()) {
    const auto& d = content_.rows.back();
    if (!d.cells.empty() || d.height >= 0 || d.hidden || d.headingSet) break;
    content_.rows.pop_back();
  }
  content_.rows.shrink_to_fit();
}

void TF1Book6::CommitEdit() {
  // Keeps the typed text through EndEdit, so OnEndEdit still fires and may cancel.
  if (edit_.active) EndEdit();
}

void TF1Book6::ShowActiveCell() {
  auto& v = content_.view;
  // An active row above the view, or at or after its last visible row, becomes the top row: with
  // topRow 1, 20 visible rows and active row 25, topRow becomes 25.
  if (content_.activeRow < v.topRow || content_.activeRow >= v.topRow + visibleRows_)
    v.topRow = content_.activeRow;
  if (content_.activeCol < v.leftCol || content_.activeCol >= v.leftCol + visibleCols_)
    v.leftCol = content_.activeCol;
}

void TF1Book6::UserSelect(int row1, int col1, int row2, int col2, bool add) {
  if (add) {
    AddSelection(row1, col1, row2, col2);
  } else {
    SetSelection(row1, col1, row2, col2);
  }
  // The event fires after the selection is stored, so a handler reads the new blocks.
  if (OnSelChange) OnSelChange();
}

void TF1Book6::DblClick(int row, int col) {
  if (OnDblClick) OnDblClick(row, col);
}

void TF1Book6::MouseUp(int button, int shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(button, shift, x, y);
}

// key is passed by reference, so the handler may change the key the caller sees.
void TF1Book6::KeyDown(int& key, int shift) {
  if (OnKeyDown) OnKeyDown(key, shift);
}

}  // namespace tolvaren
