#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvaren {

// One row of a search condition: connective to the previous row, item code, comparison, value
// and date mode (8 age in years, 9 age counting the birth year, 10 age by whole months, other
// values compare dates).
struct ConditionRow {
  std::string relative = "and";
  std::string field;
  std::string compare = "=";
  std::string value;
  int flag = 0;
  bool operator==(const ConditionRow&) const = default;
};

// A search condition text as the search dialogs edit it: SearchType (0 rows joined in order,
// other values: rows combined by FilterExpr), FilterExpr over row numbers ("1且(2或3)"), and the
// rows (CondRowCount, Field<i>, Compare<i>, Value<i>, Flag<i>, Relative<i>, i from 0).
struct ConditionText {
  int searchType = 0;
  std::string filterExpr;
  std::vector<ConditionRow> rows;

  // Reads as the condition translation reads: missing keys give their defaults. A row count
  // below 0 reads as none.
  static ConditionText Parse(std::string_view text);
  // The row count a text claims, unchecked.
  static int ClaimedRowCount(std::string_view text);
  // Writes the condition over base, keeping base's other parameters and dropping the keys of
  // rows beyond the new count. Throws ParamTextError for a text that cannot be stored.
  std::string Write(std::string_view base) const;
  // The first text of the condition that a marker text cannot hold ("~>" or "<~"), if any.
  const std::string* Unstorable() const;

  bool operator==(const ConditionText&) const = default;
};

}  // namespace tolvaren
