#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/sheet/CellStyle.h"

namespace tolvaren {

// One attribute of a format object. A blank object has every attribute unset; the format of
// a selection has each attribute either set (all cells agree) or mixed (they differ). Applying
// an object to a selection changes only the attributes that are set.
template <typename T>
class FormatAttr {
 public:
  enum class State { Unset, Set, Mixed };

  void Set(const T& value) {
    value_ = value;
    state_ = State::Set;
  }
  void Clear() { state_ = State::Unset; }
  void MarkMixed() { state_ = State::Mixed; }
  bool IsSet() const { return state_ == State::Set; }
  bool IsMixed() const { return state_ == State::Mixed; }
  // The value when set; the type's default otherwise (a mixed or unset attribute reads as
  // "nothing", e.g. border style 0, alignment 0).
  T Get() const { return state_ == State::Set ? value_ : T{}; }
  State GetState() const { return state_; }

  // Folds one cell's value into a selection's format.
  void Merge(const T& value, bool first) {
    if (first) {
      Set(value);
    } else if (state_ == State::Set && !(value_ == value)) {
      state_ = State::Mixed;
    }
  }

 private:
  T value_{};
  State state_ = State::Unset;
};

struct BorderFormat {
  FormatAttr<int> style;
  FormatAttr<std::uint32_t> color;
};

// The format object of the control: blank, or read from the selection.
class CellFormat {
 public:
  FormatAttr<int> hAlign;  // 1 general, 2 left, 3 centre, 4 right
  FormatAttr<int> vAlign;  // 1 top, 2 centre, 3 bottom
  FormatAttr<bool> wrap;
  FormatAttr<bool> merge;
  FormatAttr<std::string> numberFormat;
  FormatAttr<std::string> fontName;
  FormatAttr<int> fontSize;
  FormatAttr<int> fontCharset;
  FormatAttr<std::uint32_t> fontColor;  // 0xRRGGBB
  FormatAttr<bool> bold;
  FormatAttr<bool> italic;
  FormatAttr<bool> underline;
  FormatAttr<bool> strikeOut;

  // Sides 0 top, 1 left, 2 bottom, 3 right, -1 inside horizontal, -2 inside vertical.
  // Throws SheetError for any other side.
  BorderFormat& Border(int side);
  const BorderFormat& Border(int side) const;

  // Sets every attribute from one cell's style (the selection's format folds cells in).
  void FoldStyle(const CellStyle& style, bool first);
  // The style after applying the set attributes of this object (borders excluded: they
  // depend on where the cell lies in the block).
  CellStyle ApplyTo(const CellStyle& style) const;

 private:
  std::array<BorderFormat, 6> borders_;  // top, left, bottom, right, inside h, inside v
};

}  // namespace tolvaren
