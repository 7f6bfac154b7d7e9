#pragma once

#include <memory>

class QTranslator;

namespace tolvaren {

// Qt's own texts (the file and folder choosers, the edit boxes' context menus, the standard
// buttons) in Chinese for as long as this lives, from the translations the system's Qt ships.
class QtChineseTexts {
 public:
  QtChineseTexts();
  ~QtChineseTexts();
  QtChineseTexts(const QtChineseTexts&) = delete;
  QtChineseTexts& operator=(const QtChineseTexts&) = delete;

  // False when the translations are not installed: Qt's texts stay English.
  bool Loaded() const { return translator_ != nullptr; }

 private:
  std::unique_ptr<QTranslator> translator_;
};

}  // namespace tolvaren
