#pragma once

#include <string>

namespace tolvaren {

// Appends a time-stamped line to "tolvaren.log" in the module's home folder and, when
// TOLVAREN_LOG_STDERR is set, to standard error. Never throws: logging must not fail a call.
void LogMessage(const std::string& text);

}  // namespace tolvaren
