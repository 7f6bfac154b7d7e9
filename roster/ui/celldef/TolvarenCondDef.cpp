/*
 * A non-modal, single-instance window for defining one cell's expression: an item tree beside four
 * pages (field expression with history, formula, analysis and parameters). Bind attaches a
 * TCondDefModel, and LoadCell loads a cell into it; ShowModel copies the model into the controls
 * with m_loading set, so the change handlers stay quiet. Edits flow back through those handlers or
 * ReadControls, and ShowControls derives what is visible from the model. Save writes through the
 * model and calls OnSaved. The window also keeps clear of the active cell, placing itself again
 * once the window manager adds its frame, and can shrink to a compact state.
 */
#include "roster/ui/celldef/TolvarenCondDef.h"

#include <algorithm>
#include <optional>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/tree/TreeView.h"
#include "foundation/rights/Privilege.h"
#include "foundation/seams/SiblingDialogs.h"
#include "qtui/HandlerGuard.h"
#include "roster/model/MemoryItems.h"
#include "roster/model/TextParams.h"
#include "roster/ui/UiText.h"
#include "roster/ui/pickers/ItemPickerFrames.h"

namespace tolvaren {

namespace {

QPlainTextEdit* Memo(const char* name, QWidget* parent) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(QLatin1String(name));
  // No expression holds a tab: Tab goes on to the next control.
  memo->setTabChangesFocus(true);
  return memo;
}

// A QPointer becomes null by itself when the window is deleted, including by its parent, so
// Window() never yields a dangling pointer.
QPointer<TfrmTolvarenCondDef>& Window() {
  static QPointer<TfrmTolvarenCondDef> window;
  return window;
}

// Decides whether a hidden widget keeps its place in the layout or gives it up.
void RetainRoomWhenHidden(QWidget* widget, bool retain) {
  QSizePolicy policy = widget->sizePolicy();
  policy.setRetainSizeWhenHidden(retain);
  widget->setSizePolicy(policy);
}

}  // namespace

