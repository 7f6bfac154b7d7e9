#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tolvaren {

// Which sets or items a picker lists: built ones (Selected = "1"), the others, or both. Neither
// lists nothing.
struct TPickerSelection {
  bool Selected = true;
  bool Unselected = false;
  bool Empty() const { return !Selected && !Unselected; }
};

// Set kinds as DBType numbers: 1 person, 2 unit, 3 job, and up to 7 for the list picker.
using TPickerKinds = std::set<int>;

// Asked per set or item before it is listed; AShowIt arrives true.
using TShowTableEvent = std::function<void(const std::string& ATableID, bool& AShowIt)>;
using TShowFieldEvent =
    std::function<void(const std::string& ATableID, const std::string& AFieldID, bool& AShowIt)>;

// The options both pickers share.
struct TPickerOptions {
  TPickerSelection SetTableOptions;
  TPickerSelection SetItemOptions;
  // The kind filter applies only when exactly one kind is chosen.
  TPickerKinds DBOptions;
  // Item type letters of S, N, D, M, C.
  std::string FieldTypes = "SNDMC";
  bool DispItemID = true;
  TShowTableEvent OnShowTable;
  TShowFieldEvent OnShowField;

  bool ShowTable(const std::string& setID) const;
  bool ShowField(const std::string& setID, const std::string& itemID) const;
};

// The tree picker's defaults: built person sets and their built items, codes shown.
TPickerOptions TreeFieldDefaults();
// The list picker's defaults: every set and item of every kind.
TPickerOptions ListFieldDefaults();

// The statements the pickers run; empty when the options list nothing, so no statement runs.
std::string TreeSetStatement(const TPickerOptions& options);
std::string TreeItemStatement(const TPickerOptions& options);
std::string ListSetStatement(const TPickerOptions& options);
std::string ListItemStatement(const TPickerOptions& options, const std::string& setID);

struct TPickerItem {
  std::string ItemID;
  std::string ItemName;
  std::string ItemType;
  bool Built = false;
  // "ItemID ItemName" with DispItemID, else the name.
  std::string Text;
};

struct TPickerSet {
  std::string SetID;
  std::string SetName;
  bool Built = false;
  std::string Text;
  std::vector<TPickerItem> Items;
};

// The tree's content through the call's data module: the sets OnShowTable admits, each with
// its items of the chosen types that OnShowField admits. dispTableID shows "SetID SetName".
// Query failures raise.
std::vector<TPickerSet> LoadTreeSets(const TPickerOptions& options, bool dispTableID);

// The list picker's combo box: "SetID SetName" per admitted set, no items.
std::vector<TPickerSet> LoadListSets(const TPickerOptions& options);
// The list picker's items of one set.
std::vector<TPickerItem> LoadListItems(const TPickerOptions& options, const std::string& setID);

// The text after the first blank when the code is shown in front, else the whole text.
std::string PickerNameOf(const std::string& text, bool codeShown);

}  // namespace tolvaren
