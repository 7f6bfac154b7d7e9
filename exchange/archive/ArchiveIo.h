#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/archive/ArchiveFormat.h"
#include "platform/files/WholeFile.h"

// Byte ends of the packer and unpacker: archive volumes, restored files and the caller's
// stream. Every failure is an ArchiveError with the code the caller chose.
namespace tolvaren::archive {

class ArchiveSink {
 public:
  virtual ~ArchiveSink() = default;
  virtual void Write(const void* data, std::size_t size) = 0;
  // Bytes written to this volume so far.
  virtual std::int64_t Position() const = 0;

  void WriteInt32(std::int32_t value);
  void WriteText(std::string_view bytes);  // Int32 length, then the bytes
};

class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;
  virtual std::uint64_t Remaining() const = 0;

  // Exactly size bytes; a shorter rest is a truncated archive, reported with what was read.
  void Read(void* data, std::size_t size, std::string_view what);
  std::string ReadBytes(std::size_t size, std::string_view what);
  std::int32_t ReadInt32(std::string_view what);
  void Skip(std::uint64_t size, std::string_view what);

 protected:
  virtual void DoRead(void* data, std::size_t size) = 0;
  virtual void DoSkip(std::uint64_t size) = 0;
};

// A file written under a hidden temporary name beside its final path and renamed onto it by
// Commit, so that a reader never finds it half-written. Removed unless committed.
class OutputFile : public ArchiveSink {
 public:
  OutputFile(std::filesystem::path finalPath, ArchiveErrorCode failure);
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, std::size_t size) override;
  std::int64_t Position() const override { return position_; }

  // Flushes, sets the last-change time when given, and closes; Commit follows later.
  void Finish(std::optional<std::int64_t> unixSeconds = std::nullopt);
  void Commit();
  const std::filesystem::path& FinalPath() const { return finalPath_; }

 private:
  void Flush();
  void Fail(const std::string& what) const;

  std::filesystem::path finalPath_;
  std::optional<files::PendingWholeFile> pending_;
  ArchiveErrorCode failure_;
  int fd_ = -1;
  std::int64_t position_ = 0;
  std::vector<char> buffer_;
};

// A file read through a buffer: the archive volumes and the files being packed.
class InputFile : public ArchiveSource {
 public:
  // Throws ArchiveError(failure) when the file cannot be opened.
  InputFile(const std::filesystem::path& path, ArchiveErrorCode failure);
  // Null when the file does not exist (any other failure throws).
  static std::unique_ptr<InputFile> OpenIfExists(const std::filesystem::path& path,
                                                 ArchiveErrorCode failure);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::uint64_t Remaining() const override;
  // Up to size bytes, fewer only at the end of the file.
  std::size_t ReadUpTo(void* data, std::size_t size);

 protected:
  void DoRead(void* data, std::size_t size) override;
  void DoSkip(std::uint64_t size) override;

 private:
  std::size_t Fill(void* data, std::size_t size);

  std::filesystem::path path_;
  ArchiveErrorCode failure_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;  // of the caller, not of the descriptor
  std::vector<char> buffer_;
  std::size_t bufferStart_ = 0, bufferEnd_ = 0;
};

class StreamSink : public ArchiveSink {
 public:
  explicit StreamSink(std::ostream& stream);
  void Write(const void* data, std::size_t size) override;
  std::int64_t Position() const override { return position_; }

 private:
  std::ostream& stream_;
  std::int64_t position_ = 0;
};

class StreamSource : public ArchiveSource {
 public:
  explicit StreamSource(std::istream& stream);
  std::uint64_t Remaining() const override { return remaining_; }

 protected:
  void DoRead(void* data, std::size_t size) override;
  void DoSkip(std::uint64_t size) override;

 private:
  std::istream& stream_;
  std::uint64_t remaining_ = 0;
};

}  // namespace tolvaren::archive
