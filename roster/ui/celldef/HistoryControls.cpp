/*
 * Builds the history group's widgets, connects them all to one change callback, and moves a
 * THistoryChoice into and out of them. Build must run first, because every other method
 * dereferences the pointers it sets. Show copies a stored choice into the controls, and Read
 * copies the choice index, the numbers and the order back. ShowState then enables or disables all
 * the controls together, shows the from/to panel only for range choices, and labels the condition
 * button when a condition is set.
 */
#include "roster/ui/celldef/HistoryControls.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace tolvaren {

namespace {

// The upper bound shared by every number box; only the lower bound differs between them.
constexpr int kMaxRecords = 999;

// A whole number in [low, 999] with up-down arrows. A typed value outside the range is not
// taken: the box shows the last value it holds again when left.
QSpinBox* NumberBox(const char* name, int low, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(QLatin1String(name));
  box->setRange(low, kMaxRecords);
  box->setValue(1);
  // With keyboard tracking off, valueChanged fires only when editing finishes or an arrow is used.
  // Without it, typing "12" would report 1 and then 12, and the OnChange callback would run for
  // each keystroke.
  box->setKeyboardTracking(false);
  box->setFixedWidth(56);
  return box;
}

}  // namespace

QGroupBox* THistoryControls::Build(QWidget* parent, const char* conditionName) {
  auto* group = new QGroupBox(QStringLiteral("历史记录"), parent);
  cboHisOption = new QComboBox(group);
  cboHisOption->setObjectName(QStringLiteral("cboHisOption"));
  for (const char* caption : kHisOptionCaptions) cboHisOption->addItem(QString::fromUtf8(caption));
  // The count may be 0, while the from and to boxes start at 1.
  udHisCount = NumberBox("udHisCount", 0, group);
  pnlHisXY = new QFrame(group);
  pnlHisXY->setObjectName(QStringLiteral("pnlHisXY"));
  udHisFrom = NumberBox("udHisFrom", 1, pnlHisXY);
  udHisTo = NumberBox("udHisTo", 1, pnlHisXY);
  btnCondition = new QPushButton(QStringLiteral("条件查询..."), group);
  btnCondition->setObjectName(QLatin1String(conditionName));
  lblCondition = new QLabel(group);
  lblCondition->setObjectName(QStringLiteral("lblCondition"));
  cbxIsDescOrder = new QCheckBox(QStringLiteral("倒序显示"), group);
  cbxIsDescOrder->setObjectName(QStringLiteral("cbxIsDescOrder"));

  auto* layout = new QGridLayout(group);
  layout->addWidget(cboHisOption, 0, 0);
  auto* count = new QHBoxLayout;
  count->addWidget(udHisCount);
  count->addWidget(new QLabel(QStringLiteral("条记录"), group));
  count->addStretch(1);
  layout->addLayout(count, 0, 1);
  auto* range = new QHBoxLayout(pnlHisXY);
  range->setContentsMargins(0, 0, 0, 0);
  range->addWidget(udHisFrom);
  range->addWidget(new QLabel(QStringLiteral("到"), pnlHisXY));
  range->addWidget(udHisTo);
  range->addWidget(new QLabel(QStringLiteral("条记录"), pnlHisXY));
  range->addStretch(1);
  // The range panel spans both columns of the second grid row.
  layout->addWidget(pnlHisXY, 1, 0, 1, 2);
  // The range row keeps its room while hidden: the dialogs keep one size whatever is chosen.
  QSizePolicy rangePolicy = pnlHisXY->sizePolicy();
  rangePolicy.setRetainSizeWhenHidden(true);
  pnlHisXY->setSizePolicy(rangePolicy);
  layout->addWidget(btnCondition, 2, 0);
  layout->addWidget(lblCondition, 2, 1);
  layout->addWidget(cbxIsDescOrder, 3, 0);
  return group;
}

void THistoryControls::OnChange(QWidget* context, const std::function<void()>& changed) {
  // The context is the receiver, so each connection is dropped when context is destroyed.
  QObject::connect(cboHisOption, &QComboBox::currentIndexChanged, context, changed);
  QObject::connect(cbxIsDescOrder, &QCheckBox::toggled, context, changed);
  for (QSpinBox* box : {udHisCount, udHisFrom, udHisTo})
    QObject::connect(box, &QSpinBox::valueChanged, context, changed);
}

void THistoryControls::Show(const THistoryChoice& choice) {
  // Each setter emits its change signal when the value differs, so a callback connected through
  // OnChange runs during Show. A caller that only displays a choice must ignore those calls.
  cboHisOption->setCurrentIndex(choice.HisIndex);
  udHisCount->setValue(choice.Count);
  udHisFrom->setValue(choice.From);
  udHisTo->setValue(choice.To);
  cbxIsDescOrder->setChecked(choice.DescOrder);
}

void THistoryControls::Read(THistoryChoice& choice) const {
  // currentIndex is -1 when the combo has no current item; it is clamped so a stored index is
  // never negative.
  choice.HisIndex = std::max(0, cboHisOption->currentIndex());
  choice.Count = udHisCount->value();
  choice.From = udHisFrom->value();
  choice.To = udHisTo->value();
  choice.DescOrder = cbxIsDescOrder->isChecked();
}

void THistoryControls::ShowState(bool enabled, const THistoryChoice& choice) {
  for (QWidget* w : std::initializer_list<QWidget*>{cboHisOption, udHisCount, udHisFrom, udHisTo,
                                                    btnCondition, lblCondition, cbxIsDescOrder})
    w->setEnabled(enabled);
  // The panel follows the combo's current index, not choice.HisIndex, so it tracks a pick that
  // Read has not stored yet.
  pnlHisXY->setVisible(HisIndexUsesRange(cboHisOption->currentIndex()));
  // An empty condition clears the label rather than keeping an older text.
  lblCondition->setText(choice.Condition.empty() ? QString() : QStringLiteral("已定义查询条件"));
}

}  // namespace tolvaren
