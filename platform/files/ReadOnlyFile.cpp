/*
 * Wraps a read-only descriptor. Read uses pread, so the seek done by Size does not shift where it
 * reads.
 */
#include "platform/files/ReadOnlyFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tolvaren::files {

ReadOnlyFile::ReadOnlyFile(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint64_t ReadOnlyFile::Size() const {
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  // A failed seek, including one on a file that did not open, reports size 0.
  return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

std::size_t ReadOnlyFile::Read(std::uint64_t offset, void* data, std::size_t size) const {
  auto* bytes = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // End of file (0) or an error other than EINTR stops the loop early, so the count returned may
    // be below size.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::string ReadOnlyFile::Read(std::uint64_t offset, std::size_t size) const {
  std::string bytes(size, '\0');
  // The string is shrunk to what was actually read.
  bytes.resize(Read(offset, bytes.data(), size));
  return bytes;
}

}  // namespace tolvaren::files
