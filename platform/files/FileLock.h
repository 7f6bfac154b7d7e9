#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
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
// machine into the file (LockHolder.h), so that a waiter can say whom it waits for.
class FileLock {
 public:
  // Waits as long as the lock is held.
  explicit FileLock(const std::filesystem::path& lockFile);
  // Waits at most bound: when the lock is held, calls waiting once with its holder ("process
  // <id> on <machine>", empty when that cannot be told), and raises LockWaitExpired when the
  // bound passes.
  FileLock(const std::filesystem::path& lockFile, std::chrono::milliseconds bound,
           const std::function<void(const std::string& holder)>& waiting);
  // Waits as long as keepWaiting, called with the holder every 20 ms while the lock is held,
  // says so (a window that lets its user cancel the wait), and raises LockWaitExpired when it
  // says no more.
  FileLock(const std::filesystem::path& lockFile,
           const std::function<bool(const std::string& holder)>& keepWaiting);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  void Open(const std::filesystem::path& lockFile);

  int fd_ = -1;
};

// How long a call waits for another call's turn on a file of its home folder before it gives up:
// TOLVAREN_HOST_WAIT seconds, else kDefaultTurnWait; nullopt when the variable holds anything but
// a number of seconds. A holder stopped or hung on a frozen folder must not hold the others for
// ever.
constexpr std::chrono::seconds kDefaultTurnWait{600};
std::optional<std::chrono::seconds> TurnWaitFromEnvironment();

}  // namespace tolvaren::files
