#pragma once

#include <exception>
#include <string>

#include "foundation/seams/UiHost.h"
#include "foundation/session/Log.h"

namespace tolvaren {

// Runs the body of a Qt event handler: an exception is logged and shown as a message and never
// leaves the handler (Qt cannot carry it through its event loop).
template <class Body>
void GuardHandler(Body&& body) noexcept {
  try {
    body();
    return;
  } catch (const std::exception& e) {
    try {
      LogMessage(std::string("handler failed: ") + e.what());
      CurrentUiHost().ShowMessage(e.what(), "提示", MessageIcon::Warning);
    } catch (...) {
    }
  } catch (...) {
    try {
      LogMessage("handler failed with an unknown exception");
    } catch (...) {
    }
  }
}

}  // namespace tolvaren
