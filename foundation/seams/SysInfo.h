#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace tolvaren {

// What the system reads of the machine. Tests inject FixedSysInfo so that names, folders and
// dates do not depend on where they run.
class SysInfo {
 public:
  virtual ~SysInfo() = default;

  // The desktop user's login name.
  virtual std::string OperatorLogin() const = 0;
  // The computer name (the host name).
  virtual std::string ComputerName() const = 0;
  // The serial number of drive "C": the first 8 hex digits of /etc/machine-id as a number.
  virtual std::optional<std::uint32_t> DiskSerial() const = 0;
  // "The host program's folder": the module's home (see RealSysInfo).
  virtual std::filesystem::path HomeDir() const = 0;
  virtual std::chrono::system_clock::time_point Now() const = 0;
};

// The machine as it is. HomeDir is $TOLVAREN_HOME when set, else $XDG_DATA_HOME/tolvaren,
// else ~/.local/share/tolvaren; it is created on first use.
class RealSysInfo : public SysInfo {
 public:
  std::string OperatorLogin() const override;
  std::string ComputerName() const override;
  std::optional<std::uint32_t> DiskSerial() const override;
  std::filesystem::path HomeDir() const override;
  std::chrono::system_clock::time_point Now() const override;
};

// Fixed answers, for tests.
class FixedSysInfo : public SysInfo {
 public:
  std::string login = "tester";
  std::string computer = "PC01";
  std::optional<std::uint32_t> serial = 0x1234ABCDu;
  // One folder per process: CTest runs tests of one program side by side.
  std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("tolvaren-test-home-" + std::to_string(::getpid()));
  std::chrono::system_clock::time_point now =
      std::chrono::sys_days{std::chrono::year{2002} / 10 / 1} + std::chrono::hours{9};

  std::string OperatorLogin() const override { return login; }
  std::string ComputerName() const override { return computer; }
  std::optional<std::uint32_t> DiskSerial() const override { return serial; }
  std::filesystem::path HomeDir() const override { return home; }
  std::chrono::system_clock::time_point Now() const override { return now; }
};

SysInfo& CurrentSysInfo();
// Installs info (null restores RealSysInfo) and returns the previous one.
std::shared_ptr<SysInfo> SetCurrentSysInfo(std::shared_ptr<SysInfo> info);

}  // namespace tolvaren
