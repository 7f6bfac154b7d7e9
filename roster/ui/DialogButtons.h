#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QString>

namespace tolvaren {

// The OK ("确定(&O)", Button1) and Cancel ("取消(&C)", Button2) buttons of a dialog, right
// aligned in a row for its layout.
struct DialogButtons {
  QPushButton* ok;
  QPushButton* cancel;
  QHBoxLayout* row;
};

inline DialogButtons MakeDialogButtons(QDialog* dialog) {
  DialogButtons b;
  b.ok = new QPushButton(QStringLiteral("确定(&O)"), dialog);
  b.ok->setObjectName(QStringLiteral("Button1"));
  b.ok->setDefault(true);
  b.cancel = new QPushButton(QStringLiteral("取消(&C)"), dialog);
  b.cancel->setObjectName(QStringLiteral("Button2"));
  QObject::connect(b.ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  b.row = new QHBoxLayout;
  b.row->addStretch();
  b.row->addWidget(b.ok);
  b.row->addWidget(b.cancel);
  return b;
}

}  // namespace tolvaren
