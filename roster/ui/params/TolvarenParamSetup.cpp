/*
 * Three modal dialogs over the roster module's parameter and deletion models, with the functions
 * that run them. TfrmTolvarenParamSetup shows a TMCTextParamList through a TParamSetupModel. Add,
 * modify and delete each pass the model's check, then the edit dialog or a confirmation, then the
 * model, and ShowRows rebuilds the tree from the model's rows, so tree positions are model row
 * indices. done() has the model store the changes once, and may keep the dialog open instead.
 * TfrmTolvarenParamSetupEdit fills one TParamEditRecord only when CheckParamEdit accepts the name.
 * TfrmTolvarenDelete lists the rosters of a condition and deletes them one at a time through its
 * deletion model.
 */
#include "roster/ui/params/TolvarenParamSetup.h"

#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/edits/VoEdit.h"
#include "foundation/seams/UiHost.h"
#include "qtui/HandlerGuard.h"
#include "roster/session/ModuleMode.h"
#include "roster/ui/UiText.h"

namespace tolvaren {

namespace {

constexpr const char* kCaption = "提示";

void Inform(const std::string& text) {
  CurrentUiHost().ShowMessage(text, kCaption, MessageIcon::Information);
}

}  // namespace

// ---------------------------------------------------------------- parameter list

TfrmTolvarenParamSetup::TfrmTolvarenParamSetup(TMCTextParamList& list, std::string owner,
                                               QWidget* parent)
    : TFormDlgEsc(parent),
      m_list(list),
      m_owner(std::move(owner)),
      m_model(list),
      m_lvMain(new QTreeWidget(this)),
      m_popup(new QMenu(this)) {
  // m_model works on the same list; m_list and m_owner are kept for the store that done() makes.
  setObjectName(QStringLiteral("frmTolvarenParamSetup"));
  setWindowTitle(QStringLiteral("参数设置"));
  m_lvMain->setObjectName(QStringLiteral("lvMain"));
  m_lvMain->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("值"), QStringLiteral("注释")});
  m_lvMain->setRootIsDecorated(false);
  m_lvMain->setColumnWidth(0, 120);
  m_lvMain->setColumnWidth(1, 140);
  m_lvMain->setMinimumSize(420, 240);
  m_lvMain->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* add = NamedButton("btnAdd", "添加", this);
  auto* del = NamedButton("btnDelete", "删除", this);
  auto* modify = NamedButton("btnModify", "修改", this);
  auto* close = NamedButton("btnClose", "关闭", this);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {add, del, modify, close}) buttons->addWidget(b);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(m_lvMain, 1);
  layout->addLayout(buttons);
  resize(520, 320);

  connect(add, &QPushButton::clicked, this, [this] { GuardHandler([this] { btnAddClick(); }); });
  connect(modify, &QPushButton::clicked, this,
          [this] { GuardHandler([this] { btnModifyClick(); }); });
  connect(del, &QPushButton::clicked, this, [this] { GuardHandler([this] { btnDeleteClick(); }); });
  // Close goes straight to accept, which ends in done() and so in the model's store.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // Menu items click the buttons, so the same guarded handlers run.
  m_popup->addAction(QStringLiteral("添加"), add, &QPushButton::click);
  m_popup->addAction(QStringLiteral("修改"), modify, &QPushButton::click);
  m_popup->addAction(QStringLiteral("删除"), del, &QPushButton::click);
  connect(m_lvMain, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { m_popup->popup(m_lvMain->viewport()->mapToGlobal(pos)); });
  // Lets eventFilter place the menu-key menu at the keyboard's row.
  m_lvMain->installEventFilter(this);
  connect(m_lvMain, &QTreeWidget::itemDoubleClicked, this, [this] {
    // A double-click on a row the model reports as system does nothing; other rows go the modify
    // button's way.
    if (!m_model.IsSystem(CurrentRow())) GuardHandler([this] { btnModifyClick(); });
  });
  // -1 selects nothing on first showing.
  ShowRows(-1);
}

int TfrmTolvarenParamSetup::CurrentRow() const {
  QTreeWidgetItem* item = m_lvMain->currentItem();
  // A current item that is only focused, not selected, gives -1: the model's checks receive "no
  // row".
  return item && item->isSelected() ? m_lvMain->indexOfTopLevelItem(item) : -1;
}

void TfrmTolvarenParamSetup::ShowRows(int select) {
  // clear() deletes the old items, so any item pointer taken before ShowRows is stale after it.
  m_lvMain->clear();
  for (const TMCTextParam& row : m_model.Rows())
    m_lvMain->addTopLevelItem(new QTreeWidgetItem(
        {ToQString(row.PName), ToQString(row.PValue), ToQString(row.PDescript)}));
  // An out-of-range select, such as -1, leaves nothing chosen.
  if (select >= 0 && select < m_lvMain->topLevelItemCount()) {
    m_lvMain->setCurrentItem(m_lvMain->topLevelItem(select));
    m_lvMain->topLevelItem(select)->setSelected(true);
  }
}

