/*
 * Two picker frames over the picker queries: a read-only tree of sets with their items, and a set
 * combo box over an item list. In the tree, each node's data is the address of a TFieldNodeRecord
 * owned by m_records, so LoadTree rebuilds nodes and records together and Record maps a node back
 * by comparing addresses. GetSelectedItem reads the selected item's record and its parent set's
 * record. The list frame keeps m_tableIDs and m_itemIDs parallel to the combo and list rows;
 * LoadTables fills the combo while m_loading silences the index handler, then loads the first
 * set's items, and later combo changes reload the items.
 */
#include "roster/ui/pickers/ItemPickerFrames.h"

#include <QComboBox>
#include <QListWidget>
#include <QVBoxLayout>

#include "controls/tree/TreeView.h"
#include "foundation/seams/UiHost.h"
#include "qtui/ModuleImages.h"
#include "roster/ui/UiText.h"

namespace tolvaren {

TfamTreeField::TfamTreeField(QWidget* parent) : QFrame(parent), m_tree(new TvoDCTree(this)) {
  setObjectName(QStringLiteral("famField"));
  m_tree->setObjectName(QStringLiteral("voTree"));
  m_tree->SetImages(&ImageListEdit());
  m_tree->SetReadOnly(true);
  // The chosen set stays marked while the user types the expression beside the tree.
  m_tree->SetHideSelection(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_tree);
  // Every expansion reaches CollapseOthers, which acts only when the expanded node is a top-level
  // set.
  m_tree->OnExpanded = [this](TDCTreeCore&, TDCTreeNode* node) { CollapseOthers(node); };
}

TfamTreeField::~TfamTreeField() {
  // The nodes point at the records: they go first.
  m_tree->Items().Clear();
}

void TfamTreeField::LoadTree() {
  // The busy cursor lasts for the whole load, including the path that rethrows.
  BusyCursor busy(CurrentUiHost());
  TDCTreeNodes& nodes = m_tree->Items();
  nodes.BeginUpdate();
  // Nodes are cleared before the records, so no node keeps the address of a freed record.
  nodes.Clear();
  m_records.clear();
  try {
    // The check box type is read on each load, so a change to ShowItemCheckBox shows only after
    // the next LoadTree.
    m_tree->SetCheckBoxesType(ShowItemCheckBox ? ctCustom : ctNone);
    for (const TPickerSet& set : LoadTreeSets(Options, DispTableID)) {
      // The record is pushed before its node is made, and the node keeps m_records.back()'s
      // address; the unique_ptr keeps that address fixed as the vector grows.
      m_records.push_back(
          std::make_unique<TFieldNodeRecord>(TFieldNodeRecord{TFieldNodeRecord::kSet, set.SetID}));
      TDCTreeNode* setNode = nodes.AddNode(nullptr, ToQString(set.Text), amChildLast,
                                           reinterpret_cast<std::intptr_t>(m_records.back().get()));
      const int setImage = set.Built ? EditImage::SetBuilt : EditImage::SetUnbuilt;
      setNode->SetImageIndex(setImage);
      // The same index for the normal and the selected image keeps the icon unchanged when the
      // node is selected.
      setNode->SetSelectedIndex(setImage);
      for (const TPickerItem& item : set.Items) {
        m_records.push_back(std::make_unique<TFieldNodeRecord>(
            TFieldNodeRecord{TFieldNodeRecord::kItem, item.ItemID}));
        TDCTreeNode* itemNode =
            nodes.AddNode(setNode, ToQString(item.Text), amChildLast,
                          reinterpret_cast<std::intptr_t>(m_records.back().get()));
        const int itemImage = item.Built ? EditImage::ItemBuilt : EditImage::ItemUnbuilt;
        itemNode->SetImageIndex(itemImage);
        itemNode->SetSelectedIndex(itemImage);
        // Only item nodes get a check box; set nodes never do.
        if (ShowItemCheckBox) itemNode->SetNodeType(ntCheckBox);
      }
    }
  } catch (...) {
    // EndUpdate is paired with BeginUpdate on the failing path too, before the error goes on to
    // the caller.
    nodes.EndUpdate();
    throw;
  }
  nodes.EndUpdate();
}

const TFieldNodeRecord* TfamTreeField::Record(const TDCTreeNode* node) const {
  if (!node) return nullptr;
  // A linear search over every record; a node whose data matches none, such as one from another
  // tree, gives null.
  for (const auto& record : m_records)
    if (reinterpret_cast<std::intptr_t>(record.get()) == node->Data()) return record.get();
  return nullptr;
}

bool TfamTreeField::GetSelectedItem(std::string& SetID, std::string& SetName, std::string& ItemName,
                                    std::string& ItemID) const {
  TDCTreeNode* node = m_tree->Selected();
  const TFieldNodeRecord* record = Record(node);
  // A set node, no selection or an unknown node ends here with the outputs untouched.
  if (!record || record->Kind != TFieldNodeRecord::kItem) return false;
  const TFieldNodeRecord* setRecord = Record(node->Parent());
  if (!setRecord) return false;
  SetID = setRecord->Code;
  // The name comes from the shown text through PickerNameOf, given the same DispTableID flag that
  // LoadTreeSets used to build that text.
  SetName = PickerNameOf(ToStdString(node->Parent()->Text()), DispTableID);
  ItemID = record->Code;
  ItemName = PickerNameOf(ToStdString(node->Text()), Options.DispItemID);
  return true;
}

void TfamTreeField::CollapseOthers(TDCTreeNode* expanded) {
  // Null, or a node with a parent (an item), does nothing; otherwise every other expanded
  // top-level node is collapsed.
  if (!expanded || expanded->Parent()) return;
  for (TDCTreeNode* node = m_tree->Items().GetFirstNode(); node; node = node->GetNextSibling())
    if (node != expanded && node->Expanded()) node->Collapse(false);
}

// ---------------------------------------------------------------- list picker

TfamListField::TfamListField(QWidget* parent)
    : QFrame(parent), m_tables(new QComboBox(this)), m_items(new QListWidget(this)) {
  setObjectName(QStringLiteral("famAllItems"));
  m_tables->setObjectName(QStringLiteral("cboTables"));
  m_items->setObjectName(QStringLiteral("lstItems"));
  m_items->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_tables);
  layout->addWidget(m_items, 1);
  // While LoadTables fills the combo, m_loading stops this handler; an index of -1 or one past
  // m_tableIDs loads an empty set, which only clears the list.
  connect(m_tables, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_loading) return;
    try {
      LoadItems(index >= 0 && index < static_cast<int>(m_tableIDs.size()) ? m_tableIDs[index]
                                                                          : std::string());
    } catch (const std::exception& e) {
      CurrentUiHost().ShowMessage(e.what(), "提示", MessageIcon::Warning);
    }
  });
}

