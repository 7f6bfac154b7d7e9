#pragma once

#include <string>

namespace tolvaren::files {

// Every lock file says who holds it: "<process id> <machine>\n", written by whoever takes the
// lock, so that a waiter can name the call it waits for.

// Writes this process's line over what the file held. Only a courtesy to waiters: a holder that
// cannot write it (a lock file opened for reading) still holds the lock.
void SayHolder(int fd);
// "process <id> on <machine>" from what the holder wrote, or empty when the file says nothing
// readable.
std::string HolderOf(int fd);

}  // namespace tolvaren::files
