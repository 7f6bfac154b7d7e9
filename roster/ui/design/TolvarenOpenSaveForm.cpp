/*
 * Builds and runs the roster list dialog over a TRosterListRecord held by reference, in open or
 * save mode as record.IsSave says. The constructor loads the roster list once into m_list, and
 * list rows match its entries by index. Save mode shows the name box and the public box, and a
 * click copies the entry's name into the box; open mode hides both. accept hands the selected row,
 * or -1, to ConfirmSaveAs or ConfirmOpen, which may refuse or throw. The record is written only
 * when they confirm, and ShowRosterList runs the dialog modally behind a busy cursor.
 */
#include "roster/ui/design/TolvarenOpenSaveForm.h"

#include <optional>

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/seams/UiHost.h"
#include "foundation/session/Log.h"
#include "platform/text/QtText.h"
#include "roster/session/ModuleMode.h"

namespace tolvaren {

TfrmTolvarenOpenSave::TfrmTolvarenOpenSave(TRosterListRecord& record, QWidget* parent)
    : TFormDlgEsc(parent), m_record(record) {
  setObjectName(QStringLiteral("frmTolvarenOpenSave"));
  m_group = new QGroupBox(QStringLiteral("花名册列表"), this);
  m_lbItems = new QListWidget(m_group);
  m_lbItems->setObjectName(QStringLiteral("lbItems"));
  m_label = new QLabel(QStringLiteral("名称:"), m_group);
  m_edtName = new QLineEdit(m_group);
  m_edtName->setObjectName(QStringLiteral("edtName"));
  m_cbxPublic = new QCheckBox(QStringLiteral("共用"), this);
  m_cbxPublic->setObjectName(QStringLiteral("cbxPublic"));
  m_button1 = new QPushButton(QStringLiteral("确定"), this);
  m_button1->setObjectName(QStringLiteral("Button1"));
  m_button1->setDefault(true);
  m_button2 = new QPushButton(QStringLiteral("取消"), this);
  m_button2->setObjectName(QStringLiteral("Button2"));
  connect(m_button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_button2, &QPushButton::clicked, this, &QDialog::reject);

  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(m_label);
  nameRow->addWidget(m_edtName, 1);
  auto* groupLayout = new QVBoxLayout(m_group);
  groupLayout->addWidget(m_lbItems, 1);
  groupLayout->addLayout(nameRow);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_cbxPublic);
  buttons->addStretch();
  buttons->addWidget(m_button1);
  buttons->addWidget(m_button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_group, 1);
  layout->addLayout(buttons);
  setFixedSize(340, 320);

  // Row i of the list widget stands for m_list[i]; the click handler and accept both turn a row
  // back into an entry by that index.
  m_list = LoadDesignRosterList();
  for (const std::string& label : RosterListLabels(m_list)) m_lbItems->addItem(ToQString(label));

  const bool ownRosters = CurrentModuleMode() == ModuleMode::Roster;
  if (record.IsSave) {
    setWindowTitle(QStringLiteral("保存名册"));
    m_edtName->setText(ToQString(record.Name));
    // The public box is ticked only when this mode manages its own rosters and the record is
    // public; in other modes it stays unticked and hidden, so save passes false.
    m_cbxPublic->setChecked(ownRosters && record.IsPublic);
    m_cbxPublic->setVisible(ownRosters);
    // The entry's name replaces whatever was typed, so picking a roster sets up saving over it.
    connect(m_lbItems, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
      m_edtName->setText(ToQString(m_list.at(m_lbItems->row(item)).MCName));
    });
  } else {
    setWindowTitle(QStringLiteral("打开名册"));
    m_cbxPublic->hide();
    m_label->hide();
    m_edtName->hide();
  }
  // The list opens on the roster being edited; any other row counts only once the user picks
  // it (a click or the keys move the current row).
  const int preselected = PreselectedRosterEntry(m_list, record);
  // A negative result means there is nothing to preselect: the list then has no current row and no
  // selection, so accept sees -1 until the user picks a row.
  if (preselected >= 0) {
    m_lbItems->setCurrentRow(preselected);
  } else {
    m_lbItems->setCurrentRow(-1);
    m_lbItems->clearSelection();
  }
}

void TfrmTolvarenOpenSave::accept() {
  try {
    TRosterListRecord answer = m_record;
    // The selected row, not the current one: the list makes its first row current when it gets
    // the focus, which is no choice of the user's.
    const QList<QListWidgetItem*> selected = m_lbItems->selectedItems();
    const int chosen = selected.isEmpty() ? -1 : m_lbItems->row(selected.front());
    const bool ok = answer.IsSave ? ConfirmSaveAs(answer, m_list, m_edtName->text().toStdString(),
                                                  m_cbxPublic->isChecked(), chosen)
                                  : ConfirmOpen(answer, m_list, chosen);
    // A refusal keeps the dialog open with the user's choice; the record stays untouched.
    if (!ok) return;
    m_record = answer;
    TFormDlgEsc::accept();
  } catch (const std::exception& e) {
    LogMessage(std::string("roster list: ") + e.what());
    CurrentUiHost().ShowMessage(e.what(), "提示", MessageIcon::Warning);
  }
}

bool ShowRosterList(TRosterListRecord& record, QWidget* parent) {
  // The busy cursor covers only the loading of the list during construction and ends before the
  // modal loop.
  std::optional<BusyCursor> busy(std::in_place, CurrentUiHost());
  TfrmTolvarenOpenSave form(record, parent);
  busy.reset();
  return form.exec() == QDialog::Accepted;
}

}  // namespace tolvaren