void TfamListField::LoadTables() {
  // The sets are queried before anything is cleared, so a failing query leaves the combo and list
  // as they were.
  std::vector<TPickerSet> sets = LoadListSets(Options);
  m_loading = true;
  m_tables->clear();
  m_tableIDs.clear();
  for (const TPickerSet& set : sets) {
    m_tables->addItem(ToQString(set.Text));
    m_tableIDs.push_back(set.SetID);
  }
  m_loading = false;
  // With no sets, the item list is emptied without a query.
  if (m_tableIDs.empty()) {
    LoadItems({});
    return;
  }
  // The items are loaded explicitly rather than through the index signal, which m_loading silenced
  // while the combo filled.
  m_tables->setCurrentIndex(0);
  LoadItems(m_tableIDs.front());
}

void TfamListField::LoadItems(const std::string& SetID) {
  std::vector<TPickerItem> items;
  // An empty SetID means no query and an empty list.
  if (!SetID.empty()) items = LoadListItems(Options, SetID);
  m_items->clear();
  m_itemIDs.clear();
  for (const TPickerItem& item : items) {
    m_items->addItem(ToQString(item.Text));
    m_itemIDs.push_back(item.ItemID);
  }
  // The first row is made current and selected, so GetSelected finds it in both single and
  // multi-selection modes.
  if (m_items->count() > 0) {
    m_items->setCurrentRow(0);
    m_items->item(0)->setSelected(true);
  }
}

std::string TfamListField::CurrentSetID() const {
  // -1 on an empty combo, which gives an empty code.
  const int index = m_tables->currentIndex();
  return index >= 0 && index < static_cast<int>(m_tableIDs.size()) ? m_tableIDs[index]
                                                                   : std::string();
}

void TfamListField::RefreshItems() {
  LoadItems(CurrentSetID());
}

void TfamListField::GetSelected(std::vector<std::string>& IDs,
                                std::vector<std::string>& Names) const {
  IDs.clear();
  Names.clear();
  // In a multi-selection mode the selected flags count; in single selection only the current row
  // does.
  const bool multi = m_items->selectionMode() != QAbstractItemView::SingleSelection;
  for (int row = 0; row < m_items->count(); ++row) {
    const bool chosen = multi ? m_items->item(row)->isSelected() : row == m_items->currentRow();
    // Rows past m_itemIDs are skipped, so IDs and Names always stay the same length.
    if (!chosen || row >= static_cast<int>(m_itemIDs.size())) continue;
    IDs.push_back(m_itemIDs[row]);
    Names.push_back(ToStdString(m_items->item(row)->text()));
  }
}

}  // namespace tolvaren
