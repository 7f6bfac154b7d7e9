/*
 * A three-page modal dialog over a TRosterWizard: page one moves items between a filtered picker
 * and the ordered chosen list, page two edits the expression and history condition of each chosen
 * item, and page three takes the roster name and the public flag. Page changes go through the
 * wizard bar's Next, Back and Finish callbacks, which move only when the handler sets allow.
 * m_lock keeps change handlers quiet while the form writes its own controls. m_loadedRow, m_saved
 * and m_tested record which row the editor holds, whether its text is stored in the wizard and
 * whether it has passed Validate.
 */
#include "roster/ui/wizard/HMCWizardForm.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/edits/QxEdit.h"
#include "controls/edits/VoEdit.h"
#include "controls/wizard/NeverButton.h"
#include "controls/wizard/WizardBar.h"
#include "foundation/rights/Privilege.h"
#include "foundation/seams/SiblingDialogs.h"
#include "foundation/seams/UiHost.h"
#include "qtui/HandlerGuard.h"
#include "roster/session/DesignDialogs.h"
#include "roster/sql/SqlText.h"
#include "roster/ui/UiText.h"
#include "roster/ui/celldef/HistoryControls.h"
#include "roster/ui/pickers/ItemPickerFrames.h"
#include "roster/wizard/WizardLaunch.h"

namespace tolvaren {

namespace {

// Every message this form shows uses this caption.
constexpr const char* kCaption = "提示";

// Builds a rich-text heading with the step in bold and the title after two non-breaking spaces;
// both arguments are read as UTF-8.
QLabel* Heading(const char* step, const char* title, QWidget* parent) {
  auto* label = new QLabel(QStringLiteral("<b>%1</b>&nbsp;&nbsp;%2")
                               .arg(QString::fromUtf8(step), QString::fromUtf8(title)),
                           parent);
  return label;
}

}  // namespace

THMCWizardForm::THMCWizardForm(TRosterWizard& wizard, QWidget* parent)
    : TFormDlgEsc(parent),
      m_wizard(wizard),
      m_wizVUV(new TQXWizard(this)),
      m_pcVUV(new QTabWidget(this)),
      m_chkNextShow(new QCheckBox(QStringLiteral("下次显示该对话框"), this)) {
  setObjectName(QStringLiteral("HMCWizardForm"));
  setWindowTitle(ToQString(wizard.Working().Caption));
  m_pcVUV->setObjectName(QStringLiteral("pcVUV"));
  m_wizVUV->setObjectName(QStringLiteral("wizVUV"));
  auto* select = new QWidget;
  select->setObjectName(QStringLiteral("tabSelectField"));
  auto* fields = new QWidget;
  fields->setObjectName(QStringLiteral("tabFieldSet"));
  auto* save = new QWidget;
  save->setObjectName(QStringLiteral("tabSave"));
  m_pcVUV->addTab(select, QStringLiteral("第一步"));
  m_pcVUV->addTab(fields, QStringLiteral("第二步"));
  m_pcVUV->addTab(save, QStringLiteral("第三步"));
  // The Build calls create the member widgets that later lines use (m_famAllItems, m_edtVUVName,
  // m_chkPublic), so they must run before those lines.
  BuildSelectPage(select);
  BuildFieldPage(fields);
  BuildSavePage(save);
  m_wizVUV->SetHelpVisible(false);
  m_wizVUV->SetPageControl(m_pcVUV);
  m_wizVUV->setFixedHeight(40);
  m_chkNextShow->setObjectName(QStringLiteral("chkNextShow"));
  m_chkNextShow->setChecked(true);
  // Shown only when Working().IsModify is set; FinishClick passes its state to WriteModifyWizard.
  m_chkNextShow->setVisible(wizard.Working().IsModify);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pcVUV, 1);
  layout->addWidget(m_chkNextShow);
  layout->addWidget(m_wizVUV);
  resize(620, 470);

  // allow is cleared before the handler runs, so any path through NextClick that returns without
  // setting it keeps the current page.
  m_wizVUV->OnNextClick = [this](bool& allow) {
    allow = false;
    GuardHandler([&] { NextClick(allow); });
  };
  m_wizVUV->OnBackClick = [this](bool& allow) {
    allow = false;
    GuardHandler([&] { BackClick(allow); });
  };
  m_wizVUV->OnFinishClick = [this] { GuardHandler([this] { FinishClick(); }); };
  m_wizVUV->OnCancelClick = [this] { reject(); };
  connect(m_wizVUV->CancelButton(), &QPushButton::clicked, this, &QDialog::reject);
  // The wizard starts on the selection page.
  m_wizVUV->SetPageIndex(0);

