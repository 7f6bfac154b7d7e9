#pragma once

#include <filesystem>

namespace tolvaren::files {

// A process that dies (killed, crashed, power lost) leaves its temporary files behind, with
// whatever it made beside them (a journal, a folder of its own, all named after the temporary).
// Their names hold a unique part (UniquePart.h), and a later run removes them once it holds that
// part's lock (UniquePartLock.h); a temporary whose writer still holds the lock is never touched,
// wherever that writer runs.

// Removes every file and folder directly in folder whose name holds an abandoned unique part.
// Returns how many went; a folder that cannot be read or an entry that cannot be removed is
// passed over.
int RemoveLeftovers(const std::filesystem::path& folder);

// The same for the temporary names of target beside it (".<name>.<unique>.tmp" and what its
// writer named after it), in a folder that also holds files of the user's.
int RemoveLeftoversBeside(const std::filesystem::path& target);

}  // namespace tolvaren::files
