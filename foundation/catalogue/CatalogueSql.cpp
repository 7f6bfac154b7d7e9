/*
 * Builds the SQL text that loads the item catalogue and its sets, filtered by selection state and
 * set kind, and the query that looks items up by code. The load builders give no statement when
 * the flags leave nothing to load.
 */
#include "foundation/catalogue/CatalogueSql.h"

#include "foundation/utils/QXUtilsMgr.h"

namespace tolvaren::catalogue_sql {

std::optional<std::string> LoadFieldsStatement(bool selected, bool notSelected, bool personSets,
                                               bool unitSets) {
  std::string selection;
  // Both selection flags set leaves selection empty, which later drops the where clause.
  if (selected && !notSelected)
    selection = "SetItems.Selected='1'";
  else if (notSelected && !selected)
    selection = "(SetItems.Selected<>'1' or SetItems.Selected is null)";
  else if (!selected && !notSelected)
    return std::nullopt;

  std::string kind;
  if (personSets && unitSets)
    kind = "(DBType='1' or DBType='2')";
  else if (personSets)
    kind = "DBType='1'";
  else if (unitSets)
    kind = "DBType='2'";
  else
    return std::nullopt;

  // With both selection states the set kind is not filtered either: every item is loaded.
  const std::string where = selection.empty() ? "" : " where " + selection + " and " + kind;
  // Example: selected only with person sets gives " where SetItems.Selected='1' and DBType='1'"
  // before the order by.
  return "Select SetItems.SetID, ItemID, ItemName, ItemType, CodeID, ItemLen, "
         "ItemDecimal,DispWidth from SetItems left join SetTable on "
         "SetItems.SetID=SetTable.SetID " +
         where +
         " order by setitems.setid, SetItems.Selected desc, setitems.itemorder "
         ",setitems.itemid";
}

std::optional<std::string> LoadTablesStatement(bool selected, bool notSelected, bool personSets,
                                               bool unitSets) {
  // Unlike the fields statement, each filter here is added on its own; with both selection flags
  // and only person sets the text is "... where 1=1 and DBType='1' order by SetID".
  if ((!selected && !notSelected) || (!personSets && !unitSets)) return std::nullopt;
  // "1=1" lets each filter below be appended with " and".
  std::string sql = "select SetID,SetName,DBType from SetTable where 1=1";
  if (selected && !notSelected) sql += " and Selected='1'";
  if (notSelected && !selected) sql += " and IsNull(Selected,'')<>'1'";
  if (personSets && !unitSets) sql += " and DBType='1'";
  if (unitSets && !personSets) sql += " and DBType='2'";
  return sql + " order by SetID";
}

std::string CheckItemIDsStatement(const std::vector<std::string>& ids) {
  std::string codes;
  for (const auto& id : ids) {
    if (!codes.empty()) codes += ',';
    // Each code is quoted as an SQL literal, with commas between codes.
    codes += UtilsMgr().StrUtils.QuotedStr(id, '\'');
  }
  return "Select SetName,SetID,ItemName,ItemID, Selected from View_SM_SetItems  where ItemID in "
         "(" +
         codes + ") order by SetID,ItemID";
}

}  // namespace tolvaren::catalogue_sql
