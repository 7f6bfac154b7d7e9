#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/UniquePart.h"

namespace tolvaren::files {

// The names of a target's temporaries beside it, "<folder>/.<name>.<unique>.tmp" (the name cut to
// 64 bytes, so that a long name still leaves room for the rest), and of what a writer names after
// its temporary ("<temporary>-journal", "<temporary>.home"): made and read here alone.
class TemporaryName {
 public:
  explicit TemporaryName(const std::filesystem::path& target);

  std::filesystem::path Of(const UniquePart& part) const;
  // The unique part of a file name that is one of target's temporaries or named after one.
  std::optional<UniquePart> PartOf(std::string_view fileName) const;

  // A scratch file's name in a folder of the module's: "<stem>.<unique><extension>".
  static std::string Scratch(const std::string& stem, const UniquePart& part,
                             const std::string& extension);
  // The lock file of a unique part in the folder of its temporary (UniquePartLock.h):
  // ".<unique>.lock".
  static std::string Lock(const UniquePart& part);
  static std::optional<UniquePart> PartOfLock(std::string_view fileName);

 private:
  std::filesystem::path folder_;
  std::string prefix_;  // ".<name>."
};

}  // namespace tolvaren::files
