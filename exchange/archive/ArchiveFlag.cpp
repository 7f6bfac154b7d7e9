/*
 * Emulates an archive bit on Linux: Clear stores the file's current size and nanosecond
 * modification time in an extended attribute, and IsSet compares that stamp with the file now.
 */
#include "exchange/archive/ArchiveFlag.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <string>

namespace tolvaren::archive {

namespace {

constexpr const char* kAttribute = "user.tolvaren.backup";

// "size:seconds.nanoseconds" of the file now, or empty when it cannot be read.
std::string Stamp(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return {};
  return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace

bool XattrArchiveFlag::IsSet(const std::filesystem::path& file) const {
  char stored[128];
  const ssize_t n = ::getxattr(file.c_str(), kAttribute, stored, sizeof stored);
  // A missing, empty or unreadable attribute (getxattr returns -1 or 0) counts as marked, and so
  // does any size or time change.
  return n <= 0 || std::string(stored, static_cast<std::size_t>(n)) != Stamp(file);
}

void XattrArchiveFlag::Clear(const std::filesystem::path& file) {
  const std::string stamp = Stamp(file);
  if (!stamp.empty()) ::setxattr(file.c_str(), kAttribute, stamp.data(), stamp.size(), 0);
}

}  // namespace tolvaren::archive
