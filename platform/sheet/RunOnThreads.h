#pragma once

#include <cstddef>
#include <functional>

namespace tolvaren {

// Runs work on up to threads threads, the caller's among them, and returns when all have ended;
// rethrows the first exception thrown on any of them. Fewer threads run when no more can start.
void RunOnThreads(std::size_t threads, const std::function<void()>& work);

}  // namespace tolvaren
