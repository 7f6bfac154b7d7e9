#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sheet/CellFormat.h"
#include "platform/sheet/TF1Book6.h"

namespace tolvaren {

// Border side bits of the format actions; the sheet numbers cell sides differently.
inline constexpr int kBorderLeft = 1;
inline constexpr int kBorderTop = 2;
inline constexpr int kBorderRight = 4;
inline constexpr int kBorderBottom = 8;
inline constexpr int kBorderFrame = 15;
inline constexpr int kBorderInside = 48;
inline constexpr int kBorderAll = 63;
inline constexpr int kBorderNone = 0;

// Horizontal alignments (1 is General) and vertical ones of a cell format.
inline constexpr int kHAlignLeft = 2;
inline constexpr int kHAlignCenter = 3;
inline constexpr int kHAlignRight = 4;
inline constexpr int kVAlignTop = 1;
inline constexpr int kVAlignCenter = 2;
inline constexpr int kVAlignBottom = 3;

// The GB2312 character set that every font choice writes.
inline constexpr int kChineseCharset = 134;

// What a font dialog edits.
struct FontChoice {
  std::string name;
  int size = 10;
  int charset = kChineseCharset;
  std::uint32_t color = 0;  // 0xRRGGBB
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
};

// Shows a font dialog preset with the choice; true and the choice edited on OK.
using FontDialogFn = std::function<bool(FontChoice&)>;

// Format and selection helpers over one sheet; every operation acts on its current selection.
// Applying means: a blank format with only the named attributes set, applied to the selection,
// so the other attributes of the selected cells stay.
class TFormatF1Book {
 public:
  explicit TFormatF1Book(TF1Book6& book) : book_(&book) {}

  TF1Book6& F1Book() const { return *book_; }
  // Colour of the borders SetBorder adds.
  std::uint32_t LineColor() const { return lineColor_; }
  void SetLineColor(std::uint32_t color) { lineColor_ = color; }

  // Sides are the bits above; exactly 1, 2, 4, 8 (toggle one side), 15 (toggle the frame),
  // 48 (toggle the inside lines), 63 (all lines) and 0 (no lines) do something.
  void SetBorder(int sides);
  void ToggleWrap();
  // The selection's font, charset always GB2312.
  FontChoice SelectionFont() const;
  void ApplyFont(const FontChoice& font);
  // SelectionFont into the dialog, ApplyFont of its answer; false when cancelled.
  bool ChooseFont(const FontDialogFn& dialog);
  void SetHAlign(int value);
  void SetVAlign(int value);
  // Merge or unmerge; nothing when the first block is whole rows or whole columns.
  void SetMerge(bool merge);
  // Applies a format from the cell format dialog: its merge attribute is dropped when the first
  // block is whole rows or whole columns, and a number format the sheet refuses is skipped.
  void ApplyCellFormat(CellFormat format);

  // Rows (columns) of whole-row (whole-column) blocks from after + 1 on; the whole sheet counts
  // only with includeAll and then gives after + 1 to MaxRow (MaxCol). Returns the count.
  int GetSelectedRows(std::vector<int>& list, int after, bool includeAll, bool sort) const;
  int GetSelectedCols(std::vector<int>& list, int after, bool includeAll, bool sort) const;
  // True when selecting the whole row (columns 1 to MaxCol) would stay on that row, i.e. no
  // merged area reaches another row; false with several blocks selected. The selection is not
  // touched.
  bool IsRowFree(int row) const;
  bool IsColFree(int col) const;
  bool IsAllSelected() const;

  // Manual page breaks: nothing unless row (col) > limit + 1.
  void ToggleRowBreak(int row, int limit);
  void ToggleColBreak(int col, int limit);
  void ClearPageBreaks();

 private:
  bool AnyBlockIsWholeRowsOrCols() const;
  int SelectedLines(bool rows, std::vector<int>& list, int after, bool includeAll, bool sort) const;
  bool LineFree(bool rows, int line) const;

  TF1Book6* book_;
  std::uint32_t lineColor_ = 0;
};

}  // namespace tolvaren
