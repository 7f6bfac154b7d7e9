#pragma once

#include <string>

#include "foundation/seams/SysInfo.h"

namespace tolvaren {

class TQXSysInfoUtils {
 public:
  // The computer name; empty when it cannot be read.
  std::string GetComputerName() const { return CurrentSysInfo().ComputerName(); }
};

}  // namespace tolvaren
