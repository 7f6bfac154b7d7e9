/*
 * Builds and runs the roster property dialog over a TRosterPropertyRecord that it holds by
 * reference. The constructor lays out two tabbed pages, fills every widget from the record, and
 * opens the page that PropertyPageMemory recorded on the last close. The person order is kept
 * apart in m_sortText: ChooseSort changes it through the sibling sort dialog and redraws its
 * description. accept gathers all widget values into a copy, lets ConfirmProperty refuse the name,
 * and only then writes the caller's record. done stores the open page on every close, and
 * ShowRosterProperty wraps construction in a busy cursor before it runs the dialog modally.
 */
#include "roster/ui/design/TolvarenDesignPropertyForm.h"

#include <optional>
#include <vector>

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/seams/SiblingDialogs.h"
#include "foundation/seams/UiHost.h"
#include "foundation/session/Log.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/text/QtText.h"
#include "roster/session/ModuleMode.h"

namespace tolvaren {

namespace {}  // namespace

// m_sortText starts as the record's SortFields and is the only person-order value the dialog
// edits; the record gets it back only in accept.
TfrmTolvarenDesignProperty::TfrmTolvarenDesignProperty(TRosterPropertyRecord& record,
                                                       QWidget* parent)
    : TFormDlgEsc(parent), m_record(record), m_sortText(record.SortFields) {
  setObjectName(QStringLiteral("frmTolvarenDesignProperty"));
  setWindowTitle(QStringLiteral("花名册属性"));
  m_pages = new QTabWidget(this);
  m_pages->setObjectName(QStringLiteral("PageControl1"));

  // ---- "名册信息"
  auto* info = new QWidget(m_pages);
  auto* basic = new QGroupBox(QStringLiteral("基本属性"), info);
  m_edtName = new QLineEdit(basic);
  m_edtName->setObjectName(QStringLiteral("edtName"));
  m_mmDescript = new QPlainTextEdit(basic);
  m_mmDescript->setObjectName(QStringLiteral("mmDescript"));
  m_mmDescript->setFixedHeight(60);
  auto* basicLayout = new QFormLayout(basic);
  basicLayout->addRow(QStringLiteral("名称"), m_edtName);
  basicLayout->addRow(QStringLiteral("描述"), m_mmDescript);

  auto* size = new QGroupBox(QStringLiteral("行列数"), info);
  m_udRow = new QSpinBox(size);
  m_udRow->setObjectName(QStringLiteral("udRow"));
  // QSpinBox clamps setValue to this range, so a record whose MaxRow lies outside it is shown
  // clamped, and accept writes the clamped value back.
  m_udRow->setRange(kPropertyMinRows, kSheetMaxRows);
  m_udRow->setValue(8);
  m_udRow->setMinimumWidth(80);  // room for 65536
  m_udCol = new QSpinBox(size);
  m_udCol->setObjectName(QStringLiteral("udCol"));
  m_udCol->setRange(kPropertyMinCols, kSheetMaxCols);
  m_udCol->setValue(10);
  m_udCol->setMinimumWidth(60);
  auto* sizeLayout = new QHBoxLayout(size);
  sizeLayout->addWidget(new QLabel(QStringLiteral("行数"), size));
  sizeLayout->addWidget(m_udRow);
  sizeLayout->addSpacing(12);
  sizeLayout->addWidget(new QLabel(QStringLiteral("列数"), size));
  sizeLayout->addWidget(m_udCol);
  sizeLayout->addStretch();

  auto* other = new QGroupBox(QStringLiteral("其他属性"), info);
  m_btnSort = new QPushButton(QStringLiteral("人员顺序"), other);
  m_btnSort->setObjectName(QStringLiteral("btnSort"));
  m_lblSortDesc = new QLabel(other);
  m_lblSortDesc->setObjectName(QStringLiteral("lblSortDesc"));
  m_cbGridLine = new QCheckBox(QStringLiteral("显示网格线"), other);
  m_cbGridLine->setObjectName(QStringLiteral("cbGridLine"));
  m_cbZeroValue = new QCheckBox(QStringLiteral("显示零值"), other);
  m_cbZeroValue->setObjectName(QStringLiteral("cbZeroValue"));
  auto* otherLayout = new QVBoxLayout(other);
  auto* sortRow = new QHBoxLayout;
  sortRow->addWidget(m_btnSort);
  sortRow->addWidget(m_lblSortDesc, 1);
  otherLayout->addLayout(sortRow);
  auto* viewRow = new QHBoxLayout;
  viewRow->addWidget(m_cbGridLine);
  viewRow->addWidget(m_cbZeroValue);
  viewRow->addStretch();
  otherLayout->addLayout(viewRow);

  auto* infoLayout = new QVBoxLayout(info);
  infoLayout->addWidget(basic);
  infoLayout->addWidget(size);
  infoLayout->addWidget(other);
  infoLayout->addStretch();
  m_pages->addTab(info, QStringLiteral("名册信息"));

  // ---- "权限设置"
  auto* rights = new QWidget(m_pages);
  auto* modules = new QGroupBox(QStringLiteral("使用业务"), rights);
  m_lbModal = new QListWidget(modules);
  m_lbModal->setObjectName(QStringLiteral("lbModal"));
  // Each module entry becomes one checkable item, in ModalEntries order, ticked when ModalTicked
  // finds that entry in the record's UseModal. accept reads the items back by their text, so these
  // texts are what ComposeUseModal receives.
  for (const std::string& entry : ModalEntries()) {
    auto* item = new QListWidgetItem(ToQString(entry), m_lbModal);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(ModalTicked(record.UseModal, entry) ? Qt::Checked : Qt::Unchecked);
  }
  auto* modulesLayout = new QVBoxLayout(modules);
  modulesLayout->addWidget(m_lbModal);
  m_cbxPublic = new QCheckBox(QStringLiteral("公用名册"), rights);
  m_cbxPublic->setObjectName(QStringLiteral("cbxPublic"));
  // A module's rosters keep the visibility they were stored with.
  m_cbxPublic->setEnabled(CurrentModuleMode() == ModuleMode::Roster);
  auto* rightsLayout = new QVBoxLayout(rights);
  rightsLayout->addWidget(modules, 1);
  rightsLayout->addWidget(m_cbxPublic);
  m_pages->addTab(rights, QStringLiteral("权限设置"));

  m_btnOK = new QPushButton(QStringLiteral("确定"), this);
  m_btnOK->setObjectName(QStringLiteral("btnOK"));
  m_btnOK->setDefault(true);
  m_btnCancel = new QPushButton(QStringLiteral("取消"), this);
  m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(m_btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The sort button opens the sibling dialog through ChooseSort; the result stays in m_sortText
  // until OK.
  connect(m_btnSort, &QPushButton::clicked, this, [this] { ChooseSort(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_btnOK);
  buttons->addWidget(m_btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pages, 1);
  layout->addLayout(buttons);
  setFixedSize(380, 400);

  m_edtName->setText(ToQString(record.Name));
  m_mmDescript->setPlainText(ToQString(record.Descript));
  // These values replace the defaults above; the spin boxes clamp them to their ranges.
  m_udRow->setValue(record.MaxRow);
  m_udCol->setValue(record.MaxCol);
  // Outside Roster mode the box is disabled, so it keeps the stored IsPublic, and accept writes
  // that value back unchanged.
  m_cbxPublic->setChecked(record.IsPublic);
  m_cbGridLine->setChecked(record.ShowGridLine);
  m_cbZeroValue->setChecked(record.ShowZeroValue);
  m_lblSortDesc->setText(ToQString(SortDescription(m_sortText)));
  // Only a stored 1 opens the rights page; any other value, including the -1 of a tab widget with
  // no page, opens the first.
  m_pages->setCurrentIndex(PropertyPageMemory() == 1 ? 1 : 0);
}

// A cancelled choice leaves m_sortText and its label as they were. A thrown error is logged and
// shown as a warning, and the dialog stays open with the old order.
void TfrmTolvarenDesignProperty::ChooseSort() {
  try {
    const SortChoice choice = CurrentSiblingDialogs().ChooseSort(m_sortText);
    if (!choice.ok) return;
    m_sortText = SortTextOf(choice);
    m_lblSortDesc->setText(ToQString(SortDescription(m_sortText)));
  } catch (const std::exception& e) {
    LogMessage(std::string("person order: ") + e.what());
    CurrentUiHost().ShowMessage(e.what(), "提示", MessageIcon::Warning);
  }
}

void TfrmTolvarenDesignProperty::accept() {
  // Works on a copy so that a refusal leaves the caller's record untouched. Name is filled in
  // before the check because ConfirmProperty compares it with the stored name; when it refuses,
  // the dialog stays open with the user's edits.
  TRosterPropertyRecord answer = m_record;
  answer.Name = m_edtName->text().toStdString();
  if (!ConfirmProperty(answer, m_record.Name)) return;
  answer.Descript = m_mmDescript->toPlainText().toStdString();
  answer.MaxRow = m_udRow->value();
  answer.MaxCol = m_udCol->value();
  answer.IsPublic = m_cbxPublic->isChecked();
  // The texts of the ticked items, in list order, are composed back into the UseModal value.
  std::vector<std::string> ticked;
  for (int i = 0; i < m_lbModal->count(); ++i)
    if (m_lbModal->item(i)->checkState() == Qt::Checked)
      ticked.push_back(m_lbModal->item(i)->text().toStdString());
  answer.UseModal = ComposeUseModal(ticked);
  answer.SortFields = m_sortText;
  answer.ShowGridLine = m_cbGridLine->isChecked();
  answer.ShowZeroValue = m_cbZeroValue->isChecked();
  // The caller's record changes only here, after the name was confirmed.
  m_record = answer;
  TFormDlgEsc::accept();
}

// OK, Cancel and Esc all pass through done, so the open page is remembered on every close and the
// constructor opens that page next time.
void TfrmTolvarenDesignProperty::done(int result) {
  PropertyPageMemory() = m_pages->currentIndex();
  TFormDlgEsc::done(result);
}

bool ShowRosterProperty(TRosterPropertyRecord& record, QWidget* parent) {
  // The busy cursor covers only the construction of the widgets. It is reset before exec so that
  // it does not stay on through the modal loop, and std::optional allows it to end before the
  // scope does.
  std::optional<BusyCursor> busy(std::in_place, CurrentUiHost());
  TfrmTolvarenDesignProperty form(record, parent);
  busy.reset();
  return form.exec() == QDialog::Accepted;
}

}  // namespace tolvaren
