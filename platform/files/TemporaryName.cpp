/*
 * Builds and parses the hidden names of temporaries and their lock files. PartOf and PartOfLock
 * reverse Of and Lock, returning the unique part only when UniquePart::Parse accepts the text
 * between the fixed pieces.
 */
#include "platform/files/TemporaryName.h"

namespace tolvaren::files {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kSuffix = ".tmp";
constexpr std::string_view kLockSuffix = ".lock";
}  // namespace

// For target "a/b.txt" the folder is "a" and the prefix ".b.txt."; a bare name uses the folder
// ".".
TemporaryName::TemporaryName(const fs::path& target)
    : folder_(target.has_parent_path() ? target.parent_path() : fs::path(".")),
      prefix_("." + target.filename().string().substr(0, 64) + ".") {}

fs::path TemporaryName::Of(const UniquePart& part) const {
  return folder_ / (prefix_ + part.Text() + std::string(kSuffix));
}

std::optional<UniquePart> TemporaryName::PartOf(std::string_view fileName) const {
  if (fileName.substr(0, prefix_.size()) != prefix_) return std::nullopt;
  const std::string_view rest = fileName.substr(prefix_.size());
  // The first dot after the prefix ends the unique part. Only ".tmp" right after it is checked, so
  // "<part>.tmp-journal" and "<part>.tmp.home" match as well.
  const std::size_t end = rest.find('.');
  if (end == std::string_view::npos || rest.substr(end, kSuffix.size()) != kSuffix)
    return std::nullopt;
  return UniquePart::Parse(rest.substr(0, end));
}

std::string TemporaryName::Scratch(const std::string& stem, const UniquePart& part,
                                   const std::string& extension) {
  return stem + "." + part.Text() + extension;
}

std::string TemporaryName::Lock(const UniquePart& part) {
  return "." + part.Text() + std::string(kLockSuffix);
}

std::optional<UniquePart> TemporaryName::PartOfLock(std::string_view fileName) {
  // The name needs at least a leading dot plus ".lock"; ".<part>.lock" yields <part>.
  if (fileName.size() < 1 + kLockSuffix.size() || fileName.front() != '.' ||
      fileName.substr(fileName.size() - kLockSuffix.size()) != kLockSuffix)
    return std::nullopt;
  return UniquePart::Parse(fileName.substr(1, fileName.size() - 1 - kLockSuffix.size()));
}

}  // namespace tolvaren::files
