#pragma once

#include <filesystem>

namespace tolvaren::exchange {

// Copies source to target whole: written beside the target under a temporary name and renamed
// onto it at the end, so a failed copy keeps an old target and leaves no partial file. Throws
// std::filesystem::filesystem_error with the reason.
void CopyFileWhole(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace tolvaren::exchange
