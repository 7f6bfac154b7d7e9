#pragma once

#include <QString>

#include <string>

namespace tolvaren::siblings {

inline QString Qs(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

inline std::string Std(const QString& s) {
  return s.toStdString();
}

// The message for a text that a stored condition could not hold.
inline constexpr const char* kUnstorableMessage = "条件中不能含有“~>”或“<~”，请修改。";
inline constexpr const char* kCaption = "提示";

}  // namespace tolvaren::siblings
