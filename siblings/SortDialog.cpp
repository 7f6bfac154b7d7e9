/*
 * Keeps the stored sort orders of P_Sort and the two dialogs that choose and edit them. The free
 * functions read, insert, update and delete P_Sort rows and turn a condition text into its (item
 * id, descending) pairs. SortDialog keeps m_orders and the list rows in step, so a list row is
 * also an index into m_orders. It opens on the stored order matching the caller's order and checks
 * item rights before taking an order. SortEditDialog shows an order's items as combo-box rows and
 * writes them back as a new condition text; SortDialog saves that text and reloads.
 */
#include "siblings/SortDialog.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "foundation/catalogue/VoFields.h"
#include "foundation/session/DMConn.h"
#include "foundation/texts/QXParamVarList.h"
#include "foundation/utils/MessageBox.h"
#include "platform/db/DbError.h"
#include "platform/text/Ascii.h"
#include "siblings/SiblingCommon.h"

namespace tolvaren {

// Rows come in sID order, and the columns are read by position: id, name, condition.
std::vector<SortOrderRow> LoadSortOrders() {
  std::vector<SortOrderRow> rows;
  const auto result =
      db::QueryAll(DMConn().Connection(), "Select sID, sName, sCondition From P_Sort order by sID");
  for (const auto& r : result.rows)
    rows.push_back({static_cast<int>(r.at(0).AsInteger()), r.at(1).AsText(), r.at(2).AsText()});
  return rows;
}

// An id of 1 or more updates that row and returns the id as given; anything else inserts.
int SaveSortOrder(const SortOrderRow& row) {
  db::Connection& c = DMConn().Connection();
  if (row.id > 0) {
    c.Execute("Update P_Sort Set sName = :sName, sCondition = :sCondition Where sID = :sID",
              {row.name, row.condition, row.id});
    return row.id;
  }
  const auto last = db::QueryAll(c, "Select Max(sID) From P_Sort");
  // The new id is one past the largest stored id: with ids 3 and 7 stored it is 8. When the query
  // yields no row it is 1.
  const int id = (last.rows.empty() ? 0 : static_cast<int>(last.rows[0].at(0).AsInteger())) + 1;
  c.Execute("Insert Into P_Sort (sID, sName, sCondition) Values (:sID, :sName, :sCondition)",
            {id, row.name, row.condition});
  return id;
}

void DeleteSortOrder(int id) {
  DMConn().Connection().Execute("Delete From P_Sort Where sID = :sID", {id});
}

// Reads CondRowCount, clamped to 0..1000, so a negative count gives no items and a huge one at
// most 1000. A missing FieldID<i> becomes an empty id. SortWay<i> is upper-cased before the
// compare, so "desc" sorts descending; a missing or any other value sorts ascending.
std::vector<std::pair<std::string, bool>> SortOrderItems(const std::string& condition) {
  const TQXParamVarList text(condition);
  const int count = std::clamp(text.GetInteger("CondRowCount", 0), 0, 1000);
  std::vector<std::pair<std::string, bool>> items;
  for (int i = 0; i < count; ++i)
    items.emplace_back(
        text.GetString("FieldID" + std::to_string(i), ""),
        ToQString(text.GetString("SortWay" + std::to_string(i), "ASC")).toUpper() == "DESC");
  return items;
}

namespace {
// The object name lets tests and the screenshot test find the button, for example "ok" or "clear".
QPushButton* Button(QWidget* parent, const char* text, const char* name) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromUtf8(name));
  return b;
}

void Warn(const std::string& text) {
  ShowMessageBox(text, siblings::kCaption, {MsgButtons::Ok, MessageIcon::Warning});
}

// The stored order with the same items in the same directions as condition, or -1.
int StoredOrderLike(const std::vector<SortOrderRow>& orders, const std::string& condition) {
  // An empty wanted list matches nothing, not even a stored order with no items.
  const auto wanted = SortOrderItems(condition);
  if (wanted.empty()) return -1;
  // Item ids are compared ignoring ASCII case and directions exactly. The four-iterator std::equal
  // also needs equal lengths: [(a0101, asc)] matches a stored [(A0101, asc)] but not [(A0101,
  // desc)] or [(A0101, asc), (A0111, asc)].
  const auto same = [](const auto& a, const auto& b) {
    return a.second == b.second && ascii::EqualsNoCase(a.first, b.first);
  };
  for (const SortOrderRow& order : orders) {
    const auto items = SortOrderItems(order.condition);
    // The first stored order that matches wins.
    if (std::equal(items.begin(), items.end(), wanted.begin(), wanted.end(), same)) return order.id;
  }
  return -1;
}
}  // namespace

