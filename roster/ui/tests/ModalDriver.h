#pragma once
// Drives a modal dialog of the code under test: the step runs once the dialog's own event loop
// has started, on the dialog that is showing.

#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "controls/tests/EditTestApp.h"

namespace tolvaren::testing {

template <typename Dialog>
void WhenShown(std::function<void(Dialog&)> step) {
  QTimer::singleShot(0, [step] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      ADD_FAILURE() << "no modal dialog of the expected kind is showing";
      if (auto* any = qobject_cast<QDialog*>(QApplication::activeModalWidget())) any->reject();
      return;
    }
    step(*dialog);
  });
}

}  // namespace tolvaren::testing
