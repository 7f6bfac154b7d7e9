/*
 * Runs the same work on the caller's thread and up to threads - 1 helper threads, keeping the
 * first exception to rethrow once every thread has joined.
 */
#include "platform/sheet/RunOnThreads.h"

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tolvaren {

void RunOnThreads(std::size_t threads, const std::function<void()>& work) {
  std::mutex failedMutex;
  std::exception_ptr failed;
  const auto guarded = [&] {
    try {
      work();
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failedMutex);
      // The mutex orders threads that fail at once; only the first exception is kept.
      if (!failed) failed = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> helpers;
    try {
      for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(guarded);
    } catch (const std::system_error&) {
      // The threads that started share the work.
    }
    // Leaving this block joins every jthread, so failed is read only after all work has ended.
    guarded();
  }
  if (failed) std::rethrow_exception(failed);
}

}  // namespace tolvaren
