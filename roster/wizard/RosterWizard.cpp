/*
 * Keeps an editable copy of a roster's data-row field definitions as a list of entries, each
 * holding an item id, its list text, an owned copy of the definition and, in modify mode, the
 * expression and condition as first loaded. The constructor fills the list from the kind-0
 * definitions on the data row in column order. Choose, Remove and the Move methods edit the list,
 * and each ends with SyncItems, which mirrors the ids into working_.Items. Load, Save and Validate
 * work on each entry's own copy. Only Commit touches the shared items list, and EmptiedColumns and
 * KeptColumns hold results only after it has run.
 */
#include "roster/wizard/RosterWizard.h"

#include <algorithm>

#include "foundation/catalogue/VoFields.h"
#include "foundation/seams/UiHost.h"
#include "platform/text/Ascii.h"
#include "roster/model/RosterName.h"
#include "roster/session/ModuleMode.h"
#include "roster/sql/SqlText.h"
#include "script/formula/VUVFormula.h"

namespace tolvaren {

namespace {

// Shows text as an information message through the current UI host. MoveUp, MoveDown and
// LeaveSelection use it to refuse an action.
void Inform(const std::string& text) {
  CurrentUiHost().ShowMessage(text, "提示", MessageIcon::Information);
}

// The item a definition's expression names first, or empty.
std::string FirstItemOf(const std::string& expr, TvoTables& tables, TvoFields& fields) {
  TvoVUVFormula formula(tables, fields);
  std::string text = expr;
  if (!formula.TranslateFormula(text) || formula.ItemList.empty()) return {};
  const std::string& first = formula.ItemList.front();
  const std::size_t dot = first.find('.');
  // Items come back qualified as set.item, and only the part after the first dot is kept, so "S.X"
  // gives "X". An item without a dot is returned whole.
  return dot == std::string::npos ? first : first.substr(dot + 1);
}

}  // namespace

TRosterWizard::TRosterWizard(const TTolvarenNewParam& param, TMCMemoryItems& items,
                             TvoFields& fields, TvoTables& tables, int dataRow,
                             const ItemRights& rights)
    : working_(param),
      items_(items),
      fields_(fields),
      tables_(tables),
      dataRow_(dataRow),
      rights_(rights) {
  // Where PublicOffered is false, the public flag is forced off before any page reads it.
  if (!PublicOffered()) working_.IsPublic = false;
  // A new roster starts with no chosen items, whatever the parameter held.
  if (!working_.IsModify) {
    working_.Items.clear();
    return;
  }
  std::vector<const TMCConditionItem*> defs;
  for (const auto& item : items_)
    if (item->Row == dataRow_ && item->MemoryType() == 0)
      defs.push_back(static_cast<const TMCConditionItem*>(item.get()));
  // A stable sort keeps the list order of definitions that share a column.
  std::stable_sort(defs.begin(), defs.end(),
                   [](const auto* a, const auto* b) { return a->Col < b->Col; });
  for (const TMCConditionItem* def : defs) {
    Entry entry;
    entry.def = std::make_unique<TMCConditionItem>();
    entry.def->Assign(*def);
    entry.itemID = FirstItemOf(def->FieldExpr, tables_, fields_);
    // The upper-cased id is recorded before the catalogue check, so Commit can also compare ids
    // the catalogue does not know.
    openedItems_[def->Col] = ascii::Upper(entry.itemID);
    // An unknown id is cleared, so the entry shows its definition's display text instead.
    if (!fields_.FindByID(entry.itemID)) entry.itemID.clear();
    entry.def->ItemID = entry.itemID;
    entry.text = entry.itemID.empty() ? MemoryItemDisplayText(*def) : ItemText(entry.itemID);
    entries_.push_back(std::move(entry));
    // Load reads from the copy just pushed, which is why the entry is appended first. Keeping this
    // choice as storedItems lets Validate skip the rights check for an unchanged definition.
    const THistoryChoice stored = Load(Count() - 1);
    entries_.back().storedItems.emplace(stored.Expr, stored.Condition);
  }
  SyncItems();
}

std::string TRosterWizard::ItemText(const std::string& itemID) const {
  const TvoField* field = fields_.FindByID(itemID);
  return field ? field->ItemID + " " + field->ItemName : itemID;
}

// Entries with an unknown item contribute an empty id, which ApplyWizardResult skips when it looks
// up names.
void TRosterWizard::SyncItems() {
  working_.Items.clear();
  for (const Entry& entry : entries_) working_.Items.push_back(entry.itemID);
}

bool TRosterWizard::IsChosen(const std::string& itemID) const {
  for (const Entry& entry : entries_)
    if (ascii::EqualsNoCase(entry.itemID, itemID)) return true;
  return false;
}

// The id must be one fields_ knows, because field is dereferenced unchecked; Choose guarantees
// this. Column 1 is provisional, and Commit assigns the real one.
TRosterWizard::Entry TRosterWizard::MakeEntry(const std::string& itemID) const {
  const TvoField* field = fields_.FindByID(itemID);
  Entry entry;
  entry.itemID = field->ItemID;
  entry.text = ItemText(field->ItemID);
  entry.def = std::make_unique<TMCConditionItem>();
  entry.def->Row = dataRow_;
  entry.def->Col = 1;
  entry.def->ItemID = field->ItemID;
  entry.def->HisType = kHisFirstN;
  entry.def->HisPosValue = 1;
  entry.def->FieldExpr = ReferenceOf(*field);
  return entry;
}

// IsChosen sees each entry as it is appended, so an id repeated within itemIDs is added only once.
void TRosterWizard::Choose(const std::vector<std::string>& itemIDs) {
  for (const std::string& id : itemIDs) {
    if (!fields_.FindByID(id) || IsChosen(id)) continue;
    entries_.push_back(MakeEntry(id));
  }
  SyncItems();
}

void TRosterWizard::Remove(const std::vector<int>& selected) {
  std::vector<int> sorted = selected;
  // Erasing from the highest index down keeps the indices still to be erased valid. For example,
  // {3,1} removes 3 and then 1. Out-of-range indices are ignored.
  std::sort(sorted.rbegin(), sorted.rend());
  for (int index : sorted)
    if (index >= 0 && index < Count()) entries_.erase(entries_.begin() + index);
  SyncItems();
}

std::vector<int> TRosterWizard::MoveUp(const std::vector<int>& selected) {
  if (selected.empty()) {
    Inform("先选择已选指标");
    return selected;
  }
  std::vector<int> sorted = selected;
  std::sort(sorted.begin(), sorted.end());
  if (sorted.front() <= 0) return sorted;
  // Processing in ascending order moves a block intact. With {2,3}, entry 2 swaps with 1, then 3
  // swaps with 2, and the result is {1,2}.
  for (int& index : sorted) {
    std::swap(entries_[index], entries_[index - 1]);
    --index;
  }
  SyncItems();
  return sorted;
}

std::vector<int> TRosterWizard::MoveDown(const std::vector<int>& selected) {
  if (selected.empty()) {
    Inform("先选择已选指标");
    return selected;
  }
  std::vector<int> sorted = selected;
  // Descending order lets a block move down as one. With {1,2}, entry 2 swaps with 3, then 1 swaps
  // with 2, and after the final sort the result is {2,3}.
  std::sort(sorted.rbegin(), sorted.rend());
  // When the last entry is selected, an unsorted copy of the selection is returned.
  if (sorted.front() >= Count() - 1) return {selected.begin(), selected.end()};
  for (int& index : sorted) {
    std::swap(entries_[index], entries_[index + 1]);
    ++index;
  }
  SyncItems();
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

bool TRosterWizard::LeaveSelection() {
  if (entries_.empty()) {
    Inform("未定义已选指标");
    return false;
  }
  return true;
}

std::string TRosterWizard::ItemName(int index) const {
  const Entry& entry = entries_.at(index);
  const TvoField* field = fields_.FindByID(entry.itemID);
  // If the catalogue lacks the item, the list text is used.
  return field ? field->ItemName : entry.text;
}

std::string TRosterWizard::Reference(int index) const {
  const Entry& entry = entries_.at(index);
  const TvoField* field = fields_.FindByID(entry.itemID);
  // An entry with an unknown item falls back to its definition's own expression.
  return field ? ReferenceOf(*field) : entry.def->FieldExpr;
}

std::string TRosterWizard::ReferenceOf(const TvoField& field) const {
  const TvoTable* table = tables_.FindByID(field.SetID);
  return "[" + (table ? table->SetName : field.SetID) + "." + field.ItemName + "]";
}

THistoryChoice TRosterWizard::Load(int index) const {
  THistoryChoice choice = HistoryChoiceOf(*entries_.at(index).def);
  if (choice.Expr.empty()) choice.Expr = Reference(index);
  return choice;
}

void TRosterWizard::Save(int index, const THistoryChoice& choice) {
  // This writes only the entry's copy. The roster's list stays unchanged until Commit.
  WriteHistoryChoice(choice, *entries_.at(index).def);
}

std::string TRosterWizard::Validate(int index, const THistoryChoice& choice) {
  if (std::string error = ValidateExpression(choice.Expr, tables_, fields_, /*historyMode=*/true);
      !error.empty())
    return error;
  const auto& stored = entries_.at(index).storedItems;
  // Unchanged stored definitions pass without the rights check. New entries have no stored value
  // and are always checked.
  if (stored && stored->first == choice.Expr && stored->second == choice.Condition) return {};
  return ItemOutsideRights(choice.Expr, choice.Condition, tables_, fields_, rights_);
}

bool TRosterWizard::HistoryEnabled(const std::string& expr) {
  const std::string set = FirstSetName(expr);
  if (set.empty()) return false;
  // The main set names are read once, on the first call that names a set, and then cached for the
  // wizard's lifetime.
  if (!mainSetsRead_) {
    mainSets_ = ReadMainSetNames();
    mainSetsRead_ = true;
  }
  return !ascii::EqualsNoCase(set, mainSets_.Person) && !ascii::EqualsNoCase(set, mainSets_.Unit);
}

bool TRosterWizard::PublicOffered() {
  return CurrentModuleMode() == ModuleMode::Roster;
}

std::string TRosterWizard::CheckName(const std::string& name) {
  return RosterNameRefusal(TrimBlanks(name), "请输入花名册名称!");
}

std::vector<int> TRosterWizard::Commit() {
  // The field definitions of the data row are the wizard's: they go, and the entries take
  // their place from column 1.
  std::vector<int> before;
  // Walking backwards keeps Delete(i) from shifting items that have not been visited yet.
  for (int i = static_cast<int>(items_.Count()) - 1; i >= 0; --i) {
    const TMCMemoryItem* item = items_[i];
    if (item->Row != dataRow_ || item->MemoryType() != 0) continue;
    before.push_back(item->Col);
    items_.Delete(i);
  }
  std::vector<int> columns;
  int col = 1;
  for (const Entry& entry : entries_) {
    while (items_.Find(dataRow_, col)) ++col;
    auto def = std::make_unique<TMCConditionItem>();
    def->Assign(*entry.def);
    def->Row = dataRow_;
    def->Col = col;
    items_.Add(std::move(def));
    columns.push_back(col++);
  }
  kept_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const auto opened = openedItems_.find(columns[i]);
    if (opened == openedItems_.end() || opened->second.empty()) continue;
    // Kept is judged by column. An item that moved to another column does not count as kept there.
    if (ascii::Upper(FirstItemOf(entries_[i].def->FieldExpr, tables_, fields_)) == opened->second)
      kept_.push_back(columns[i]);
  }
  emptied_.clear();
  // A column is emptied when it held a definition before and receives none now.
  for (int old : before)
    if (std::find(columns.begin(), columns.end(), old) == columns.end()) emptied_.push_back(old);
  std::sort(emptied_.begin(), emptied_.end());
  SyncItems();
  return columns;
}

}  // namespace tolvaren