void TfrmTolvarenParamSetup::btnAddClick() {
  TParamEditRecord record = m_model.NewRecord();
  // Add returns the new row's index, which is selected after the rebuild; a cancelled edit changes
  // nothing.
  if (ShowParamEdit(record, this)) ShowRows(m_model.Add(record));
}

void TfrmTolvarenParamSetup::btnModifyClick() {
  const int row = CurrentRow();
  // A non-empty string from the model is a refusal: it is shown and nothing else happens.
  if (const std::string refusal = m_model.CheckModify(row); !refusal.empty()) {
    Inform(refusal);
    return;
  }
  TParamEditRecord record = m_model.ModifyRecord(row);
  if (!ShowParamEdit(record, this)) return;
  // The model changes only after OK; the rebuild selects the same row again.
  m_model.Modify(row, record);
  ShowRows(row);
}

void TfrmTolvarenParamSetup::btnDeleteClick() {
  const int row = CurrentRow();
  if (const std::string refusal = m_model.CheckDelete(row); !refusal.empty()) {
    Inform(refusal);
    return;
  }
  if (!CurrentUiHost().AskYesNo("此操作不可恢复，真的要删除吗", kCaption)) return;
  m_model.Delete(row);
  // Nothing stays selected, so a second delete needs a fresh choice.
  ShowRows(-1);
}

void TfrmTolvarenParamSetup::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_lvMain->hasFocus()) {
    // Enter is meant for the row the keyboard is on, chosen or only marked.
    if (QTreeWidgetItem* item = m_lvMain->currentItem()) item->setSelected(true);
    // Same rule as a double-click: system rows are skipped silently.
    if (!m_model.IsSystem(CurrentRow())) GuardHandler([this] { btnModifyClick(); });
    return;
  }
  TFormDlgEsc::keyPressEvent(event);
}

bool TfrmTolvarenParamSetup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_lvMain && event->type() == QEvent::ContextMenu &&
      static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
    // The menu key's menu opens at the row the keyboard is on.
    QPoint at;
    if (QTreeWidgetItem* item = m_lvMain->currentItem()) {
      m_lvMain->scrollToItem(item);
      // With no current item the point stays (0,0), the viewport's top-left corner.
      at = m_lvMain->visualItemRect(item).bottomLeft();
    }
    m_popup->popup(m_lvMain->viewport()->mapToGlobal(at));
    // Consumed so that the tree's own context-menu handling does not run as well.
    return true;
  }
  return TFormDlgEsc::eventFilter(watched, event);
}

void TfrmTolvarenParamSetup::done(int result) {
  // However the dialog closes, what it changed is stored; the user may keep it open instead
  // when another window stored the same parameters meanwhile.
  if (!m_closed) {
    bool cancelled = false;
    GuardHandler([&] {
      cancelled = m_model.Close(m_list, m_owner) == TParamSetupModel::CloseResult::Cancelled;
    });
    // A cancelled store leaves m_closed false, so the next attempt to close tries it again.
    if (cancelled) return;
    m_closed = true;
  }
  TFormDlgEsc::done(result);
}

// ---------------------------------------------------------------- parameter edit

TfrmTolvarenParamSetupEdit::TfrmTolvarenParamSetupEdit(TParamEditRecord& record, QWidget* parent)
    : TFormDlgEsc(parent),
      m_record(record),
      m_edtName(new TvoEdit2(this)),
      m_edtValue(new TvoEdit2(this)),
      m_mmDesc(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("frmTolvarenParamSetupEdit"));
  // IsAdd chooses the title and whether the fields start filled; adding leaves them empty.
  setWindowTitle(record.IsAdd ? QStringLiteral("添加参数") : QStringLiteral("修改参数"));
  m_edtName->setObjectName(QStringLiteral("edtName"));
  m_edtValue->setObjectName(QStringLiteral("edtValue"));
  m_mmDesc->setObjectName(QStringLiteral("mmDesc"));
  if (!record.IsAdd) {
    m_edtName->setText(ToQString(record.PName));
    m_edtValue->setText(ToQString(record.PValue));
    m_mmDesc->setPlainText(ToQString(record.PDescript));
  }
  auto* ok = NamedButton("btnOK", "确定", this);
  ok->setDefault(true);
  auto* cancel = NamedButton("btnCancel", "取消", this);
  // A comment holds no tab: Tab goes on to "确定".
  m_mmDesc->setTabChangesFocus(true);
  auto* layout = new QVBoxLayout(this);
  const auto labelled = [&](const char* caption, QWidget* edit) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8(caption), this));
    row->addWidget(edit, 1);
    layout->addLayout(row);
  };
  labelled("名称", m_edtName);
  labelled("值  ", m_edtValue);
  layout->addWidget(new QLabel(QStringLiteral("注释"), this));
  layout->addWidget(m_mmDesc, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  resize(360, 240);
  // Adding, Enter moves from the name to the value and from the value to the comment; modifying,
  // it confirms what is there, as "确定" does.
  m_edtName->installEventFilter(this);
  m_edtValue->installEventFilter(this);
  m_edtName->SetEnterAsTab(record.IsAdd);
  m_edtValue->SetEnterAsTab(record.IsAdd);
  connect(ok, &QPushButton::clicked, this, [this] { GuardHandler([this] { btnOKClick(); }); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmTolvarenParamSetupEdit::eventFilter(QObject* watched, QEvent* event) {
  // Only while adding; when modifying, Enter passes on to the base filter.
  if (event->type() == QEvent::KeyPress && m_record.IsAdd) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == m_edtName) {
        m_edtValue->setFocus();
        // Returning true stops the key here, so it moves focus and does nothing else.
        return true;
      }
      if (watched == m_edtValue) {
        m_mmDesc->setFocus();
        return true;
      }
    }
  }
  return TFormDlgEsc::eventFilter(watched, event);
}

