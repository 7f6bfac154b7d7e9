#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tolvaren::files {

// A process that dies (killed, crashed, power lost) leaves its temporary files behind. Their
// names hold UniqueNamePart (WholeFile.h), which names the owning process, so a later run
// removes them; a file of a process that still runs is never touched.

// When the process started (clock ticks after boot); nullopt when there is no such process or
// it cannot be read.
std::optional<std::uint64_t> ProcessStart(long pid);

// Whether name holds a unique part whose process no longer runs.
bool IsLeftoverName(std::string_view name);

// Removes every file and folder directly in folder whose name is a leftover's. Returns how many
// went; a folder that cannot be read or an entry that cannot be removed is passed over.
int RemoveLeftovers(const std::filesystem::path& folder);

// The same for the temporary names of target beside it (".<name>.<unique>.tmp"), in a folder
// that also holds files of the user's.
int RemoveLeftoversBeside(const std::filesystem::path& target);

}  // namespace tolvaren::files
