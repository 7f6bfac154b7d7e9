#include "platform/files/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "platform/Error.h"
#include "platform/files/Leftovers.h"

namespace tolvaren::files {

namespace fs = std::filesystem;

namespace {

fs::path FolderBeside(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Creates the file exclusively under the first free name that make gives.
fs::path CreateExclusive(const std::function<fs::path()>& make) {
  for (int attempt = 0;; ++attempt) {
    const fs::path path = make();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST || attempt == 100)
      throw Error("cannot create a file in " + path.parent_path().string() + ": " +
                  std::generic_category().message(errno));
  }
}

void SyncToDisk(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Error("cannot read back " + path.string());
  const int rc = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (rc != 0)
    throw Error("cannot write " + path.string() + ": " + std::generic_category().message(error));
}

// A folder of ours made read-only while the file was written would keep it beside the target
// for good: it is opened for the moment the removal takes and then put back as it was.
void RemoveTemporary(const fs::path& temporary) {
  std::error_code error;
  fs::remove(temporary, error);
  if (error != std::errc::permission_denied && error != std::errc::operation_not_permitted) return;
  const fs::path folder = FolderBeside(temporary);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return;
  if (::chmod(folder.c_str(), st.st_mode | S_IWUSR | S_IXUSR) != 0) return;
  fs::remove(temporary, error);
  ::chmod(folder.c_str(), st.st_mode & 07777);
}

}  // namespace

fs::path TemporaryStemBeside(const fs::path& target) {
  return FolderBeside(target) / ("." + target.filename().string().substr(0, 64) + ".");
}

// The process's start (clock ticks since boot) tells a live owner from a later process that
// was given the same id.
std::string UniqueNamePart() {
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  const long pid = static_cast<long>(::getpid());
  char text[96];
  std::snprintf(text, sizeof text, "%ld-%llu-%u-%08x", pid,
                static_cast<unsigned long long>(ProcessStart(pid).value_or(0)), ++counter,
                salt ^ static_cast<unsigned>(std::random_device{}()));
  return text;
}

namespace {

// What a writer of the same target left when it died goes first: every writer of a target
// sweeps beside it, so no leftover outlives the next write.
fs::path ReserveBeside(const fs::path& target) {
  RemoveLeftoversBeside(target);
  return CreateExclusive(
      [&] { return fs::path(TemporaryStemBeside(target).string() + UniqueNamePart() + ".tmp"); });
}

}  // namespace

PendingWholeFile::PendingWholeFile(const fs::path& target)
    : target_(target), temporary_(ReserveBeside(target)) {}

PendingWholeFile::~PendingWholeFile() {
  if (!committed_) RemoveTemporary(temporary_);
}

void PendingWholeFile::Commit() {
  SyncToDisk(temporary_);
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

StreamedFile::StreamedFile(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) throw Error("cannot write " + path + ": " + std::generic_category().message(errno));
  buffer_.reserve(kStreamBuffer);
}

StreamedFile::~StreamedFile() {
  if (fd_ >= 0) ::close(fd_);
}

StreamedFile& StreamedFile::operator<<(std::string_view text) {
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
    if (n <= 0)
      throw Error("cannot write " + path_ + ": " +
                  std::generic_category().message(n < 0 ? errno : EIO));
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void StreamedFile::Close() {
  Flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0)
    throw Error("cannot write " + path_ + ": " + std::generic_category().message(errno));
}

void WriteWholeStreamed(const fs::path& target, const std::function<void(StreamedFile&)>& write) {
  WriteWhole(target, [&](const std::string& temporaryPath) {
    StreamedFile out(temporaryPath);
    write(out);
    out.Close();
  });
}

RemovedFile::~RemovedFile() {
  std::error_code ignored;
  fs::remove(path_, ignored);
}

ScratchFile::ScratchFile(const fs::path& folder, const std::string& stem,
                         const std::string& extension)
    : path_(CreateExclusive([&] {
              return folder / (stem + "." + UniqueNamePart() + extension);
            }).string()),
      removal_(path_) {}

ScratchFile::~ScratchFile() = default;

ScratchFolder::ScratchFolder(const fs::path& besideTarget) {
  RemoveLeftoversBeside(besideTarget);
  const std::string stem = TemporaryStemBeside(besideTarget).string();
  for (int attempt = 0;; ++attempt) {
    path_ = stem + UniqueNamePart() + ".tmp";
    std::error_code error;
    if (fs::create_directory(path_, error)) return;
    if (error || attempt == 100)
      throw Error("cannot create a folder in " + path_.parent_path().string() + ": " +
                  (error ? error.message() : "the name is taken"));
  }
}

void ScratchFolder::Place(const fs::path& target) const {
  fs::rename(path_ / target.filename(), target);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace tolvaren::files
