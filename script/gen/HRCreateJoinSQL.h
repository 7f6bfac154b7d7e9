#pragma once

#include <string>
#include <vector>

#include "foundation/catalogue/QXFields.h"

namespace tolvaren {

// The FROM part that brings the sets of a script statement's items next to the person rows it
// works on. A01 is always there; B01 is reached through the person's unit code A01.B0001; any
// other unit set ("2") and every person history set give their latest record; a custom set
// ("-" first) is joined through its CustomPersonID. A set that the catalogue does not know is
// taken for a person history set.
class THRCreateJoinSQL {
 public:
  // itemRefs: item codes, or references "[Set.Item]" / "Set.Item"; repeated items count once.
  THRCreateJoinSQL(const TQXFields& fields, const TQXTables& tables, std::string personTable,
                   const std::vector<std::string>& itemRefs);

  // " FROM " + nested LEFT JOINs from the person table; one latest record per person or unit
  // even where DispOrder ties (the rule of the fill's join builder). A person table that is A01
  // itself is read directly rather than joined to itself.
  std::string BuildJoinSQL() const;

  const std::vector<std::string>& ItemIDs() const { return itemIDs_; }
  const TQXFields& UsedFields() const { return usedFields_; }

 private:
  const TQXFields& fields_;
  const TQXTables& tables_;
  std::string personTable_;
  std::vector<std::string> itemIDs_;
  TQXFields usedFields_;
};

std::string CreateScriptJoinSQL(const TQXFields& fields, const TQXTables& tables,
                                const std::string& personTable,
                                const std::vector<std::string>& itemRefs);

// " FROM A01,<sets> WHERE 1=1" + one join condition per set; history sets are filtered to the
// largest DispOrder in the WHERE clause. itemIDs are item codes; unknown codes are skipped.
std::string BuildWhereJoinSQL(const std::vector<std::string>& itemIDs, const TQXFields& fields,
                              const TQXTables& tables);

// The item code of an item reference: after the first "."; a bracketed one loses its "]".
std::string ItemCodeOfRef(const std::string& ref);

}  // namespace tolvaren
