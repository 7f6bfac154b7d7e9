#include "roster/sheetformat/TFormatF1Book.h"

#include <algorithm>
#include <initializer_list>

#include "platform/sheet/NumberFormat.h"

namespace tolvaren {

namespace {

// The sheet's side for each single-side bit.
int SheetSide(int bit) {
  switch (bit) {
    case kBorderLeft:
      return kSideLeft;
    case kBorderTop:
      return kSideTop;
    case kBorderRight:
      return kSideRight;
    default:
      return kSideBottom;
  }
}

constexpr std::initializer_list<int> kFrameSides = {kSideLeft, kSideTop, kSideRight, kSideBottom};
constexpr std::initializer_list<int> kInsideSides = {kSideInsideVertical, kSideInsideHorizontal};
constexpr std::initializer_list<int> kAllSides = {
    kSideLeft, kSideTop, kSideRight, kSideBottom, kSideInsideVertical, kSideInsideHorizontal};

// A side that the selection does not have (no inside line across a single row) is left out;
// otherwise the inside lines of one row could be drawn but never taken away again. A side that
// only some cells have counts as missing.
bool AllPresent(const CellFormat& current, std::initializer_list<int> sides) {
  return std::all_of(sides.begin(), sides.end(), [&](int side) {
    const auto& style = current.Border(side).style;
    return style.GetState() == FormatAttr<int>::State::Unset || style.Get() > 0;
  });
}

bool IsWholeSheet(const CellRange& b) {
  return b.row1 == 1 && b.row2 == kSheetMaxRows && b.col1 == 1 && b.col2 == kSheetMaxCols;
}

CellRange Transposed(const CellRange& r) {
  return {r.col1, r.row1, r.col2, r.row2};
}

void AddRange(std::vector<int>& list, int from, int to) {
  for (int i = from; i <= to; ++i) list.push_back(i);
}

}  // namespace

void TFormatF1Book::SetBorder(int sides) {
  CellFormat f;
  auto draw = [&](std::initializer_list<int> list) {
    for (int side : list) {
      f.Border(side).style.Set(1);
      f.Border(side).color.Set(lineColor_);
    }
  };
  auto erase = [&](std::initializer_list<int> list) {
    for (int side : list) f.Border(side).style.Set(0);
  };
  auto toggle = [&](std::initializer_list<int> list) {
    if (AllPresent(book_->SelectionFormat(), list)) {
      erase(list);
    } else {
      draw(list);
    }
  };
  switch (sides) {
    case kBorderLeft:
    case kBorderTop:
    case kBorderRight:
    case kBorderBottom:
      toggle({SheetSide(sides)});
      break;
    case kBorderFrame:
      toggle(kFrameSides);
      break;
    case kBorderInside:
      toggle(kInsideSides);
      break;
    case kBorderAll:
      draw(kAllSides);
      break;
    case kBorderNone:
      erase(kAllSides);
      break;
    default:
      return;
  }
  book_->ApplyFormat(f);
}

void TFormatF1Book::ToggleWrap() {
  CellFormat f;
  f.wrap.Set(!book_->SelectionFormat().wrap.Get());
  book_->ApplyFormat(f);
}

FontChoice TFormatF1Book::SelectionFont() const {
  const CellFormat current = book_->SelectionFormat();
  FontChoice font;
  font.name = current.fontName.Get();
  font.size = current.fontSize.Get();
  font.charset = kChineseCharset;
  font.color = current.fontColor.Get();
  font.bold = current.bold.Get();
  font.italic = current.italic.Get();
  font.underline = current.underline.Get();
  font.strikeOut = current.strikeOut.Get();
  return font;
}

void TFormatF1Book::ApplyFont(const FontChoice& font) {
  CellFormat f;
  f.fontName.Set(font.name);
  f.fontSize.Set(font.size);
  // Whatever the dialog offered, the sheet's texts are Chinese.
  f.fontCharset.Set(kChineseCharset);
  f.fontColor.Set(font.color);
  f.bold.Set(font.bold);
  f.italic.Set(font.italic);
  f.underline.Set(font.underline);
  f.strikeOut.Set(font.strikeOut);
  book_->ApplyFormat(f);
}

bool TFormatF1Book::ChooseFont(const FontDialogFn& dialog) {
  FontChoice font = SelectionFont();
  if (!dialog || !dialog(font)) return false;
  ApplyFont(font);
  return true;
}

void TFormatF1Book::SetHAlign(int value) {
  CellFormat f;
  f.hAlign.Set(value);
  book_->ApplyFormat(f);
}

void TFormatF1Book::SetVAlign(int value) {
  CellFormat f;
  f.vAlign.Set(value);
  book_->ApplyFormat(f);
}

// Merging applies to every selected block, so one block of whole rows or columns would merge
// them over the used part of the sheet: then nothing is merged at all.
bool TFormatF1Book::AnyBlockIsWholeRowsOrCols() const {
  for (int i = 0; i < book_->SelectionCount(); ++i) {
    const CellRange b = book_->Selection(i);
    if (b.row2 == kSheetMaxRows || b.col2 == kSheetMaxCols) return true;
  }
  return false;
}

void TFormatF1Book::SetMerge(bool merge) {
  if (AnyBlockIsWholeRowsOrCols()) return;
  CellFormat f;
  f.merge.Set(merge);
  book_->ApplyFormat(f);
}

void TFormatF1Book::ApplyCellFormat(CellFormat format) {
  if (format.merge.IsSet() && AnyBlockIsWholeRowsOrCols()) format.merge.Clear();
  if (format.numberFormat.IsSet() && !numfmt::IsValid(format.numberFormat.Get()))
    format.numberFormat.Clear();
  book_->ApplyFormat(format);
}

// Rows and columns follow the same rules; columns are handled as the rows of the transposed
// sheet.
int TFormatF1Book::SelectedLines(bool rows, std::vector<int>& list, int after, bool includeAll,
                                 bool sort) const {
  list.clear();
  const int last = rows ? book_->MaxRow() : book_->MaxCol();
  for (int i = 0; i < book_->SelectionCount(); ++i) {
    const CellRange b = book_->Selection(i);
    const CellRange t = rows ? b : Transposed(b);
    if (IsWholeSheet(b)) {
      if (includeAll) AddRange(list, after + 1, last);
    } else if (rows ? b.IsWholeRows() : b.IsWholeCols()) {
      AddRange(list, std::max(t.row1, after + 1), t.row2);
    }
  }
  if (sort) std::sort(list.begin(), list.end());
  return static_cast<int>(list.size());
}

int TFormatF1Book::GetSelectedRows(std::vector<int>& list, int after, bool includeAll,
                                   bool sort) const {
  return SelectedLines(true, list, after, includeAll, sort);
}

int TFormatF1Book::GetSelectedCols(std::vector<int>& list, int after, bool includeAll,
                                   bool sort) const {
  return SelectedLines(false, list, after, includeAll, sort);
}

// Selecting a whole row grows it over every merged area it touches; the row stays free when
// none of them reaches another row. Looking at the merged areas gives the same answer without
// disturbing the user's selection and active cell.
bool TFormatF1Book::LineFree(bool rows, int line) const {
  if (line < 1 || line > (rows ? kSheetMaxRows : kSheetMaxCols))
    throw SheetError((rows ? "row " : "column ") + std::to_string(line) + " is outside the sheet");
  if (book_->SelectionCount() > 1) return false;
  int end = rows ? book_->MaxCol() : book_->MaxRow();
  for (bool grown = true; grown;) {
    grown = false;
    const CellRange band = rows ? CellRange{line, 1, line, end} : CellRange{1, line, end, line};
    for (const CellRange& m : book_->Content().merges.Intersecting(band)) {
      const CellRange t = rows ? m : Transposed(m);
      if (t.row1 != line || t.row2 != line) return false;
      if (t.col2 > end) {
        end = t.col2;
        grown = true;
      }
    }
  }
  return true;
}

bool TFormatF1Book::IsRowFree(int row) const {
  return LineFree(true, row);
}

bool TFormatF1Book::IsColFree(int col) const {
  return LineFree(false, col);
}

bool TFormatF1Book::IsAllSelected() const {
  for (int i = 0; i < book_->SelectionCount(); ++i)
    if (IsWholeSheet(book_->Selection(i))) return true;
  return false;
}

void TFormatF1Book::ToggleRowBreak(int row, int limit) {
  if (row <= limit + 1) return;
  if (book_->NextRowPageBreak(row) == row) {
    book_->ClearRowPageBreak(row);
  } else {
    book_->SetRowPageBreak(row);
  }
}

void TFormatF1Book::ToggleColBreak(int col, int limit) {
  if (col <= limit + 1) return;
  if (book_->NextColPageBreak(col) == col) {
    book_->ClearColPageBreak(col);
  } else {
    book_->SetColPageBreak(col);
  }
}

void TFormatF1Book::ClearPageBreaks() {
  for (int at = book_->NextRowPageBreak(1); at > 0; at = book_->NextRowPageBreak(at + 1))
    book_->ClearRowPageBreak(at);
  for (int at = book_->NextColPageBreak(1); at > 0; at = book_->NextColPageBreak(at + 1))
    book_->ClearColPageBreak(at);
}

}  // namespace tolvaren
