#pragma once

#include <string>
#include <string_view>

namespace tolvaren {

// Workstation information of the function manager, read through the current SysInfo.
class TvoSysInfo {
 public:
  // The computer name, at most 15 characters. Throws SysInfoError when it cannot be read.
  std::string GetComputerName() const;
  // The volume serial number of drive letter drive as "XXXX-XXXX" (upper-case hexadecimal);
  // empty when the volume cannot be read. Only drive "C" has a serial here.
  std::string GetDiskSerial(std::string_view drive) const;
};

}  // namespace tolvaren
