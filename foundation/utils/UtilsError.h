#pragma once

#include "platform/Error.h"

namespace tolvaren {

// The machine would not tell what was asked (the computer name).
class SysInfoError : public Error {
 public:
  using Error::Error;
};

// An ini file could not be written.
class IniFileError : public Error {
 public:
  using Error::Error;
};

}  // namespace tolvaren
