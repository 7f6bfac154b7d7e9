/*
 * Maps between file paths and the names stored in archives. DefaultStoredName turns an absolute,
 * normalized path into a name with "\" separators. RestoreTarget splits a stored name on either
 * separator, drops a drive prefix, and builds the path under the destination. It refuses a name
 * with a zero byte, with no file name, or with a ".." component when fullPath is set.
 */
#include "exchange/archive/StoredName.h"

#include <vector>

#include "exchange/archive/ArchiveFormat.h"

namespace tolvaren::archive {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

[[noreturn]] void Refuse(std::string_view storedName, const char* why) {
  throw ArchiveError(ArchiveErrorCode::InvalidType,
                     "stored name \"" + std::string(storedName) + "\" " + why);
}

}  // namespace

std::string DefaultStoredName(const std::filesystem::path& path) {
  std::string name = std::filesystem::absolute(path).lexically_normal().string();
  // After conversion a "\" would read as a folder separator, so such a name is refused before the
  // conversion.
  if (name.find('\\') != std::string::npos) {
    throw ArchiveError(ArchiveErrorCode::WriteArchive,
                       "a name with \"\\\" cannot be stored: " + name);
  }
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

std::filesystem::path RestoreTarget(std::string_view storedName, const std::filesystem::path& dest,
                                    bool fullPath) {
  if (storedName.find('\0') != std::string_view::npos) Refuse(storedName, "holds a zero byte");
  std::string_view rest = storedName;
  // A prefix such as "C:" is dropped before splitting.
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'a' && rest[0] <= 'z') || (rest[0] >= 'A' && rest[0] <= 'Z'))) {
    rest.remove_prefix(2);
  }
  std::vector<std::string_view> parts;
  // The test start <= size makes a trailing separator yield an empty last part. For example,
  // "\a\b" gives "", "a", "b", and "\a\" gives "", "a", "".
  for (std::size_t start = 0; start <= rest.size();) {
    std::size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    parts.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  const std::string_view fileName = parts.back();
  if (fileName.empty() || fileName == "." || fileName == "..") {
    Refuse(storedName, "has no file name");
  }
  if (!fullPath) return dest / std::string(fileName);
  std::filesystem::path target = dest;
  for (const auto part : parts) {
    if (part == "..") Refuse(storedName, "leads out of the destination");
    // Empty and "." parts are skipped, so leading and doubled separators vanish and an absolute
    // name stays under dest.
    if (part.empty() || part == ".") continue;
    target /= std::string(part);
  }
  return target;
}

}  // namespace tolvaren::archive
