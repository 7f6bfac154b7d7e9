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

#include "controls/edits/VoEdit.h"

namespace tolvaren {

namespace {

// A number box: whole numbers in [low, 999].
TvoEdit2* NumberBox(const char* name, int low, QWidget* parent) {
  auto* edit = new TvoEdit2(parent);
  edit->setObjectName(QLatin1String(name));
  edit->SetDataFormat(TDataFormat::xdfInteger);
  edit->setMaxLength(3);
  edit->setFixedWidth(48);
  edit->setText(QStringLiteral("1"));
  edit->setProperty("low", low);
  return edit;
}

int NumberOf(const TvoEdit2* edit) {
  bool ok = false;
  const int value = edit->text().trimmed().toInt(&ok);
  const int low = edit->property("low").toInt();
  return ok ? std::clamp(value, low, 999) : low;
}

}  // namespace

QGroupBox* THistoryControls::Build(QWidget* parent, const char* conditionName) {
  auto* group = new QGroupBox(QStringLiteral("历史记录"), parent);
  cboHisOption = new QComboBox(group);
  cboHisOption->setObjectName(QStringLiteral("cboHisOption"));
  for (const char* caption : kHisOptionCaptions) cboHisOption->addItem(QString::fromUtf8(caption));
  edtHisCount = NumberBox("edtHisCount", 0, group);
  pnlHisXY = new QFrame(group);
  pnlHisXY->setObjectName(QStringLiteral("pnlHisXY"));
  edtHisFrom = NumberBox("edtHisFrom", 1, pnlHisXY);
  edtHisTo = NumberBox("edtHisTo", 1, pnlHisXY);
  btnCondition = new QPushButton(QStringLiteral("条件查询..."), group);
  btnCondition->setObjectName(QLatin1String(conditionName));
  lblCondition = new QLabel(group);
  lblCondition->setObjectName(QStringLiteral("lblCondition"));
  cbxIsDescOrder = new QCheckBox(QStringLiteral("倒序显示"), group);
  cbxIsDescOrder->setObjectName(QStringLiteral("cbxIsDescOrder"));

  auto* layout = new QGridLayout(group);
  layout->addWidget(cboHisOption, 0, 0);
  auto* count = new QHBoxLayout;
  count->addWidget(edtHisCount);
  count->addWidget(new QLabel(QStringLiteral("条记录"), group));
  count->addStretch(1);
  layout->addLayout(count, 0, 1);
  auto* range = new QHBoxLayout(pnlHisXY);
  range->setContentsMargins(0, 0, 0, 0);
  range->addWidget(edtHisFrom);
  range->addWidget(new QLabel(QStringLiteral("到"), pnlHisXY));
  range->addWidget(edtHisTo);
  range->addWidget(new QLabel(QStringLiteral("条记录"), pnlHisXY));
  range->addStretch(1);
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
  QObject::connect(cboHisOption, &QComboBox::currentIndexChanged, context, changed);
  QObject::connect(cbxIsDescOrder, &QCheckBox::toggled, context, changed);
  for (TvoEdit2* edit : {edtHisCount, edtHisFrom, edtHisTo})
    QObject::connect(edit, &QLineEdit::editingFinished, context, changed);
}

void THistoryControls::Show(const THistoryChoice& choice) {
  cboHisOption->setCurrentIndex(choice.HisIndex);
  edtHisCount->setText(QString::number(choice.Count));
  edtHisFrom->setText(QString::number(choice.From));
  edtHisTo->setText(QString::number(choice.To));
  cbxIsDescOrder->setChecked(choice.DescOrder);
}

void THistoryControls::Read(THistoryChoice& choice) const {
  choice.HisIndex = std::max(0, cboHisOption->currentIndex());
  choice.Count = NumberOf(edtHisCount);
  choice.From = NumberOf(edtHisFrom);
  choice.To = NumberOf(edtHisTo);
  choice.DescOrder = cbxIsDescOrder->isChecked();
}

void THistoryControls::ShowState(bool enabled, const THistoryChoice& choice) {
  for (QWidget* w : std::initializer_list<QWidget*>{cboHisOption, edtHisCount, edtHisFrom, edtHisTo,
                                                    btnCondition, lblCondition, cbxIsDescOrder})
    w->setEnabled(enabled);
  pnlHisXY->setVisible(HisIndexUsesRange(cboHisOption->currentIndex()));
  lblCondition->setText(choice.Condition.empty() ? QString() : QStringLiteral("已定义查询条件"));
}

}  // namespace tolvaren
