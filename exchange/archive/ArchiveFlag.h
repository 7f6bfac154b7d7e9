#pragma once

#include <filesystem>

namespace tolvaren::archive {

// The "changed since the last backup" mark of a file, which incremental packing reads and
// clears. Linux files have no such attribute: XattrArchiveFlag keeps the size and change time
// of the last backup in an extended attribute, and a file whose size or time differs from it
// (or that has none) counts as marked. Tests inject their own.
class ArchiveFlag {
 public:
  virtual ~ArchiveFlag() = default;
  virtual bool IsSet(const std::filesystem::path& file) const = 0;
  // Best effort: a file system without extended attributes keeps every file marked.
  virtual void Clear(const std::filesystem::path& file) = 0;
};

class XattrArchiveFlag : public ArchiveFlag {
 public:
  bool IsSet(const std::filesystem::path& file) const override;
  void Clear(const std::filesystem::path& file) override;
};

}  // namespace tolvaren::archive