TfrmTolvarenCondDef::TfrmTolvarenCondDef(const ItemRights& rights, QWidget* parent)
    : TFormDlg(parent),
      m_rights(rights),
      m_famField(new TfamTreeField(this)),
      m_treeMenu(new QMenu(this)),
      m_pcMain(new QTabWidget(this)),
      m_pnlSave(new QFrame(this)) {
  setObjectName(QStringLiteral("frmTolvarenCondDef"));
  // While waiting for the window manager's frame, CheckFrame runs every 50 ms until the frame
  // appears or m_frameChecks runs out.
  m_frameTimer.setInterval(50);
  connect(&m_frameTimer, &QTimer::timeout, this, [this] { CheckFrame(); });
  // Non-modal, so the sheet behind stays usable while a cell is defined.
  setModal(false);
  // Every item type but memo, built and unbuilt sets and items of every kind, as the operator
  // may pick them.
  m_famField->Options.FieldTypes = "SNDC";
  m_famField->Options.SetTableOptions = {true, true};
  m_famField->Options.SetItemOptions = {true, true};
  m_famField->Options.DBOptions = {1, 2, 3};
  // rights is captured by copy, so the tree filters do not depend on the constructor's argument
  // staying alive.
  m_famField->Options.OnShowTable = [rights](const std::string& set, bool& show) {
    show = rights.MayPickSet(set);
  };
  m_famField->Options.OnShowField = [rights](const std::string& set, const std::string& item,
                                             bool& show) { show = rights.MayPickItem(set, item); };
  m_famField->setMinimumWidth(200);
  m_treeMenu->addAction(QStringLiteral("选择指标"), this,
                        [this] { GuardHandler([this] { SelectItemExecute(); }); });
  m_treeMenu->addAction(QStringLiteral("添加指标"), this,
                        [this] { GuardHandler([this] { AddItemExecute(); }); });
  m_treeMenu->addAction(QStringLiteral("函数向导"), this,
                        [this] { GuardHandler([this] { FuncWizardExecute(); }); });
  // Right-click selects the node before the menu opens, so each menu action works on the node that
  // was clicked.
  m_famField->voTree()->SetPopupMenu(m_treeMenu);
  m_famField->voTree()->SetRightClickSelect(true);
  m_famField->voTree()->OnDblClick = [this](TDCCustomTreeView&) {
    GuardHandler([this] { SelectItemExecute(); });
  };
  // Keys on the tree pass through eventFilter first, which gives Enter and Space their item
  // meaning.
  m_famField->voTree()->installEventFilter(this);

  m_pcMain->setObjectName(QStringLiteral("pcMain"));
  // The pages are made without a parent; addTab takes them into the tab widget.
  auto* field = new QWidget;
  field->setObjectName(QStringLiteral("tsFieldExpr"));
  auto* formula = new QWidget;
  formula->setObjectName(QStringLiteral("tsFormula"));
  auto* total = new QWidget;
  total->setObjectName(QStringLiteral("tsTotal"));
  auto* param = new QWidget;
  param->setObjectName(QStringLiteral("tsParam"));
  m_pcMain->addTab(field, QStringLiteral("指标信息"));
  m_pcMain->addTab(formula, QStringLiteral("运算公式"));
  m_pcMain->addTab(total, QStringLiteral("数据分析"));
  m_pcMain->addTab(param, QStringLiteral("其他信息"));
  BuildFieldPage(field);
  m_mmFormula = Memo("mmFormula", formula);
  (new QVBoxLayout(formula))->addWidget(m_mmFormula);
  BuildTotalPage(total);
  BuildParamPage(param);

  m_pnlSave->setObjectName(QStringLiteral("pnlSave"));
  auto* save = NamedButton("btSave", "保存", m_pnlSave);
  save->setDefault(true);
  auto* minimise = NamedButton("btnMin", "最小化", this);
  auto* saveLayout = new QHBoxLayout(m_pnlSave);
  saveLayout->setContentsMargins(0, 0, 0, 0);
  saveLayout->addStretch(1);
  saveLayout->addWidget(save);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(m_pnlSave, 1);
  bottom->addWidget(minimise);
  auto* right = new QVBoxLayout;
  right->addWidget(m_pcMain, 1);
  right->addLayout(bottom);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(m_famField);
  layout->addLayout(right, 1);
  // One size on every page: the tree keeps its room while hidden, so the window and its tabs do
  // not move under the mouse when the page changes.
  RetainRoomWhenHidden(m_famField, true);
  resize(640, 380);

  connect(save, &QPushButton::clicked, this, [this] { GuardHandler([this] { btSaveClick(); }); });
  connect(minimise, &QPushButton::clicked, this,
          [this] { GuardHandler([this] { btnMinClick(); }); });
  connect(m_pcMain, &QTabWidget::currentChanged, this, [this] {
    // m_loading is set while ShowModel switches the page, so this handler does not read
    // half-filled controls back into the model.
    if (m_loading || !m_model) return;
    GuardHandler([this] {
      // The leaving page's controls go into the model first; only then is the new page stored and
      // visibility recomputed for it.
      ReadControls();
      m_model->Page = static_cast<TCondDefPage>(m_pcMain->currentIndex());
      ShowControls();
    });
  });
}

TfrmTolvarenCondDef::~TfrmTolvarenCondDef() = default;

bool TfrmTolvarenCondDef::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_famField->voTree() && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool space = key->key() == Qt::Key_Space;
    // Only the keypad modifier is allowed, so the keypad's Enter counts, but Shift+Enter or
    // Ctrl+Space go on to the tree unchanged.
    if ((enter || space) && !(key->modifiers() & ~Qt::KeypadModifier)) {
      // Enter and Space pick an item as a double click does; Enter opens or closes a set.
      TDCTreeNode* node = m_famField->voTree()->Selected();
      const TFieldNodeRecord* record = m_famField->Record(node);
      if (record && record->Kind == TFieldNodeRecord::kItem) {
        GuardHandler([this] { SelectItemExecute(); });
        return true;
      }
      // On a set node, Enter toggles expansion; Space on a set falls through to the tree's own
      // handling.
      if (record && enter) {
        node->Expanded() ? node->Collapse(false) : node->Expand(false);
        return true;
      }
    }
  }
  return TFormDlg::eventFilter(watched, event);
}

