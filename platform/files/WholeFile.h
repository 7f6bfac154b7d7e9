#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Error.h"
#include "platform/files/UniquePartLock.h"

namespace tolvaren::files {

// A write that the file system refused, with the reason's errno: a full disk is something a
// user can act on.
class WriteError : public Error {
 public:
  WriteError(const std::string& what, int error);
  int Errno() const { return errno_; }
  bool DiskFull() const;

 private:
  int errno_;
};

// A file is never seen half written: it is written under a name of its own in the target's
// folder and renamed over the target when complete. A process killed half way leaves the old
// file (or none) under the target's name. Every temporary name here holds a unique part whose
// lock the writer holds while the temporary exists: what a killed writer left, the next writer
// sweeps (Leftovers.h).

// WriteWhole for a writer that keeps the file open across calls: a temporary path reserved beside
// target (created empty), written by the caller and committed when complete: flushed to the disk
// and renamed over target (std::filesystem::filesystem_error when the rename fails). Removed when
// the scope ends uncommitted.
class PendingWholeFile {
 public:
  explicit PendingWholeFile(const std::filesystem::path& target);
  ~PendingWholeFile();
  PendingWholeFile(const PendingWholeFile&) = delete;
  PendingWholeFile& operator=(const PendingWholeFile&) = delete;

  const std::filesystem::path& TemporaryPath() const { return temporary_; }
  const std::filesystem::path& Target() const { return target_; }
  void Commit();

 private:
  std::filesystem::path target_;
  UniquePartLock hold_;
  std::filesystem::path temporary_;
  bool committed_ = false;
};

// Calls write with a temporary path in target's folder that no other call, thread or process
// uses ("<folder>/.<name>.<unique>.tmp", created empty to hold the name); when it returns, the file
// is flushed to the disk and renamed over target. When write throws or the rename fails the
// temporary file is removed, target is left as it was and the exception passes on
// (std::filesystem::filesystem_error for the rename).
void WriteWhole(const std::filesystem::path& target,
                const std::function<void(const std::string& temporaryPath)>& write);

// A file written front to back through a buffer of bounded size: a large file is never held
// whole in memory. Close flushes and reports a failed write; a file not closed is only closed.
class StreamedFile {
 public:
  explicit StreamedFile(const std::string& path);  // opened empty, created if missing
  ~StreamedFile();
  StreamedFile(const StreamedFile&) = delete;
  StreamedFile& operator=(const StreamedFile&) = delete;

  StreamedFile& operator<<(std::string_view text);
  StreamedFile& operator<<(char c);
  void Close();

 private:
  void Flush();

  std::string path_;
  int fd_ = -1;
  std::string buffer_;
};

// WriteWhole for a writer that streams: write fills the temporary file, which is closed, flushed
// to the disk and renamed over target when write returns.
void WriteWholeStreamed(const std::filesystem::path& target,
                        const std::function<void(StreamedFile& out)>& write);

// Copies source whole over target (WriteWhole): Error when source cannot be read, WriteError
// when the copy cannot be written.
void CopyWhole(const std::filesystem::path& source, const std::filesystem::path& target);

// Removes the file when the scope ends, however it ends.
class RemovedFile {
 public:
  explicit RemovedFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~RemovedFile();
  RemovedFile(const RemovedFile&) = delete;
  RemovedFile& operator=(const RemovedFile&) = delete;

 private:
  std::filesystem::path path_;
};

// A scratch file of one call: a unique name in folder built from stem and extension
// ("HMCEXOpen" ".vts" gives "HMCEXOpen.<unique>.vts"), removed when the scope ends, however
// it ends.
class ScratchFile {
 public:
  ScratchFile(const std::filesystem::path& folder, const std::string& stem,
              const std::string& extension);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& Path() const { return path_; }

 private:
  UniquePartLock hold_;
  std::string path_;
  RemovedFile removal_;
};

// A folder of one call beside target ("<folder>/.<name>.<unique>.tmp"), removed with what it
// holds when the scope ends unless kept: files are made in it under their final names and
// renamed out of it.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::filesystem::path& besideTarget);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Renames the file of target's name made in the folder over target.
  void Place(const std::filesystem::path& target) const;

 private:
  UniquePartLock hold_;
  std::filesystem::path path_;
};

}  // namespace tolvaren::files
