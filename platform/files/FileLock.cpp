#include "platform/files/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/Error.h"

namespace tolvaren::files {

FileLock::FileLock(const std::filesystem::path& lockFile) {
  fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0)
    throw Error("cannot open the lock file " + lockFile.string() + ": " +
                std::generic_category().message(errno));
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(fd_);
    throw Error("cannot lock " + lockFile.string() + ": " + std::generic_category().message(error));
  }
}

FileLock::~FileLock() {
  ::close(fd_);  // releases the lock
}

}  // namespace tolvaren::files
