/*
 * Stores, copies, shows and serializes the cell definitions of a roster. Each definition kind is a
 * subclass of TMCMemoryItem that reports its number through MemoryType. NewMemoryItem turns a
 * number back into an empty object, and MemoryItemFromText fills that object from a Name=Value
 * text written by MemoryItemToText. Assign and the text functions pick out each kind's own fields
 * by dynamic_cast; the four kinds are siblings, so they can be tested in any order. TMCMemoryItems
 * finds items by a linear scan on Row and Col.
 */
#include "roster/model/MemoryItems.h"

#include "foundation/texts/QXParamStringList.h"

namespace tolvaren {

namespace {

// A byte field read from a stored text: a value that does not fit reads as unreadable, so it
// cannot wrap around into another valid code.
std::uint8_t GetByte(const TQXParamStringList& list, std::string_view name, std::uint8_t def) {
  // The default goes in as an int, so a missing key yields it unchanged. A stored HisType of 300
  // fails the 0 to 255 test and becomes def, rather than 300 mod 256, which is 44.
  const int value = list.GetInteger(name, def);
  return value >= 0 && value <= 255 ? static_cast<std::uint8_t>(value) : def;
}

}  // namespace

// Copies only the fields every kind shares; each subclass calls this first and then adds its own.
void TMCMemoryItem::Assign(const TMCMemoryItem& source) {
  Row = source.Row;
  Col = source.Col;
  ItemID = source.ItemID;
  Reserve = source.Reserve;
}

void TMCConditionItem::Assign(const TMCMemoryItem& source) {
  TMCMemoryItem::Assign(source);
  // When the source is of another kind, only the common fields are taken and this item's own
  // fields keep their values.
  if (const auto* s = dynamic_cast<const TMCConditionItem*>(&source)) {
    FieldExpr = s->FieldExpr;
    HisType = s->HisType;
    HisPosValue = s->HisPosValue;
    HisPosValue2 = s->HisPosValue2;
    HisCondition = s->HisCondition;
    IsDescOrder = s->IsDescOrder;
  }
}

void TMCCalcExprItem::Assign(const TMCMemoryItem& source) {
  TMCMemoryItem::Assign(source);
  if (const auto* s = dynamic_cast<const TMCCalcExprItem*>(&source)) CalcExpr = s->CalcExpr;
}

void TMCTotalItem::Assign(const TMCMemoryItem& source) {
  TMCMemoryItem::Assign(source);
  if (const auto* s = dynamic_cast<const TMCTotalItem*>(&source)) {
    TotalType = s->TotalType;
    TotalExpr = s->TotalExpr;
  }
}

void TMCParamItem::Assign(const TMCMemoryItem& source) {
  TMCMemoryItem::Assign(source);
  if (const auto* s = dynamic_cast<const TMCParamItem*>(&source)) ParamString = s->ParamString;
}

db::suite::HistoryMode HisTypeMode(int hisType) {
  using db::suite::HistoryMode;
  switch (hisType) {
    case kHisFirstPosN:
      return HistoryMode::AscPosN;
    case kHisLastN:
      return HistoryMode::DescN;
    case kHisLastPosN:
      return HistoryMode::DescPosN;
    case kHisFirstFromNToN:
      return HistoryMode::AscFromNToN;
    case kHisLastFromNToN:
      return HistoryMode::DescFromNToN;
    default:
      return HistoryMode::AscN;
  }
}

std::optional<db::suite::HistoryPick> HistoryPickOf(const TMCConditionItem& item) {
  return db::suite::PickOf(HisTypeMode(item.HisType), item.HisPosValue, item.HisPosValue2);
}

// The range test relies on the four kind numbers being the consecutive values 0 to 3, so -1 or any
// other number gives none.
std::optional<MemoryKind> TMCMemoryItem::Kind() const {
  const int type = MemoryType();
  if (type < kMemoryHistory || type > kMemoryParam) return std::nullopt;
  return static_cast<MemoryKind>(type);
}

std::unique_ptr<TMCMemoryItem> NewMemoryItem(int memoryType) {
  switch (memoryType) {
    case kMemoryHistory:
      return std::make_unique<TMCConditionItem>();
    case kMemoryExpression:
      return std::make_unique<TMCCalcExprItem>();
    case kMemoryTotal:
      return std::make_unique<TMCTotalItem>();
    case kMemoryParam:
      return std::make_unique<TMCParamItem>();
    default:
      return std::make_unique<TMCMemoryItem>();
  }
}

// Returns the first match in list order. Several items can share a cell, which is why
// RosterBuilder's Define deletes in a loop.
TMCMemoryItem* TMCMemoryItems::Find(int row, int col) const {
  for (const auto& item : *this)
    if (item->Row == row && item->Col == col) return item.get();
  return nullptr;
}

bool TMCMemoryItems::Delete(int row, int col) {
  TMCMemoryItem* item = Find(row, col);
  if (!item) return false;
  Remove(item);
  return true;
}

namespace {

// Takes the text between the first '.' after the first '[' and the next ']'. For "[Base.Name]+1",
// open is 0, dot is 5 and close is 10, giving "Name". A text with no '[', no closing ']' or no dot
// inside the brackets comes back whole.
std::string FirstReferenceName(const std::string& expr) {
  const std::size_t open = expr.find('[');
  if (open == std::string::npos) return expr;
  const std::size_t close = expr.find(']', open);
  if (close == std::string::npos) return expr;
  const std::size_t dot = expr.find('.', open);
  if (dot == std::string::npos || dot > close) return expr;
  return expr.substr(dot + 1, close - dot - 1);
}

}  // namespace

std::string TotalTypeCaption(int totalType) {
  static const char* const kCaptions[] = {"总值", "平均值", "最大值", "最小值", "个数"};
  // A type outside 0 to 4 gives an empty caption, so a total with such a type is displayed as
  // "[]".
  return totalType >= 0 && totalType < 5 ? kCaptions[totalType] : "";
}

std::string MemoryItemDisplayText(const TMCMemoryItem& item) {
  if (const auto* c = dynamic_cast<const TMCConditionItem*>(&item))
    return FirstReferenceName(c->FieldExpr);
  if (const auto* e = dynamic_cast<const TMCCalcExprItem*>(&item))
    return FirstReferenceName(e->CalcExpr);
  if (const auto* t = dynamic_cast<const TMCTotalItem*>(&item))
    return "[" + TotalTypeCaption(t->TotalType) + "]";
  if (const auto* p = dynamic_cast<const TMCParamItem*>(&item)) return p->ParamString;
  return "";
}

// ItemID and Reserve are not written, so a round trip through text drops them. Row, Col and
// MemoryType are written for every item; kind fields are written only for the four known kinds.
std::string MemoryItemToText(const TMCMemoryItem& item) {
  TQXParamStringList list;
  list.SetInteger("Row", item.Row);
  list.SetInteger("Col", item.Col);
  list.SetInteger("MemoryType", item.MemoryType());
  if (const auto* c = dynamic_cast<const TMCConditionItem*>(&item)) {
    list.SetString("FieldExpr", c->FieldExpr);
    list.SetInteger("HisType", c->HisType);
    list.SetInteger("HisPosValue", c->HisPosValue);
    list.SetInteger("HisPosValue2", c->HisPosValue2);
    list.SetString("HisCondition", c->HisCondition);
    list.SetBoolean("IsDescOrder", c->IsDescOrder);
  } else if (const auto* e = dynamic_cast<const TMCCalcExprItem*>(&item)) {
    list.SetString("CalcExpr", e->CalcExpr);
  } else if (const auto* t = dynamic_cast<const TMCTotalItem*>(&item)) {
    list.SetInteger("TotalType", t->TotalType);
    list.SetString("TotalExpr", t->TotalExpr);
  } else if (const auto* p = dynamic_cast<const TMCParamItem*>(&item)) {
    list.SetString("ParamString", p->ParamString);
  }
  return list.GetText();
}

std::unique_ptr<TMCMemoryItem> MemoryItemFromText(std::string_view text) {
  // A blank text has no entries, so no "MemoryType" either.
  const TQXParamStringList list(text);
  if (!list.Exists("MemoryType")) return nullptr;
  const int memoryType = list.GetInteger("MemoryType", -1);
  // The bounds repeat kMemoryHistory and kMemoryParam, so an unknown number never reaches
  // NewMemoryItem's plain-item default.
  if (memoryType < 0 || memoryType > 3) return nullptr;

  auto item = NewMemoryItem(memoryType);
  // A missing Row or Col reads as -1, which lies outside any layout, because Define accepts only
  // rows and columns from 1.
  item->Row = list.GetInteger("Row", -1);
  item->Col = list.GetInteger("Col", -1);
  if (auto* c = dynamic_cast<TMCConditionItem*>(item.get())) {
    c->FieldExpr = list.GetString("FieldExpr", "");
    // A missing HisType reads as 1, which is none of the kHis codes, so HisTypeMode maps it to
    // AscN.
    c->HisType = GetByte(list, "HisType", 1);
    c->HisPosValue = list.GetInteger("HisPosValue", 1);
    c->HisPosValue2 = list.GetInteger("HisPosValue2", 1);
    c->HisCondition = list.GetString("HisCondition", "");
    c->IsDescOrder = list.GetBoolean("IsDescOrder", false);
  } else if (auto* e = dynamic_cast<TMCCalcExprItem*>(item.get())) {
    e->CalcExpr = list.GetString("CalcExpr", "");
  } else if (auto* t = dynamic_cast<TMCTotalItem*>(item.get())) {
    t->TotalType = GetByte(list, "TotalType", 0);
    t->TotalExpr = list.GetString("TotalExpr", "");
  } else if (auto* p = dynamic_cast<TMCParamItem*>(item.get())) {
    p->ParamString = list.GetString("ParamString", "");
  }
  return item;
}

}  // namespace tolvaren
