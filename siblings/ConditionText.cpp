/*
 * Converts a search condition between its key/value parameter text and the ConditionText struct.
 * Parse reads each key with a default, so missing keys never fail. Write lays the condition over
 * an existing text, keeping that text's other keys and deleting keys of rows it no longer has.
 * Unstorable finds the first text field that CanStore rejects.
 */
#include "siblings/ConditionText.h"

#include <algorithm>

#include "foundation/texts/QXParamVarList.h"

namespace tolvaren {

namespace {
// Builds a per-row key, e.g. Key("Field", 2) gives "Field2".
std::string Key(const char* name, int i) {
  return name + std::to_string(i);
}
}  // namespace

int ConditionText::ClaimedRowCount(std::string_view text) {
  return TQXParamVarList(text).GetInteger("CondRowCount", 0);
}

ConditionText ConditionText::Parse(std::string_view text) {
  const TQXParamVarList list(text);
  ConditionText c;
  c.searchType = list.GetInteger("SearchType", 0);
  c.filterExpr = list.GetString("FilterExpr", "");
  // A negative claim such as CondRowCount -3 reads as no rows, so reserve and the loop never see a
  // negative count.
  const int count = std::max(0, list.GetInteger("CondRowCount", 0));
  c.rows.reserve(count);
  for (int i = 0; i < count; ++i) {
    ConditionRow row;
    row.compare = list.GetString(Key("Compare", i), "");
    row.value = list.GetString(Key("Value", i), "");
    row.flag = list.GetInteger(Key("Flag", i), 0);
    row.field = list.GetString(Key("Field", i), "");
    row.relative = list.GetString(Key("Relative", i), "and");
    c.rows.push_back(std::move(row));
  }
  return c;
}

std::string ConditionText::Write(std::string_view base) const {
  TQXParamVarList list(base);
  // The old count must be read before CondRowCount is overwritten below; it says which stale row
  // keys to delete.
  const int oldCount = std::max(0, list.GetInteger("CondRowCount", 0));
  list.SetInteger("SearchType", searchType);
  list.SetString("FilterExpr", filterExpr);
  list.SetInteger("CondRowCount", static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int n = static_cast<int>(i);
    list.SetString(Key("Field", n), rows[i].field);
    list.SetString(Key("Compare", n), rows[i].compare);
    list.SetString(Key("Value", n), rows[i].value);
    list.SetInteger(Key("Flag", n), rows[i].flag);
    list.SetString(Key("Relative", n), rows[i].relative);
  }
  // E.g. a base with 5 rows and 3 new rows: the keys of indices 3 and 4 are deleted.
  for (int i = static_cast<int>(rows.size()); i < oldCount; ++i)
    for (const char* name : {"Field", "Compare", "Value", "Flag", "Relative"})
      list.Delete(Key(name, i));
  return list.GetText();
}

// The pointer aims into this object and is valid only while it lives unchanged. filterExpr is
// checked first, then each row's relative, field, compare and value in that order; flag is an
// integer and is not checked.
const std::string* ConditionText::Unstorable() const {
  if (!TQXParamVarList::CanStore(filterExpr)) return &filterExpr;
  for (const auto& row : rows)
    for (const std::string* s : {&row.relative, &row.field, &row.compare, &row.value})
      if (!TQXParamVarList::CanStore(*s)) return s;
  return nullptr;
}

}  // namespace tolvaren
