#include "platform/files/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

namespace tolvaren::files {

namespace {

[[noreturn]] void CannotLock(int fd, const std::filesystem::path& lockFile, int error) {
  ::close(fd);
  throw Error("cannot lock " + lockFile.string() + ": " + std::generic_category().message(error));
}

// "process <id> on <machine>" from what the holder wrote, or empty.
std::string Holder(int fd) {
  char text[300] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return {};
  const std::string written(text, static_cast<std::size_t>(n));
  const std::size_t blank = written.find(' '), end = written.find('\n');
  if (blank == 0 || blank == std::string::npos || end == std::string::npos || end < blank)
    return {};
  return "process " + written.substr(0, blank) + " on " +
         written.substr(blank + 1, end - blank - 1);
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& lockFile) {
  Open(lockFile);
  while (::flock(fd_, LOCK_EX) != 0)
    if (errno != EINTR) CannotLock(fd_, lockFile, errno);
  SayHolder();
}

FileLock::FileLock(const std::filesystem::path& lockFile, std::chrono::milliseconds bound,
                   const std::function<void(const std::string& holder)>& waiting) {
  Open(lockFile);
  const auto deadline = std::chrono::steady_clock::now() + bound;
  bool told = false;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) CannotLock(fd_, lockFile, errno);
    const std::string holder = Holder(fd_);
    if (!told) waiting(holder);
    told = true;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd_);
      throw LockWaitExpired(holder);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  SayHolder();
}

void FileLock::Open(const std::filesystem::path& lockFile) {
  fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0)
    throw Error("cannot open the lock file " + lockFile.string() + ": " +
                std::generic_category().message(errno));
}

// Only a courtesy to waiters: a holder that cannot write it still holds the lock.
void FileLock::SayHolder() {
  char machine[256] = {};
  ::gethostname(machine, sizeof machine - 1);
  const std::string text = std::to_string(::getpid()) + " " + machine + "\n";
  if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, text.data(), text.size(), 0);
}

FileLock::~FileLock() {
  ::close(fd_);  // releases the lock
}

}  // namespace tolvaren::files
