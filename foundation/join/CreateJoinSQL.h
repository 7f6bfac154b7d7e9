#pragma once

#include <string>
#include <vector>

namespace tolvaren {

class TvoFields;

// Builds the FROM clause that joins the sets of a list of items onto the person set A01:
// " FROM " + nested LEFT JOINs + " ". Unit sets are reached through the person's unit code
// A01.B0001; every other set is joined as a person history set. With LatestOnly a history set
// gives each person (or unit) exactly one record: the one with the largest DispOrder, and
// among records sharing it the one whose joined item values are largest, compared item by item
// in the joined order (an empty value loses to any other). Memo items take no part in that
// comparison, as the server cannot sort them.
class TCreateJoinSQLAll {
 public:
  explicit TCreateJoinSQLAll(bool latestOnly = true) : latestOnly_(latestOnly) {}

  bool LatestOnly() const { return latestOnly_; }
  void SetLatestOnly(bool latestOnly) { latestOnly_ = latestOnly; }

  // unitSetIDs: the codes of the unit sets (case ignored); empty for none.
  std::string BuildFromClause(const TvoFields& fields,
                              const std::vector<std::string>& unitSetIDs) const;

 private:
  bool latestOnly_;
};

std::string CreateJoinSQL(const TvoFields& fields, const std::vector<std::string>& unitSetIDs,
                          bool latestOnly);
// The same over copies of the fields of the given codes (FindByID); unknown codes are skipped.
std::string CreateJoinSQLByIDs(const std::vector<std::string>& itemIDs, const TvoFields& allFields,
                               const std::vector<std::string>& unitSetIDs, bool latestOnly);

// The latest record of each key (PersonID or UnitID) of a history set, as a derived table named
// like the set: cols is "," + each column, tieOrder "," + column + " DESC" for each column that
// breaks ties. ROW_NUMBER keeps exactly one record even when DispOrder ties: the fill places
// values by reading order and the script engine updates one row per person, so a second record
// would shift every later person or count a person twice.
std::string LatestRecords(const std::string& set, const std::string& key, const std::string& cols,
                          const std::string& tieOrder);

// A table or column name for generated SQL: a plain name (an ASCII letter or "_", then ASCII
// letters, digits and "_") stays as it is; any other goes in brackets with "]" doubled, so that a
// catalogue code can never end the name early.
std::string SqlName(const std::string& name);

}  // namespace tolvaren
