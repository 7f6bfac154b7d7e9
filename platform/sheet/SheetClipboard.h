#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sheet/CellStyle.h"
#include "platform/sheet/SheetContent.h"

namespace tolvaren {

// The clipboard of the sheets: one per process, shared by every sheet, so that a band copied
// from the layout sheet can be pasted into the visible sheet (and pasted again, once per
// person, without copying it anew).
class SheetClipboard {
 public:
  struct Entry {
    std::uint16_t row = 0;  // offset from the copied block's top-left
    std::uint16_t col = 0;
    CellKind kind = CellKind::Empty;
    std::uint32_t style = 0;  // in the clipboard's own style table
    double number = 0;
    std::string text;  // text, or the formula's source
    // A formula's last result, for paste values.
    FormulaValue::Kind result = FormulaValue::Kind::Empty;
    std::string resultText;
  };

  struct Content {
    bool filled = false;
    CellRange source;            // where it was copied from
    std::vector<Entry> entries;  // row by row
    StyleTable styles;
    std::vector<CellRange> merges;  // relative, 0-based offsets
  };

  static SheetClipboard& Instance();

  void Set(Content content);
  // A copy of the content, taken under the lock.
  std::shared_ptr<const Content> Get() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const Content> content_;
};

// What a paste takes: cells copied in this program (formats and merges with them), or else a
// plain text from another program (values, tab and line separated).
struct PasteSource {
  std::shared_ptr<const SheetClipboard::Content> cells;
  std::string text;

  // What this program's own clipboard holds (the last Copy of any sheet, fills included).
  static PasteSource OwnClipboard() { return {SheetClipboard::Instance().Get(), {}}; }
};

}  // namespace tolvaren
