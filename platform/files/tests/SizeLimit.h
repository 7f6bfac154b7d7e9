#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

namespace tolvaren::files::testing {

enum class LimitedRun { Succeeded, Failed, Crashed };

// Runs work in a child process whose files cannot grow past limit bytes, with SIGXFSZ ignored:
// every write past the limit fails with EFBIG, as on a disk that is full at that point. work
// answers whether it succeeded; an exception is a failure, a signal or another exit a crash.
inline LimitedRun RunWithFileSizeLimit(std::uint64_t limit, const std::function<bool()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return LimitedRun::Crashed;
  if (child == 0) {
    const rlimit size{limit, limit};
    ::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(3);
    bool done = false;
    try {
      done = work();
    } catch (...) {
    }
    ::_exit(done ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return LimitedRun::Crashed;
  return WEXITSTATUS(status) == 0   ? LimitedRun::Succeeded
         : WEXITSTATUS(status) == 1 ? LimitedRun::Failed
                                    : LimitedRun::Crashed;
}

// A prefix for a shell command line that runs its command the same way; the limit in bytes,
// rounded down to the shell's blocks of 512.
inline std::string FileSizeLimitPrefix(std::uint64_t limit) {
  return "sh -c 'trap \"\" XFSZ; ulimit -f " + std::to_string(limit / 512) +
         "; exec \"$0\" \"$@\"' ";
}

}  // namespace tolvaren::files::testing
