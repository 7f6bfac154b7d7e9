#pragma once

#include <string>

namespace tolvaren {

// Appends a time-stamped line to "tolvaren.log" in the module's home folder and, when
// TOLVAREN_LOG_STDERR is set, to standard error. Never throws: logging must not fail a call.
// The line is "<yyyy-MM-dd hh:mm:ss> <process tag> <text>": several processes, of one machine
// or of several sharing the home folder, write into one log.
void LogMessage(const std::string& text);

// "[<process id> <machine>]", by which the lines of this process are told from the others'.
std::string LogProcessTag();

}  // namespace tolvaren