  // The picker offers only what is not chosen yet and what the operator may see.
  m_famAllItems->Options.OnShowTable = [this](const std::string& set, bool& show) {
    show = m_wizard.Rights().MayPickSet(set);
  };
  m_famAllItems->Options.OnShowField = [this](const std::string& set, const std::string& item,
                                              bool& show) {
    // Items already chosen are hidden here, so RefreshItems after Choose or Remove makes them
    // leave or come back to the picker.
    show = m_wizard.Rights().MayPickItem(set, item) && !m_wizard.IsChosen(item);
  };
  m_edtVUVName->setText(ToQString(wizard.Working().Name));
  m_chkPublic->setChecked(wizard.Working().IsPublic);
  // The tables load only after both filters are set, so even the first fill is filtered.
  GuardHandler([this] { m_famAllItems->LoadTables(); });
  // Fills the chosen list from the wizard with no row selected.
  ShowChosen({});
}

void THMCWizardForm::BuildSelectPage(QWidget* page) {
  m_famAllItems = new TfamListField(page);
  m_lstSelect = new QListWidget(page);
  m_lstSelect->setObjectName(QStringLiteral("lstSelect"));
  m_lstSelect->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* choose = NamedButton("btnSelect", "选择>", page);
  auto* unchoose = NamedButton("btnUnSelect", "<撤选", page);
  m_btnUp = new TQXNeverButton(page);
  m_btnUp->setObjectName(QStringLiteral("btnUp"));
  m_btnUp->setArrowType(Qt::UpArrow);
  m_btnUp->setToolTip(QStringLiteral("移动"));
  m_btnDown = new TQXNeverButton(page);
  m_btnDown->setObjectName(QStringLiteral("btnDown"));
  m_btnDown->setArrowType(Qt::DownArrow);
  m_btnDown->setToolTip(QStringLiteral("移动"));
  // Both move buttons repeat at the same interval while they are used repeatedly.
  for (TQXNeverButton* b : {m_btnUp, m_btnDown}) b->SetClickInterval(100);

  auto* grid = new QGridLayout(page);
  grid->addWidget(Heading("第一步", "选择花名册指标", page), 0, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("备选指标"), page), 1, 0);
  grid->addWidget(new QLabel(QStringLiteral("已选指标"), page), 1, 2);
  grid->addWidget(m_famAllItems, 2, 0);
  auto* middle = new QVBoxLayout;
  middle->addStretch(1);
  middle->addWidget(choose);
  middle->addWidget(unchoose);
  middle->addStretch(1);
  grid->addLayout(middle, 2, 1);
  grid->addWidget(m_lstSelect, 2, 2);
  auto* move = new QVBoxLayout;
  move->addStretch(1);
  move->addWidget(m_btnUp);
  move->addWidget(new QLabel(QStringLiteral("移动"), page));
  move->addWidget(m_btnDown);
  move->addStretch(1);
  grid->addLayout(move, 2, 3);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(2, 1);

  // The buttons and a double-click on either list run the same actions, so both paths behave
  // alike.
  connect(choose, &QPushButton::clicked, this,
          [this] { GuardHandler([this] { actSelectItemsExecute(); }); });
  connect(unchoose, &QPushButton::clicked, this,
          [this] { GuardHandler([this] { actUnSelectItemsExecute(); }); });
  connect(m_famAllItems->lstItems(), &QListWidget::itemDoubleClicked, this,
          [this] { GuardHandler([this] { actSelectItemsExecute(); }); });
  connect(m_lstSelect, &QListWidget::itemDoubleClicked, this,
          [this] { GuardHandler([this] { actUnSelectItemsExecute(); }); });
  m_btnUp->OnClick = [this] { GuardHandler([this] { btnUpClick(); }); };
  m_btnDown->OnClick = [this] { GuardHandler([this] { btnDownClick(); }); };
  // Each repeat moves the current selection one more step and sets again so the repeat goes on.
  m_btnUp->OnNeverClick = [this](bool& again) {
    again = true;
    GuardHandler([this] { btnUpClick(); });
  };
  m_btnDown->OnNeverClick = [this](bool& again) {
    again = true;
    GuardHandler([this] { btnDownClick(); });
  };
}

