/*
 * Shows the catalogue as a tree of group captions with function rows under them. Changing the
 * current row rebuilds the argument form (ShowFunction), and every edit in a box refreshes the
 * read-only call text through Text and BuildFunctionCall. Current maps the selected row back into
 * m_catalogue by the indices stored on the row, so the catalogue must stay as it was while the
 * tree exists. Accept checks the arguments before the dialog closes as accepted.
 */
#include "siblings/FunctionWizardDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/utils/MessageBox.h"
#include "script/calc/VoStringCalc.h"
#include "siblings/SiblingCommon.h"

namespace tolvaren {

namespace {
// Item data of a function row: its group and its place in the group.
constexpr int kGroupRole = Qt::UserRole;
// Only function rows carry these roles; group rows carry none and are told apart by having no
// parent.
constexpr int kIndexRole = Qt::UserRole + 1;
}  // namespace

// The catalogue is moved into the dialog, and the tree rows refer to it by group and function
// index.
FunctionWizardDialog::FunctionWizardDialog(WizardCatalogue catalogue, QWidget* parent)
    : TFormDlgEsc(parent), m_catalogue(std::move(catalogue)) {
  setWindowTitle(QStringLiteral("函数向导"));
  auto* layout = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  layout->addLayout(body, 1);

  m_functions = new QTreeWidget(this);
  m_functions->setObjectName(QStringLiteral("functions"));
  m_functions->setHeaderLabels({QStringLiteral("函数")});
  m_functions->setMinimumSize(190, 320);
  m_functions->setRootIsDecorated(true);
  for (std::size_t g = 0; g < m_catalogue.size(); ++g) {
    auto* group = new QTreeWidgetItem(m_functions, {ToQString(m_catalogue[g].caption)});
    // Group rows are enabled but not selectable; Current still guards against a group row being
    // current.
    group->setFlags(Qt::ItemIsEnabled);
    for (std::size_t i = 0; i < m_catalogue[g].functions.size(); ++i) {
      const WizardFunction& f = m_catalogue[g].functions[i];
      auto* item = new QTreeWidgetItem(group, {ToQString(f.name)});
      item->setData(0, kGroupRole, int(g));
      item->setData(0, kIndexRole, int(i));
      item->setToolTip(0, ToQString(f.description));
    }
    group->setExpanded(true);
  }
  body->addWidget(m_functions);

  auto* right = new QVBoxLayout;
  m_description = new QLabel(this);
  m_description->setObjectName(QStringLiteral("description"));
  m_description->setWordWrap(true);
  m_description->setMinimumSize(340, 48);
  m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  right->addWidget(m_description);
  m_form = new QFormLayout;
  right->addLayout(m_form);
  right->addStretch(1);
  auto* textRow = new QFormLayout;
  m_text = new QLineEdit(this);
  m_text->setObjectName(QStringLiteral("functionText"));
  m_text->setReadOnly(true);
  textRow->addRow(QStringLiteral("函数文本"), m_text);
  right->addLayout(textRow);
  body->addLayout(right, 1);

  auto* buttons = siblings::OkCancel(this);
  connect(buttons->findChild<QPushButton*>("ok"), &QPushButton::clicked, this,
          [this] { Accept(); });
  layout->addWidget(buttons);

  connect(m_functions, &QTreeWidget::currentItemChanged, this, [this] { ShowFunction(); });
  // A double click on a function that takes no arguments accepts at once; a function with
  // arguments stays selected for filling in, and group rows are excluded by the parent check.
  connect(m_functions, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // A function without arguments is done with one double click.
    if (Current() && item && item->parent() && Current()->params.empty()) Accept();
  });
  // With nothing selected this shows the prompt text, an empty form and an empty call text.
  ShowFunction();
}

const WizardFunction* FunctionWizardDialog::Current() const {
  const QTreeWidgetItem* item = m_functions->currentItem();
  // Null when nothing is current or the current row is a group caption.
  if (!item || !item->parent()) return nullptr;
  const int g = item->data(0, kGroupRole).toInt();
  const int i = item->data(0, kIndexRole).toInt();
  // at throws if the stored indices fall outside the catalogue.
  return &m_catalogue.at(std::size_t(g)).functions.at(std::size_t(i));
}

