#include "platform/files/UniquePartLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/Error.h"
#include "platform/files/LockHolder.h"
#include "platform/files/TemporaryName.h"

namespace tolvaren::files {

namespace fs = std::filesystem;

namespace {

fs::path LockFileOf(const fs::path& folder, const UniquePart& part) {
  return folder / TemporaryName::Lock(part);
}

// A whole-file lock of the open file description: neither another descriptor of this process
// nor a POSIX lock that a writer such as SQLite takes on its own files touches it. A read lock
// (through a descriptor open for reading only) conflicts with a writer's lock as well.
bool Lock(int fd, bool wait, short type = F_WRLCK) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) != 0)
    if (errno != EINTR) return false;
  return true;
}

// Whether path still names the file open as fd: a sweep may have removed the name between the
// open and the lock.
bool StillNamed(const fs::path& path, int fd) {
  struct stat named {
  }, open{};
  return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace

UniquePartLock::UniquePartLock(UniquePart part, fs::path lockFile, int fd)
    : part_(std::move(part)), lockFile_(std::move(lockFile)), fd_(fd) {}

UniquePartLock::UniquePartLock(const fs::path& folder) : part_(UniquePart::Fresh()) {
  for (int attempt = 0;; ++attempt, part_ = UniquePart::Fresh()) {
    lockFile_ = LockFileOf(folder, part_);
    fd_ = ::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      if (errno != EEXIST || attempt == 100)
        throw Error("cannot create a file in " + folder.string() + ": " +
                    std::generic_category().message(errno));
      continue;
    }
    // A folder whose file system keeps no locks gets none: its temporaries are then never taken
    // for abandoned.
    if (!Lock(fd_, true) || StillNamed(lockFile_, fd_)) {
      SayHolder(fd_);
      return;
    }
    ::close(fd_);  // a sweep took the name between the open and the lock
  }
}

std::optional<UniquePartLock> UniquePartLock::TakeAbandoned(const fs::path& folder,
                                                            const UniquePart& part) {
  const fs::path lockFile = LockFileOf(folder, part);
  // Missing when the writer died before making it, or was of an earlier version.
  int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  const bool made = fd >= 0;
  // Another's lock file is opened for reading only: that is all a read lock takes, so the lock
  // files of another user sharing the folder are no obstacle.
  if (!made) fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  if (!Lock(fd, false, made ? F_WRLCK : F_RDLCK)) {
    if (made && errno != EAGAIN && errno != EACCES) ::unlink(lockFile.c_str());  // no locks here
    ::close(fd);
    return std::nullopt;
  }
  if (!StillNamed(lockFile, fd)) {
    ::close(fd);
    return std::nullopt;
  }
  if (made) SayHolder(fd);
  return UniquePartLock(part, lockFile, fd);
}

UniquePartLock::UniquePartLock(UniquePartLock&& other) noexcept
    : part_(other.part_), lockFile_(other.lockFile_), fd_(std::exchange(other.fd_, -1)) {}

UniquePartLock::~UniquePartLock() {
  if (fd_ < 0) return;
  RemoveOwnEntry(lockFile_);
  ::close(fd_);
}

void RemoveOwnEntry(const fs::path& path) {
  std::error_code error;
  fs::remove_all(path, error);
  if (error != std::errc::permission_denied && error != std::errc::operation_not_permitted) return;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return;
  if (::chmod(folder.c_str(), st.st_mode | S_IWUSR | S_IXUSR) != 0) return;
  fs::remove_all(path, error);
  ::chmod(folder.c_str(), st.st_mode & 07777);
}

}  // namespace tolvaren::files