void THMCWizardForm::BuildFieldPage(QWidget* page) {
  m_lvSelItems = new QTreeWidget(page);
  m_lvSelItems->setObjectName(QStringLiteral("lvSelItems"));
  m_lvSelItems->setHeaderLabels({QStringLiteral("指标"), QStringLiteral("表达式")});
  m_lvSelItems->setRootIsDecorated(false);
  m_lvSelItems->setColumnWidth(0, 90);
  m_mmoFieldExpr = new QPlainTextEdit(page);
  m_mmoFieldExpr->setObjectName(QStringLiteral("mmoFieldExpr"));
  m_btnSave = NamedButton("btnSave", "保存", page);
  m_btnTestExpr = NamedButton("btnTestExpr", "测试", page);
  m_btnFuncWiz = NamedButton("btnFuncWiz", "函数向导", page);
  m_txtMsg = new QLabel(page);
  m_txtMsg->setObjectName(QStringLiteral("txtMsg"));
  m_txtMsg->setStyleSheet(QStringLiteral("color: red"));
  auto* content = new QGroupBox(QStringLiteral("内容"), page);
  auto* contentLayout = new QGridLayout(content);
  contentLayout->addWidget(m_mmoFieldExpr, 0, 0, 4, 1);
  contentLayout->addWidget(m_btnSave, 0, 1);
  contentLayout->addWidget(m_btnTestExpr, 1, 1);
  contentLayout->addWidget(m_btnFuncWiz, 2, 1);
  contentLayout->addWidget(m_txtMsg, 4, 0, 1, 2);
  // m_history builds the history group; its condition button is connected further down.
  QGroupBox* history = m_history.Build(page, "btnCondition");

  auto* grid = new QGridLayout(page);
  grid->addWidget(Heading("第二步", "设置指标表达式", page), 0, 0, 1, 2);
  grid->addWidget(m_lvSelItems, 1, 0, 2, 1);
  grid->addWidget(content, 1, 1);
  grid->addWidget(history, 2, 1);
  grid->setColumnStretch(0, 2);
  grid->setColumnStretch(1, 3);

  // Ignored while m_lock is set, so RebuildFieldList and the selection revert in FieldRowChanged
  // do not re-enter FieldRowChanged.
  connect(m_lvSelItems, &QTreeWidget::currentItemChanged, this, [this] {
    if (m_lock == 0) GuardHandler([this] { FieldRowChanged(CurrentFieldRow()); });
  });
  // A double-click inserts the item's reference from column 1 at the caret. Lock 4 keeps
  // textChanged from firing ExpressionEdited during the insert, which is then called once
  // directly.
  connect(m_lvSelItems, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (m_lock != 0 || !item) return;
    m_lock = 4;
    InsertAtCaret(item->text(1));
    m_lock = 0;
    ExpressionEdited();
  });
  connect(m_mmoFieldExpr, &QPlainTextEdit::textChanged, this, [this] {
    if (m_lock == 0) GuardHandler([this] { ExpressionEdited(); });
  });
  connect(m_btnSave, &QPushButton::clicked, this,
          [this] { GuardHandler([this] { btnSaveClick(); }); });
  connect(m_btnTestExpr, &QPushButton::clicked, this,
          [this] { GuardHandler([this] { btnTestExprClick(); }); });
  connect(m_btnFuncWiz, &QPushButton::clicked, this,
          [this] { GuardHandler([this] { btnFuncWizClick(); }); });
  connect(m_history.btnCondition, &QPushButton::clicked, this,
          [this] { GuardHandler([this] { btnConditionClick(); }); });
  // A change to the history controls is stored into the row straight away through HistoryChanged.
  m_history.OnChange(this, [this] {
    if (m_lock == 0) GuardHandler([this] { HistoryChanged(); });
  });
}

