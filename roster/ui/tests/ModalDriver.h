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

// As WhenShown, for a dialog that a modal window opens once it is on the screen: waits while
// that window is the one on top.
template <typename Dialog>
void WhenShownOver(std::function<void(Dialog&)> step, int triesLeft = 500) {
  WhenModal([step, triesLeft](QWidget* modal) {
    if (auto* dialog = qobject_cast<Dialog*>(modal)) {
      step(*dialog);
    } else if (triesLeft > 0) {
      WhenShownOver<Dialog>(step, triesLeft - 1);
    } else {
      ADD_FAILURE() << "another window stays on top: " << modal->metaObject()->className();
      modal->close();
    }
  });
}

}  // namespace tolvaren::testing
