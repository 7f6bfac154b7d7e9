/*
 * The refresh dialog as a thin view over TRefreshPresenter: each control's handler hands the
 * action to the presenter through RunGuarded and then redraws everything with ShowState, which
 * reads only the presenter. Mouse and key events of the class list are caught in eventFilter;
 * presses go to PressClassList, which works out the row and whether the press hit the check box
 * before asking the presenter. OK closes only when the presenter's ClickOK agrees.
 * QtRefreshDialogView builds a fresh dialog on the stack for each Execute and runs it modally.
 */
#include "roster/ui/refresh/TolvarenRefreshForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/seams/UiHost.h"
#include "platform/text/QtText.h"

namespace tolvaren {

namespace {

// Every class row gets this height through its size hint; the width of 0 leaves the width to the
// list.
constexpr int kClassRowHeight = 16;

}  // namespace

TfrmTolvarenRefresh::TfrmTolvarenRefresh(TRefreshPresenter& presenter, QWidget* parent)
    : TFormDlgEsc(parent), m_presenter(presenter) {
  setWindowTitle(QStringLiteral("刷新数据"));
  setObjectName(QStringLiteral("frmTolvarenRefresh"));

  m_groupBox1 = new QGroupBox(QStringLiteral("人员库"), this);
  m_lbPersonClass = new QListWidget(m_groupBox1);
  m_lbPersonClass->setObjectName(QStringLiteral("lbPersonClass"));
  m_lbPersonClass->setUniformItemSizes(true);
  m_lbPersonClass->setSelectionMode(QAbstractItemView::SingleSelection);
  m_lbPersonClass->setContextMenuPolicy(Qt::CustomContextMenu);
  m_lbPersonClass->setMinimumSize(170, 180);
  // Mouse events arrive at the viewport and key events at the list itself, so the filter is
  // installed on both.
  m_lbPersonClass->viewport()->installEventFilter(this);
  m_lbPersonClass->installEventFilter(this);
  (new QVBoxLayout(m_groupBox1))->addWidget(m_lbPersonClass);

  m_popupMenu1 = new QMenu(this);
  m_n1 = m_popupMenu1->addAction(QStringLiteral("全选"));
  m_n1->setObjectName(QStringLiteral("N1"));
  m_n1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  m_n2 = m_popupMenu1->addAction(QStringLiteral("全撤"));
  m_n2->setObjectName(QStringLiteral("N2"));
  m_n2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  // The shortcuts work while the dialog has the focus, as a form's pop-up menu's do.
  addAction(m_n1);
  addAction(m_n2);
  connect(m_n1, &QAction::triggered, this, [this] {
    // ShowState runs after the guarded call, so the check marks follow whatever the presenter now
    // holds.
    RunGuarded([this] { m_presenter.CheckAllClasses(); });
    ShowState();
  });
  connect(m_n2, &QAction::triggered, this, [this] {
    RunGuarded([this] { m_presenter.UncheckAllClasses(); });
    ShowState();
  });
  connect(m_lbPersonClass, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
    // The requested position is in viewport coordinates for a scroll area, so it is mapped from
    // the viewport.
    m_popupMenu1->popup(m_lbPersonClass->viewport()->mapToGlobal(pos));
  });

  m_groupBox2 = new QGroupBox(QStringLiteral("人员范围"), this);
  m_cboHigh = new QCheckBox(QStringLiteral("高级查询"), m_groupBox2);
  m_cboHigh->setObjectName(QStringLiteral("cboHigh"));
  m_ckbOrderByPClass = new QCheckBox(QStringLiteral("先按人员库排序"), m_groupBox2);
  m_ckbOrderByPClass->setObjectName(QStringLiteral("ckbOrderByPClass"));
  // Hidden at first; ShowState sets its visibility from the presenter.
  m_ckbOrderByPClass->setVisible(false);
  m_btSearch = new QToolButton(m_groupBox2);
  m_btSearch->setObjectName(QStringLiteral("btSearch"));
  m_btSearch->setText(QStringLiteral(" 查询..."));
  m_btSearch->setAutoRaise(false);
  m_lblSearch = new QLabel(m_groupBox2);
  m_lblSearch->setObjectName(QStringLiteral("lblSearch"));
  m_btChoose = new QToolButton(m_groupBox2);
  m_btChoose->setObjectName(QStringLiteral("btChoose"));
  m_btChoose->setText(QStringLiteral(" 选人..."));
  m_lblChoose = new QLabel(m_groupBox2);
  m_lblChoose->setObjectName(QStringLiteral("lblChoose"));
  for (QToolButton* b : {m_btSearch, m_btChoose}) b->setMinimumWidth(72);
  // The labels keep their room, so the dialog does not change size when they fill.
  const int labelWidth = fontMetrics().horizontalAdvance(QStringLiteral("已定义查询条件")) + 8;
  for (QLabel* l : {m_lblSearch, m_lblChoose}) l->setMinimumWidth(labelWidth);
  auto* range = new QGridLayout(m_groupBox2);
  range->addWidget(m_cboHigh, 0, 0);
  range->addWidget(m_ckbOrderByPClass, 0, 1);
  range->addWidget(m_btSearch, 1, 0);
  range->addWidget(m_lblSearch, 1, 1);
  range->addWidget(m_btChoose, 2, 0);
  range->addWidget(m_lblChoose, 2, 1);

