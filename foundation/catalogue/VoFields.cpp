/*
 * Keeps the item catalogue and the set catalogue as owning lists of heap objects, so the pointers
 * that Items, AddNew, FindByID and Add hand out stay valid while a list grows, until Clear or
 * destruction; TvoFieldsRef only holds such pointers. Lookups by code ignore ASCII case, except
 * TvoFields::FindByID, which upper-cases the argument and then compares exactly. GetFieldsOfSet
 * fills a TvoFieldsRef with one set's fields, and the join builder walks the sets and fields this
 * way.
 */
#include "foundation/catalogue/VoFields.h"

#include <algorithm>

#include "foundation/texts/TextOrder.h"
#include "platform/text/Ascii.h"

namespace tolvaren {

namespace {

// Null outside the list, as the catalogue's lookups never fail.
template <class Ptr>
auto ItemAt(const std::vector<Ptr>& items, int index) -> decltype(&*items.front()) {
  // The negative test comes before the unsigned cast, so -1 is refused rather than wrapped to a
  // huge index; both -1 and Count give null.
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
  // &* works on a unique_ptr and on a raw pointer alike, so one template serves the owning lists
  // and TvoFieldsRef.
  return &*items[static_cast<std::size_t>(index)];
}

}  // namespace

TvoField* TvoFieldsRef::Items(int index) const {
  return ItemAt(items_, index);
}

// Linear scan; the first match wins when a code occurs twice.
int TvoFieldsRef::IndexOf(std::string_view itemID) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (ascii::EqualsNoCase(items_[i]->ItemID, itemID)) return static_cast<int>(i);
  return -1;
}

TvoField* TvoFields::Items(int index) const {
  return ItemAt(items_, index);
}

TvoField* TvoFields::AddNew() {
  items_.push_back(std::make_unique<TvoField>());
  return items_.back().get();
}

TvoField* TvoFields::FindByID(std::string_view itemID) const {
  // Upper-cased once, outside the loop.
  const std::string upper = ascii::Upper(itemID);
  for (const auto& field : items_)
    if (field->ItemID == upper) return field.get();
  return nullptr;
}

std::string TvoFields::GetItemName(std::string_view itemID) const {
  const TvoField* field = FindByID(itemID);
  return field ? field->ItemName : std::string(itemID);
}

std::vector<std::string> TvoFields::GetSetIDs() const {
  std::vector<std::string> ids;
  for (const auto& field : items_) {
    // Fields without a set code belong to no set and are left out.
    if (field->SetID.empty()) continue;
    // Upper-casing before the duplicate test makes "a02" and "A02" one entry.
    std::string id = ascii::Upper(field->SetID);
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
  }
  SortTextNoCase(ids);
  return ids;
}

void TvoFields::GetFieldsOfSet(std::string_view setID, TvoFieldsRef& dest) const {
  // dest is emptied first, so a caller can reuse one TvoFieldsRef across sets.
  dest.Clear();
  for (const auto& field : items_)
    if (ascii::EqualsNoCase(field->SetID, setID) && dest.IndexOf(field->ItemID) < 0)
      dest.Add(field.get());
}

TvoTable* TvoTables::Add(std::string_view setID, std::string_view setName) {
  auto table = std::make_unique<TvoTable>();
  table->SetID = ascii::Upper(setID);
  table->SetName = setName;
  items_.push_back(std::move(table));
  return items_.back().get();
}

TvoTable* TvoTables::Items(int index) const {
  return ItemAt(items_, index);
}

TvoTable* TvoTables::FindByID(std::string_view setID) const {
  for (const auto& table : items_)
    if (ascii::EqualsNoCase(table->SetID, setID)) return table.get();
  return nullptr;
}

std::vector<std::string> TvoTables::GetUnitSetIDs() const {
  std::vector<std::string> ids;
  for (const auto& table : items_)
    if (table->DBType == "2") ids.push_back(table->SetID);
  return ids;
}

}  // namespace tolvaren
