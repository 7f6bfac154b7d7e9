#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QFrame>

#include "roster/pickers/ItemPickers.h"

class QComboBox;
class QListWidget;

namespace tolvaren {

class TvoDCTree;
class TDCTreeNode;

// What a node of the item tree stands for.
struct TFieldNodeRecord {
  static constexpr std::uint8_t kItem = 1;
  static constexpr std::uint8_t kSet = 2;
  std::uint8_t Kind = 0;
  std::string Code;  // ItemID or SetID
};

// A tree of the information sets with their items.
class TfamTreeField : public QFrame {
  Q_OBJECT
 public:
  explicit TfamTreeField(QWidget* parent = nullptr);
  ~TfamTreeField() override;

  TPickerOptions Options = TreeFieldDefaults();
  bool DispTableID = true;
  bool ShowItemCheckBox = false;

  TvoDCTree* voTree() const { return m_tree; }
  // Fills the tree; query failures raise.
  void LoadTree();
  // True when the selected node is an item; the outputs are left alone otherwise.
  bool GetSelectedItem(std::string& SetID, std::string& SetName, std::string& ItemName,
                       std::string& ItemID) const;
  // The record of a node of this tree, or null.
  const TFieldNodeRecord* Record(const TDCTreeNode* node) const;

 private:
  // One set open at a time.
  void CollapseOthers(TDCTreeNode* expanded);

  TvoDCTree* m_tree;
  std::vector<std::unique_ptr<TFieldNodeRecord>> m_records;
};

// A set combo box above a multi-select item list, with the codes kept parallel to both.
class TfamListField : public QFrame {
  Q_OBJECT
 public:
  explicit TfamListField(QWidget* parent = nullptr);

  TPickerOptions Options = ListFieldDefaults();

  QComboBox* cboTables() const { return m_tables; }
  QListWidget* lstItems() const { return m_items; }
  const std::vector<std::string>& TableIDs() const { return m_tableIDs; }
  const std::vector<std::string>& ItemIDs() const { return m_itemIDs; }

  // The sets, then the items of the first; query failures raise.
  void LoadTables();
  void LoadItems(const std::string& SetID);
  // The items of the set on show again (after the owner changed what OnShowField admits).
  void RefreshItems();
  std::string CurrentSetID() const;
  // The codes and texts of the selected entries (the current one without multi-selection).
  void GetSelected(std::vector<std::string>& IDs, std::vector<std::string>& Names) const;

 private:
  QComboBox* m_tables;
  QListWidget* m_items;
  std::vector<std::string> m_tableIDs;
  std::vector<std::string> m_itemIDs;
  bool m_loading = false;
};

}  // namespace tolvaren