std::string SortItemOutsideRights(const std::string& condition, const TvoFields& fields,
                                  const TvoTables& tables, const ItemRights& rights) {
  // Empty item ids are skipped. Only the first item that fails is reported.
  for (const auto& [itemId, descending] : SortOrderItems(condition)) {
    if (itemId.empty()) continue;
    const TvoField* field = fields.FindByID(itemId);
    // An item the catalogue lacks belongs to no set the operator holds.
    if (field && rights.MayPickItem(field->SetID, field->ItemID)) continue;
    if (!field) return itemId;
    const TvoTable* set = tables.FindByID(field->SetID);
    // A known field is named set name + "." + item name, with its SetID standing in for the set
    // name when the tables lack that set.
    return (set ? set->SetName : field->SetID) + "." + field->ItemName;
  }
  return {};
}

SortDialog::SortDialog(const TvoFields& fields, const TvoTables& tables, const ItemRights& rights,
                       const std::string& currentOrder, QWidget* parent)
    : TFormDlgEsc(parent),
      m_fields(fields),
      m_tables(tables),
      m_rights(rights),
      m_currentOrder(currentOrder) {
  setWindowTitle(QStringLiteral("人员排序"));
  auto* layout = new QHBoxLayout(this);
  m_list = new QListWidget(this);
  m_list->setObjectName(QStringLiteral("sortOrders"));
  m_list->setMinimumSize(260, 220);
  layout->addWidget(m_list, 1);
  auto* buttons = new QVBoxLayout;
  auto* ok = Button(this, "确定", "ok");
  ok->setDefault(true);
  auto* cancel = Button(this, "取消", "cancel");
  auto* add = Button(this, "新建...", "new");
  auto* edit = Button(this, "修改...", "edit");
  auto* remove = Button(this, "删除", "delete");
  auto* clear = Button(this, "默认顺序", "clear");
  for (QPushButton* b : {ok, cancel, add, edit, remove, clear}) buttons->addWidget(b);
  buttons->addStretch();
  layout->addLayout(buttons);
  // With no chosen row, OK closes the dialog without filling m_choice.
  connect(ok, &QPushButton::clicked, this, [this] {
    if (ChosenRow() < 0) {
      accept();  // the caller's order stays
      return;
    }
    Finish(false);
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(add, &QPushButton::clicked, this, [this] { EditOrder(true); });
  connect(edit, &QPushButton::clicked, this, [this] { EditOrder(false); });
  connect(remove, &QPushButton::clicked, this, [this] { DeleteCurrent(); });
  // Clearing skips the rights check and gives sortId -1.
  connect(clear, &QPushButton::clicked, this, [this] { Finish(true); });
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { Finish(false); });
  // The caller's order preselects its matching stored order; with no match, -1 leaves the list
  // unselected.
  Reload(StoredOrderLike(LoadSortOrders(), currentOrder));
}

// m_orders and the list are rebuilt together, because ChosenRow's row indexes m_orders. An id that
// is not found leaves no current row, since clear() dropped the old one.
void SortDialog::Reload(int selectId) {
  m_orders = LoadSortOrders();
  m_list->clear();
  for (const auto& o : m_orders) {
    m_list->addItem(ToQString(o.name));
    if (o.id == selectId) m_list->setCurrentRow(m_list->count() - 1);
  }
}

int SortDialog::ChosenRow() const {
  QListWidgetItem* item = m_list->currentItem();
  // A current item alone does not count: it must also be selected, so a focus mark with no
  // selection gives -1.
  return item && item->isSelected() ? m_list->row(item) : -1;
}

void SortDialog::Finish(bool cleared) {
  const int row = ChosenRow();
  // The caller's own order, taken back unchanged, is used as its owner stored it.
  const bool callersOwn =
      row >= 0 && StoredOrderLike({m_orders[row]}, m_currentOrder) == m_orders[row].id;
  if (!cleared && row >= 0 && !callersOwn) {
    const std::string outside =
        SortItemOutsideRights(m_orders[row].condition, m_fields, m_tables, m_rights);
    // The warning keeps the dialog open so another order can be chosen.
    if (!outside.empty()) {
      Warn("排序方式“" + m_orders[row].name + "”：" + ItemOutsideRightsText(outside) +
           "，请另选排序方式。");
      return;
    }
  }
  m_choice.ok = true;
  m_choice.cleared = cleared;
  // sortId is -1 when the order was cleared or no row is chosen.
  m_choice.sortId = !cleared && row >= 0 ? m_orders[row].id : -1;
  accept();
}

// A new order starts from an empty SortOrderRow whose id is 0, so SaveSortOrder inserts it.
// Returns false when editing with no row chosen, when the editor is cancelled, or when saving
// fails; on success the saved order is reloaded and selected.
bool SortDialog::EditOrder(bool isNew) {
  const int current = ChosenRow();
  if (!isNew && current < 0) return false;
  SortEditDialog editor(m_fields, m_tables, m_rights, isNew ? SortOrderRow{} : m_orders[current],
                        this);
  if (editor.exec() != QDialog::Accepted) return false;
  try {
    Reload(SaveSortOrder(editor.Result()));
  } catch (const db::DbError&) {
    Warn("保存失败");
    return false;
  }
  return true;
}

void SortDialog::DeleteCurrent() {
  const int current = ChosenRow();
  if (current < 0) return;
  // row refers into m_orders, which stays valid until the Reload below replaces it.
  const SortOrderRow& row = m_orders[current];
  if (ShowMessageBox("确定要删除排序方式“" + row.name + "”吗？", siblings::kCaption,
                     {MsgButtons::YesNo, MessageIcon::Information}) != MsgResult::Yes)
    return;
  try {
    DeleteSortOrder(row.id);
  } catch (const db::DbError&) {
    Warn("删除失败");
  }
  // Runs whether or not the delete succeeded, and leaves no order chosen.
  Reload(-1);
}

SortEditDialog::SortEditDialog(const TvoFields& fields, const TvoTables& tables,
                               const ItemRights& rights, const SortOrderRow& row, QWidget* parent)
    : TFormDlgEsc(parent), m_fields(fields), m_tables(tables), m_rights(rights), m_row(row) {
  setWindowTitle(QStringLiteral("排序方式"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  m_name = new QLineEdit(ToQString(row.name), this);
  m_name->setObjectName(QStringLiteral("name"));
  form->addRow(QStringLiteral("名称"), m_name);
  layout->addLayout(form);
  m_items = new QTableWidget(0, 2, this);
  m_items->setObjectName(QStringLiteral("sortItems"));
  m_items->setHorizontalHeaderLabels({QStringLiteral("指标"), QStringLiteral("顺序")});
  m_items->setColumnWidth(0, 220);
  m_items->setColumnWidth(1, 90);
  m_items->verticalHeader()->setDefaultSectionSize(26);
  m_items->setMinimumSize(360, 180);
  layout->addWidget(m_items);
  auto* rowButtons = new QHBoxLayout;
  auto* add = Button(this, "增加指标", "addItem");
  auto* remove = Button(this, "删除指标", "removeItem");
  rowButtons->addWidget(add);
  rowButtons->addWidget(remove);
  rowButtons->addStretch();
  layout->addLayout(rowButtons);
  // A new row starts with no item chosen, so Accept asks for one before the order can be kept.
  connect(add, &QPushButton::clicked, this, [this] { AddItem({}, false); });
  connect(remove, &QPushButton::clicked, this, [this] {
    if (m_items->currentRow() >= 0) m_items->removeRow(m_items->currentRow());
  });
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setDefault(true);
  auto* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);

  for (const auto& [itemId, descending] : SortOrderItems(row.condition))
    AddItem(itemId, descending);
}

// The item combo offers only the fields rights allow, with the item id as the data of each entry.
// MatchFixedString finds a stored id regardless of case. Returns the new row's index.
int SortEditDialog::AddItem(const std::string& itemId, bool descending) {
  const int r = m_items->rowCount();
  m_items->insertRow(r);
  auto* item = new QComboBox;
  for (int i = 0; i < m_fields.Count(); ++i) {
    const TvoField* field = m_fields.Items(i);
    if (!m_rights.MayPickItem(field->SetID, field->ItemID)) continue;
    item->addItem(ToQString(field->ItemName + " (" + field->ItemID + ")"),
                  ToQString(field->ItemID));
  }
  int index =
      itemId.empty() ? -1 : item->findData(ToQString(itemId), Qt::UserRole, Qt::MatchFixedString);
  // Entering the stored id as an entry lets Rows return it, so the unchanged check in Accept still
  // passes.
  if (!itemId.empty() && index < 0) {
    // A stored item that is not offered stays as long as the order is not changed.
    const TvoField* stored = m_fields.FindByID(itemId);
    item->addItem(ToQString(stored ? stored->ItemName + " (" + stored->ItemID + ")" : itemId),
                  ToQString(itemId));
    index = item->count() - 1;
  }
  item->setCurrentIndex(index);
  auto* way = new QComboBox;
  way->addItem(QStringLiteral("升序"), QStringLiteral("ASC"));
  way->addItem(QStringLiteral("降序"), QStringLiteral("DESC"));
  // Index 1 is the "DESC" entry.
  way->setCurrentIndex(descending ? 1 : 0);
  m_items->setCellWidget(r, 0, item);
  m_items->setCellWidget(r, 1, way);
  return r;
}

// Gives each row as (item id, "ASC"/"DESC"). A row with no item chosen has no current data and
// gives an empty id.
std::vector<std::pair<std::string, std::string>> SortEditDialog::Rows() const {
  std::vector<std::pair<std::string, std::string>> rows;
  for (int r = 0; r < m_items->rowCount(); ++r) {
    auto* item = qobject_cast<QComboBox*>(m_items->cellWidget(r, 0));
    auto* way = qobject_cast<QComboBox*>(m_items->cellWidget(r, 1));
    rows.emplace_back(ToStdString(item->currentData().toString()),
                      ToStdString(way->currentData().toString()));
  }
  return rows;
}

SortOrderRow SortEditDialog::Result() const {
  // Copying m_row keeps the id, so SaveSortOrder updates an existing order. The condition is
  // written from a fresh list, so only CondRowCount, FieldID<i> and SortWay<i> are kept.
  SortOrderRow row = m_row;
  row.name = ToStdString(m_name->text().trimmed());
  TQXParamVarList text;
  const auto rows = Rows();
  text.SetInteger("CondRowCount", static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    text.SetString("FieldID" + std::to_string(i), rows[i].first);
    text.SetString("SortWay" + std::to_string(i), rows[i].second);
  }
  row.condition = text.GetText();
  return row;
}

// The checks run in this order: a name, at least one row, an item in each row (numbered from 1 in
// the message), and then rights.
void SortEditDialog::Accept() {
  if (m_name->text().trimmed().isEmpty()) {
    Warn("名称不能为空");
    return;
  }
  const auto rows = Rows();
  if (rows.empty()) {
    Warn("请至少选择一个排序指标。");
    return;
  }
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].first.empty()) {
      Warn("请选择第 " + std::to_string(i + 1) + " 个排序指标。");
      return;
    }
  const SortOrderRow result = Result();
  // The order counts as unchanged only when the trimmed name equals the stored name and the parsed
  // items equal the stored ones, with ids compared exactly. Renaming an order that holds an item
  // outside the rights therefore makes it refused.
  const bool unchanged = result.name == m_row.name &&
                         SortOrderItems(result.condition) == SortOrderItems(m_row.condition);
  if (!unchanged) {
    const std::string outside =
        SortItemOutsideRights(result.condition, m_fields, m_tables, m_rights);
    if (!outside.empty()) {
      Warn(ItemOutsideRightsText(outside) + "，请另选指标。");
      return;
    }
  }
  accept();
}

}  // namespace tolvaren
