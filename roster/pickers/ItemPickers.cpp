/*
 * Builds and runs the queries behind the tree and list item pickers over SetTable and SetItems.
 * Both pickers share one TPickerOptions. Its selection flags become Selected clauses, a single
 * chosen kind becomes a DBType filter, and its type letters narrow the items. The OnShowTable and
 * OnShowField callbacks then veto sets and items row by row. The tree loads all sets first and
 * then attaches every matching item to its set. The list picker loads sets and one set's items in
 * separate calls. Shown and PickerNameOf add and strip the code shown in front of a name.
 */
#include "roster/pickers/ItemPickers.h"

#include "foundation/session/DMConn.h"
#include "platform/db/Connection.h"
#include "roster/sql/SqlText.h"

namespace tolvaren {

namespace {

// The kind filter: only when exactly one kind is chosen.
std::string KindFilter(const TPickerKinds& kinds) {
  // Example: {1} gives " and DBType='1'"; an empty set or {1, 2} adds nothing, so several kinds
  // list every kind.
  if (kinds.size() != 1) return {};
  return " and DBType='" + std::to_string(*kinds.begin()) + "'";
}

// The set filter. "Unselected" is every value but "1", NULL and "" included; bracketed so that
// a kind filter after it binds to both alternatives.
std::string SetWhere(const TPickerSelection& s) {
  // The always-true clause gives a following kind filter a where to attach to.
  if (s.Selected && s.Unselected) return "where 1=1";
  if (s.Selected) return "where Selected='1'";
  return "where (Selected<>'1' or Selected is null)";
}

std::string TypeList(const std::string& fieldTypes) {
  std::string list;
  for (const char type : fieldTypes) {
    if (!list.empty()) list += ",";
    // Example: "SN" gives 'S','N'.
    list += "'" + std::string(1, type) + "'";
  }
  return list;
}

bool TypeWanted(const TPickerOptions& options, const std::string& type) {
  // Types longer than one letter never match. This recheck also filters list items, whose
  // statement has no type clause.
  return type.size() == 1 && options.FieldTypes.find(type[0]) != std::string::npos;
}

std::string Shown(const std::string& code, const std::string& name, bool codeShown) {
  return codeShown ? code + " " + name : name;
}

}  // namespace

bool TPickerOptions::ShowTable(const std::string& setID) const {
  bool show = true;
  // The handler may clear the flag; without a handler, everything is shown.
  if (OnShowTable) OnShowTable(setID, show);
  return show;
}

bool TPickerOptions::ShowField(const std::string& setID, const std::string& itemID) const {
  bool show = true;
  if (OnShowField) OnShowField(setID, itemID, show);
  return show;
}

TPickerOptions TreeFieldDefaults() {
  TPickerOptions options;
  options.SetTableOptions = {true, false};
  options.SetItemOptions = {true, false};
  // Exactly one kind, so the set statement filters on DBType '1'.
  options.DBOptions = {1};
  return options;
}

TPickerOptions ListFieldDefaults() {
  TPickerOptions options;
  options.SetTableOptions = {true, true};
  options.SetItemOptions = {true, true};
  // Seven kinds mean no kind filter at all.
  options.DBOptions = {1, 2, 3, 4, 5, 6, 7};
  return options;
}

std::string TreeSetStatement(const TPickerOptions& options) {
  if (options.SetTableOptions.Empty()) return {};
  return "select SetID,SetName,Selected from SetTable " + SetWhere(options.SetTableOptions) +
         KindFilter(options.DBOptions) + " order by SetID";
}

std::string TreeItemStatement(const TPickerOptions& options) {
  const TPickerSelection& s = options.SetItemOptions;
  if (s.Empty() || options.FieldTypes.empty()) return {};
  std::string where;
  if (s.Selected && s.Unselected)
    where = " WHERE 1=1 ";
  else if (s.Selected)
    where = " WHERE Selected='1' ";
  else
    where = " WHERE (Selected<>'1' or Selected is null) ";
  // Items carry no kind filter; they are tied to the loaded sets by SetID, and "Selected desc"
  // lists built items first within each set.
  return "Select SetID,ItemID,ItemName,Selected,ItemType from SetItems " + where +
         " AND ItemType in (" + TypeList(options.FieldTypes) + ")" +
         " order by SetID,Selected desc,ItemOrder,ItemID";
}

std::string ListSetStatement(const TPickerOptions& options) {
  if (options.SetTableOptions.Empty()) return {};
  return "select SetID,SetName from SetTable " + SetWhere(options.SetTableOptions) +
         KindFilter(options.DBOptions) + " order by SetID";
}

std::string ListItemStatement(const TPickerOptions& options, const std::string& setID) {
  const TPickerSelection& s = options.SetItemOptions;
  if (s.Empty() || options.FieldTypes.empty()) return {};
  const std::string head =
      "select ItemID,ItemName,ItemType from SetItems where SetID=" + SqlQuote(setID);
  // Each mode has its own order: both built and unbuilt sorts built first, built only follows
  // ItemOrder, unbuilt only follows ItemID.
  if (s.Selected && s.Unselected) return head + " order by Selected desc,ItemID";
  if (s.Selected) return head + " and Selected='1' order by ItemOrder";
  return head + " and (Selected<>'1' or Selected is null) order by ItemID";
}

std::vector<TPickerSet> LoadTreeSets(const TPickerOptions& options, bool dispTableID) {
  std::vector<TPickerSet> sets;
  const std::string setSql = TreeSetStatement(options);
  if (setSql.empty()) return sets;
  db::Connection& connection = DMConn().Connection();
  for (const auto& row : db::QueryAll(connection, setSql).rows) {
    TPickerSet set;
    set.SetID = row[0].AsText();
    if (!options.ShowTable(set.SetID)) continue;
    set.SetName = row[1].AsText();
    set.Built = row[2].AsText() == "1";
    set.Text = Shown(set.SetID, set.SetName, dispTableID);
    sets.push_back(std::move(set));
  }
  const std::string itemSql = TreeItemStatement(options);
  // The item query is skipped when no set survived.
  if (itemSql.empty() || sets.empty()) return sets;
  for (const auto& row : db::QueryAll(connection, itemSql).rows) {
    const std::string setID = row[0].AsText();
    TPickerSet* owner = nullptr;
    for (TPickerSet& set : sets)
      if (set.SetID == setID) owner = &set;
    // ItemType is read from column 4 and Built from column 3, following the select list's order.
    TPickerItem item{row[1].AsText(), row[2].AsText(), row[4].AsText(), row[3].AsText() == "1", {}};
    // Items whose set was not loaded, or was rejected by OnShowTable, are dropped here.
    if (!owner || !TypeWanted(options, item.ItemType) || !options.ShowField(setID, item.ItemID))
      continue;
    item.Text = Shown(item.ItemID, item.ItemName, options.DispItemID);
    owner->Items.push_back(std::move(item));
  }
  return sets;
}

std::vector<TPickerSet> LoadListSets(const TPickerOptions& options) {
  std::vector<TPickerSet> sets;
  const std::string sql = ListSetStatement(options);
  if (sql.empty()) return sets;
  for (const auto& row : db::QueryAll(DMConn().Connection(), sql).rows) {
    TPickerSet set;
    set.SetID = row[0].AsText();
    if (!options.ShowTable(set.SetID)) continue;
    set.SetName = row[1].AsText();
    // Unlike the tree, the list always shows the code in front of the set name.
    set.Text = set.SetID + " " + set.SetName;
    sets.push_back(std::move(set));
  }
  return sets;
}

std::vector<TPickerItem> LoadListItems(const TPickerOptions& options, const std::string& setID) {
  std::vector<TPickerItem> items;
  const std::string sql = ListItemStatement(options, setID);
  if (sql.empty()) return items;
  for (const auto& row : db::QueryAll(DMConn().Connection(), sql).rows) {
    // Built is not read for list items and stays false.
    TPickerItem item{row[0].AsText(), row[1].AsText(), row[2].AsText(), false, {}};
    if (!TypeWanted(options, item.ItemType) || !options.ShowField(setID, item.ItemID)) continue;
    item.Text = Shown(item.ItemID, item.ItemName, options.DispItemID);
    items.push_back(std::move(item));
  }
  return items;
}

std::string PickerNameOf(const std::string& text, bool codeShown) {
  if (!codeShown) return text;
  const std::size_t blank = text.find(' ');
  // Example: "A01 Name" gives "Name"; text with no blank is returned whole.
  return blank == std::string::npos ? text : text.substr(blank + 1);
}

}  // namespace tolvaren
