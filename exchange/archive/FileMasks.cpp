/*
 * Matches file names against masks written with "*" and "?", and expands a spec into the files it
 * names. Matches is a backtracking matcher in which "?" and the extension of "*" both step by
 * whole UTF-8 characters. MatchesMask adds the ".*" rule. ExpandFileSpec strips " /s", splits the
 * absolute path into a folder and a mask, and hands them to Search, which walks depth-first,
 * taking each folder's files in sorted order before its subfolders.
 */
#include "exchange/archive/FileMasks.h"

#include <algorithm>

#include "exchange/archive/ArchiveFormat.h"

namespace tolvaren::archive {

namespace {

// Bytes of the UTF-8 character starting at name[pos] (1 for a stray byte).
std::size_t CharLength(std::string_view name, std::size_t pos) {
  // Counts the continuation bytes (top bits 10) that follow pos. For example, "é" is C3 A9, which
  // gives 2.
  std::size_t n = 1;
  while (pos + n < name.size() && (static_cast<unsigned char>(name[pos + n]) & 0xC0) == 0x80) ++n;
  return n;
}

// Literal characters are compared byte by byte. On a mismatch after a star, matching resumes just
// past the star, with the star taking one more character of the name. Example: "a*c" against
// "abbc" lets the star take "b" and then "bb" before "c" matches.
bool Matches(std::string_view mask, std::string_view name) {
  std::size_t m = 0, n = 0;
  std::size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starMask = ++m;
      starName = n;
    } else if (m < mask.size() && mask[m] == '?') {
      ++m;
      n += CharLength(name, n);
    } else if (m < mask.size() && mask[m] == name[n]) {
      ++m;
      ++n;
    } else if (starMask != std::string_view::npos) {
      m = starMask;
      starName += CharLength(name, starName);
      n = starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

void Search(const std::filesystem::path& folder, std::string_view mask, bool subfolders,
            std::vector<std::filesystem::path>& out) {
  std::vector<std::filesystem::path> files, folders;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error), end;
  for (; !error && it != end; it.increment(error)) {
    const std::filesystem::path& path = it->path();
    std::error_code statError;
    // An entry whose status cannot be read counts as neither a file nor a folder and is skipped.
    if (it->is_regular_file(statError)) {
      if (MatchesMask(mask, path.filename().string())) files.push_back(path);
    } else if (subfolders && !it->is_symlink(statError) && it->is_directory(statError)) {
      folders.push_back(path);
    }
  }
  if (error) {
    throw ArchiveError(ArchiveErrorCode::ReadFile,
                       "cannot search " + folder.string() + ": " + error.message());
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  out.insert(out.end(), files.begin(), files.end());
  for (const auto& sub : folders) Search(sub, mask, subfolders, out);
}

}  // namespace

bool MatchesMask(std::string_view mask, std::string_view name) {
  if (Matches(mask, name)) return true;
  // Example: "readme" fails "*.*" but, having no dot, matches "*".
  return mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
         name.find('.') == std::string_view::npos && Matches(mask.substr(0, mask.size() - 2), name);
}

std::vector<std::filesystem::path> ExpandFileSpec(std::string_view spec) {
  bool subfolders = false;
  if (spec.size() >= 3 &&
      (spec.substr(spec.size() - 3) == " /s" || spec.substr(spec.size() - 3) == " /S")) {
    subfolders = true;
    spec.remove_suffix(3);
  }
  std::vector<std::filesystem::path> out;
  if (spec.empty()) return out;
  const std::filesystem::path path =
      std::filesystem::absolute(std::string(spec)).lexically_normal();
  std::string mask = path.filename().string();
  // A spec ending in a separator has no file name, so it takes every file.
  if (mask.empty()) mask = "*.*";
  std::filesystem::path folder = path.parent_path();
  std::error_code error;
  // A folder that is missing gives an empty list instead of an error.
  if (!std::filesystem::is_directory(folder, error)) return out;
  Search(folder, mask, subfolders, out);
  return out;
}

}  // namespace tolvaren::archive
