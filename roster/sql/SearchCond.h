#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/utils/DateFormat.h"
#include "roster/sql/SqlText.h"

namespace tolvaren {

class TvoFields;
struct TvoField;
class TvoStringVar;

// The row count of a stored sort order text (CondRowCount, then FieldID<i> and SortWay<i> for
// each row); 0 and below read no rows. Throws ConditionError for a count no sort order has,
// which a reader would otherwise walk for minutes or hold in memory.
std::int64_t SortRowCount(const TvoStringVar& text);

// One row of a search condition as the search dialogs store it.
struct TFilterRow {
  std::string Relative;  // "and" / "or": joins the row to the previous one in sequential mode
  std::string Field;     // item code
  std::string Compare;   // "=", ">", "<", ">=", "<=", "<>", "like" or " like "
  std::string Value;
  int Flag = 0;  // date mode of a date item: 8, 9, 10 ages, anything else a date form
};

class TFilterConditions {
 public:
  std::vector<TFilterRow> Rows;
};

// A search condition text turned into SQL predicates over bare item codes. Every text taken
// from the condition goes into the SQL as a quoted literal, a number checked to be one, or an
// operator of the known set; anything else raises ConditionError.
class TSearchCond : public TFilterConditions {
 public:
  // StartDate and EndDate are today, from the session's clock.
  explicit TSearchCond(const TvoFields& fields);
  TSearchCond(const TvoFields& fields, DateTime today);

  const TvoFields& Fields;
  std::string FilterExpr;  // UTF-8; scanned character by character
  int SearchType = 0;
  DateTime EndDate;
  DateTime StartDate;

  // Replaces the rows and FilterExpr with those of the text. Throws ConditionError for a text
  // whose values cannot have been stored as they read (a value holding "<~" or "~>"), or whose
  // row count is no sensible number (below 0 or above the dialog's rows).
  void LoadConditionText(std::string_view text);

  // Expression mode: the predicate of row rowNo (from 1), in brackets; empty when the row's item
  // is not in the catalogue.
  std::string ConditionRowToSQL(int rowNo) const;
  // Expression mode: the rows combined by FilterExpr.
  std::string ConditionExprToSQL() const;
  // Sequential mode: the rows joined by their connectives; empty without rows.
  std::string SequentialConditionToSQL() const;
  // The predicate of a date item with a non-empty value; empty for an item of another type.
  std::string DateConditionToSQL(const TvoField& field, std::string_view compare,
                                 std::string_view value, int flag) const;

 private:
  std::string RowPredicate(const TFilterRow& row, bool namesToCodes) const;
};

// The WHERE text of a condition text (no "where"); empty for a blank text.
std::string ConditionTextToWhere(std::string_view text, const TvoFields& fields);
// The statement selecting the persons a condition text matches: "select A01.PersonID " (idOnly)
// or "select A01.* ", the joins of the condition's items (every history record with
// searchHistory, else only the latest one), and the WHERE text or " where 1=1".
std::string ConditionTextToPersonSQL(std::string_view text, const TvoFields& fields, bool idOnly,
                                     bool searchHistory);
// Throws ConditionError naming the row when a row of the condition text names no item, an item
// the catalogue lacks, or an item of another set than setID (a cell's history condition reads
// the records of its item's set alone). Faults of the text itself as LoadConditionText.
void CheckConditionItemsOfSet(std::string_view text, const TvoFields& fields,
                              std::string_view setID);
// Adds the non-blank item codes of the text's rows to list (cleared first with clear), then sorts
// the whole list without regard to case and keeps one of each code.
void GetConditionFieldIDs(std::string_view text, std::vector<std::string>& list, bool clear);

// Empty when every parameter value of the marker text can be stored and read back as it is;
// otherwise a message naming the offending parameter. what names the text ("查询条件").
std::string CheckStoredText(std::string_view text, std::string_view what);

}  // namespace tolvaren
