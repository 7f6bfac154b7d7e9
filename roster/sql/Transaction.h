#pragma once

#include <functional>

namespace tolvaren {

// Runs body inside one transaction of the call's connection: committed when it returns,
// rolled back when it raises. False after a rollback; the reason goes to the log.
bool RunInTransaction(const std::function<void()>& body);

}  // namespace tolvaren