void TfrmTolvarenParamSetupEdit::btnOKClick() {
  const std::string name = m_edtName->text().toStdString();
  // The check sees the record before it changes, with the typed name; a refusal keeps the dialog
  // open with focus on the name.
  if (const std::string refusal = CheckParamEdit(m_record, name); !refusal.empty()) {
    Inform(refusal);
    m_edtName->setFocus();
    return;
  }
  // Fields are written only after the check passes, so a cancel leaves the caller's record
  // untouched.
  m_record.PName = name;
  m_record.PValue = m_edtValue->text().toStdString();
  m_record.PDescript = m_mmDesc->toPlainText().toStdString();
  accept();
}

// ---------------------------------------------------------------- roster deletion

TfrmTolvarenDelete::TfrmTolvarenDelete(const std::string& listCondition, QWidget* parent)
    : TFormDlgEsc(parent), m_deletion(listCondition), m_lbMC(new QListWidget(this)) {
  setObjectName(QStringLiteral("frmTolvarenDelete"));
  setWindowTitle(QStringLiteral("删除名册"));
  m_lbMC->setObjectName(QStringLiteral("lbMC"));
  // Labels come in the order of Entries(); each item keeps its roster's MCID under Qt::UserRole.
  const std::vector<std::string> labels = RosterListLabels(m_deletion.Entries());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    auto* item = new QListWidgetItem(ToQString(labels[i]), m_lbMC);
    item->setData(Qt::UserRole, m_deletion.Entries()[i].MCID);
  }
  auto* group = new QGroupBox(QStringLiteral("名册列表"), this);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(m_lbMC);
  auto* del = NamedButton("btnDelete", "删除", this);
  auto* close = NamedButton("btnClose", "关闭", this);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(del);
  buttons->addWidget(close);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(group, 1);
  layout->addLayout(buttons);
  connect(del, &QPushButton::clicked, this, [this] { GuardHandler([this] { btnDeleteClick(); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // A window manager may keep a dialog at its size: it is a window of its own, which offers the
  // maximise button.
  setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Window |
                 Qt::WindowMaximizeButtonHint);
  setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmTolvarenDelete::btnDeleteClick() {
  QListWidgetItem* item = m_lbMC->currentItem();
  // Same rule as the parameter list: a focused but unselected item gives -1.
  const int row = item && item->isSelected() ? m_lbMC->row(item) : -1;
  // When the model refuses, the list is left as it was.
  if (!m_deletion.DeleteAt(row)) return;
  // Removing the same row keeps the list aligned with Entries(); takeItem hands over the item,
  // which is then deleted.
  delete m_lbMC->takeItem(row);
  // A namesake left alone needs its id and owner no longer.
  const std::vector<std::string> labels = RosterListLabels(m_deletion.Entries());
  // Bounded by both counts, so a length mismatch cannot index past either.
  for (int i = 0; i < m_lbMC->count() && i < static_cast<int>(labels.size()); ++i)
    m_lbMC->item(i)->setText(ToQString(labels[i]));
  // The list would select the next roster: a second "删除" must not take it unchosen.
  m_lbMC->clearSelection();
  m_lbMC->setCurrentItem(nullptr);
}

// ---------------------------------------------------------------- entry points

void ShowParamSetup(TMCTextParamList& list, QWidget* parent) {
  // The list as stored now: another window may have changed it since it was read.
  const std::string owner = ModuleOwnerName();
  // The same owner name is used to load here and, through the form, to store at close.
  LoadTextParams(list, owner);
  TfrmTolvarenParamSetup form(list, owner, parent);
  form.exec();
}

bool ShowParamEdit(TParamEditRecord& record, QWidget* parent) {
  TfrmTolvarenParamSetupEdit form(record, parent);
  // True only when OK passed the check and accepted.
  return form.exec() == QDialog::Accepted;
}

bool ShowDeleteRoster(const std::string& cond, QWidget* parent) {
  TfrmTolvarenDelete form(cond, parent);
  form.exec();
  // The result is whether any roster was deleted, however the dialog was closed.
  return form.Deletion().AnyDeleted();
}

}  // namespace tolvaren
