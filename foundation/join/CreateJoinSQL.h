#pragma once

#include <string>
#include <vector>

#include "platform/db/suite/HistoryPick.h"

namespace tolvaren {

class TvoFields;

// Builds the FROM clause that joins the sets of a list of items onto the person set A01:
// " FROM " + nested LEFT JOINs + " ". Unit sets are reached through the person's unit code
// A01.B0001; every other set is joined as a person history set. With LatestOnly a history set
// gives each person (or unit) at most one record, the latest in the set's record order
// (db::suite::RecordOrder, which takes the set's items from `catalogue`, all items known).
class TCreateJoinSQLAll {
 public:
  explicit TCreateJoinSQLAll(bool latestOnly = true) : latestOnly_(latestOnly) {}

  bool LatestOnly() const { return latestOnly_; }
  void SetLatestOnly(bool latestOnly) { latestOnly_ = latestOnly; }

  // unitSetIDs: the codes of the unit sets (case ignored); empty for none.
  std::string BuildFromClause(const TvoFields& fields, const std::vector<std::string>& unitSetIDs,
                              const TvoFields& catalogue) const;

 private:
  bool latestOnly_;
};

std::string CreateJoinSQL(const TvoFields& fields, const std::vector<std::string>& unitSetIDs,
                          bool latestOnly, const TvoFields& catalogue);
// The same over copies of the fields of the given codes (FindByID); unknown codes are skipped.
std::string CreateJoinSQLByIDs(const std::vector<std::string>& itemIDs, const TvoFields& allFields,
                               const std::vector<std::string>& unitSetIDs, bool latestOnly);

// The record order of a set over the catalogue's items of it.
db::suite::RecordOrder RecordOrderOf(const TvoFields& catalogue, const std::string& set);

// The latest record of each key (PersonID or UnitID) of a history set, as a derived table named
// like the set: cols is "," + each column. ROW_NUMBER keeps exactly one record even when
// DispOrder ties: the fill places values by reading order and the script engine updates one
// row per person, so a second record would shift every later person or count a person twice.
// Records without a place in the order are left out, so a key with none of them has no row.
std::string LatestRecords(const std::string& set, const std::string& key, const std::string& cols,
                          const db::suite::RecordOrder& order);

// A table or column name for generated SQL: a plain name (an ASCII letter or "_", then ASCII
// letters, digits and "_") stays as it is; any other goes in brackets with "]" doubled, so that a
// catalogue code can never end the name early.
std::string SqlName(const std::string& name);

}  // namespace tolvaren