void TfrmTolvarenCondDef::BuildFieldPage(QWidget* page) {
  m_mmFieldExpr = Memo("mmFieldExpr", page);
  QGroupBox* history = m_history.Build(page, "btCondition");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(m_mmFieldExpr, 1);
  layout->addWidget(history);
  connect(m_mmFieldExpr, &QPlainTextEdit::textChanged, this, [this] {
    if (m_loading || !m_model) return;
    // The model takes each keystroke, so ShowControls judges the tree and history state by the
    // text as it now stands.
    m_model->Field.SetExpr(ToStdString(m_mmFieldExpr->toPlainText()));
    GuardHandler([this] { ShowControls(); });
  });
  m_history.OnChange(this, [this] {
    if (m_loading || !m_model) return;
    m_history.Read(m_model->Field);
    GuardHandler([this] { ShowControls(); });
  });
  connect(m_history.btnCondition, &QPushButton::clicked, this,
          [this] { GuardHandler([this] { btConditionClick(); }); });
}

void TfrmTolvarenCondDef::BuildTotalPage(QWidget* page) {
  auto* group = new QGroupBox(QStringLiteral("分析方式"), page);
  group->setObjectName(QStringLiteral("rgTotal"));
  m_rgTotal = new QButtonGroup(this);
  auto* groupLayout = new QVBoxLayout(group);
  // The button ids 0 to 4 are the TotalIndex values, so ShowModel finds the button by id and
  // ReadControls reads checkedId back.
  for (int kind = 0; kind <= 4; ++kind) {
    auto* radio = new QRadioButton(ToQString(TotalTypeCaption(kind)), group);
    radio->setObjectName(QStringLiteral("rbTotal%1").arg(kind));
    m_rgTotal->addButton(radio, kind);
    groupLayout->addWidget(radio);
  }
  m_cbIsChinaRMB = new QCheckBox(QStringLiteral("结果显示为大写人民币"), page);
  m_cbIsChinaRMB->setObjectName(QStringLiteral("cbIsChinaRMB"));
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(group);
  layout->addWidget(m_cbIsChinaRMB);
  layout->addStretch(1);
}

void TfrmTolvarenCondDef::BuildParamPage(QWidget* page) {
  m_lvParam = new QTreeWidget(page);
  m_lvParam->setObjectName(QStringLiteral("lvParam"));
  m_lvParam->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("值")});
  m_lvParam->setRootIsDecorated(false);
  m_mmParamString = Memo("mmParamString", page);
  auto* add = NamedButton("btnAdd", "添加 >", page);
  auto* layout = new QHBoxLayout(page);
  layout->addWidget(m_lvParam, 1);
  layout->addWidget(add);
  layout->addWidget(m_mmParamString, 1);
  connect(add, &QPushButton::clicked, this, [this] { GuardHandler([this] { btnAddClick(); }); });
  connect(m_lvParam, &QTreeWidget::itemDoubleClicked, this,
          [this] { GuardHandler([this] { btnAddClick(); }); });
}

void TfrmTolvarenCondDef::Bind(TMCExInfo& info, TvoTables& tables, TvoFields& fields,
                               const TMCTextParamList& textParams) {
  const bool first = !m_model;
  // The model is rebuilt only on the first bind or when info or textParams is a different object
  // (compared by address). tables and fields are not compared.
  if (first || &m_model->Info() != &info || &m_model->TextParams() != &textParams)
    m_model = std::make_unique<TCondDefModel>(info, tables, fields, textParams, m_rights);
  // The tree is loaded only on the first bind.
  if (first) m_famField->LoadTree();
  RefreshParams();
}

void TfrmTolvarenCondDef::RefreshParams() {
  const TMCTextParamList& params = m_model->TextParams();
  // The list is rebuilt only when the parameter count differs from the count last shown.
  if (m_paramCount == static_cast<int>(params.Count())) return;
  m_paramCount = static_cast<int>(params.Count());
  m_lvParam->clear();
  for (const auto& param : params)
    m_lvParam->addTopLevelItem(
        new QTreeWidgetItem({ToQString(param->PName), ToQString(param->PValue)}));
}

void TfrmTolvarenCondDef::LoadCell(int row, int col) {
  m_model->Load(row, col);
  setWindowTitle(ToQString(m_model->Caption()));
  ShowModel();
}

