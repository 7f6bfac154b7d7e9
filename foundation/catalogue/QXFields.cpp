/*
 * Lookups and copies over the script engine's item and set lists. Every lookup goes through
 * FirstWhere, a linear scan that returns the first match as a plain pointer still owned by the
 * list, or null. The copy functions clear their destination first and append copies, so no pointer
 * into the source is shared.
 */
#include "foundation/catalogue/QXFields.h"

#include <memory>

#include "foundation/catalogue/VoFields.h"
#include "foundation/utils/QXUtilsMgr.h"
#include "platform/text/Ascii.h"

namespace tolvaren {

namespace {

// The return type follows the list's First(), so one helper serves both list kinds; item.get()
// yields the pointer the list keeps owning.
template <class List, class Match>
auto FirstWhere(const List& list, Match match) -> decltype(list.First()) {
  for (const auto& item : list)
    if (match(*item)) return item.get();
  return nullptr;
}

}  // namespace

bool TQXField::IsString() const {
  return ascii::EqualsNoCase(ItemType, "S");
}
bool TQXField::IsNumber() const {
  return ascii::EqualsNoCase(ItemType, "N");
}
bool TQXField::IsDate() const {
  return ascii::EqualsNoCase(ItemType, "D");
}
bool TQXField::IsMemo() const {
  return ascii::EqualsNoCase(ItemType, "M");
}
bool TQXField::IsCode() const {
  return ascii::EqualsNoCase(ItemType, "C");
}

TQXField* TQXFields::Add() {
  // Add of an owned field gives its index, which fetches the pointer back.
  return (*this)[Add(std::make_unique<TQXField>())];
}

TQXField* TQXFields::FindByID(std::string_view itemID) const {
  return FirstWhere(*this,
                    [&](const TQXField& f) { return ascii::EqualsNoCase(f.ItemID, itemID); });
}

TQXField* TQXFields::Find(std::string_view setID, std::string_view itemID) const {
  return FirstWhere(*this, [&](const TQXField& f) {
    return ascii::EqualsNoCase(f.SetID, setID) && ascii::EqualsNoCase(f.ItemID, itemID);
  });
}

TQXField* TQXFields::FindBySetAndName(std::string_view setID, std::string_view itemName) const {
  return FirstWhere(*this, [&](const TQXField& f) {
    return ascii::EqualsNoCase(f.SetID, setID) && ascii::EqualsNoCase(f.ItemName, itemName);
  });
}

TQXField* TQXFields::FindByName(std::string_view itemName) const {
  return FirstWhere(*this,
                    [&](const TQXField& f) { return ascii::EqualsNoCase(f.ItemName, itemName); });
}

std::vector<std::string> TQXFields::GetSetIDs() const {
  std::vector<std::string> ids;
  for (const auto& field : *this) ids.push_back(field->SetID);
  // Case-insensitive duplicates collapse only after sorting, so each set code appears once.
  UtilsMgr().StrUtils.RemoveDuplicates(ids, true);
  return ids;
}

void TQXFields::GetFieldsOfSet(std::string_view setID, TQXFields& dest) const {
  dest.Clear();
  // The FindByID check on dest keeps the first field of each code: a set holding "x" then "X"
  // yields only "x".
  for (const auto& field : *this)
    if (ascii::EqualsNoCase(field->SetID, setID) && !dest.FindByID(field->ItemID))
      dest.Add(std::make_unique<TQXField>(*field));
}

void TQXFields::CopyByIDs(const std::vector<std::string>& ids, TQXFields& dest) const {
  dest.Clear();
  // Repeated codes in ids give repeated copies in dest.
  for (const auto& id : ids)
    if (const TQXField* field = FindByID(id)) dest.Add(std::make_unique<TQXField>(*field));
}

TQXTable* TQXTables::Add() {
  return (*this)[Add(std::make_unique<TQXTable>())];
}

TQXTable* TQXTables::FindByID(std::string_view setID) const {
  return FirstWhere(*this, [&](const TQXTable& t) { return ascii::EqualsNoCase(t.SetID, setID); });
}

TQXTable* TQXTables::FindByName(std::string_view setName) const {
  return FirstWhere(*this,
                    [&](const TQXTable& t) { return ascii::EqualsNoCase(t.SetName, setName); });
}

// Copies field by field in source order, so dest index i matches source index i.
void CopyToQXFields(const TvoFields& source, TQXFields& dest) {
  dest.Clear();
  for (int i = 0; i < source.Count(); ++i) {
    const TvoField& from = *source.Items(i);
    TQXField& to = *dest.Add();
    to.ItemID = from.ItemID;
    to.ItemName = from.ItemName;
    to.ItemType = from.ItemType;
    to.CodeID = from.CodeID;
    to.DispWidth = from.DispWidth;
    to.ItemLen = from.ItemLen;
    to.ItemDecimal = from.ItemDecimal;
    to.SetID = from.SetID;
  }
}

void CopyToQXTables(const TvoTables& source, TQXTables& dest) {
  dest.Clear();
  for (int i = 0; i < source.Count(); ++i) {
    const TvoTable& from = *source.Items(i);
    TQXTable& to = *dest.Add();
    to.SetID = from.SetID;
    to.SetName = from.SetName;
    to.DBType = from.DBType;
  }
}

}  // namespace tolvaren
