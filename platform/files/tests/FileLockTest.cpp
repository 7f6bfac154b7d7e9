#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/Error.h"
#include "platform/files/FileLock.h"
#include "platform/files/UniquePartLock.h"

namespace tolvaren::files {
namespace {

// Whether a holder is blocked on the lock of path: the kernel lists a waiting flock with "->".
bool SomeoneWaitsFor(const std::filesystem::path& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return false;
  char id[64];
  std::snprintf(id, sizeof id, " %02x:%02x:%llu ", major(file.st_dev), minor(file.st_dev),
                static_cast<unsigned long long>(file.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find(id) != std::string::npos) return true;
  return false;
}

TEST(FileLockTest, ASecondHolderWaitsUntilTheFirstReleases) {
  const auto path = std::filesystem::temp_directory_path() / "calls.lock";
  auto first = std::make_unique<FileLock>(path);
  std::atomic<bool> released{false};
  std::atomic<bool> secondHolds{false};
  bool secondSawRelease = false;
  std::thread second([&] {
    const FileLock lock(path);
    secondSawRelease = released.load();
    secondHolds = true;
  });
  // Released once the second is seen waiting for it (or, wrongly, holds it already).
  while (!SomeoneWaitsFor(path) && !secondHolds)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  released = true;
  first.reset();
  second.join();
  EXPECT_TRUE(secondSawRelease);
  EXPECT_THROW(FileLock(path / "not-a-folder" / "x.lock"), Error);
}

// A waiter that may give up (a window's cancel button) is told whom it waits for at every look,
// and ends its wait when it says so; the holder's line is what every lock file says of its
// holder, the temporaries' locks as well.
TEST(FileLockTest, AWaiterIsToldTheHolderAndMayGiveUp) {
  const auto path = std::filesystem::temp_directory_path() / "cancelled.lock";
  char machine[256] = {};
  ::gethostname(machine, sizeof machine - 1);
  const std::string self = "process " + std::to_string(::getpid()) + " on " + machine;
  const FileLock held(path);
  std::vector<std::string> told;
  try {
    const FileLock waiter(path, [&](const std::string& holder) {
      told.push_back(holder);
      return told.size() < 3;
    });
    ADD_FAILURE() << "took a held lock";
  } catch (const LockWaitExpired& e) {
    EXPECT_EQ(e.Holder(), self);
  }
  EXPECT_EQ(told, std::vector<std::string>(3, self));

  const std::string line = std::to_string(::getpid()) + " " + machine + "\n";
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), line);
  const auto folder = std::filesystem::temp_directory_path() / "holders";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const UniquePartLock writer(folder);
  std::ifstream lock(writer.LockFile());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(lock), {}), line);
}

}  // namespace
}  // namespace tolvaren::files
