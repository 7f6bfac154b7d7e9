#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/session/CommParam.h"

namespace tolvaren {

class TvoFields;
class TvoTables;

// Record copy in and out of the public strings, the work-table drop and the catalogue loaders.
class TvoOtherFun {
 public:
  // Application handle := the host window; then operator, server, password, database and login.
  void SetConnectInfo(const CommParam& param) const;
  // A record for a sibling dialog or sub-dialog, from the public strings; spares empty.
  CommParam GetConnectInfo() const;
  // "Exec sp_CheckDropTable '<name>'" on the call's data module; the result is not looked at.
  void DropTable(const std::string& tableName) const;

  // The item catalogue from SetItems on the call's data module. The flags choose built and
  // unbuilt items, person and unit sets; with no selection state or no set kind the list is
  // left as it was. With both selection states every item of every set kind is loaded.
  void LoadFields(TvoFields& fields, bool selected, bool notSelected, bool personSets,
                  bool unitSets) const;
  // The sets from SetTable; the list is emptied first.
  void LoadTables(TvoTables& tables, bool selected, bool notSelected, bool personSets,
                  bool unitSets) const;
  // True when every code exists and is built. Otherwise the missing and the unbuilt items are
  // written to the view folder's "ItemErr.txt", which is shown, and the result is false. With
  // returnNotBuilt, ids is left holding the codes that exist but are not built. notes says,
  // by code, where an item is used, after the item's line.
  bool CheckItemIDs(std::vector<std::string>& ids, bool returnNotBuilt,
                    const std::map<std::string, std::string>& notes = {}) const;
};

}  // namespace tolvaren
