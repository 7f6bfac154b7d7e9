#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Names of the files inside an archive. They are full paths written with "\" between the
// folders (a drive, ":" and "\" on the machines that send most archives), so every reader
// finds the file name after the last "\". Here a name reads "\home\user\send\VUVExData.mdb".
namespace tolvaren::archive {

// The stored name (UTF-8) of a file packed from path. Throws ArchiveError(WriteArchive) for
// a name that cannot be stored: one with a "\" inside a folder or file name.
std::string DefaultStoredName(const std::filesystem::path& path);

// Where a stored name (UTF-8) is restored under dest, "\" and "/" both separating:
// - normally dest + the file-name part, which must not be empty, "." or "..";
// - with fullPath, dest + the whole path without its drive and leading separators, with no
//   ".." component, so an absolute name lands under dest and never at the root.
// Throws ArchiveError(InvalidType) for a name that would leave dest.
std::filesystem::path RestoreTarget(std::string_view storedName, const std::filesystem::path& dest,
                                    bool fullPath);

}  // namespace tolvaren::archive
