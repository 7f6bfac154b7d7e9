#pragma once

#include "platform/Error.h"

namespace tolvaren {

// A name or value that a parameter text cannot hold so that it reads back unchanged.
class ParamTextError : public Error {
 public:
  using Error::Error;
};

}  // namespace tolvaren
