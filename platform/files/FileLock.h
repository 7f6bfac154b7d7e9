#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/Error.h"

namespace tolvaren::files {

// The bound of a wait for a lock passed while another holder kept it.
class LockWaitExpired : public Error {
 public:
  explicit LockWaitExpired(std::string holder)
      : Error("the lock is held" + (holder.empty() ? "" : " by " + holder)),
        holder_(std::move(holder)) {}
  // As FileLock tells it to waiting.
  const std::string& Holder() const { return holder_; }

 private:
  std::string holder_;
};

// An advisory lock on a lock file (created when missing), held for the scope: calls of other
// processes (or threads) taking the same lock wait until it is released. Released also when the
// process dies, so a killed call never blocks the next one. The holder writes its process id and
// machine into the file, so that a waiter can say whom it waits for.
class FileLock {
 public:
  // Waits as long as the lock is held.
  explicit FileLock(const std::filesystem::path& lockFile);
  // Waits at most bound: when the lock is held, calls waiting once with its holder ("process
  // <id> on <machine>", empty when that cannot be told), and raises LockWaitExpired when the
  // bound passes.
  FileLock(const std::filesystem::path& lockFile, std::chrono::milliseconds bound,
           const std::function<void(const std::string& holder)>& waiting);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  void Open(const std::filesystem::path& lockFile);
  void SayHolder();

  int fd_ = -1;
};

}  // namespace tolvaren::files
