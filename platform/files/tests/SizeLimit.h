#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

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

// Writes target (a file name) at each limit, each time in a folder of its own under root that
// holds the previous file, and expects what a full disk may leave: the folder holds target
// alone, and target is the previous file when write failed, or a file whose facts are whole's
// when it succeeded. Both outcomes must occur among the limits, or the limits test nothing.
inline void ExpectWholeOrPrevious(
    const std::filesystem::path& root, const std::string& target,
    std::initializer_list<std::uint64_t> limits,
    const std::function<bool(const std::filesystem::path&)>& write,
    const std::function<std::string(const std::filesystem::path&)>& facts,
    const std::string& whole) {
  namespace fs = std::filesystem;
  const std::string previous = "the previous " + target;
  int failed = 0, written = 0;
  for (const std::uint64_t limit : limits) {
    SCOPED_TRACE(target + " at a limit of " + std::to_string(limit));
    const fs::path dir = root / (target + "-" + std::to_string(limit));
    fs::create_directories(dir);
    std::ofstream(dir / target) << previous;
    const LimitedRun run = RunWithFileSizeLimit(limit, [&] { return write(dir / target); });
    ASSERT_NE(run, LimitedRun::Crashed);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{target});
    if (run == LimitedRun::Failed) {
      ++failed;
      std::ifstream in(dir / target, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), previous);
    } else {
      ++written;
      EXPECT_EQ(facts(dir / target), whole);
    }
  }
  EXPECT_GT(failed, 0) << target;
  EXPECT_GT(written, 0) << target;
}

}  // namespace tolvaren::files::testing
