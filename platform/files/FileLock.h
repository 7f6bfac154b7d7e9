#pragma once

#include <filesystem>

namespace tolvaren::files {

// An advisory lock on a lock file (created when missing), held for the scope: calls of other
// processes (or threads) taking the same lock wait until it is released. Released also when the
// process dies, so a killed call never blocks the next one.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& lockFile);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace tolvaren::files
