#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/catalogue/FieldType.h"

namespace tolvaren {

// One item of an information set: a column of the set's table.
struct TvoField {
  std::string ItemID;  // the column name, e.g. "A0101"
  std::string ItemName;
  std::string ItemType;  // one letter, see StrToItemType
  std::string CodeID;    // code table of a code item
  int DispWidth = 0;
  int ItemLen = 0;
  int ItemDecimal = 0;
  std::string SetID;

  void Assign(const TvoField& source) { *this = source; }
};

// References to fields owned by a TvoFields; never frees them.
class TvoFieldsRef {
 public:
  void Add(TvoField* field) { items_.push_back(field); }
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  // Null outside 0..Count-1.
  TvoField* Items(int index) const;
  // Without regard to case; -1 when none.
  int IndexOf(std::string_view itemID) const;

 private:
  std::vector<TvoField*> items_;
};

// The item catalogue: owns its fields.
class TvoFields {
 public:
  TvoFields() = default;
  TvoFields(const TvoFields&) = delete;
  TvoFields& operator=(const TvoFields&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  // Null outside 0..Count-1.
  TvoField* Items(int index) const;
  // Appends an empty field.
  TvoField* AddNew();
  void Clear() { items_.clear(); }
  // The first field whose code equals the upper-cased argument exactly (stored codes are
  // upper case; a lower-case stored code is never found). Null when none.
  TvoField* FindByID(std::string_view itemID) const;
  // The item's name, or the code itself when no field has it.
  std::string GetItemName(std::string_view itemID) const;
  // The distinct non-empty set codes, upper-cased, sorted without regard to case.
  std::vector<std::string> GetSetIDs() const;
  // The fields of a set (case ignored), in list order, each code once.
  void GetFieldsOfSet(std::string_view setID, TvoFieldsRef& dest) const;

 private:
  std::vector<std::unique_ptr<TvoField>> items_;
};

// One information set.
struct TvoTable {
  std::string SetName;
  std::string SetID;   // upper case
  std::string DBType;  // "1" person set, "2" unit set, other values possible
};

// The set catalogue: owns its tables.
class TvoTables {
 public:
  TvoTables() = default;
  TvoTables(const TvoTables&) = delete;
  TvoTables& operator=(const TvoTables&) = delete;

  // Appends a table with the set code upper-cased; the caller sets DBType.
  TvoTable* Add(std::string_view setID, std::string_view setName);
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  // Null outside 0..Count-1.
  TvoTable* Items(int index) const;
  // Without regard to case; null when none.
  TvoTable* FindByID(std::string_view setID) const;
  // The codes of the unit sets (DBType "2"), in list order.
  std::vector<std::string> GetUnitSetIDs() const;

 private:
  std::vector<std::unique_ptr<TvoTable>> items_;
};

}  // namespace tolvaren
