#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/rights/Privilege.h"
#include "roster/cellitems/HistoryChoice.h"
#include "roster/model/MemoryItems.h"

namespace tolvaren {

struct TvoField;
class TvoFields;
class TvoTables;

// What the designer hands the roster wizard and reads back.
class TTolvarenNewParam {
 public:
  std::string Caption;
  bool IsModify = false;
  // Ids of the chosen items, in column order.
  std::vector<std::string> Items;
  std::vector<std::string> SortFieldIDs;
  std::vector<std::string> SortWays;
  int Spare = 0;
  std::string Name = "未命名花名册";
  bool IsPublic = true;
  // A new roster: the listed roster of the same name the user said to replace, else 0.
  int ReplaceMCID = 0;
  TvoFields* Fields = nullptr;  // not owned

  void Assign(const TTolvarenNewParam& source) { *this = source; }
};

// The roster wizard without its widgets. It works on copies: the chosen items, their
// definitions and the parameter object change only here until Commit, so a cancelled wizard
// changes nothing. The chosen texts, ids and definitions are one list, so they stay parallel.
//
// In modify mode the chosen items are the field definitions (kind 0) of the data row in column
// order; Commit replaces exactly those. Totals, formulas, parameters and other cells are never
// read, moved or removed.
class TRosterWizard {
 public:
  // items is the roster's definition list; dataRow the first row of its data band. The items
  // offered and taken are those rights allow; a definition of the roster kept as it was stored
  // stays as it is.
  TRosterWizard(const TTolvarenNewParam& param, TMCMemoryItems& items, TvoFields& fields,
                TvoTables& tables, int dataRow, const ItemRights& rights);

  const ItemRights& Rights() const { return rights_; }

  TTolvarenNewParam& Working() { return working_; }
  const TTolvarenNewParam& Working() const { return working_; }

  // ---- First page: the chosen items.
  int Count() const { return static_cast<int>(entries_.size()); }
  // The entry's text in the chosen list: "ItemID ItemName".
  const std::string& Text(int index) const { return entries_.at(index).text; }
  bool IsChosen(const std::string& itemID) const;
  // Appends a new definition per id the catalogue knows (others are skipped): an empty
  // condition, the last record (count 1).
  void Choose(const std::vector<std::string>& itemIDs);
  void Remove(const std::vector<int>& selected);
  // Moves the selected entries one place; the new selection. Nothing moves when the first
  // (last) entry is selected; no selection is refused with a message.
  std::vector<int> MoveUp(const std::vector<int>& selected);
  std::vector<int> MoveDown(const std::vector<int>& selected);
  // Next from the first page: refused with a message when nothing is chosen.
  bool LeaveSelection();

  // ---- Second page: each entry's expression and history choice.
  // The item's name (the caption in the list view) and its reference "[set.item]".
  std::string ItemName(int index) const;
  std::string Reference(int index) const;
  // The editor's content for an entry: its expression (the reference when empty) and choice.
  THistoryChoice Load(int index) const;
  void Save(int index, const THistoryChoice& choice);
  // The message of a failed check of the entry's expression and condition, or empty: the
  // expression's own check, then the rights, unless both are as the roster stored them.
  std::string Validate(int index, const THistoryChoice& choice);
  // The history controls apply: the expression names a set that is neither main set.
  bool HistoryEnabled(const std::string& expr);

  // ---- Third page.
  // The "公用" choice exists in the roster module alone: the PX and ZP modules store private
  // rosters, so their wizard neither offers nor keeps it.
  static bool PublicOffered();
  // The refusal of the trimmed name (blank, or too long for the name column), else empty.
  static std::string CheckName(const std::string& name);

  // On OK: the definitions into the roster's list at the data row, in order from column 1 (a
  // column whose cell holds a definition of another kind is passed over); Working().Items
  // then holds the ids in that order. The columns the entries got.
  std::vector<int> Commit();
  // After Commit: the columns that held one of the wizard's definitions and hold none now.
  const std::vector<int>& EmptiedColumns() const { return emptied_; }
  // After Commit: the columns whose definition names the item it named before; their captions
  // are the user's and stay.
  const std::vector<int>& KeptColumns() const { return kept_; }

 private:
  struct Entry {
    std::string itemID;  // empty for a definition whose expression names no known item
    std::string text;
    std::unique_ptr<TMCConditionItem> def;
    // As the roster stored them (modify mode); a new entry has none.
    std::optional<std::pair<std::string, std::string>> storedItems;
  };
  Entry MakeEntry(const std::string& itemID) const;
  std::string ItemText(const std::string& itemID) const;
  // "[" + set name (the set id when the set is unknown) + "." + item name + "]".
  std::string ReferenceOf(const TvoField& field) const;
  void SyncItems();

  TTolvarenNewParam working_;
  TMCMemoryItems& items_;
  TvoFields& fields_;
  TvoTables& tables_;
  int dataRow_;
  ItemRights rights_;
  std::vector<Entry> entries_;
  std::vector<int> emptied_;
  std::vector<int> kept_;
  // Modify mode: the item each data-row field definition named when the wizard opened, by column.
  std::map<int, std::string> openedItems_;
  bool mainSetsRead_ = false;
  TMainSetNames mainSets_;
};

}  // namespace tolvaren
