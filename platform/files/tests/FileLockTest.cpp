#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/Error.h"
#include "platform/files/FileLock.h"

namespace tolvaren::files {
namespace {

TEST(FileLockTest, ASecondHolderWaitsUntilTheFirstReleases) {
  const auto path = std::filesystem::temp_directory_path() / "calls.lock";
  auto first = std::make_unique<FileLock>(path);
  std::atomic<bool> released{false};
  bool secondSawRelease = false;
  std::thread second([&] {
    const FileLock lock(path);
    secondSawRelease = released.load();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  released = true;
  first.reset();
  second.join();
  EXPECT_TRUE(secondSawRelease);
  EXPECT_THROW(FileLock(path / "not-a-folder" / "x.lock"), Error);
}

}  // namespace
}  // namespace tolvaren::files
