/*
 * Makes the call's Qt application from an argument list the object itself holds; those members are
 * declared before the application, so they are destroyed after it and outlive every read Qt makes
 * of them.
 */
#include "platform/sheet/view/CallApplication.h"

#include <QApplication>
#include <QGuiApplication>

namespace tolvaren {

CallApplication::CallApplication(Kind kind, std::string name) : name_(std::move(name)) {
  argv_ = {name_.data(), platformOption_, platform_, nullptr};
  if (kind == Kind::Widgets) {
    argc_ = 1;
    // With argc 1 and a null second entry only the name is passed, so widgets run on the default
    // platform, while the font-only kind gets all three entries.
    argv_[1] = nullptr;
    application_ = std::make_unique<QApplication>(argc_, argv_.data());
  } else {
    argc_ = 3;
    application_ = std::make_unique<QGuiApplication>(argc_, argv_.data());
  }
}

CallApplication::~CallApplication() = default;

}  // namespace tolvaren