  m_groupBox3 = new QGroupBox(QStringLiteral("行列设置"), this);
  m_cbIsAutoAdjustWidth = new QCheckBox(QStringLiteral("自动调整列宽"), m_groupBox3);
  m_cbIsAutoAdjustWidth->setObjectName(QStringLiteral("cbIsAutoAdjustWidth"));
  m_chkAutoAdjust = new QCheckBox(QStringLiteral("自动调整行高"), m_groupBox3);
  m_chkAutoAdjust->setObjectName(QStringLiteral("chkAutoAdjust"));
  auto* fit = new QHBoxLayout(m_groupBox3);
  fit->addWidget(m_cbIsAutoAdjustWidth);
  fit->addWidget(m_chkAutoAdjust);
  fit->addStretch();

  m_button1 = new QPushButton(QStringLiteral("确定"), this);
  m_button1->setObjectName(QStringLiteral("Button1"));
  // The default button takes Enter.
  m_button1->setDefault(true);
  m_button2 = new QPushButton(QStringLiteral("取消"), this);
  m_button2->setObjectName(QStringLiteral("Button2"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_button1);
  buttons->addWidget(m_button2);

  auto* right = new QVBoxLayout;
  right->addWidget(m_groupBox2);
  right->addWidget(m_groupBox3);
  right->addStretch();
  right->addLayout(buttons);
  auto* main = new QHBoxLayout(this);
  main->addWidget(m_groupBox1);
  main->addLayout(right);

  // clicked, not toggled: only the user's clicks run the handlers; ShowState sets the boxes
  // without them.
  connect(m_cboHigh, &QCheckBox::clicked, this, [this](bool checked) {
    RunGuarded([&] { m_presenter.ClickHigh(checked); });
    ShowState();
  });
  connect(m_ckbOrderByPClass, &QCheckBox::clicked, this, [this](bool checked) {
    RunGuarded([&] { m_presenter.ClickOrderByPClass(checked); });
    ShowState();
  });
  connect(m_cbIsAutoAdjustWidth, &QCheckBox::clicked, this, [this](bool checked) {
    RunGuarded([&] { m_presenter.ClickAutoAdjustWidth(checked); });
    ShowState();
  });
  connect(m_chkAutoAdjust, &QCheckBox::clicked, this, [this](bool checked) {
    RunGuarded([&] { m_presenter.ClickAutoAdjustLineHeight(checked); });
    ShowState();
  });
  connect(m_btSearch, &QToolButton::clicked, this, [this] {
    RunGuarded([this] { m_presenter.ClickSearch(); });
    ShowState();
  });
  connect(m_btChoose, &QToolButton::clicked, this, [this] {
    RunGuarded([this] { m_presenter.ClickChoose(); });
    ShowState();
  });
  connect(m_button1, &QPushButton::clicked, this, [this] {
    RunGuarded([this] {
      // When ClickOK returns false the dialog stays open, and no ShowState follows.
      if (m_presenter.ClickOK()) accept();
    });
  });
  // Cancel closes without asking the presenter.
  connect(m_button2, &QPushButton::clicked, this, &QDialog::reject);

  // The presenter's state before any user action.
  ShowState();
}

void TfrmTolvarenRefresh::ShowState() {
  const auto& classes = m_presenter.Classes();
  // Items are rebuilt only when the count differs; with the same count the texts stay as they are
  // and only check marks and the current row are set.
  if (m_lbPersonClass->count() != static_cast<int>(classes.size())) {
    m_lbPersonClass->clear();
    for (const auto& row : classes) {
      auto* item = new QListWidgetItem(ToQString(row.PClassName), m_lbPersonClass);
      // Not user-checkable: presses go through the presenter's rule, not Qt's.
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      item->setSizeHint(QSize(0, kClassRowHeight));
    }
  }
  for (int i = 0; i < static_cast<int>(classes.size()); ++i)
    m_lbPersonClass->item(i)->setCheckState(classes[i].Checked ? Qt::Checked : Qt::Unchecked);
  // A negative selected class leaves Qt's current row where it is.
  if (m_presenter.SelectedClass() >= 0) m_lbPersonClass->setCurrentRow(m_presenter.SelectedClass());

  m_cboHigh->setChecked(m_presenter.HighChecked());
  m_ckbOrderByPClass->setVisible(m_presenter.OrderByPClassVisible());
  m_ckbOrderByPClass->setChecked(m_presenter.OrderByPClassChecked());
  m_cbIsAutoAdjustWidth->setChecked(m_presenter.AutoAdjustWidthChecked());
  m_chkAutoAdjust->setChecked(m_presenter.AutoAdjustLineHeightChecked());
  UpdateLabels();
}

void TfrmTolvarenRefresh::UpdateLabels() {
  m_lblSearch->setText(ToQString(m_presenter.SearchLabel()));
  m_lblChoose->setText(ToQString(m_presenter.ChooseLabel()));
}

void TfrmTolvarenRefresh::PressClassList(QPoint pos, Qt::MouseButton button) {
  QListWidgetItem* item = m_lbPersonClass->itemAt(pos);
  // A press below the last row gives -1, and the presenter still gets it.
  const int row = item ? m_lbPersonClass->row(item) : -1;
  bool onCheckBox = false;
  if (item) {
    // A style option for an item with a check indicator lets the style report where that indicator
    // is drawn in this row.
    QStyleOptionViewItem option;
    option.initFrom(m_lbPersonClass);
    option.rect = m_lbPersonClass->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text();
    const QRect box = m_lbPersonClass->style()->subElementRect(
        QStyle::SE_ItemViewItemCheckIndicator, &option, m_lbPersonClass);
    // The press counts as on the box left of the indicator's right edge plus 2 pixels: with the
    // indicator ending at x = 20, presses at x up to 21 hit it.
    onCheckBox = pos.x() < box.right() + 2;
  }
  // Any button but the left one, such as a right click, reaches the presenter as a non-left press.
  m_presenter.PressClass(row, button == Qt::LeftButton, onCheckBox);
  ShowState();
}

bool TfrmTolvarenRefresh::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_lbPersonClass->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        // A double click is a second press for the rule.
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The press is swallowed, so focus has to be given to the list here.
        m_lbPersonClass->setFocus(Qt::MouseFocusReason);
        PressClassList(mouse->position().toPoint(), mouse->button());
        return true;  // the pop-up menu comes with the context menu event
      }
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
        // Swallowing these keeps Qt from moving the selection or toggling the check marks by
        // itself.
        return true;  // no drag selection, no toggling by Qt
      default:
        break;
    }
  }
  if (watched == m_lbPersonClass && event->type() == QEvent::KeyPress) {
    // The selected class moves only with a press: navigation and type-ahead would move Qt's
    // row away from it. Tab, Enter and Esc still reach the form.
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
        break;
      default:
        // Keys held with Ctrl go on to the list and the form; every other key is swallowed.
        return !static_cast<QKeyEvent*>(event)->modifiers().testFlag(Qt::ControlModifier);
    }
  }
  return TFormDlgEsc::eventFilter(watched, event);
}

bool QtRefreshDialogView::Execute(TRefreshPresenter& presenter) {
  // QPointer gives null once the parent is destroyed, so the active window is used then.
  QWidget* parent = m_parent ? m_parent.data() : QApplication::activeWindow();
  // The presenter must outlive this call, as the dialog keeps a reference to it until exec
  // returns.
  TfrmTolvarenRefresh form(presenter, parent);
  // The prepare hook runs before exec shows the dialog.
  if (m_prepare) m_prepare(form);
  return form.exec() == QDialog::Accepted;
}

}  // namespace tolvaren
