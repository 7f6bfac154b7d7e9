/*
 * Holds four small dialogs built on the same ok/cancel buttons. The export dialog turns a bit mask
 * into radio buttons and returns the checked kind only after acceptance. The person choice dialog
 * fills a checkable list from the caller's query, shows unit and department codes by name, narrows
 * the list with a find box, and joins the checked person ids into its result. The script designer
 * edits a script and, when given a checker, refuses OK until the check passes. The about dialog
 * shows the module name from the session's public variables.
 */
#include "siblings/SmallDialogs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>
#include <set>

#include "foundation/session/DMConn.h"
#include "foundation/session/PublicVars.h"
#include "foundation/texts/DelimitedText.h"
#include "foundation/utils/MessageBox.h"
#include "siblings/SiblingCommon.h"

namespace tolvaren {

using siblings::OkCancel;

namespace {
// The names of the output kinds; kind 4 and the others have no meaning here and are not shown.
const char* KindName(int kind) {
  switch (kind) {
    case 1:
      return "打印";
    case 2:
      return "打印预览";
    case 3:
      return "电子表格文件(Excel)";
    case 5:
      return "网页文件(HTML)";
    default:
      return nullptr;
  }
}
}  // namespace

// ---------------------------------------------------------------- export

ExportDialog::ExportDialog(std::uint8_t kindsOffered, QWidget* parent) : TFormDlgEsc(parent) {
  setWindowTitle(QStringLiteral("输出"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("输出方式"), this);
  auto* groupLayout = new QVBoxLayout(group);
  m_kinds = new QButtonGroup(this);
  // Bit n of kindsOffered offers kind n; bit 0 is never read. Example: 0x2E sets bits 1, 2, 3 and
  // 5, giving four buttons.
  for (int kind = 1; kind < 8; ++kind) {
    // Kinds without a name are skipped even when their bit is set.
    if (!(kindsOffered & (1u << kind)) || !KindName(kind)) continue;
    auto* button = new QRadioButton(QString::fromUtf8(KindName(kind)), group);
    m_kinds->addButton(button, kind);
    groupLayout->addWidget(button);
    // The first button added is checked, so a dialog with any kind always has a choice.
    if (m_kinds->buttons().size() == 1) button->setChecked(true);
  }
  layout->addWidget(group);
  auto* buttons = OkCancel(this);
  connect(buttons->findChild<QPushButton*>("ok"), &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(buttons);
}

ExportKind ExportDialog::Chosen() const {
  // Cancelling, or closing without accept, yields None regardless of the checked button.
  if (result() != QDialog::Accepted) return ExportKind::None;
  const int kind = m_kinds->checkedId();
  // checkedId is -1 when no kind was offered, which maps to None.
  return kind > 0 ? static_cast<ExportKind>(kind) : ExportKind::None;
}

// ---------------------------------------------------------------- about

AboutDialog::AboutDialog(QWidget* parent) : TFormDlgEsc(parent) {
  setWindowTitle(QStringLiteral("关于"));
  auto* layout = new QHBoxLayout(this);
  auto* icon = new QLabel(this);
  icon->setPixmap(SuiteWindowIcon().pixmap(48, 48));
  icon->setAlignment(Qt::AlignTop);
  layout->addWidget(icon);
  auto* right = new QVBoxLayout;
  auto* title = new QLabel(QStringLiteral("花名册"), this);
  QFont big = title->font();
  big.setPixelSize(18);
  big.setBold(true);
  title->setFont(big);
  right->addWidget(title);
  right->addWidget(new QLabel(QStringLiteral("业务模块：") + ToQString(Pub().ModuleName), this));
  right->addWidget(new QLabel(QStringLiteral("版本 0.1"), this));
  auto* buttons = OkCancel(this, false);
  connect(buttons->findChild<QPushButton*>("ok"), &QPushButton::clicked, this, &QDialog::accept);
  right->addWidget(buttons);
  layout->addLayout(right);
}

// ---------------------------------------------------------------- person choice

PersonChoiceDialog::PersonChoiceDialog(const std::string& listStatement, const std::string& chosen,
                                       QWidget* parent)
    : TFormDlgEsc(parent) {
  setWindowTitle(QStringLiteral("选择人员"));
  auto* layout = new QVBoxLayout(this);
  m_persons = new QTreeWidget(this);
  m_persons->setObjectName(QStringLiteral("persons"));
  m_persons->setRootIsDecorated(false);
  m_persons->setHeaderLabels({QStringLiteral("姓名"), QStringLiteral("人员编号"),
                              QStringLiteral("单位"), QStringLiteral("部门")});
  m_persons->setColumnWidth(0, 120);
  m_persons->setColumnWidth(1, 100);
  m_persons->setColumnWidth(2, 100);
  m_persons->setMinimumSize(460, 300);
  layout->addWidget(m_persons);

  m_find = new QLineEdit(this);
  m_find->setObjectName(QStringLiteral("find"));
  m_find->setPlaceholderText(QStringLiteral("查找：姓名或人员编号"));
  m_find->setClearButtonEnabled(true);
  // Created after the list but inserted at index 0 so it sits above it.
  layout->insertWidget(0, m_find);
  connect(m_find, &QLineEdit::textChanged, this, [this](const QString& text) { Filter(text); });

  const auto ids = SplitDelimitedText(chosen);
  // The chosen text is split into ids so rows can be checked by person id.
  const std::set<std::string> picked(ids.begin(), ids.end());
  // B0001, B0002, PersonID, A0101, as the caller's statement lists them; units and departments
  // shown by their names.
  const auto rows = db::QueryAll(DMConn().Connection(), listStatement);
  const auto units = CodeNames("B0001");
  const auto departments = CodeNames("B0002");
  auto name = [](const std::map<std::string, std::string>& names, const std::string& code) {
    const auto it = names.find(code);
    return ToQString(it == names.end() ? code : it->second);
  };
  for (const auto& r : rows.rows) {
    // Reading stops at the first row with fewer than four columns; later rows are not shown.
    if (r.size() < 4) break;
    const std::string unit = r[0].AsText(), department = r[1].AsText();
    auto* item = new QTreeWidgetItem(m_persons, {ToQString(r[3].AsText()), ToQString(r[2].AsText()),
                                                 name(units, unit), name(departments, department)});
    // Tooltips keep the raw unit and department codes behind the shown names.
    item->setToolTip(2, ToQString(unit));
    item->setToolTip(3, ToQString(department));
    item->setCheckState(0, picked.count(r[2].AsText()) ? Qt::Checked : Qt::Unchecked);
  }

  auto* tools = new QHBoxLayout;
  auto* all = new QPushButton(QStringLiteral("全选"), this);
  all->setObjectName(QStringLiteral("checkAll"));
  auto* none = new QPushButton(QStringLiteral("全撤"), this);
  none->setObjectName(QStringLiteral("uncheckAll"));
  auto* clear = new QPushButton(QStringLiteral("清除选择"), this);
  clear->setObjectName(QStringLiteral("clear"));
  tools->addWidget(all);
  tools->addWidget(none);
  tools->addStretch();
  tools->addWidget(clear);
  layout->addLayout(tools);
  connect(all, &QPushButton::clicked, this, [this] { SetAll(true); });
  connect(none, &QPushButton::clicked, this, [this] { SetAll(false); });
  connect(clear, &QPushButton::clicked, this, [this] {
    // Clearing closes at once with the same fixed result that an empty confirmed selection gives.
    m_result = "00000";
    accept();
  });
  auto* buttons = OkCancel(this);
  connect(buttons->findChild<QPushButton*>("ok"), &QPushButton::clicked, this, [this] {
    std::vector<std::string> ids;
    for (int i = 0; i < m_persons->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = m_persons->topLevelItem(i);
      // Column 1 holds the person id, so only ids are returned, in list order, including checked
      // rows hidden by the find.
      if (item->checkState(0) == Qt::Checked) ids.push_back(ToStdString(item->text(1)));
    }
    m_result = ids.empty() ? "00000" : JoinDelimitedText(ids);
    accept();
  });
  layout->addWidget(buttons);
}

void PersonChoiceDialog::SetAll(bool checked) {
  // Those the find shows.
  for (int i = 0; i < m_persons->topLevelItemCount(); ++i)
    if (!m_persons->topLevelItem(i)->isHidden())
      m_persons->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void PersonChoiceDialog::Filter(const QString& text) {
  const QString wanted = text.trimmed();
  QTreeWidgetItem* first = nullptr;
  for (int i = 0; i < m_persons->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = m_persons->topLevelItem(i);
    // An empty or blank find shows every row; otherwise name or id must contain it, ignoring case.
    const bool shown = wanted.isEmpty() || item->text(0).contains(wanted, Qt::CaseInsensitive) ||
                       item->text(1).contains(wanted, Qt::CaseInsensitive);
    item->setHidden(!shown);
    if (shown && !first) first = item;
  }
  // Scrolls to the first shown row so a match is visible after filtering.
  if (first) m_persons->scrollToItem(first);
}

std::map<std::string, std::string> PersonChoiceDialog::CodeNames(const std::string& itemId) {
  // The item's code table, read through the suite's code function; a code without a name, or a
  // catalogue that cannot say, shows the code.
  std::map<std::string, std::string> names;
  try {
    const auto code = db::QueryAll(
        DMConn().Connection(),
        "Select CodeID From SetItems Where SetID = 'A01' And ItemID = '" + itemId + "'");
    // An item with no code id in set A01 gets an empty map, so its codes are shown as they are.
    if (code.rows.empty() || code.rows[0].empty() || code.rows[0][0].AsText().empty()) return names;
    std::string codeId;
    // Single quotes in the code id are doubled so it fits inside the quoted text of the query.
    for (const char c : code.rows[0][0].AsText()) codeId += c == '\'' ? "''" : std::string(1, c);
    const auto rows =
        db::QueryAll(DMConn().Connection(),
                     "Select Distinct " + itemId + ", dbo.QX_CodeItemIDToName('" + codeId + "', " +
                         itemId + ") From A01 Where " + itemId + " Is Not Null");
    for (const auto& r : rows.rows)
      if (r.size() >= 2 && !r[1].IsNull() && !r[1].AsText().empty())
        names[r[0].AsText()] = r[1].AsText();
  } catch (const std::exception&) {
    // Any query failure drops partial results, leaving every code shown as itself.
    names.clear();
  }
  return names;
}

// ---------------------------------------------------------------- script designer

ScriptDesignerDialog::ScriptDesignerDialog(const std::string& script, ScriptChecker checker,
                                           QWidget* parent)
    : TFormDlgEsc(parent), m_original(script), m_checker(std::move(checker)) {
  setWindowTitle(QStringLiteral("高级查询"));
  auto* layout = new QVBoxLayout(this);
  m_editor = new QPlainTextEdit(ToQString(script), this);
  m_editor->setObjectName(QStringLiteral("script"));
  m_editor->setMinimumSize(520, 300);
  m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(m_editor);
  auto* buttons = OkCancel(this);
  auto* check = buttons->addButton(QStringLiteral("检查"), QDialogButtonBox::ActionRole);
  check->setObjectName(QStringLiteral("check"));
  // Without a checker the check button is hidden and OK accepts directly.
  check->setVisible(static_cast<bool>(m_checker));
  connect(check, &QPushButton::clicked, this, [this] { Check(true); });
  connect(buttons->findChild<QPushButton*>("ok"), &QPushButton::clicked, this, [this] {
    // An unsound script is not taken: the check runs first when there is one.
    if (!m_checker || Check(false, true)) accept();
  });
  layout->addWidget(buttons);
}

std::string ScriptDesignerDialog::Script() const {
  return ToStdString(m_editor->toPlainText());
}

bool ScriptDesignerDialog::Check(bool reportSound, bool forOK) {
  if (!m_checker) return true;
  const auto problem = m_checker(Script());
  // A problem about rights is passed over on OK while the script is still the one given; the check
  // button, with forOK false, still reports it.
  if (problem && problem->outsideRights && forOK && Script() == m_original) return true;
  if (!problem) {
    if (reportSound)
      ShowMessageBox("检查通过。", siblings::kCaption, {MsgButtons::Ok, MessageIcon::Information});
    return true;
  }
  // Problem lines are 1-based while document blocks start at 0; the cursor goes to the start of
  // that line before the message.
  if (problem->line > 0) {
    const QTextBlock block = m_editor->document()->findBlockByNumber(problem->line - 1);
    if (block.isValid()) {
      QTextCursor cursor(block);
      m_editor->setTextCursor(cursor);
    }
  }
  const std::string where =
      problem->line > 0 ? "第 " + std::to_string(problem->line) + " 行：" : std::string();
  ShowMessageBox(where + problem->message, siblings::kCaption,
                 {MsgButtons::Ok, MessageIcon::Warning});
  // False keeps the dialog open on OK.
  return false;
}

}  // namespace tolvaren
