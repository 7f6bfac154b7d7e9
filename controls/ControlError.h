#pragma once

#include <string>

#include "platform/Error.h"

namespace tolvaren {

// The one exception of the Qt controls. Its messages are the controls' own English texts,
// which callers and tests compare as they are.
class ControlError : public Error {
 public:
  using Error::Error;

  static ControlError IndexOutOfBounds(int index) {
    return ControlError("Index out of bounds (" + std::to_string(index) + ")");
  }
  static ControlError InvalidValue() { return ControlError("Invalid value"); }
  static ControlError InvalidFlags() { return ControlError("Invalid flags"); }
  static ControlError TryingMoveToChild() { return ControlError("Trying move to child"); }
  static ControlError InvalidNode() { return ControlError("Invalid Node"); }
  static ControlError InvalidOperation() { return ControlError("Invalid operation"); }
  static ControlError InvalidPropertyType() { return ControlError("Invalid property type"); }
  static ControlError ErrorCreatingWindow() { return ControlError("Error creating window"); }
};

}  // namespace tolvaren
