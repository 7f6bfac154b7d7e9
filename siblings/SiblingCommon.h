#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QString>

#include <string>

#include "platform/text/QtText.h"

namespace tolvaren::siblings {

// The message for a text that a stored condition could not hold.
inline constexpr const char* kUnstorableMessage = "条件中不能含有“~>”或“<~”，请修改。";
inline constexpr const char* kCaption = "提示";

// The dialog's "确定" (object name "ok", the default button; its click is the caller's to
// connect) and, unless left out, "取消" ("cancel", which rejects).
inline QDialogButtonBox* OkCancel(QDialog* dialog, bool withCancel = true) {
  auto* buttons = new QDialogButtonBox(dialog);
  auto* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setDefault(true);
  if (withCancel) {
    auto* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  }
  return buttons;
}

}  // namespace tolvaren::siblings
