/*
 * Writes the module's log lines. Each call stamps the text with the local time of the SysInfo
 * clock and a process tag. It echoes the line to standard error when asked, and appends it to
 * tolvaren.log in the SysInfo home folder. Every failure is swallowed.
 */
#include "foundation/session/Log.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <unistd.h>

#include "foundation/seams/SysInfo.h"

namespace tolvaren {

std::string LogProcessTag() {
  char machine[256] = {};
  ::gethostname(machine, sizeof machine - 1);
  return "[" + std::to_string(::getpid()) + " " + machine + "]";
}

void LogMessage(const std::string& text) {
  try {
    const std::time_t now = std::chrono::system_clock::to_time_t(CurrentSysInfo().Now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const std::string line = std::string(stamp) + " " + LogProcessTag() + " " + text + "\n";
    if (std::getenv("TOLVAREN_LOG_STDERR")) std::cerr << line;
    const std::filesystem::path file = CurrentSysInfo().HomeDir() / "tolvaren.log";
    // The file is opened for each line in append mode, so lines from several processes are added
    // at the end rather than overwriting one another.
    std::ofstream out(file, std::ios::app);
    out << line;
    out.flush();
    // A home folder that cannot be written must not swallow the reason.
    if (!out) std::cerr << "tolvaren: cannot write the log " << file.string() << ": " << line;
  } catch (...) {
  }
}

}  // namespace tolvaren
