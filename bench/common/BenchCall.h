#pragma once

#include <time.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/seams/HeadlessUiHost.h"
#include "foundation/seams/SysInfo.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/PublicVars.h"
#include "platform/db/SqliteConnection.h"

namespace tolvaren::bench {

// What one call of the module has around it: a home folder, a headless desktop, the operator
// and the call's data module on a database; the process's previous ones come back at the end.
class BenchCall {
 public:
  BenchCall(const std::filesystem::path& home, const std::filesystem::path& database,
            const std::string& user, const std::string& computer = {}) {
    auto info = std::make_shared<FixedSysInfo>();
    info->home = home;
    if (!computer.empty()) info->computer = computer;
    std::filesystem::create_directories(home);
    previousInfo_ = SetCurrentSysInfo(info);
    previousUi_ = SetCurrentUiHost(std::make_shared<HeadlessUiHost>());
    ResetPublicStrings();
    Pub().UserName = user;
    scope_ = std::make_unique<DMConnScope>(
        std::make_unique<TDMConn>(std::make_unique<db::SqliteConnection>(database)));
  }
  ~BenchCall() {
    scope_.reset();
    SetCurrentUiHost(previousUi_);
    SetCurrentSysInfo(previousInfo_);
  }
  BenchCall(const BenchCall&) = delete;
  BenchCall& operator=(const BenchCall&) = delete;

 private:
  std::shared_ptr<SysInfo> previousInfo_;
  std::shared_ptr<UiHost> previousUi_;
  std::unique_ptr<DMConnScope> scope_;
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
