#pragma once

#include "platform/Error.h"

namespace tolvaren {

// A condition, sort or person-id text that cannot be turned into SQL safely. The message is
// meant for the operator.
class ConditionError : public Error {
 public:
  using Error::Error;
};

}  // namespace tolvaren