void TfrmTolvarenCondDef::FollowCell() {
  // Reloads only when the model reports that its cell has changed.
  if (m_model && m_model->CellChanged()) LoadCell(m_model->Row(), m_model->Col());
}

void TfrmTolvarenCondDef::ShowModel() {
  // With m_loading set, the text, history and tab handlers return early instead of writing partly
  // loaded controls into the model.
  m_loading = true;
  m_mmFieldExpr->setPlainText(ToQString(m_model->Field.Expr));
  m_history.Show(m_model->Field);
  m_mmFormula->setPlainText(ToQString(m_model->Formula));
  // An exclusive group cannot uncheck its checked button. Exclusivity is lifted for a moment so
  // that no button stays checked when TotalIndex has no button, such as -1.
  if (QAbstractButton* checked = m_rgTotal->checkedButton()) {
    m_rgTotal->setExclusive(false);
    checked->setChecked(false);
    m_rgTotal->setExclusive(true);
  }
  if (QAbstractButton* chosen = m_rgTotal->button(m_model->TotalIndex)) chosen->setChecked(true);
  m_cbIsChinaRMB->setChecked(m_model->IsRMB);
  m_mmParamString->setPlainText(ToQString(m_model->ParamString));
  m_pcMain->setCurrentIndex(static_cast<int>(m_model->Page));
  m_loading = false;
  ShowControls();
}

void TfrmTolvarenCondDef::ShowControls() {
  const TCondDefControls controls = m_model->Controls();
  // In compact mode the tree stays hidden whatever the model says.
  if (!m_compact) m_famField->setVisible(controls.TreeVisible);
  m_history.ShowState(controls.HistoryEnabled, m_model->Field);
  // The model's RangeVisible overrides the visibility ShowState has just set from the combo.
  m_history.pnlHisXY->setVisible(controls.RangeVisible);
}

void TfrmTolvarenCondDef::ReadControls() {
  m_model->Field.SetExpr(ToStdString(m_mmFieldExpr->toPlainText()));
  m_history.Read(m_model->Field);
  m_model->Formula = ToStdString(m_mmFormula->toPlainText());
  // checkedId is -1 when no analysis button is checked.
  m_model->TotalIndex = m_rgTotal->checkedId();
  m_model->IsRMB = m_cbIsChinaRMB->isChecked();
  m_model->ParamString = ToStdString(m_mmParamString->toPlainText());
  m_model->Page = static_cast<TCondDefPage>(m_pcMain->currentIndex());
}

QPlainTextEdit* TfrmTolvarenCondDef::ActiveMemo() const {
  switch (static_cast<TCondDefPage>(m_pcMain->currentIndex())) {
    case TCondDefPage::FieldExpr:
      return m_mmFieldExpr;
    case TCondDefPage::Formula:
      return m_mmFormula;
    case TCondDefPage::Param:
      return m_mmParamString;
    default:
      return nullptr;
  }
}

void TfrmTolvarenCondDef::InsertAtCaret(QPlainTextEdit* memo, const QString& text) {
  if (!memo) return;
  QTextCursor cursor = memo->textCursor();
  cursor.insertText(text);
  memo->setTextCursor(cursor);
  memo->setFocus();
}

void TfrmTolvarenCondDef::SelectItemExecute() {
  std::string setID, setName, itemName, itemID;
  if (!m_famField->GetSelectedItem(setID, setName, itemName, itemID)) return;
  QPlainTextEdit* memo = ActiveMemo();
  // Picking an item writes only into the field expression or the formula. The parameter memo is
  // left alone, and the analysis page has no memo.
  if (!memo || memo == m_mmParamString) return;
  const QString reference = ToQString(TCondDefModel::ReferenceText(setName, itemName));
  if (memo == m_mmFormula) {
    // A formula is written around its items: the item goes in where the caret is.
    InsertAtCaret(memo, reference);
    return;
  }
  // The field expression is the item; replaced through the cursor so that Ctrl+Z brings the
  // old one back.
  QTextCursor cursor = memo->textCursor();
  cursor.select(QTextCursor::Document);
  cursor.insertText(reference);
  memo->setTextCursor(cursor);
}

