#pragma once

#include <filesystem>
#include <string_view>

namespace tolvaren::exchange {

// Copies source to target whole: written beside the target under a temporary name and renamed
// onto it at the end, so a failed copy keeps an old target and leaves no partial file. Throws
// Error with the reason.
void CopyFileWhole(const std::filesystem::path& source, const std::filesystem::path& target);

// A new empty file in folder, named stem + a suffix no other call uses + extension; the
// caller removes it. Throws Error when none can be created.
std::filesystem::path ReserveUniqueFile(const std::filesystem::path& folder, std::string_view stem,
                                        std::string_view extension);

}  // namespace tolvaren::exchange
