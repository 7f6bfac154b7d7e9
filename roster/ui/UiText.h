#pragma once

#include <string>

#include <QPushButton>
#include <QString>

namespace tolvaren {

// UTF-8 texts of the engine to Qt and back.
inline QString Qs(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

inline std::string Std(const QString& s) {
  return s.toStdString();
}

// A push button with its object name, which the tests find it by.
inline QPushButton* NamedButton(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

}  // namespace tolvaren