void TfrmTolvarenCondDef::AddItemExecute() {
  std::string setID, setName, itemName, itemID;
  if (!m_famField->GetSelectedItem(setID, setName, itemName, itemID)) return;
  // The controls are read first, so MayAddReference judges the text as it stands on screen.
  ReadControls();
  if (!m_model->MayAddReference(setName)) return;
  InsertAtCaret(ActiveMemo(), ToQString(TCondDefModel::ReferenceText(setName, itemName)));
}

void TfrmTolvarenCondDef::FuncWizardExecute() {
  // The memo is taken before the window hides, so the wizard's text goes to the page that was
  // active when it was called.
  QPlainTextEdit* memo = ActiveMemo();
  hide();
  const FunctionWizardResult result = CurrentSiblingDialogs().FunctionWizard();
  show();
  if (result.ok) InsertAtCaret(memo, ToQString(result.text));
}

void TfrmTolvarenCondDef::btConditionClick() {
  ReadControls();
  const std::string setID = m_model->ConditionSetID();
  // When the model gives no set for the condition, no search opens.
  if (setID.empty()) return;
  hide();
  const SearchResult result = CurrentSiblingDialogs().OneSetSearch(setID, m_model->Field.Condition);
  if (result.ok) m_model->Field.SetCondition(result.condition);
  show();
  ShowControls();
}

void TfrmTolvarenCondDef::btnAddClick() {
  QTreeWidgetItem* item = m_lvParam->currentItem();
  // The index is -1 when no row is both current and selected; the model decides what text that
  // gives, and empty text inserts nothing.
  const int index = item && item->isSelected() ? m_lvParam->indexOfTopLevelItem(item) : -1;
  const std::string text = m_model->ParamInsertText(index);
  if (!text.empty()) InsertAtCaret(m_mmParamString, ToQString(text));
}

bool TfrmTolvarenCondDef::btSaveClick() {
  ReadControls();
  // On a failed save the window stays as it is and OnSaved is not called.
  if (!m_model->Save()) return false;
  if (OnSaved) OnSaved();
  return true;
}

void TfrmTolvarenCondDef::btnMinClick() {
  SetCompact(!m_compact);
}

void TfrmTolvarenCondDef::SetCompact(bool compact) {
  if (compact == m_compact) return;
  m_compact = compact;
  if (compact) {
    // The full geometry is kept for restoring. The tree stops keeping its room, so the hidden
    // controls fit in the fixed 160 by 60 size.
    m_normalBounds = geometry();
    RetainRoomWhenHidden(m_famField, false);
    m_pcMain->hide();
    m_pnlSave->hide();
    m_famField->hide();
    setFixedSize(160, 60);
  } else {
    // The fixed size is lifted before the old geometry is restored; otherwise setGeometry would
    // stay clamped to 160 by 60.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_pcMain->show();
    m_pnlSave->show();
    RetainRoomWhenHidden(m_famField, true);
    setGeometry(m_normalBounds);
    // The compact state hid the tree unconditionally, so its visibility is recomputed from the
    // model.
    if (m_model) ShowControls();
  }
}

// ---------------------------------------------------------------- placing

QPoint PlaceClear(const QRect& frame, const QRect& avoid, const QRect& screen) {
  // With no cell to avoid, or no overlap, the window stays where it is. An empty screen rect means
  // no screen bound at all. Example: frame left 100, top 100, 200 by 100; cell left 150, top 150,
  // 80 by 20, so its bottom is 169; screen 1920 by 1080. The first candidate is x 100 and y
  // 169+1+8 = 178, which clears the cell and fits the screen, so it is returned.
  if (avoid.isEmpty() || !frame.intersects(avoid)) return frame.topLeft();
  constexpr int kGap = 8;
  const auto fits = [&](const QRect& r) {
    return (screen.isEmpty() || screen.contains(r)) && !r.intersects(avoid);
  };
  const auto clampX = [&](int x) {
    // The std::max keeps the upper limit at or above screen.left() when the frame is wider than
    // the screen, since std::clamp needs low <= high.
    return screen.isEmpty()
               ? x
               : std::clamp(x, screen.left(),
                            std::max(screen.left(), screen.right() - frame.width() + 1));
  };
  const auto clampY = [&](int y) {
    return screen.isEmpty()
               ? y
               : std::clamp(y, screen.top(),
                            std::max(screen.top(), screen.bottom() - frame.height() + 1));
  };
  // Just below or above the cell first, where the eye is, then beside it.
  const QPoint candidates[] = {
      {clampX(frame.left()), avoid.bottom() + 1 + kGap},
      {clampX(frame.left()), avoid.top() - kGap - frame.height()},
      {avoid.right() + 1 + kGap, clampY(frame.top())},
      {avoid.left() - kGap - frame.width(), clampY(frame.top())},
  };
  for (const QPoint& p : candidates)
    if (fits(QRect(p, frame.size()))) return p;
  // When no candidate fits, the spot below the cell is used even if it leaves the screen or
  // overlaps.
  return candidates[0];
}

