/*
 * Holds an exclusive flock on a lock file for the life of a FileLock, either blocking until it is
 * free or retrying a non-blocking attempt every 20 ms while a callback agrees to keep waiting.
 * Open must run first to set fd_. Once the lock is won, SayHolder records this process in the
 * file, and HolderOf reads the current holder back for the callback. The bounded constructor wraps
 * the callback form with a deadline. TurnWaitFromEnvironment reads the turn wait from
 * TOLVAREN_HOST_WAIT.
 */
#include "platform/files/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "platform/files/LockHolder.h"

namespace tolvaren::files {

namespace {

// The descriptor is closed here because a constructor that throws never runs the destructor that
// would close it.
[[noreturn]] void CannotLock(int fd, const std::filesystem::path& lockFile, int error) {
  ::close(fd);
  throw Error("cannot lock " + lockFile.string() + ": " + std::generic_category().message(error));
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& lockFile) {
  Open(lockFile);
  // EINTR restarts the wait; any other error ends it.
  while (::flock(fd_, LOCK_EX) != 0)
    if (errno != EINTR) CannotLock(fd_, lockFile, errno);
  SayHolder(fd_);
}

FileLock::FileLock(const std::filesystem::path& lockFile,
                   const std::function<bool(const std::string& holder)>& keepWaiting) {
  Open(lockFile);
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) CannotLock(fd_, lockFile, errno);
    // The holder is read again on each retry, so the callback sees whoever holds the lock now,
    // possibly another process than last time.
    const std::string holder = HolderOf(fd_);
    if (!keepWaiting(holder)) {
      ::close(fd_);
      throw LockWaitExpired(holder);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  SayHolder(fd_);
}

FileLock::FileLock(const std::filesystem::path& lockFile, std::chrono::milliseconds bound,
                   const std::function<void(const std::string& holder)>& waiting)
    : FileLock(lockFile, [&, deadline = std::chrono::steady_clock::now() + bound,
                          told = false](const std::string& holder) mutable {
        // The deadline is fixed when the lambda is made. waiting runs only on the first failed
        // attempt, so a lock taken at once never calls it.
        if (!told) waiting(holder);
        told = true;
        // With a bound of 0 this check already fails, so a held lock raises LockWaitExpired right
        // after one call to waiting.
        return std::chrono::steady_clock::now() < deadline;
      }) {}

void FileLock::Open(const std::filesystem::path& lockFile) {
  fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0)
    throw Error("cannot open the lock file " + lockFile.string() + ": " +
                std::generic_category().message(errno));
}

FileLock::~FileLock() {
  ::close(fd_);  // releases the lock
}

std::optional<std::chrono::seconds> TurnWaitFromEnvironment() {
  const char* text = std::getenv("TOLVAREN_HOST_WAIT");
  if (!text || !*text) return kDefaultTurnWait;
  int seconds = 0;
  const char* end = text + std::strlen(text);
  const auto [at, error] = std::from_chars(text, end, seconds);
  // "30" gives 30 s, but "30s", " 30" and "-1" give nullopt: from_chars must consume the whole
  // text, skips no blanks, and a negative value is refused.
  if (error != std::errc() || at != end || seconds < 0) return std::nullopt;
  return std::chrono::seconds(seconds);
}

}  // namespace tolvaren::files
