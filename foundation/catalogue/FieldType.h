#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/Error.h"

namespace tolvaren {

// A catalogue fault: an item type letter or number outside the table of item kinds.
class CatalogueError : public Error {
 public:
  using Error::Error;
};

// The kind of an item; the numbers are stored and compared, keep the order.
enum class TvoFieldType : std::uint8_t { String = 0, Number = 1, Date = 2, Memo = 3, Code = 4 };

// A set of item kinds, as the item pickers filter by it.
class TvoFieldTypes {
 public:
  constexpr TvoFieldTypes() = default;
  constexpr TvoFieldTypes(std::initializer_list<TvoFieldType> types) {
    for (TvoFieldType t : types) Include(t);
  }
  constexpr void Include(TvoFieldType type) { bits_ |= Bit(type); }
  constexpr bool Contains(TvoFieldType type) const { return (bits_ & Bit(type)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }

 private:
  static constexpr std::uint8_t Bit(TvoFieldType type) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(type));
  }
  std::uint8_t bits_ = 0;
};

// "S", "N", "D", "M", "C" in either case; anything else throws CatalogueError "指标类型错误".
TvoFieldType StrToItemType(std::string_view letter);
// The upper-case letter; a value outside the enumeration throws CatalogueError "指标类型错误".
std::string ItemTypeToStr(TvoFieldType type);

}  // namespace tolvaren
