/*
 * Reads the real machine for RealSysInfo: the login name, the host name, a number taken from
 * /etc/machine-id, the module's home folder and the clock. It also wires SysInfo into a
 * process-wide slot whose default is RealSysInfo. Each query reads the system again on every call,
 * and HomeDir also creates its folder.
 */
#include "foundation/seams/SysInfo.h"

#include "foundation/seams/CurrentSlot.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace tolvaren {

std::string RealSysInfo::OperatorLogin() const {
  // The effective user's password entry wins; $USER is the fallback, and the result is an empty
  // string when neither is known.
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return pw->pw_name;
  if (const char* user = std::getenv("USER")) return user;
  return {};
}

std::string RealSysInfo::ComputerName() const {
  char name[256] = {};
  // The length is one byte short of the buffer, so the zeroed last byte always ends the name, even
  // when gethostname truncates it.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::optional<std::uint32_t> RealSysInfo::DiskSerial() const {
  std::ifstream in("/etc/machine-id");
  std::string id;
  // Example: an id starting "0a1b2c3d" gives 0x0A1B2C3D. A missing file, an id shorter than 8
  // characters, or one that does not start with a hex digit gives no serial.
  if (!(in >> id) || id.size() < 8) return std::nullopt;
  try {
    return static_cast<std::uint32_t>(std::stoul(id.substr(0, 8), nullptr, 16));
  } catch (...) {
    return std::nullopt;
  }
}

std::filesystem::path RealSysInfo::HomeDir() const {
  std::filesystem::path home;
  if (const char* own = std::getenv("TOLVAREN_HOME"); own && *own) {
    home = own;
  } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    home = std::filesystem::path(xdg) / "tolvaren";
  } else {
    const char* user = std::getenv("HOME");
    home = std::filesystem::path(user && *user ? user : "/tmp") / ".local/share/tolvaren";
  }
  std::error_code ignored;
  // Errors are ignored: the path is returned even when the folder cannot be made, and writers find
  // that out on their own.
  std::filesystem::create_directories(home, ignored);
  return home;
}

std::chrono::system_clock::time_point RealSysInfo::Now() const {
  return std::chrono::system_clock::now();
}

using SysInfoSlot = CurrentSlot<SysInfo, RealSysInfo>;

SysInfo& CurrentSysInfo() {
  return SysInfoSlot::Get();
}

std::shared_ptr<SysInfo> SetCurrentSysInfo(std::shared_ptr<SysInfo> info) {
  return SysInfoSlot::Install(std::move(info));
}

}  // namespace tolvaren
