/*
 * Edits a search condition as a table with one row per condition, each row holding combo boxes for
 * connective, item, comparison and date mode plus a value widget. The value widget is a plain
 * edit, or an editable list when the row's item has a code set. Load parses a condition text into
 * rows and keeps both the text and the parsed form. Condition reads the widgets back into a
 * ConditionText, with code-set values turned from names into codes. Accept compares that result
 * with the loaded one and takes an unchanged condition at once; otherwise it checks rows in a
 * fixed order before closing. Code sets come from the code source, which must be set before Load,
 * and are cached per code id for the dialog's life.
 */
#include "siblings/SearchDialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "foundation/catalogue/SearchValue.h"
#include "foundation/catalogue/VoFields.h"
#include "foundation/rights/Privilege.h"
#include "foundation/utils/MessageBox.h"
#include "siblings/SiblingCommon.h"

namespace tolvaren {

namespace {
// Cell columns of the condition table; kColumns is the column count given to the table.
enum Column { kRelative, kField, kCompare, kValue, kFlag, kColumns };

// A combo entry: value is what the row stores and compares, label is what the list shows.
struct Choice {
  const char* value;
  const char* label;
};
constexpr Choice kRelatives[] = {{"and", "并且"}, {"or", "或者"}};
// Two comparisons differ only by their surrounding spaces, so their data strings must stay
// distinct for findData to tell them apart.
constexpr Choice kCompares[] = {
    {"=", "等于"},      {">", "大于"},    {"<", "小于"},    {">=", "大于等于"},
    {"<=", "小于等于"}, {"<>", "不等于"}, {"like", "包含"}, {" like ", "匹配(通配符)"}};
struct FlagChoice {
  int value;
  const char* label;
};
// Date modes stored as the row's flag; the int is the combo's data, read back with toInt.
constexpr FlagChoice kFlags[] = {
    {0, "日期"}, {8, "年龄(周岁)"}, {9, "年龄(虚岁)"}, {10, "年龄(按月)"}};

// Selects the entry whose data is value; an unknown value is added as it is, so that it
// survives the dialog.
void SelectData(QComboBox* box, const QVariant& value, const QString& label) {
  // Example: a stored comparison absent from kCompares is appended as the last entry with its own
  // text as label, so Condition writes it back unchanged.
  int index = box->findData(value);
  if (index < 0) {
    box->addItem(label, value);
    index = box->count() - 1;
  }
  box->setCurrentIndex(index);
}
}  // namespace

SearchDialog::SearchDialog(const TvoFields& fields, const TvoTables& tables,
                           const std::string& setId, bool askHistory, const ItemRights& rights,
                           QWidget* parent)
    : TFormDlgEsc(parent) {
  setWindowTitle(QStringLiteral("查询条件"));
  // Every catalogue field gets a label, even one skipped below, so a stored row naming it can
  // still show a readable name.
  for (int i = 0; i < fields.Count(); ++i) {
    const TvoField* f = fields.Items(i);
    const TvoTable* t = tables.FindByID(f->SetID);
    const std::string label = (t ? t->SetName : f->SetID) + "." + f->ItemName;
    m_labels.emplace(f->ItemID, label);
    // Fields the rights refuse are recorded for Accept and never offered, whatever set they belong
    // to.
    if (!rights.MayPickItem(f->SetID, f->ItemID)) {
      m_outsideRights.insert(f->ItemID);
      continue;
    }
    // The set filter ignores case on both sides, so "a01" and "A01" count as the same set.
    if (!setId.empty() &&
        ToStdString(ToQString(f->SetID).toUpper()) != ToStdString(ToQString(setId).toUpper()))
      continue;
    // An item is a date item when its type is "D" in any case; only date items enable the
    // date-mode column.
    m_items.push_back({f->ItemID, label, ToQString(f->ItemType).toUpper() == "D", f});
  }

  auto* layout = new QVBoxLayout(this);
  m_table = new QTableWidget(0, kColumns, this);
  m_table->setObjectName(QStringLiteral("conditionRows"));
  m_table->setHorizontalHeaderLabels({QStringLiteral("关系"), QStringLiteral("指标"),
                                      QStringLiteral("比较"), QStringLiteral("值"),
                                      QStringLiteral("日期方式")});
  m_table->verticalHeader()->setDefaultSectionSize(26);
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setSelectionMode(QAbstractItemView::SingleSelection);
  m_table->setColumnWidth(kRelative, 70);
  m_table->setColumnWidth(kField, 190);
  m_table->setColumnWidth(kCompare, 110);
  m_table->setColumnWidth(kValue, 150);
  m_table->setColumnWidth(kFlag, 100);
  m_table->setMinimumSize(700, 240);
  layout->addWidget(m_table);

  auto* rowButtons = new QHBoxLayout;
  auto* add = new QPushButton(QStringLiteral("增加条件"), this);
  add->setObjectName(QStringLiteral("addRow"));
  auto* remove = new QPushButton(QStringLiteral("删除条件"), this);
  remove->setObjectName(QStringLiteral("removeRow"));
  rowButtons->addWidget(add);
  rowButtons->addWidget(remove);
  rowButtons->addStretch();
  layout->addLayout(rowButtons);
  connect(add, &QPushButton::clicked, this, [this] { AddRow(); });
  connect(remove, &QPushButton::clicked, this, [this] {
    if (m_table->currentRow() >= 0) RemoveRow(m_table->currentRow());
  });

  auto* hint = new QLabel(
      QStringLiteral(
          "日期值可为 1990、1990-05、1990-05-01、?\?\?\?-05、?\?\?\?-05-01、?\?\?\?-?\?-01、"
          "当年、当月；年龄方式的值为整数。"),
      this);
  hint->setWordWrap(true);
  layout->addWidget(hint);

  auto* exprRow = new QHBoxLayout;
  m_useExpr = new QCheckBox(QStringLiteral("按表达式组合条件"), this);
  m_useExpr->setObjectName(QStringLiteral("useExpression"));
  m_expr = new QLineEdit(this);
  m_expr->setObjectName(QStringLiteral("expression"));
  m_expr->setPlaceholderText(QStringLiteral("如 1且(2或3)"));
  exprRow->addWidget(m_useExpr);
  exprRow->addWidget(m_expr, 1);
  layout->addLayout(exprRow);
  // Toggling expression mode refreshes every row, because the first-row connective rule and the
  // connective enabling both depend on it.
  connect(m_useExpr, &QCheckBox::toggled, this, [this] { UpdateExpressionState(); });

  m_history = new QCheckBox(QStringLiteral("查询历史记录"), this);
  m_history->setObjectName(QStringLiteral("searchHistory"));
  m_history->setVisible(askHistory);
  layout->addWidget(m_history);

  auto* buttons = siblings::OkCancel(this);
  // The ok button runs Accept, which validates before closing; the button box is not asked to
  // accept on its own.
  connect(buttons->findChild<QPushButton*>("ok"), &QPushButton::clicked, this,
          [this] { Accept(); });
  layout->addWidget(buttons);
  // Sets the expression edit and row states to match the still-unchecked box before any Load.
  UpdateExpressionState();
}

void SearchDialog::AddItem(QComboBox* box, const std::string& code) const {
  // The combo's data is the item code, so selection and Condition work on codes while the list
  // shows set.item names.
  for (const auto& item : m_items) box->addItem(ToQString(item.label), ToQString(item.code));
  // A code not among the offered items, such as one outside the rights, is appended under its
  // catalogue name so the stored row keeps it.
  if (!code.empty()) SelectData(box, ToQString(code), ToQString(ItemLabel(code)));
}

std::string SearchDialog::ItemLabel(const std::string& code) const {
  // A stored item that is not offered stays, under its name when the catalogue knows it.
  const auto known = m_labels.find(code);
  // Falls back to the raw code when the catalogue has no such item.
  return known != m_labels.end() ? known->second : code;
}

int SearchDialog::AddRow() {
  // New rows always go at the end, so the returned index equals the previous row count.
  const int row = m_table->rowCount();
  m_table->insertRow(row);
  auto* relative = new QComboBox;
  for (const auto& c : kRelatives) relative->addItem(QString::fromUtf8(c.label), c.value);
  auto* field = new QComboBox;
  AddItem(field, {});
  // No item is preselected, so a new row must be given one; Accept refuses rows with an empty
  // item.
  if (field->count() > 0) field->setCurrentIndex(-1);
  auto* compare = new QComboBox;
  for (const auto& c : kCompares)
    compare->addItem(QString::fromUtf8(c.label), QString::fromUtf8(c.value));
  auto* flag = new QComboBox;
  for (const auto& f : kFlags) flag->addItem(QString::fromUtf8(f.label), f.value);
  m_table->setCellWidget(row, kRelative, relative);
  m_table->setCellWidget(row, kField, field);
  m_table->setCellWidget(row, kCompare, compare);
  m_table->setCellWidget(row, kFlag, flag);
  // Rows shift when one is removed, so the handler finds its row by widget instead of capturing an
  // index.
  connect(field, &QComboBox::currentIndexChanged, this, [this, field] {
    for (int r = 0; r < m_table->rowCount(); ++r)
      if (m_table->cellWidget(r, kField) == field) UpdateRowState(r);
  });
  // A value the item cannot be compared with shows red as it is typed.
  connect(flag, &QComboBox::currentIndexChanged, this, [this, flag] {
    for (int r = 0; r < m_table->rowCount(); ++r)
      if (m_table->cellWidget(r, kFlag) == flag) ShowValueState(r);
  });
  // Must follow setCellWidget: UpdateRowState reads these combos and creates the value widget,
  // which AddRow itself never sets.
  UpdateRowState(row);
  m_table->setCurrentCell(row, kField);
  return row;
}

void SearchDialog::RemoveRow(int row) {
  if (row >= 0 && row < m_table->rowCount()) m_table->removeRow(row);
  // Every remaining row is refreshed, because a row that moves up to index 0 must lose its
  // connective.
  for (int r = 0; r < m_table->rowCount(); ++r) UpdateRowState(r);
}

QComboBox* SearchDialog::Box(int row, int column) const {
  return qobject_cast<QComboBox*>(m_table->cellWidget(row, column));
}

QLineEdit* SearchDialog::ValueEdit(int row) const {
  QWidget* widget = m_table->cellWidget(row, kValue);
  // An editable code list is read and written through its line edit, so callers handle both widget
  // kinds alike.
  if (auto* list = qobject_cast<QComboBox*>(widget)) return list->lineEdit();
  return qobject_cast<QLineEdit*>(widget);
}

const SearchDialog::Item* SearchDialog::ItemOfRow(int row) const {
  // Returns null when the selected code is not among the offered items, e.g. an outside-rights
  // item kept from a stored condition.
  const QString code = Box(row, kField)->currentData().toString();
  for (const auto& item : m_items)
    if (ToQString(item.code) == code) return &item;
  return nullptr;
}

const std::vector<SearchDialog::CodeEntry>* SearchDialog::CodesOfRow(int row) const {
  const Item* item = ItemOfRow(row);
  // Without an offered item, a code source or a non-blank code id, the row has no code set and its
  // value stays free text.
  if (!item || !m_codeSource || ToQString(item->field->CodeID).trimmed().isEmpty()) return nullptr;
  const std::string& codeID = item->field->CodeID;
  auto found = m_codeSets.find(codeID);
  // The source is asked once per code id; an empty answer is cached too, and it also yields null.
  if (found == m_codeSets.end()) found = m_codeSets.emplace(codeID, m_codeSource(codeID)).first;
  return found->second.empty() ? nullptr : &found->second;
}

void SearchDialog::FitValueWidget(int row) {
  const std::vector<CodeEntry>* codes = CodesOfRow(row);
  QWidget* current = m_table->cellWidget(row, kValue);
  const QString wanted = codes ? ToQString(ItemOfRow(row)->field->CodeID) : QString();
  // The codeID property tags the widget kind (empty for a plain edit); when it already matches,
  // the widget and its typed text are left as they are.
  if (current && current->property("codeID").toString() == wanted) return;
  // Text typed before the item changed is carried over into the replacement widget.
  const QString text = current ? ValueEdit(row)->text() : QString();
  QWidget* widget = nullptr;
  if (codes) {
    auto* list = new QComboBox;
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    for (const auto& entry : *codes) list->addItem(ToQString(entry.name), ToQString(entry.code));
    // No code is preselected, so an empty value stays empty until one is chosen or typed.
    list->setCurrentIndex(-1);
    widget = list;
  } else {
    auto* edit = new QLineEdit;
    edit->setFrame(false);
    widget = edit;
  }
  widget->setProperty("codeID", wanted);
  // QTableWidget deletes the widget it replaces in the cell.
  m_table->setCellWidget(row, kValue, widget);
  QLineEdit* edit = ValueEdit(row);
  edit->setText(text);
  // Each new edit gets its own handler, so every value widget recolours while typing.
  connect(edit, &QLineEdit::textChanged, this, [this, edit] {
    for (int r = 0; r < m_table->rowCount(); ++r)
      if (ValueEdit(r) == edit) ShowValueState(r);
  });
}

std::string SearchDialog::StoredValue(int row) const {
  const QString typed = ValueEdit(row)->text().trimmed();
  const std::vector<CodeEntry>* codes = CodesOfRow(row);
  // Without a code set the text is stored untrimmed, exactly as typed.
  if (!codes) return ToStdString(ValueEdit(row)->text());
  // Names are matched first, then codes ignoring case. Example: with code "01" named "Male",
  // typing "Male" or " 01 " stores "01"; anything else is stored as typed.
  for (const auto& entry : *codes)
    if (ToQString(entry.name).trimmed() == typed) return entry.code;
  for (const auto& entry : *codes)
    if (ToQString(entry.code).trimmed().compare(typed, Qt::CaseInsensitive) == 0) return entry.code;
  return ToStdString(ValueEdit(row)->text());
}

std::string SearchDialog::ShownValue(int row, const std::string& value) const {
  // Exact code match only; a value that is no code of the set is shown as stored.
  if (const std::vector<CodeEntry>* codes = CodesOfRow(row))
    for (const auto& entry : *codes)
      if (entry.code == value) return entry.name;
  return value;
}

void SearchDialog::SetRow(int row, const ConditionRow& values) {
  // Unknown connectives and comparisons are appended with their raw text so they survive
  // unchanged.
  SelectData(Box(row, kRelative), ToQString(values.relative), ToQString(values.relative));
  QComboBox* field = Box(row, kField);
  if (values.field.empty()) {
    field->setCurrentIndex(-1);
  } else {
    SelectData(field, ToQString(values.field), ToQString(ItemLabel(values.field)));
  }
  SelectData(Box(row, kCompare), ToQString(values.compare), ToQString(values.compare));
  // The item must be in place and the value widget fitted to its code set before ShownValue can
  // turn the stored code into a name.
  UpdateRowState(row);
  ValueEdit(row)->setText(ToQString(ShownValue(row, values.value)));
  // An unknown date mode gets a generated label carrying its number.
  SelectData(Box(row, kFlag), values.flag, QStringLiteral("方式 %1").arg(values.flag));
  // Runs again so the flag enabling and the value's red state reflect the final item, value and
  // mode together.
  UpdateRowState(row);
}

void SearchDialog::UpdateRowState(int row) {
  // The connective of the first row and date modes of other items mean nothing.
  Box(row, kRelative)->setEnabled(row > 0 && !m_useExpr->isChecked());
  const Item* item = ItemOfRow(row);
  // A row without an offered item keeps the mode box disabled.
  Box(row, kFlag)->setEnabled(item && item->isDate);
  FitValueWidget(row);
  ShowValueState(row);
}

std::string SearchDialog::ValueProblem(int row) const {
  if (const Item* item = ItemOfRow(row))
    return SearchValueProblem(*item->field, StoredValue(row),
                              Box(row, kFlag)->currentData().toInt());
  // Rows without an offered item report no problem, so they never show red or block Accept here.
  return {};
}

void SearchDialog::ShowValueState(int row) {
  QLineEdit* edit = ValueEdit(row);
  const std::string problem = ValueProblem(row);
  QPalette palette = edit->palette();
  // Clean text uses the default palette's text colour rather than the previous one, so clearing a
  // problem restores it.
  palette.setColor(QPalette::Text, problem.empty() ? QPalette().color(QPalette::Text) : Qt::red);
  edit->setPalette(palette);
  edit->setToolTip(ToQString(problem));
}

void SearchDialog::UpdateExpressionState() {
  m_expr->setEnabled(m_useExpr->isChecked());
  for (int r = 0; r < m_table->rowCount(); ++r) UpdateRowState(r);
}

bool SearchDialog::Load(const std::string& text) {
  // The row count the text claims is checked before parsing, so an oversized text builds no rows.
  const int claimed = ConditionText::ClaimedRowCount(text);
  if (claimed > kMaxRows) {
    ShowMessageBox("查询条件有误：条件行数 " + std::to_string(claimed) + " 超出范围。",
                   siblings::kCaption, {MsgButtons::Ok, MessageIcon::Warning});
    return false;
  }
  m_original = text;
  m_loaded = ConditionText::Parse(text);
  m_loadedSearchType = m_loaded.searchType;
  // Old rows are dropped so a second Load replaces rather than appends.
  m_table->setRowCount(0);
  // Each parsed row gets a fresh row, then SetRow fills it.
  for (const auto& row : m_loaded.rows) SetRow(AddRow(), row);
  m_useExpr->setChecked(m_loaded.searchType != 0);
  m_expr->setText(ToQString(m_loaded.filterExpr));
  // setChecked emits nothing when the state is unchanged, so the refresh is called explicitly.
  UpdateExpressionState();
  return true;
}

ConditionText SearchDialog::Condition() const {
  ConditionText c;
  // Example: a loaded type of 2 stays 2 while expression mode is on; a condition loaded with 0 and
  // switched on becomes 1; off is always 0.
  c.searchType = m_useExpr->isChecked() ? (m_loadedSearchType != 0 ? m_loadedSearchType : 1) : 0;
  c.filterExpr = ToStdString(m_expr->text());
  for (int r = 0; r < m_table->rowCount(); ++r) {
    ConditionRow row;
    row.relative = ToStdString(Box(r, kRelative)->currentData().toString());
    row.field = ToStdString(Box(r, kField)->currentData().toString());
    row.compare = ToStdString(Box(r, kCompare)->currentData().toString());
    // Values go through StoredValue, so a chosen code name is written as its code and compares
    // equal to the loaded row.
    row.value = StoredValue(r);
    row.flag = Box(r, kFlag)->currentData().toInt();
    c.rows.push_back(std::move(row));
  }
  return c;
}

std::string SearchDialog::ResultText() const {
  const ConditionText c = Condition();
  // An unchanged condition returns the original text byte for byte instead of a rewritten one.
  if (c == m_loaded) return m_original;
  return c.Write(m_original);
}

bool SearchDialog::SearchHistory() const {
  return m_history->isChecked();
}

void SearchDialog::SetSearchHistory(bool searchHistory) {
  m_history->setChecked(searchHistory);
}

void SearchDialog::Accept() {
  const ConditionText c = Condition();
  // An unchanged condition is accepted even if it keeps items outside the rights or values with
  // problems.
  if (c == m_loaded) {  // unchanged: handed back as it came
    accept();
    return;
  }
  // Checks run in this order and the first failure stops with its message, leaving the dialog
  // open.
  if (c.Unstorable()) {
    ShowMessageBox(siblings::kUnstorableMessage, siblings::kCaption,
                   {MsgButtons::Ok, MessageIcon::Warning});
    return;
  }
  // Row numbers in messages are 1-based; the table focus moves to the offending cell.
  for (std::size_t i = 0; i < c.rows.size(); ++i)
    if (c.rows[i].field.empty()) {
      ShowMessageBox("请选择第 " + std::to_string(i + 1) + " 行条件的指标。", siblings::kCaption,
                     {MsgButtons::Ok, MessageIcon::Information});
      m_table->setCurrentCell(static_cast<int>(i), kField);
      return;
    }
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    // Only a changed condition reaches this, so stored outside-rights items are refused only after
    // an edit.
    if (!m_outsideRights.count(c.rows[i].field)) continue;
    ShowMessageBox("第 " + std::to_string(i + 1) + " 行：" +
                       ItemOutsideRightsText(ItemLabel(c.rows[i].field)) + "，请另选指标。",
                   siblings::kCaption, {MsgButtons::Ok, MessageIcon::Information});
    m_table->setCurrentCell(static_cast<int>(i), kField);
    return;
  }
  // Table rows and condition rows share indices, since Condition builds one per table row.
  for (int r = 0; r < m_table->rowCount(); ++r)
    if (const std::string problem = ValueProblem(r); !problem.empty()) {
      ShowMessageBox("第 " + std::to_string(r + 1) + " 行：" + problem + "。", siblings::kCaption,
                     {MsgButtons::Ok, MessageIcon::Information});
      m_table->setCurrentCell(r, kValue);
      ValueEdit(r)->setFocus();
      ValueEdit(r)->selectAll();
      return;
    }
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    const ConditionRow& row = c.rows[i];
    const std::vector<CodeEntry>* codes = CodesOfRow(static_cast<int>(i));
    // Matches both the contains and the wildcard comparison, whose values are patterns and are not
    // checked against the code set.
    const bool pattern = row.compare.find("like") != std::string::npos;
    if (!codes || pattern || row.value.empty()) continue;
    const bool known = std::any_of(codes->begin(), codes->end(),
                                   [&](const CodeEntry& e) { return e.code == row.value; });
    if (known) continue;
    // CodesOfRow returned a set, so ItemOfRow is non-null here.
    ShowMessageBox("第 " + std::to_string(i + 1) + " 行条件的值“" + row.value + "”不是指标“" +
                       ItemOfRow(static_cast<int>(i))->label + "”的代码，请从列表中选择。",
                   siblings::kCaption, {MsgButtons::Ok, MessageIcon::Information});
    m_table->setCurrentCell(static_cast<int>(i), kValue);
    return;
  }
  // Reached only when every check passed.
  accept();
}

}  // namespace tolvaren
