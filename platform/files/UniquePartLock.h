#pragma once

#include <filesystem>
#include <optional>

#include "platform/files/UniquePart.h"

namespace tolvaren::files {

// The lock that tells a temporary in use from one left behind: ".<unique part>.lock" in the
// temporary's folder, locked (an advisory lock of the open file, as SQLite tells a hot journal)
// by the writer from before it makes its temporary until the temporary is gone, and by a sweep
// while it removes one (a read lock, which needs no write access: the lock files of another user
// sharing the folder are swept as well). The lock file names its holder (LockHolder.h). Unlike a
// process id, the lock is seen from every machine that shares the folder and from every PID
// namespace; the system drops it when the holder dies, however it dies.
class UniquePartLock {
 public:
  // A fresh unique part with its lock taken, for a writer about to make its temporary in folder.
  explicit UniquePartLock(const std::filesystem::path& folder);
  // The lock of part when nobody holds it (the lock file is made when missing), for a sweep
  // that then removes what part names; nullopt when it is held or cannot be told.
  static std::optional<UniquePartLock> TakeAbandoned(const std::filesystem::path& folder,
                                                     const UniquePart& part);
  // Removes the lock file, then lets go.
  ~UniquePartLock();
  UniquePartLock(UniquePartLock&& other) noexcept;
  UniquePartLock& operator=(UniquePartLock&&) = delete;
  UniquePartLock(const UniquePartLock&) = delete;
  UniquePartLock& operator=(const UniquePartLock&) = delete;

  const UniquePart& Part() const { return part_; }
  const std::filesystem::path& LockFile() const { return lockFile_; }

 private:
  UniquePartLock(UniquePart part, std::filesystem::path lockFile, int fd);

  UniquePart part_;
  std::filesystem::path lockFile_;
  int fd_ = -1;
};

// Removes path, opening a folder of ours that was made read-only while we wrote for the moment
// the removal takes and putting it back as it was: such a folder would keep it for good.
void RemoveOwnEntry(const std::filesystem::path& path);

}  // namespace tolvaren::files
