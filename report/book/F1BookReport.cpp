/*
 * Cuts the sheet report into printed pages and keeps its print options as "1"/"0" strings in
 * Attrib. CalcPages first gathers the sheet's own page breaks, drops repeated rows or columns that
 * leave no body, and shrinks the margins until a body row and column fit. It then splits the
 * columns into bands by width and the rows either by height (SizeBands) or by a row count per page
 * (CountBands). It joins trailing rows to the row above them, and crosses the row and column bands
 * into pages. Sizes are tenths of a millimetre converted from twips, and hidden rows and columns
 * count as zero.
 */
#include "report/book/F1BookReport.h"

#include <algorithm>
#include <string>

#include "foundation/session/Log.h"
#include "foundation/texts/NumberText.h"
#include "platform/sheet/TF1Book6.h"
#include "report/base/Rounding.h"

namespace tolvaren {

namespace {

constexpr std::string_view kAutoCalcRowCount = "AutoCalcRowCount";
constexpr std::string_view kRowCountPerPage = "RowCountPerPage";
constexpr std::string_view kRowAfterCol = "RowAfterCol";
constexpr std::string_view kDrawNullRow = "DrawNullRow";
constexpr std::string_view kHortCenter = "ckbHCenter";
constexpr std::string_view kVertCenter = "ckbVCenter";
constexpr std::string_view kAutoFooterPos = "AutoFooterPos";
constexpr std::string_view kAutoTitlePos = "AutoTitlePos";
constexpr std::string_view kAutoLeftPos = "AutoLeftPos";
constexpr std::string_view kAutoRightPos = "AutoRightPos";

// Used when the RowCountPerPage attribute is missing or does not parse as a number.
constexpr int kDefaultRowCountPerPage = 30;

}  // namespace

// binary_search needs sorted lists; CollectSheetPageBreaks sorts them, so any other code that adds
// breaks must call Sort first.
bool TGridPageBreaks::IsRowBreak(int n) const {
  return std::binary_search(RowPageBreaks.begin(), RowPageBreaks.end(), n);
}

bool TGridPageBreaks::IsColBreak(int n) const {
  return std::binary_search(ColPageBreaks.begin(), ColPageBreaks.end(), n);
}

void TGridPageBreaks::Sort() {
  std::sort(RowPageBreaks.begin(), RowPageBreaks.end());
  std::sort(ColPageBreaks.begin(), ColPageBreaks.end());
}

// An index outside 0..Count()-1 gives nullptr rather than throwing.
const TvoF1BookReportPage* TvoF1BookReportPages::Get(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &pages_[static_cast<std::size_t>(index)];
}

TvoF1BookReport::TvoF1BookReport(TReportInfo& info) : TvoCustomReport(info) {
  // Writes the attribute at construction, so a new report computes rows by height until told
  // otherwise.
  SetAutoCalcRowCount(true);
}

bool TvoF1BookReport::Flag(std::string_view key) const {
  // A missing key reads as false, and only the exact text "1" is true.
  return Attrib.GetValue(key, "0") == "1";
}

void TvoF1BookReport::SetFlag(std::string_view key, bool value) {
  Attrib.SetValue(key, BoolToStr(value));
}

bool TvoF1BookReport::AutoCalcRowCount() const {
  return Attrib.GetValue(kAutoCalcRowCount, "1") == "1";
}
void TvoF1BookReport::SetAutoCalcRowCount(bool value) {
  SetFlag(kAutoCalcRowCount, value);
}

int TvoF1BookReport::RowCountPerPage() const {
  const auto value = TryStrToInt(Attrib.GetValue(kRowCountPerPage, ""));
  // For example "0" reads as 1, a non-number reads as 30, and a value above kMaxSheetRow reads as
  // kMaxSheetRow; storing does not clamp, reading does.
  return value ? std::clamp(*value, 1, kMaxSheetRow) : kDefaultRowCountPerPage;
}
void TvoF1BookReport::SetRowCountPerPage(int value) {
  Attrib.SetValue(kRowCountPerPage, std::to_string(value));
}

bool TvoF1BookReport::RowAfterCol() const {
  return Flag(kRowAfterCol);
}
void TvoF1BookReport::SetRowAfterCol(bool value) {
  SetFlag(kRowAfterCol, value);
}
bool TvoF1BookReport::DrawNullRow() const {
  return Flag(kDrawNullRow);
}
void TvoF1BookReport::SetDrawNullRow(bool value) {
  SetFlag(kDrawNullRow, value);
}
bool TvoF1BookReport::HortCenter() const {
  return Flag(kHortCenter);
}
void TvoF1BookReport::SetHortCenter(bool value) {
  SetFlag(kHortCenter, value);
}
bool TvoF1BookReport::VertCenter() const {
  return Flag(kVertCenter);
}
void TvoF1BookReport::SetVertCenter(bool value) {
  SetFlag(kVertCenter, value);
}
bool TvoF1BookReport::AutoFooterPos() const {
  return Flag(kAutoFooterPos);
}
void TvoF1BookReport::SetAutoFooterPos(bool value) {
  SetFlag(kAutoFooterPos, value);
}
bool TvoF1BookReport::AutoTitlePos() const {
  return Flag(kAutoTitlePos);
}
void TvoF1BookReport::SetAutoTitlePos(bool value) {
  SetFlag(kAutoTitlePos, value);
}
bool TvoF1BookReport::AutoLeftPos() const {
  return Flag(kAutoLeftPos);
}
void TvoF1BookReport::SetAutoLeftPos(bool value) {
  SetFlag(kAutoLeftPos, value);
}
bool TvoF1BookReport::AutoRightPos() const {
  return Flag(kAutoRightPos);
}
void TvoF1BookReport::SetAutoRightPos(bool value) {
  SetFlag(kAutoRightPos, value);
}

void TvoF1BookReport::GetPageRange(int pageIndex, int& startRow, int& startCol, int& endRow,
                                   int& endCol) const {
  // pageIndex counts from 1; an unknown page leaves all four outputs as they were, so callers must
  // set them first.
  const TvoF1BookReportPage* page = pages_.Get(pageIndex - 1);
  if (!page) return;
  startRow = page->StartRow;
  startCol = page->StartCol;
  endRow = page->EndRow;
  endCol = page->EndCol;
}

int TvoF1BookReport::ColWidth01mm(int col) const {
  // A hidden column, or no sheet at all, has zero width, so it takes no room when bands are cut.
  if (!F1Book || F1Book->ColHidden(col)) return 0;
  return TwipsTo01mm(F1Book->ColWidth(col));
}

int TvoF1BookReport::RowHeight01mm(int row) const {
  if (!F1Book || F1Book->RowHidden(row)) return 0;
  return TwipsTo01mm(F1Book->RowHeight(row));
}

int TvoF1BookReport::FixedWidth() const {
  int width = 0;
  for (int c = 1; c <= fixedCol_; ++c) width += ColWidth01mm(c);
  return width;
}

int TvoF1BookReport::FixedHeight() const {
  int height = 0;
  for (int r = 1; r <= fixedRow_; ++r) height += RowHeight01mm(r);
  return height;
}

int TvoF1BookReport::LeastBodyHeight() const {
  // The smallest page body: the repeated rows plus the first visible body row, e.g. two fixed rows
  // of 50, hidden row 3 and row 4 of 60 give 160; repeated rows that leave no body are not
  // counted.
  const int fixed = fixedRow_ < maxRow_ ? fixedRow_ : 0;
  int height = 0;
  for (int r = 1; r <= fixed; ++r) height += RowHeight01mm(r);
  for (int r = fixed + 1; r <= maxRow_; ++r)
    if (const int row = RowHeight01mm(r); row > 0) return height + row;
  return height;
}

int TvoF1BookReport::LeastBodyWidth() const {
  // Unlike rows, columns stay repeated even when all of them are fixed, matching the reset in
  // CalcPages.
  const int fixed = fixedCol_ <= maxCol_ ? fixedCol_ : 0;
  int width = 0;
  for (int c = 1; c <= fixed; ++c) width += ColWidth01mm(c);
  for (int c = fixed + 1; c <= maxCol_; ++c)
    if (const int col = ColWidth01mm(c); col > 0) return width + col;
  return width;
}

namespace {

// Cuts the margins on one side of the body in proportion until paper - body is left for them.
// Returns whether they had to be cut.
bool CutToFit(std::initializer_list<int*> margins, int taken, int paper, int body) {
  // Example: paper 2970, body 2500 and margins taking 600 leave room 470, so a margin of 300
  // becomes 300 * 470 / 600 = 235; the product is taken in long long, and truncation keeps the sum
  // within the room.
  const int room = std::max(0, paper - body);
  if (taken <= room || taken <= 0) return false;
  for (int* m : margins) *m = static_cast<int>(static_cast<long long>(*m) * room / taken);
  return true;
}

std::string MarginsText(const TMarginInfo& m) {
  return "title " + std::to_string(m.title) + ", top " + std::to_string(m.Top) + ", bottom " +
         std::to_string(m.Bottom) + ", footer " + std::to_string(m.Footer) + ", left " +
         std::to_string(m.Left) + ", right " + std::to_string(m.Right);
}

}  // namespace

// Title, top, bottom and footer margins shrink together against the space TopSpace and BottomSpace
// take; the log shows the margins before and after.
void TvoF1BookReport::FitMarginsToPaper() {
  const TMarginInfo before = Margin;
  const bool vertical =
      CutToFit({&Margin.title, &Margin.Top, &Margin.Bottom, &Margin.Footer},
               Margin.TopSpace() + Margin.BottomSpace(), Info().ExtentHeight, LeastBodyHeight());
  const bool horizontal = CutToFit({&Margin.Left, &Margin.Right}, Margin.Left + Margin.Right,
                                   Info().ExtentWidth, LeastBodyWidth());
  if (vertical || horizontal)
    LogMessage("the page margins leave no room for the body on a paper of " +
               std::to_string(Info().ExtentWidth) + " x " + std::to_string(Info().ExtentHeight) +
               " (0.1 mm) and are cut to fit: " + MarginsText(before) + " become " +
               MarginsText(Margin));
}

void TvoF1BookReport::CollectSheetPageBreaks() {
  PageBreaks.Clear();
  // The search starts after the repeated columns and rows, so breaks inside them are ignored; a
  // result below 1 ends the loop.
  for (int c = F1Book->NextColPageBreak(fixedCol_ + 1); c >= 1; c = F1Book->NextColPageBreak(c + 1))
    PageBreaks.ColPageBreaks.push_back(c);
  for (int r = F1Book->NextRowPageBreak(fixedRow_ + 1); r >= 1; r = F1Book->NextRowPageBreak(r + 1))
    PageBreaks.RowPageBreaks.push_back(r);
  PageBreaks.Sort();
}

// Returns the last index of each band, counting the repeated size into every band. Example: no
// fixed rows, 1000 available, rows of 400 each: 400 and 800 fit, and the third reaches 1200, so
// the band ends at 2 and the next band starts with 400. A forced break at n always closes the band
// at n - 1.
std::vector<int> TvoF1BookReport::SizeBands(bool rows, int available) const {
  const int fixed = rows ? fixedRow_ : fixedCol_;
  const int last = rows ? maxRow_ : maxCol_;
  const int fixedSize = rows ? FixedHeight() : FixedWidth();
  std::vector<int> ends;
  int running = fixedSize;
  for (int n = fixed + 1; n <= last; ++n) {
    const int size = rows ? RowHeight01mm(n) : ColWidth01mm(n);
    const bool forced = rows ? PageBreaks.IsRowBreak(n) : PageBreaks.IsColBreak(n);
    if (forced) {
      ends.push_back(n - 1);
      running = fixedSize + size;
    } else {
      running += size;
      if (running > available) {
        ends.push_back(n - 1);
        running = fixedSize + size;
      }
    }
  }
  // Zero-size rows after the last close open no band; with nothing at all after the repeated part
  // the only end is fixed.
  if (running != fixedSize) ends.push_back(last);
  if (ends.empty()) ends.push_back(fixed);
  return ends;
}

int TvoF1BookReport::LeastRowCountPerPage() const {
  // The repeated rows plus one body row, with repeated rows ignored when they leave no body.
  return (fixedRow_ < maxRow_ ? fixedRow_ : 0) + 1;
}

std::vector<int> TvoF1BookReport::CountBands(int available) const {
  // The count takes in the repeated rows: one that leaves no body row (stored before, or
  // received) prints one body row a page, the fewest it can have asked for.
  const int perPage = std::max(RowCountPerPage(), LeastRowCountPerPage());
  const int fixedHeight = FixedHeight();
  std::vector<int> ends;
  int start = fixedRow_;
  bool forcedSeen = false;
  bool pending = false;
  int running = fixedHeight;  // the band's height so far
  for (int r = fixedRow_ + 1; r <= maxRow_; ++r) {
    const int height = RowHeight01mm(r);
    if (PageBreaks.IsRowBreak(r)) {
      ends.push_back(r - 1);
      start = r;
      forcedSeen = true;
      pending = r == maxRow_;
      running = fixedHeight + height;
    } else {
      // The count says how many rows a page takes at most: a row that would reach past the
      // paper's body opens the next band, which counts from it.
      if (running > fixedHeight && running + height > available) {
        ends.push_back(r - 1);
        start = forcedSeen ? r : r - 1;
        running = fixedHeight;
      }
      running += height;
      pending = true;
      // Example: perPage 3, no fixed rows and no breaks: start is 0, so r = 3 gives 3 - 0 = 3 and
      // closes a band at 3, then rows 4 to 6 close the next one at 6.
      if ((r - start) + fixedRow_ == perPage) {
        // After a forced break start is the band's first row, so r opens the next band.
        ends.push_back(forcedSeen ? r - 1 : r);
        start = r;
        pending = forcedSeen && r == maxRow_;
        running = forcedSeen ? fixedHeight + height : fixedHeight;
      }
    }
  }
  // pending means rows were added since the last close, so the last band runs to maxRow_; with no
  // body rows the single end is 0.
  if (pending) ends.push_back(maxRow_);
  if (ends.empty()) ends.push_back(0);
  return ends;
}

namespace {

struct Band {
  int first;
  int last;
};

// Bands from their ends. An empty band (the first body row or column overflowing alone or
// carrying a break, or a count and a break closing at the same row) would print a page of
// fixed cells only, so it is dropped; a range with no band at all keeps its one empty band.
std::vector<Band> BandsOf(const std::vector<int>& ends, int firstBody) {
  // Example: ends {2, 2, 5} with firstBody 1 give {1, 2} and {3, 5}; the second 2 lies before
  // first and is dropped.
  std::vector<Band> bands;
  int first = firstBody;
  for (int end : ends) {
    if (end >= first) bands.push_back({first, end});
    first = std::max(first, end + 1);
  }
  // Every band was empty, so a single band such as {1, 0} stands for the whole range.
  if (bands.empty()) bands.push_back({firstBody, ends.front()});
  return bands;
}

// The band that holds row, or bands.size().
std::size_t BandOf(const std::vector<Band>& bands, int row) {
  std::size_t i = 0;
  while (i < bands.size() && bands[i].last < row) ++i;
  return i;
}

}  // namespace

void TvoF1BookReport::CalcPages() {
  if (!F1Book) throw Error("没有指定 F1Book ");
  if (AutoPageBreak) CollectSheetPageBreaks();
  // Repeated rows that leave no body row are dropped; repeated columns are dropped only when they
  // reach past the last column.
  if (fixedRow_ >= maxRow_) fixedRow_ = 0;
  if (fixedCol_ > maxCol_) fixedCol_ = 0;
  // Margins are cut before the available sizes below are taken from them; availableHeight_ is also
  // read by the trailing-row check.
  FitMarginsToPaper();

  const int availableWidth = Info().ExtentWidth - Margin.Left - Margin.Right;
  availableHeight_ = Info().ExtentHeight - Margin.TopSpace() - Margin.BottomSpace();

  const auto colBands = BandsOf(SizeBands(false, availableWidth), fixedCol_ + 1);
  auto rowBands =
      BandsOf(AutoCalcRowCount() ? SizeBands(true, availableHeight_) : CountBands(availableHeight_),
              fixedRow_ + 1);
  // Trailing rows left on pages of their own take the row above them along: the last band
  // then runs from that row to the end, when it fits a page and no forced break lies in it.
  const int lastBody = maxRow_ - TrailingRows;
  // Example: maxRow_ 20 and TrailingRows 2 give lastBody 18; when the last band starts at 19 or
  // 20, the band holding 18 is cut to end at 17, and 18 to 20 become the last band, provided they
  // fit, hold no forced break and stay within the row count.
  if (TrailingRows > 0 && lastBody > fixedRow_ && rowBands.back().first > lastBody) {
    const std::size_t k = BandOf(rowBands, lastBody);
    int height = FixedHeight();
    bool broken = false;
    for (int r = lastBody; r <= maxRow_; ++r) {
      height += RowHeight01mm(r);
      broken = broken || (r > lastBody && PageBreaks.IsRowBreak(r));
    }
    const bool counted =
        AutoCalcRowCount() || (maxRow_ - lastBody + 1) + fixedRow_ <= RowCountPerPage();
    if (k < rowBands.size() && rowBands[k].first < lastBody && !broken && counted &&
        height <= availableHeight_) {
      rowBands[k].last = lastBody - 1;
      rowBands.resize(k + 1);
      rowBands.push_back({lastBody, maxRow_});
    }
  }

  pages_.Clear();
  // With RowAfterCol each row band is printed across all column bands before the next row band;
  // otherwise each column band runs down all row bands. Either way, two row bands and three column
  // bands give six pages.
  if (RowAfterCol()) {
    for (const Band& rows : rowBands)
      for (const Band& cols : colBands) pages_.Add({rows.first, rows.last, cols.first, cols.last});
  } else {
    for (const Band& cols : colBands)
      for (const Band& rows : rowBands) pages_.Add({rows.first, rows.last, cols.first, cols.last});
  }
  // The page count macro is set from the pages just cut, so expanded texts show the current count.
  Macro.SetValue(TReportMacro::kPageCount, std::to_string(pages_.Count()));
}

}  // namespace tolvaren