// Compares each row's shown text, which is the function name; the first match in group then row
// order wins, and setCurrentItem fires currentItemChanged, which rebuilds the form.
bool FunctionWizardDialog::SelectFunction(const std::string& name) {
  for (int g = 0; g < m_functions->topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = m_functions->topLevelItem(g);
    for (int i = 0; i < group->childCount(); ++i)
      if (ToStdString(group->child(i)->text(0)) == name) {
        m_functions->setCurrentItem(group->child(i));
        return true;
      }
  }
  return false;
}

void FunctionWizardDialog::ShowFunction() {
  while (m_form->rowCount() > 0) m_form->removeRow(0);
  m_args.clear();
  const WizardFunction* f = Current();
  m_description->setText(f ? ToQString(f->description) : QStringLiteral("请在左边选择函数。"));
  if (f) {
    for (std::size_t i = 0; i < f->params.size(); ++i) {
      const WizardParam& param = f->params[i];
      QWidget* box;
      // Parameters without choices get a line edit; with choices, an editable combo, so another
      // value can still be typed. Both refresh the call text on every change.
      if (param.choices.empty()) {
        auto* edit = new QLineEdit(this);
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateText(); });
        box = edit;
      } else {
        auto* combo = new QComboBox(this);
        combo->setEditable(true);
        for (const auto& choice : param.choices) combo->addItem(ToQString(choice));
        connect(combo, &QComboBox::currentTextChanged, this, [this] { UpdateText(); });
        box = combo;
      }
      // Boxes are named arg0, arg1, … by their parameter index.
      box->setObjectName(QStringLiteral("arg%1").arg(i));
      box->setMinimumWidth(220);
      QString label = ToQString(param.name);
      if (param.optional) label += QStringLiteral("（可不填）");
      m_form->addRow(label, box);
      m_args.push_back(box);
    }
  }
  // Also runs without a function, which clears the call text.
  UpdateText();
}

std::string FunctionWizardDialog::Argument(int index) const {
  // at throws for an index outside the current boxes; every box is a line edit or a combo, so the
  // combo cast is the fallback.
  QWidget* box = m_args.at(std::size_t(index));
  if (auto* edit = qobject_cast<QLineEdit*>(box)) return ToStdString(edit->text());
  return ToStdString(qobject_cast<QComboBox*>(box)->currentText());
}

void FunctionWizardDialog::SetArgument(int index, const std::string& value) {
  QWidget* box = m_args.at(std::size_t(index));
  if (auto* edit = qobject_cast<QLineEdit*>(box)) {
    edit->setText(ToQString(value));
  } else {
    // The combo is editable, so any value can be set; the text change refreshes the call text.
    qobject_cast<QComboBox*>(box)->setEditText(ToQString(value));
  }
}

std::string FunctionWizardDialog::Text() const {
  const WizardFunction* f = Current();
  if (!f) return {};
  std::vector<std::string> args;
  for (int i = 0; i < ArgumentCount(); ++i) args.push_back(Argument(i));
  return BuildFunctionCall(*f, std::move(args));
}

void FunctionWizardDialog::UpdateText() {
  m_text->setText(ToQString(Text()));
}

void FunctionWizardDialog::Accept() {
  const WizardFunction* f = Current();
  if (!f) {
    ShowMessageBox("请选择函数。", siblings::kCaption, {MsgButtons::Ok, MessageIcon::Information});
    return;
  }
  for (int i = 0; i < ArgumentCount(); ++i) {
    const WizardParam& param = f->params[std::size_t(i)];
    // An optional argument may be left out only with all after it.
    bool laterFilled = false;
    // E.g. Str with 数字 "x", 总长度 blank and 小数位数 "2": 总长度 is optional, but a later box is filled, so
    // it is asked for. This keeps gaps out of the call, since BuildFunctionCall drops only
    // trailing blanks.
    for (int j = i + 1; j < ArgumentCount(); ++j)
      laterFilled |= !TrimFormulaText(Argument(j)).empty();
    if (TrimFormulaText(Argument(i)).empty() && (!param.optional || laterFilled)) {
      ShowMessageBox("请填写参数“" + param.name + "”。", siblings::kCaption,
                     {MsgButtons::Ok, MessageIcon::Information});
      // Only the first offending argument is reported, and focus moves to its box.
      m_args[std::size_t(i)]->setFocus();
      return;
    }
  }
  // QDialog's accept closes the dialog with Accepted, which callers check before reading Text.
  accept();
}

}  // namespace tolvaren
