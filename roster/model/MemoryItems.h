#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/texts/QXObjectList.h"
#include "platform/db/suite/HistoryPick.h"

namespace tolvaren {

// The kinds of cell definition, as MemoryType numbers them.
inline constexpr int kMemoryHistory = 0;     // TMCConditionItem
inline constexpr int kMemoryExpression = 1;  // TMCCalcExprItem
inline constexpr int kMemoryTotal = 2;       // TMCTotalItem
inline constexpr int kMemoryParam = 3;       // TMCParamItem

// The same kinds for code that treats each in its own way: a switch over them names every kind,
// and the compiler says when one is left out.
enum class MemoryKind {
  History = kMemoryHistory,
  Expression = kMemoryExpression,
  Total = kMemoryTotal,
  Param = kMemoryParam,
};

// One cell definition of a roster. The four kinds are told apart by MemoryType, which is also
// the "ExprType" column and the "MemoryType" key of the stored text.
class TMCMemoryItem {
 public:
  virtual ~TMCMemoryItem() = default;

  // Copies the common fields, and the kind's own fields when the source is of the same kind.
  virtual void Assign(const TMCMemoryItem& source);
  // The kind number; -1 for an item of no kind.
  virtual int MemoryType() const { return -1; }
  // The kind; none for an item of no kind.
  std::optional<MemoryKind> Kind() const;

  int Row = 0;
  int Col = 0;
  // The catalogue item a definition was made from; set only by the roster wizard, never stored.
  std::string ItemID;
  // Copied with the item; nothing sets or reads it.
  std::string Reserve;
};

// Kind 0: an item value with a choice among its history records.
class TMCConditionItem : public TMCMemoryItem {
 public:
  void Assign(const TMCMemoryItem& source) override;
  int MemoryType() const override { return kMemoryHistory; }

  // "[set.item]" or a formula.
  std::string FieldExpr;
  std::uint8_t HisType = 0;
  int HisPosValue = 0;
  int HisPosValue2 = 0;
  // Condition text on the history records.
  std::string HisCondition;
  bool IsDescOrder = false;
};

// Kind 1: a roster formula.
class TMCCalcExprItem : public TMCMemoryItem {
 public:
  void Assign(const TMCMemoryItem& source) override;
  int MemoryType() const override { return kMemoryExpression; }

  std::string CalcExpr;
};

// Kind 2: a total over the data rows of the item's column.
class TMCTotalItem : public TMCMemoryItem {
 public:
  void Assign(const TMCMemoryItem& source) override;
  int MemoryType() const override { return kMemoryTotal; }

  // 0 sum, 1 average, 2 maximum, 3 minimum, 4 count.
  std::uint8_t TotalType = 0;
  // Name=Value text; key "IsRMB" asks for the amount in money words.
  std::string TotalExpr;
};

// Kind 3: "[序号]" or a text with "&[name]" text-parameter macros.
class TMCParamItem : public TMCMemoryItem {
 public:
  void Assign(const TMCMemoryItem& source) override;
  int MemoryType() const override { return kMemoryParam; }

  std::string ParamString;
};

// HisType codes of the history choice.
inline constexpr std::uint8_t kHisFirstN = 2;
inline constexpr std::uint8_t kHisFirstPosN = 4;
inline constexpr std::uint8_t kHisLastN = 8;
inline constexpr std::uint8_t kHisLastPosN = 16;
inline constexpr std::uint8_t kHisFirstFromNToN = 32;
inline constexpr std::uint8_t kHisLastFromNToN = 64;

// The history mode of a HisType; AscN for any unknown code.
db::suite::HistoryMode HisTypeMode(int hisType);
// The records the item takes of each person, made once from the stored item; none when it
// takes none.
std::optional<db::suite::HistoryPick> HistoryPickOf(const TMCConditionItem& item);

// A new empty item of the kind: 0 to 3 the four kinds, any other value a plain TMCMemoryItem.
std::unique_ptr<TMCMemoryItem> NewMemoryItem(int memoryType);

// The cell definitions of a roster, owned.
class TMCMemoryItems : public TQXObjectList<TMCMemoryItem> {
 public:
  using TQXObjectList<TMCMemoryItem>::Delete;

  // The first item at the cell, or null.
  TMCMemoryItem* Find(int row, int col) const;
  // Frees the first item at the cell; false when there is none.
  bool Delete(int row, int col);
};

// The text the designer shows in an item's layout cell: the item name of the first "[set.item]"
// reference of a field or formula (the whole text when it has none), "[" + analysis caption +
// "]" for a total, the text itself for a text parameter.
std::string MemoryItemDisplayText(const TMCMemoryItem& item);
// "总值", "平均值", "最大值", "最小值", "个数" for TotalType 0 to 4; empty for others.
std::string TotalTypeCaption(int totalType);

// The stored form of an item (column Pub_MCEXCondition.Condition): a Name=Value text.
std::string MemoryItemToText(const TMCMemoryItem& item);
// Null for a blank text, a text without "MemoryType", or a MemoryType other than 0 to 3.
std::unique_ptr<TMCMemoryItem> MemoryItemFromText(std::string_view text);

}  // namespace tolvaren
