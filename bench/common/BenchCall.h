#pragma once

#include <time.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/seams/HeadlessUiHost.h"
#include "foundation/seams/SysInfo.h"
#include "foundation/session/PublicVars.h"
#include "platform/db/SqliteConnection.h"
#include "testsupport/CallScope.h"

namespace tolvaren::bench {

// One call of the module on a database: a home folder, a headless desktop and the operator.
class BenchCall : public testsupport::CallScope {
 public:
  BenchCall(const std::filesystem::path& home, const std::filesystem::path& database,
            const std::string& user, const std::string& computer = {})
      : CallScope(Machine(home, computer), std::make_shared<HeadlessUiHost>()) {
    Pub().UserName = user;
    Open(std::make_unique<db::SqliteConnection>(database));
  }

 private:
  static std::shared_ptr<FixedSysInfo> Machine(const std::filesystem::path& home,
                                               const std::string& computer) {
    auto info = std::make_shared<FixedSysInfo>();
    info->home = home;
    if (!computer.empty()) info->computer = computer;
    std::filesystem::create_directories(home);
    return info;
  }
};

// Wall and processor seconds of one run; on a machine others share, the processor's seconds
// vary far less.
struct Seconds {
  double wall = 0, cpu = 0;
};

// Measures from its construction; the processor clock is the process's unless told otherwise
// (CLOCK_THREAD_CPUTIME_ID for the work of the calling thread alone).
class Stopwatch {
 public:
  explicit Stopwatch(clockid_t cpuClock = CLOCK_PROCESS_CPUTIME_ID)
      : cpuClock_(cpuClock), wall_(Wall()), cpu_(Cpu()) {}
  Seconds Elapsed() const { return {Wall() - wall_, Cpu() - cpu_}; }

 private:
  static double Wall() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  double Cpu() const {
    timespec t{};
    clock_gettime(cpuClock_, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
  clockid_t cpuClock_;
  double wall_, cpu_;
};

}  // namespace tolvaren::bench
