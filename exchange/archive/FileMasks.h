#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

// File specs of the packer: a folder and a file mask ("*" any run of characters, "?" one
// character; a mask ending in ".*" also takes names without a dot, so "*.*" takes every
// file), optionally followed by " /s" to search every subfolder too. Names are matched as
// this file system compares them: case-sensitively.
namespace tolvaren::archive {

bool MatchesMask(std::string_view mask, std::string_view name);

// The regular files a spec names, as absolute paths: the folder's files in name order, then
// each subfolder's (with " /s"; links to folders are not followed). Throws
// ArchiveError(ReadFile) when a folder to search cannot be read.
std::vector<std::filesystem::path> ExpandFileSpec(std::string_view spec);

}  // namespace tolvaren::archive