void THMCWizardForm::BuildSavePage(QWidget* page) {
  m_edtVUVName = new TQXEdit(page);
  m_edtVUVName->setObjectName(QStringLiteral("edtVUVName"));
  m_chkPublic = new QCheckBox(QStringLiteral("公用"), page);
  m_chkPublic->setObjectName(QStringLiteral("chkPublic"));
  // The public option is hidden unless TRosterWizard offers it; FinishClick checks the same
  // condition again.
  m_chkPublic->setVisible(TRosterWizard::PublicOffered());
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(Heading("第三步", "保存花名册", page));
  auto* name = new QHBoxLayout;
  name->addWidget(new QLabel(QStringLiteral("花名册名称："), page));
  name->addWidget(m_edtVUVName, 1);
  layout->addLayout(name);
  layout->addWidget(m_chkPublic);
  layout->addStretch(1);
  // The name is written trimmed into the working parameters on each keystroke.
  connect(m_edtVUVName, &QLineEdit::textChanged, this,
          [this](const QString& text) { m_wizard.Working().Name = TrimBlanks(ToStdString(text)); });
  connect(m_chkPublic, &QCheckBox::toggled, this,
          [this](bool on) { m_wizard.Working().IsPublic = on; });
}

// ---------------------------------------------------------------- first page

void THMCWizardForm::ShowChosen(const std::vector<int>& selected) {
  // Rebuilds the list in the wizard's order. Indices with no matching row are skipped, because
  // QListWidget::item returns null for them.
  m_lstSelect->clear();
  for (int i = 0; i < m_wizard.Count(); ++i) m_lstSelect->addItem(ToQString(m_wizard.Text(i)));
  for (int index : selected)
    if (QListWidgetItem* item = m_lstSelect->item(index)) item->setSelected(true);
}

// Returns the selected rows in ascending order.
std::vector<int> THMCWizardForm::SelectedChosen() const {
  std::vector<int> rows;
  for (int i = 0; i < m_lstSelect->count(); ++i)
    if (m_lstSelect->item(i)->isSelected()) rows.push_back(i);
  return rows;
}

// GetSelected fills both ids and names, but only the ids go to Choose. The chosen list is redrawn
// without a selection, and the picker is refreshed so the new items drop out of it.
void THMCWizardForm::actSelectItemsExecute() {
  std::vector<std::string> ids, names;
  m_famAllItems->GetSelected(ids, names);
  m_wizard.Choose(ids);
  ShowChosen({});
  m_famAllItems->RefreshItems();
}

void THMCWizardForm::actUnSelectItemsExecute() {
  m_wizard.Remove(SelectedChosen());
  ShowChosen({});
  m_famAllItems->RefreshItems();
}

void THMCWizardForm::btnUpClick() {
  // The indices MoveUp returns are selected again, so the next repeat moves the same rows.
  ShowChosen(m_wizard.MoveUp(SelectedChosen()));
}

void THMCWizardForm::btnDownClick() {
  ShowChosen(m_wizard.MoveDown(SelectedChosen()));
}

// ---------------------------------------------------------------- page changes

void THMCWizardForm::NextClick(bool& allowChange) {
  // From page 0 the wizard may refuse to leave the selection. From page 1 the editor is stored,
  // and validated unless it has already passed. For example, after a successful test m_tested is
  // true and SaveItem(false) stores without calling Validate.
  switch (m_wizVUV->GetPageIndex()) {
    case 0:
      if (!m_wizard.LeaveSelection()) return;
      RebuildFieldList();
      allowChange = true;
      break;
    case 1:
      if (!SaveItem(!m_tested)) return;
      // Page three is filled from the working parameters each time it is entered.
      m_edtVUVName->setText(ToQString(m_wizard.Working().Name));
      m_chkPublic->setChecked(m_wizard.Working().IsPublic);
      allowChange = true;
      break;
    default:
      allowChange = true;
      break;
  }
}

void THMCWizardForm::BackClick(bool& allowChange) {
  // What the editor holds belongs to its row, also when the user goes back.
  if (m_wizVUV->GetPageIndex() == 1 && !m_saved && !SaveItem(!m_tested)) return;
  allowChange = true;
}

