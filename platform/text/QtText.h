#pragma once

#include <string>
#include <string_view>

#include <QString>

// The engine's UTF-8 texts to Qt and back; for the Qt code only, the engine stays free of Qt.
namespace tolvaren {

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToStdString(const QString& text) {
  return text.toStdString();
}

}  // namespace tolvaren
