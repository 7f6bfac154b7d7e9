/*
 * Reads the computer name and the C drive's volume serial from the current SysInfo and puts them
 * into fixed forms.
 */
#include "foundation/utils/VoSysInfo.h"

#include <cstdio>

#include "foundation/seams/SysInfo.h"
#include "foundation/utils/UtilsError.h"
#include "platform/text/Ascii.h"
#include "platform/text/Utf.h"

namespace tolvaren {

std::string TvoSysInfo::GetComputerName() const {
  const std::string name = CurrentSysInfo().ComputerName();
  if (name.empty()) throw SysInfoError("无法读取计算机名");
  // The cut counts UTF-8 characters, so a multi-byte character is never split.
  return std::string(utf::LeftChars(name, 15));
}

std::string TvoSysInfo::GetDiskSerial(std::string_view drive) const {
  if (!ascii::EqualsNoCase(drive, "C")) return {};
  const auto serial = CurrentSysInfo().DiskSerial();
  if (!serial) return {};
  char text[16];
  // The high and low 16 bits become two groups of four hex digits: 0x1234ABCD gives "1234-ABCD".
  std::snprintf(text, sizeof text, "%04X-%04X", static_cast<unsigned>(*serial >> 16),
                static_cast<unsigned>(*serial & 0xFFFF));
  return text;
}

}  // namespace tolvaren
