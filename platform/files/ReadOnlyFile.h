#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvaren::files {

// A file read at offsets, for checking what was written: nothing is written through it.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool Open() const { return fd_ >= 0; }
  std::uint64_t Size() const;
  // Up to size bytes at offset: fewer at the end of the file, or where it cannot be read.
  std::size_t Read(std::uint64_t offset, void* data, std::size_t size) const;
  std::string Read(std::uint64_t offset, std::size_t size) const;

 private:
  int fd_;
};

}  // namespace tolvaren::files
