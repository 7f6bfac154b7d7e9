/*
 * Writes and reads the one-line "<pid> <machine>" record at the start of a lock file, using
 * positional I/O so the descriptor's offset is left alone.
 */
#include "platform/files/LockHolder.h"

#include <unistd.h>

namespace tolvaren::files {

void SayHolder(int fd) {
  char machine[256] = {};
  ::gethostname(machine, sizeof machine - 1);
  const std::string text = std::to_string(::getpid()) + " " + machine + "\n";
  // Truncating first keeps a shorter line from leaving the tail of a longer earlier one. A failed
  // write is ignored.
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, text.data(), text.size(), 0);
}

std::string HolderOf(int fd) {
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

}  // namespace tolvaren::files