void THMCWizardForm::FinishClick() {
  // CheckName gets the untrimmed text; a non-empty result is the message that refuses the name.
  if (const std::string refusal = TRosterWizard::CheckName(ToStdString(m_edtVUVName->text()));
      !refusal.empty()) {
    CurrentUiHost().ShowMessage(refusal, kCaption, MessageIcon::Information);
    return;
  }
  const std::string name(TrimBlanks(ToStdString(m_edtVUVName->text())));
  TTolvarenNewParam& working = m_wizard.Working();
  if (working.IsModify) {
    // A modified roster asks MayShareRosterName whether the new name may be used. A new roster
    // asks whether to replace one, where a negative answer cancels and any other value is stored
    // as ReplaceMCID.
    if (!MayShareRosterName(working.Name, name)) return;
  } else {
    const int replace = AskReplaceRoster(name);
    if (replace < 0) return;
    working.ReplaceMCID = replace;
  }
  m_wizard.Working().Name = name;
  // Public is set only when the option is offered and the box is checked.
  m_wizard.Working().IsPublic = TRosterWizard::PublicOffered() && m_chkPublic->isChecked();
  WriteModifyWizard(m_chkNextShow->isChecked());
  m_lock = 999;
  accept();
}

// ---------------------------------------------------------------- second page

void THMCWizardForm::RebuildFieldList() {
  // m_loadedRow is set to -1 and m_saved to true before the rebuild, so no stale row is saved.
  // With lock 1, setCurrentItem does not start FieldRowChanged, so LoadRow runs once at the end.
  // With three items, row 0 becomes current and LoadRow(0) runs; with none, the row is -1 and
  // nothing loads.
  m_lock = 1;
  m_lvSelItems->clear();
  for (int i = 0; i < m_wizard.Count(); ++i)
    m_lvSelItems->addTopLevelItem(
        new QTreeWidgetItem({ToQString(m_wizard.ItemName(i)), ToQString(m_wizard.Reference(i))}));
  m_loadedRow = -1;
  m_saved = true;
  if (m_lvSelItems->topLevelItemCount() > 0)
    m_lvSelItems->setCurrentItem(m_lvSelItems->topLevelItem(0));
  m_lock = 0;
  LoadRow(CurrentFieldRow());
}

int THMCWizardForm::CurrentFieldRow() const {
  QTreeWidgetItem* item = m_lvSelItems->currentItem();
  // -1 when no item is current.
  return item ? m_lvSelItems->indexOfTopLevelItem(item) : -1;
}

void THMCWizardForm::FieldRowChanged(int row) {
  // Selecting the row already loaded, as the revert below does, changes nothing.
  if (row == m_loadedRow) return;
  // Unsaved text goes into its own row first; when it cannot, the selection stays there.
  if (!m_saved && m_loadedRow >= 0 && !SaveItem(!m_tested)) {
    m_lock = 1;
    m_lvSelItems->setCurrentItem(m_lvSelItems->topLevelItem(m_loadedRow));
    m_lock = 0;
    return;
  }
  LoadRow(row);
}

// m_loadedRow is set even for -1, so SaveItem and the test button then do nothing. Lock 3 keeps
// setPlainText from marking the row unsaved, and the history controls are refreshed only after the
// lock is released.
void THMCWizardForm::LoadRow(int row) {
  m_loadedRow = row;
  if (row < 0) return;
  m_lock = 3;
  m_choice = m_wizard.Load(row);
  m_mmoFieldExpr->setPlainText(ToQString(m_choice.Expr));
  m_history.Show(m_choice);
  m_btnSave->setEnabled(false);
  m_saved = true;
  m_tested = false;
  m_txtMsg->clear();
  m_lock = 0;
  ShowHistoryControls();
}

THistoryChoice THMCWizardForm::ChoiceFromControls() const {
  // Starts from m_choice so that fields not shown in the controls keep their values; the
  // expression and the history controls overwrite the rest.
  THistoryChoice choice = m_choice;
  choice.Expr = ToStdString(m_mmoFieldExpr->toPlainText());
  m_history.Read(choice);
  return choice;
}

bool THMCWizardForm::SaveItem(bool check) {
  // With no row loaded there is nothing to store, and the result counts as success.
  if (m_loadedRow < 0) return true;
  const THistoryChoice choice = ChoiceFromControls();
  if (check) {
    // On a validation error nothing is stored. The expression is selected and focused, and false
    // keeps the page or the row where it is.
    if (const std::string error = m_wizard.Validate(m_loadedRow, choice); !error.empty()) {
      CurrentUiHost().ShowMessage(error, kCaption, MessageIcon::Information);
      m_mmoFieldExpr->selectAll();
      m_mmoFieldExpr->setFocus();
      return false;
    }
    m_tested = true;
  }
  // The caller's lock is restored instead of cleared, so a save made under lock does not reopen
  // the handlers early; lock 2 holds during Save.
  const int lock = m_lock;
  m_lock = 2;
  m_wizard.Save(m_loadedRow, choice);
  m_choice = choice;
  m_saved = true;
  m_lock = lock;
  return true;
}

