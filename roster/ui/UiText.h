#pragma once

#include <string>

#include <QPushButton>
#include <QString>

#include "platform/text/QtText.h"

namespace tolvaren {

// A push button with its object name, which the tests find it by.
inline QPushButton* NamedButton(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

}  // namespace tolvaren
