/*
 * Writes files as a temporary that is renamed over the target. PendingWholeFile sweeps abandoned
 * temporaries beside the target, takes a fresh unique-part lock and creates its temporary. Commit
 * fsyncs the temporary and renames it; without Commit, the destructor removes it. WriteWhole,
 * WriteWholeStreamed and CopyWhole add a callback, a buffered StreamedFile and a copy loop on top.
 * ScratchFile and ScratchFolder hold a unique-part lock while their file or folder exists, and
 * remove the file or folder when destroyed.
 */
#include "platform/files/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/Error.h"
#include "platform/files/Leftovers.h"
#include "platform/files/TemporaryName.h"

namespace tolvaren::files {

namespace fs = std::filesystem;

namespace {

fs::path FolderBeside(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

[[noreturn]] void CannotWrite(const std::string& path, int error) {
  throw WriteError("cannot write " + path + ": " + std::generic_category().message(error), error);
}

// Creates the file of a unique part whose lock is held: no other call makes that name.
fs::path CreateExclusive(const fs::path& path) {
  // O_EXCL turns an existing name into an error instead of a file to overwrite.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int error = errno;
    throw WriteError("cannot create a file in " + FolderBeside(path).string() + ": " +
                         std::generic_category().message(error),
                     error);
  }
  ::close(fd);
  return path;
}

void SyncToDisk(const fs::path& path) {
  // The file is opened anew, read-only, because CreateExclusive kept no descriptor.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Error("cannot read back " + path.string());
  const int rc = ::fsync(fd);
  // errno is saved before close can change it.
  const int error = errno;
  ::close(fd);
  if (rc != 0) CannotWrite(path.string(), error);
}

// What a writer of the same target left when it died goes first: every writer of a target
// sweeps beside it, so no leftover outlives the next write.
UniquePartLock SweptBeside(const fs::path& target) {
  // The count is discarded: a leftover that cannot be removed does not stop the write.
  RemoveLeftoversBeside(target);
  return UniquePartLock(FolderBeside(target));
}

}  // namespace

// The temporary's name comes from hold_'s part, so hold_ must be declared before temporary_ for
// this order of initialization to hold.
PendingWholeFile::PendingWholeFile(const fs::path& target)
    : target_(target),
      hold_(SweptBeside(target)),
      temporary_(CreateExclusive(TemporaryName(target).Of(hold_.Part()))) {}

PendingWholeFile::~PendingWholeFile() {
  // After a commit the temporary name is gone, so only an uncommitted one is removed. hold_ is
  // destroyed after this body, so the lock outlives the removal.
  if (!committed_) RemoveOwnEntry(temporary_);
}

void PendingWholeFile::Commit() {
  SyncToDisk(temporary_);
  // If rename throws, committed_ stays false and the destructor removes the temporary.
  fs::rename(temporary_, target_);
  committed_ = true;
}

void WriteWhole(const fs::path& target,
                const std::function<void(const std::string& temporaryPath)>& write) {
  PendingWholeFile file(target);
  write(file.TemporaryPath().string());
  file.Commit();
}

namespace {
constexpr std::size_t kStreamBuffer = 1 << 16;
}

WriteError::WriteError(const std::string& what, int error) : Error(what), errno_(error) {}

bool WriteError::DiskFull() const {
  // A quota error (EDQUOT) counts as full too.
  return errno_ == ENOSPC || errno_ == EDQUOT;
}

StreamedFile::StreamedFile(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) CannotWrite(path, errno);
  buffer_.reserve(kStreamBuffer);
}

StreamedFile::~StreamedFile() {
  if (fd_ >= 0) ::close(fd_);
}

StreamedFile& StreamedFile::operator<<(std::string_view text) {
  // With 65000 of 65536 bytes buffered, a 1000-byte piece flushes first. A piece larger than the
  // buffer is appended to the emptied buffer and written whole at the next flush.
  if (buffer_.size() + text.size() > kStreamBuffer) Flush();
  buffer_.append(text);  // a piece larger than the buffer goes on in the next flush
  return *this;
}

StreamedFile& StreamedFile::operator<<(char c) {
  if (buffer_.size() == kStreamBuffer) Flush();
  buffer_ += c;
  return *this;
}

void StreamedFile::Flush() {
  if (fd_ < 0) throw Error("cannot write " + path_ + ": the file is closed");
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes is reported as EIO, so the loop cannot spin.
    if (n <= 0) CannotWrite(path_, n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void StreamedFile::Close() {
  Flush();
  const int fd = fd_;
  // fd_ is cleared before close so the destructor never closes it again, and a later Flush raises
  // the closed-file error.
  fd_ = -1;
  if (::close(fd) != 0) CannotWrite(path_, errno);
}

void WriteWholeStreamed(const fs::path& target, const std::function<void(StreamedFile&)>& write) {
  WriteWhole(target, [&](const std::string& temporaryPath) {
    StreamedFile out(temporaryPath);
    write(out);
    // Close runs inside the callback, so buffered data is written and close errors surface before
    // Commit's fsync and rename.
    out.Close();
  });
}

void CopyWhole(const fs::path& source, const fs::path& target) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    throw Error("cannot read " + source.string() + ": " + std::generic_category().message(errno));
  struct Closed {
    int fd;
    ~Closed() { ::close(fd); }
  } closed{in};
  WriteWholeStreamed(target, [&](StreamedFile& out) {
    char buffer[kStreamBuffer];
    for (;;) {
      const ssize_t n = ::read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0)
        throw Error("cannot read " + source.string() + ": " +
                    std::generic_category().message(errno));
      // A read of 0 bytes is end of file; the loop ends and WriteWholeStreamed closes and commits.
      if (n == 0) return;
      out << std::string_view(buffer, static_cast<std::size_t>(n));
    }
  });
}

RemovedFile::~RemovedFile() {
  std::error_code ignored;
  // Errors, including a name that is already gone, are ignored.
  fs::remove(path_, ignored);
}

// Members are built in declaration order, which must keep hold_ before path_ and path_ before
// removal_. Unlike PendingWholeFile, no sweep runs here.
ScratchFile::ScratchFile(const fs::path& folder, const std::string& stem,
                         const std::string& extension)
    : hold_(folder),
      path_(
          CreateExclusive(folder / TemporaryName::Scratch(stem, hold_.Part(), extension)).string()),
      removal_(path_) {}

ScratchFile::~ScratchFile() = default;

ScratchFolder::ScratchFolder(const fs::path& besideTarget)
    : hold_(SweptBeside(besideTarget)), path_(TemporaryName(besideTarget).Of(hold_.Part())) {
  std::error_code error;
  // create_directory returns false without an error when the name already exists, hence the
  // "taken" message.
  if (!fs::create_directory(path_, error))
    throw Error("cannot create a folder in " + path_.parent_path().string() + ": " +
                (error ? error.message() : "the name is taken"));
}

void ScratchFolder::Place(const fs::path& target) const {
  // The scratch folder sits beside besideTarget, so a target in that same folder stays on one file
  // system for the rename.
  fs::rename(path_ / target.filename(), target);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Removes whatever Place did not move out. hold_'s lock is released afterwards by its own
  // destructor.
  fs::remove_all(path_, ignored);
}

}  // namespace tolvaren::files