void TfrmTolvarenCondDef::PlaceClearOf(const QRect& cell) {
  m_cell = cell;
  PlaceClearOfCell();
  // The window manager frames a new window some time after it is shown, and says so by no event
  // of its own: the frame is looked for a while and the window placed again by it.
  m_frameChecks = frameGeometry() == geometry() ? kFrameChecks : 0;
  if (m_frameChecks > 0) m_frameTimer.start();
}

QRect TfrmTolvarenCondDef::ExpectedFrame() const {
  const QRect frame = frameGeometry();
  // Before the window manager adds the frame, the owner window's frame margins are borrowed as an
  // estimate. For example, an owner whose client area starts 8 pixels in and 31 down gives those
  // same margins on the left and top.
  if (frame != geometry() || !parentWidget()) return frame;
  const QWidget* owner = parentWidget()->window();
  const QRect outer = owner->frameGeometry();
  const QRect inner = owner->geometry();
  return frame.marginsAdded(QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                     outer.right() - inner.right(),
                                     outer.bottom() - inner.bottom()));
}

void TfrmTolvarenCondDef::PlaceClearOfCell() {
  const QRect frame = ExpectedFrame();
  // With no screen known, the empty rect leaves PlaceClear without a screen bound.
  const QRect screenArea = screen() ? screen()->availableGeometry() : QRect();
  const QPoint place = PlaceClear(frame, m_cell, screenArea);
  // move() places the frame's corner, also before the window manager has drawn the frame.
  if (place != frame.topLeft()) move(place);
}

void TfrmTolvarenCondDef::CheckFrame() {
  // The frame has arrived: polling stops, and the window is placed once more using its real size.
  if (frameGeometry() != geometry()) {
    m_frameTimer.stop();
    PlaceClearOfCell();
  } else if (--m_frameChecks <= 0) {
    m_frameTimer.stop();  // no window manager frames it
  }
}

// ---------------------------------------------------------------- entry points

namespace {
// Where the last window stood, so that a new one (after a roster was left) opens there too.
std::optional<QPoint>& LastPosition() {
  static std::optional<QPoint> position;
  return position;
}
}  // namespace

void ShowCondDef(int row, int col, TMCExInfo& info, TvoTables& tables, TvoFields& fields,
                 const TMCTextParamList& textParams, QWidget* parent, const QRect& activeCell) {
  // A window is made only when none exists; an existing one is reused, with its model rebound if
  // needed.
  const bool made = !Window();
  if (made) Window() = new TfrmTolvarenCondDef(ItemRights::OfOperator(), parent);
  TfrmTolvarenCondDef& window = *Window();
  window.Bind(info, tables, fields, textParams);
  window.LoadCell(row, col);
  window.SetCompactOff();
  window.show();
  // Only a newly made window takes the last position; an existing one stays where it is.
  if (made && LastPosition()) window.move(*LastPosition());
  // It stays where it is from cell to cell, unless it would cover the cell it defines: a click
  // meant for the sheet would land on the dialog.
  window.PlaceClearOf(activeCell);
  // The position is recorded after placing, so the next new window opens where this one ended up.
  LastPosition() = window.pos();
  window.raise();
}

bool IsCondDefVisible() {
  return Window() && Window()->isVisible();
}

void FreeCondDef() {
  // The position is saved before deletion, so a window made later reopens there.
  if (Window()) LastPosition() = Window()->pos();
  delete Window().data();
  Window() = nullptr;
}

// Returns null when no window exists.
TfrmTolvarenCondDef* CondDefWindow() {
  return Window().data();
}

}  // namespace tolvaren
