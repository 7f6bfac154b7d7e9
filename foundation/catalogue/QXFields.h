#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/texts/QXObjectList.h"

namespace tolvaren {

class TvoFields;
class TvoTables;

// The script engine's copy of a catalogue item.
struct TQXField {
  std::string ItemID;
  std::string ItemName;
  std::string ItemType;
  std::string CodeID;
  int DispWidth = 0;
  int ItemLen = 0;
  int ItemDecimal = 0;
  std::string SetID;

  // By the type letter, without regard to case.
  bool IsString() const;
  bool IsNumber() const;
  bool IsDate() const;
  bool IsMemo() const;
  bool IsCode() const;
};

// The script engine's copy of the item catalogue. Lookups ignore case and give the first match,
// null when none.
class TQXFields : public TQXObjectList<TQXField> {
 public:
  using TQXObjectList<TQXField>::Add;
  // Appends an empty field.
  TQXField* Add();
  TQXField* Items(std::size_t index) const { return (*this)[index]; }

  TQXField* FindByID(std::string_view itemID) const;
  TQXField* Find(std::string_view setID, std::string_view itemID) const;
  TQXField* FindBySetAndName(std::string_view setID, std::string_view itemName) const;
  TQXField* FindByName(std::string_view itemName) const;
  // Every field's set code, sorted without regard to case, neighbours equal without regard to
  // case reduced to one.
  std::vector<std::string> GetSetIDs() const;
  // Dest cleared, then a copy of each field of the set whose code dest does not hold yet.
  void GetFieldsOfSet(std::string_view setID, TQXFields& dest) const;
  // Dest cleared, then a copy of the field of each code in order; unknown codes are skipped.
  void CopyByIDs(const std::vector<std::string>& ids, TQXFields& dest) const;
};

struct TQXTable {
  std::string SetID;
  std::string SetName;
  std::string DBType;

  bool IsPersonSet() const { return DBType == "1"; }
  bool IsUnitSet() const { return DBType == "2"; }
};

class TQXTables : public TQXObjectList<TQXTable> {
 public:
  using TQXObjectList<TQXTable>::Add;
  // Appends an empty table.
  TQXTable* Add();
  TQXTable* Items(std::size_t index) const { return (*this)[index]; }
  // Without regard to case; null when none.
  TQXTable* FindByID(std::string_view setID) const;
  TQXTable* FindByName(std::string_view setName) const;
};

// The script engine's copies of the two catalogues, in list order; dest is cleared first.
void CopyToQXFields(const TvoFields& source, TQXFields& dest);
void CopyToQXTables(const TvoTables& source, TQXTables& dest);

}  // namespace tolvaren
