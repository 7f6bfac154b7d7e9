#pragma once
// Drives a modal dialog of the code under test: the step runs on the dialog once it shows.

#include <functional>

#include <gtest/gtest.h>

#include <QDialog>

#include "platform/sheet/view/tests/TestApp.h"

namespace tolvaren::testing {

template <typename Dialog>
void WhenShown(std::function<void(Dialog&)> step) {
  WhenModal([step](QWidget* modal) {
    auto* dialog = qobject_cast<Dialog*>(modal);
    if (!dialog) {
      ADD_FAILURE() << "another window is showing: " << modal->metaObject()->className();
      modal->close();
      return;
    }
    step(*dialog);
  });
}

}  // namespace tolvaren::testing