void THMCWizardForm::HistoryChanged() {
  ShowHistoryControls();
  // The result of the save is ignored here; a failed check has already shown its message.
  SaveItem(!m_tested);
}

void THMCWizardForm::ExpressionEdited() {
  // The working choice follows the text at once, so ShowHistoryControls and a later save see the
  // current expression.
  m_choice.SetExpr(ToStdString(m_mmoFieldExpr->toPlainText()));
  MarkUnsaved();
  ShowHistoryControls();
}

void THMCWizardForm::MarkUnsaved() {
  m_saved = false;
  m_tested = false;
  m_btnSave->setEnabled(true);
  m_txtMsg->setText(QStringLiteral("没有保存!"));
}

void THMCWizardForm::ShowHistoryControls() {
  // Whether the history controls are enabled depends on the text now in the editor.
  m_history.ShowState(m_wizard.HistoryEnabled(ToStdString(m_mmoFieldExpr->toPlainText())),
                      m_choice);
}

void THMCWizardForm::InsertAtCaret(const QString& text) {
  // insertText replaces any selected text, and setting the cursor back leaves the caret after the
  // insertion.
  QTextCursor cursor = m_mmoFieldExpr->textCursor();
  cursor.insertText(text);
  m_mmoFieldExpr->setTextCursor(cursor);
  m_mmoFieldExpr->setFocus();
}

void THMCWizardForm::btnSaveClick() {
  // The save button stays enabled and the message reports failure when the save does not go
  // through.
  m_saved = SaveItem(!m_tested);
  m_btnSave->setEnabled(!m_saved);
  m_txtMsg->setText(m_saved ? QStringLiteral("保存成功!") : QStringLiteral("保存失败!"));
}

void THMCWizardForm::btnTestExprClick() {
  // A test stores nothing. Setting m_tested lets the next SaveItem skip validation until an edit
  // clears it through MarkUnsaved.
  if (m_loadedRow < 0) return;
  if (const std::string error = m_wizard.Validate(m_loadedRow, ChoiceFromControls());
      !error.empty()) {
    CurrentUiHost().ShowMessage(error, kCaption, MessageIcon::Information);
    m_mmoFieldExpr->selectAll();
    m_mmoFieldExpr->setFocus();
    return;
  }
  CurrentUiHost().ShowMessage("测试通过！", kCaption, MessageIcon::Information);
  m_tested = true;
}

// The sibling dialogs open over the wizard: hiding a modal dialog would end it.
void THMCWizardForm::btnFuncWizClick() {
  const FunctionWizardResult result = CurrentSiblingDialogs().FunctionWizard();
  // When the function wizard is cancelled, the editor stays untouched.
  if (!result.ok) return;
  InsertAtCaret(ToQString(result.text));
  MarkUnsaved();
}

void THMCWizardForm::btnConditionClick() {
  // The search needs the set of the first set name in the expression; when no id is found, the
  // button does nothing.
  const std::string setID = SetIDOfName(FirstSetName(ToStdString(m_mmoFieldExpr->toPlainText())));
  if (setID.empty()) return;
  const SearchResult result = CurrentSiblingDialogs().OneSetSearch(setID, m_choice.Condition);
  // On success the stored expression is taken from the editor before the new condition is set. The
  // controls are refreshed and the row saved whether or not the search succeeded.
  if (result.ok) {
    m_choice.Expr = ToStdString(m_mmoFieldExpr->toPlainText());
    m_choice.SetCondition(result.condition);
  }
  ShowHistoryControls();
  SaveItem(!m_tested);
}

bool ShowRosterWizard(TRosterWizard& wizard, QWidget* parent) {
  // The form lives on the stack and exec blocks until it is accepted or rejected.
  THMCWizardForm form(wizard, parent);
  return form.exec() == QDialog::Accepted;
}

}  // namespace tolvaren
