#pragma once

#include <optional>

#include <QImage>

#include "controls/images/ImageList.h"

namespace tolvaren {

// What a module image shows. Each is drawn here, on a 16 x 16 grid (twice as large for the big
// list).
enum class Glyph {
  New,
  Open,
  Save,
  Delete,
  Modify,
  Refresh,
  NewWizard,
  ModifyWizard,
  DeleteRoster,
  Export,
  Print,
  Preview,
  PageSetup,
  Send,
  Receive,
  Exit,
  ParamSetup,
  Copy,
  Cut,
  Paste,
  PasteValue,
  Clear,
  InsertRow,
  InsertCol,
  DeleteRow,
  DeleteCol,
  MoveRow,
  Find,
  MultiLineEdit,
  Lock,
  Unlock,
  RowPageBreak,
  ColPageBreak,
  ClearPageBreaks,
  UniteCols,
  UnuniteCols,
  AutoColWidth,
  AutoRowHeight,
  Help,
  About,
  AlignLeft,
  AlignCenter,
  AlignRight,
  AlignTop,
  AlignMiddle,
  AlignBottom,
  Merge,
  Unmerge,
  Wrap,
  Font,
  BorderAll,
  BorderInside,
  BorderRect,
  BorderNone,
  BorderLeft,
  BorderTop,
  BorderRight,
  BorderBottom,
  CellFormat,
  GridLines,
  ZeroValues,
  Condition,
  Property,
  FunctionWizard,
  Person,
  ItemBuilt,
  ItemUnbuilt,
  SetBuilt,
  SetUnbuilt,
  Roster,
  ItemString,
  ItemNumber,
  ItemDate,
  ItemCode,
  ItemMemo,
};

// The image of a glyph, size x size pixels (16 or 32), transparent around the drawing.
QImage DrawGlyph(Glyph glyph, int size);

// The data module's edit list (16 x 16): the action glyphs of the windows' menus and toolbars
// from index 0 in the order of Glyph, and at fixed places the item tree's set and item images
// and the roster image of the roster lists. Slots between them hold transparent images.
namespace EditImage {
enum Index : int {
  ActionCount = int(Glyph::Person) + 1,  // the action glyphs: New .. Person
  ItemBuilt = 79,
  ItemUnbuilt = 80,
  SetUnbuilt = 101,
  SetBuilt = 109,
  Roster = 117,
  Count = 118,
};
}  // namespace EditImage

// The index of a glyph in the edit list; -1 for the glyphs it does not hold.
constexpr int EditIndex(Glyph glyph) {
  switch (glyph) {
    case Glyph::ItemBuilt:
      return EditImage::ItemBuilt;
    case Glyph::ItemUnbuilt:
      return EditImage::ItemUnbuilt;
    case Glyph::SetUnbuilt:
      return EditImage::SetUnbuilt;
    case Glyph::SetBuilt:
      return EditImage::SetBuilt;
    case Glyph::Roster:
      return EditImage::Roster;
    default:
      return int(glyph) < EditImage::ActionCount ? int(glyph) : -1;
  }
}

// Indexes of the data module's item list (16 x 16): sets and items for item lists, an item by
// its type (S string, N number, D date, C code, M memo).
namespace ItemImage {
enum Index : int {
  SetBuilt = 0,
  SetUnbuilt,
  ItemBuilt,
  ItemUnbuilt,
  String,
  Number,
  Date,
  Code,
  Memo,
  Person,
  Count,
};
}  // namespace ItemImage

// Indexes of the data module's big list (32 x 32): the main actions and objects, for wizard
// pages and large buttons.
namespace BigImage {
enum Index : int {
  Roster = 0,
  New,
  Open,
  Save,
  Delete,
  Refresh,
  Print,
  Preview,
  Export,
  Modify,
  NewWizard,
  Send,
  Receive,
  ParamSetup,
  Person,
  SetBuilt,
  Condition,
  Help,
  Exit,
  Count,
};
}  // namespace BigImage

// The glyph an index of each list shows; none for an unused slot.
std::optional<Glyph> EditGlyph(int index);
std::optional<Glyph> ItemGlyph(int index);
std::optional<Glyph> BigGlyph(int index);

// The data module's three image lists, made on first use and kept for the process. Needs the
// Qt application.
TImageList& ImageListEdit();
TImageList& ImageListBig();
TImageList& ImageListItem();

}  // namespace tolvaren
