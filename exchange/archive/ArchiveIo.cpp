/*
 * Implements the byte ends declared in ArchiveIo.h. The base classes turn Int32 values and
 * length-prefixed texts into little-endian bytes, and they check every read against Remaining,
 * while the derived classes move the bytes. OutputFile buffers up to 64 KiB and writes into the
 * temporary file of a PendingWholeFile; Commit puts that file at its final path after Finish has
 * flushed and closed it. InputFile reads through its own 64 KiB buffer and tracks the caller's
 * position apart from the descriptor's, which runs ahead by the buffered bytes. The stream classes
 * wrap a caller's iostream from its start.
 */
#include "exchange/archive/ArchiveIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/WholeFile.h"

namespace tolvaren::archive {

namespace {

// The buffer size for both OutputFile and InputFile; transfers at least this large bypass the
// buffer.
constexpr std::size_t kBufferSize = 1 << 16;

// Reads errno, so it must run before anything else can change it.
std::string Describe(const std::string& what, const std::filesystem::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

// The value is cast to unsigned first so the shifts are defined for negatives; the lowest byte
// goes first, so -5 is written as FB FF FF FF.
void ArchiveSink::WriteInt32(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  const unsigned char bytes[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                  static_cast<unsigned char>(u >> 16),
                                  static_cast<unsigned char>(u >> 24)};
  Write(bytes, 4);
}

// No terminator is written, so an empty text is just the four zero bytes of its length.
void ArchiveSink::WriteText(std::string_view bytes) {
  WriteInt32(static_cast<std::int32_t>(bytes.size()));
  Write(bytes.data(), bytes.size());
}

// Checking Remaining before DoRead turns a short archive into a ReadArchive error that names the
// field being read, whatever the derived class would do at its end.
void ArchiveSource::Read(void* data, std::size_t size, std::string_view what) {
  if (size > Remaining()) {
    throw ArchiveError(ArchiveErrorCode::ReadArchive, "archive truncated in " + std::string(what));
  }
  DoRead(data, size);
}

std::string ArchiveSource::ReadBytes(std::size_t size, std::string_view what) {
  std::string bytes(size, '\0');
  Read(bytes.data(), size, what);
  return bytes;
}

// Reassembles the four bytes lowest first, the inverse of WriteInt32.
std::int32_t ArchiveSource::ReadInt32(std::string_view what) {
  unsigned char b[4];
  Read(b, 4, what);
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
      static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

// Like Read, it refuses to pass the end; the derived DoSkip may seek instead of reading.
void ArchiveSource::Skip(std::uint64_t size, std::string_view what) {
  if (size > Remaining()) {
    throw ArchiveError(ArchiveErrorCode::ReadArchive, "archive truncated in " + std::string(what));
  }
  DoSkip(size);
}

// ---- OutputFile

OutputFile::OutputFile(std::filesystem::path finalPath, ArchiveErrorCode failure)
    : finalPath_(std::move(finalPath)), failure_(failure) {
  try {
    // The owner in the name lets a later run remove it when this process dies half way.
    pending_.emplace(finalPath_);
  } catch (const std::exception& e) {
    throw ArchiveError(failure_, "cannot create " + finalPath_.string() + ": " + e.what());
  }
  // open has no O_CREAT, so the temporary file must already exist once pending_ is set; O_TRUNC
  // empties it.
  fd_ = ::open(pending_->TemporaryPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd_ < 0) Fail("cannot create");
  buffer_.reserve(kBufferSize);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

// errno is copied first because building the message allocates, and that may change errno.
void OutputFile::Fail(const std::string& what) const {
  const int error = errno;
  throw ArchiveError(failure_, Describe(what, finalPath_), error);
}

// Position counts every byte accepted here, including bytes still in the buffer, so the packer's
// volume check sees what the volume will hold.
void OutputFile::Write(const void* data, std::size_t size) {
  if (fd_ < 0) throw ArchiveError(failure_, "write after close: " + finalPath_.string());
  const char* bytes = static_cast<const char*>(data);
  // Flushing before an overflow keeps the bytes in order. With 60000 bytes buffered, a 10000-byte
  // write flushes the 60000 and then buffers the 10000; a write of 65536 or more goes straight to
  // the descriptor after the flush.
  if (buffer_.size() + size > kBufferSize) Flush();
  if (size >= kBufferSize) {
    // write may accept fewer bytes than asked, so this loops. EINTR retries, and a return of 0
    // counts as a failure so the loop cannot spin.
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = ::write(fd_, bytes + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail("cannot write");
      done += static_cast<std::size_t>(n);
    }
  } else {
    buffer_.insert(buffer_.end(), bytes, bytes + size);
  }
  position_ += static_cast<std::int64_t>(size);
}

void OutputFile::Flush() {
  for (std::size_t done = 0; done < buffer_.size();) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("cannot write");
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

// Does nothing once closed, so a Commit after an explicit Finish does not flush twice. The access
// and modification times are both set to the given whole second.
void OutputFile::Finish(std::optional<std::int64_t> unixSeconds) {
  if (fd_ < 0) return;
  Flush();
  if (unixSeconds) {
    const timespec times[2] = {{*unixSeconds, 0}, {*unixSeconds, 0}};
    if (::futimens(fd_, times) != 0) Fail("cannot set the time of");
  }
  // fd_ is cleared before close so that a throwing close leaves nothing for the destructor to
  // close again. A failed close is reported as a write error because close can report an earlier
  // write failure.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("cannot write");
}

// Finish runs first, with no time, and does nothing if it was already called; only after it is the
// file put at its final path.
void OutputFile::Commit() {
  Finish();
  try {
    pending_->Commit();
  } catch (const std::exception& e) {
    throw ArchiveError(failure_, "cannot replace " + finalPath_.string() + ": " + e.what());
  }
}

// ---- InputFile

InputFile::InputFile(const std::filesystem::path& path, ArchiveErrorCode failure)
    : path_(path), failure_(failure) {
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw ArchiveError(failure_, Describe("cannot open", path_));
  // On failure the descriptor is closed by hand, because no destructor runs for a constructor that
  // throws. The message is built before close so Describe still sees the errno of fstat.
  struct stat st {};
  const bool readable = ::fstat(fd_, &st) == 0;
  if (!readable || !S_ISREG(st.st_mode)) {
    const std::string detail =
        readable ? "not a file: " + path_.string() : Describe("cannot read", path_);
    ::close(fd_);
    throw ArchiveError(failure_, detail);
  }
  // The size is taken once, at open; Remaining and the truncation checks rest on it.
  size_ = static_cast<std::uint64_t>(st.st_size);
  buffer_.resize(kBufferSize);
}

// Only a clean "does not exist" gives null. If exists itself fails, the constructor runs and
// throws with its own reason.
std::unique_ptr<InputFile> InputFile::OpenIfExists(const std::filesystem::path& path,
                                                   ArchiveErrorCode failure) {
  std::error_code error;
  if (!std::filesystem::exists(path, error) && !error) return nullptr;
  return std::make_unique<InputFile>(path, failure);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Clamped at zero in case more was read than the size seen at open.
std::uint64_t InputFile::Remaining() const {
  return size_ > position_ ? size_ - position_ : 0;
}

std::size_t InputFile::Fill(void* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, data, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw ArchiveError(failure_, Describe("cannot read", path_));
  }
}

// Returns short only when read gives 0. If the buffer is empty and at least a buffer's worth is
// still wanted, read goes straight into the caller's memory; otherwise the buffer is refilled and
// copied from.
std::size_t InputFile::ReadUpTo(void* data, std::size_t size) {
  char* out = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    if (bufferStart_ == bufferEnd_) {
      if (size - done >= buffer_.size()) {
        const std::size_t n = Fill(out + done, size - done);
        if (n == 0) break;
        done += n;
        continue;
      }
      bufferStart_ = 0;
      bufferEnd_ = Fill(buffer_.data(), buffer_.size());
      if (bufferEnd_ == 0) break;
    }
    const std::size_t n = std::min(size - done, bufferEnd_ - bufferStart_);
    std::memcpy(out + done, buffer_.data() + bufferStart_, n);
    bufferStart_ += n;
    done += n;
  }
  position_ += done;
  return done;
}

// Read's check against Remaining has already ruled out the end of the file, so a short result here
// means the file shrank after it was opened.
void InputFile::DoRead(void* data, std::size_t size) {
  if (ReadUpTo(data, size) != size) {
    throw ArchiveError(ArchiveErrorCode::ReadArchive, "file shrank while read: " + path_.string());
  }
}

// The descriptor is ahead of the caller by the buffered bytes: with 100 bytes buffered, a skip of
// 300 seeks forward only 200 and empties the buffer.
void InputFile::DoSkip(std::uint64_t size) {
  const std::uint64_t buffered = bufferEnd_ - bufferStart_;
  if (size <= buffered) {
    bufferStart_ += static_cast<std::size_t>(size);
  } else {
    if (::lseek(fd_, static_cast<off_t>(size - buffered), SEEK_CUR) < 0) {
      throw ArchiveError(failure_, Describe("cannot seek in", path_));
    }
    bufferStart_ = bufferEnd_ = 0;
  }
  position_ += size;
}

// ---- streams

StreamSink::StreamSink(std::ostream& stream) : stream_(stream) {
  // Writing starts at the stream's beginning, and Position counts from there.
  stream_.seekp(0);
  if (!stream_) throw ArchiveError(ArchiveErrorCode::WriteArchive, "cannot rewind the stream");
}

void StreamSink::Write(const void* data, std::size_t size) {
  stream_.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!stream_) throw ArchiveError(ArchiveErrorCode::WriteArchive, "cannot write the stream");
  position_ += static_cast<std::int64_t>(size);
}

// The length is found by seeking to the end and back. Remaining then lets Read and Skip report a
// truncated archive before the stream runs dry.
StreamSource::StreamSource(std::istream& stream) : stream_(stream) {
  stream_.seekg(0, std::ios::end);
  const std::streamoff end = stream_.tellg();
  stream_.seekg(0);
  if (!stream_ || end < 0) {
    throw ArchiveError(ArchiveErrorCode::ReadArchive, "cannot read the stream");
  }
  remaining_ = static_cast<std::uint64_t>(end);
}

void StreamSource::DoRead(void* data, std::size_t size) {
  stream_.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
  if (!stream_) throw ArchiveError(ArchiveErrorCode::ReadArchive, "cannot read the stream");
  // remaining_ is lowered only after the stream reports success.
  remaining_ -= size;
}

void StreamSource::DoSkip(std::uint64_t size) {
  stream_.seekg(static_cast<std::streamoff>(size), std::ios::cur);
  if (!stream_) throw ArchiveError(ArchiveErrorCode::ReadArchive, "cannot read the stream");
  remaining_ -= size;
}

}  // namespace tolvaren::archive
