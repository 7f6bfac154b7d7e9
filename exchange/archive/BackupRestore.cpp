/*
 * Restores the files of an archive into a destination folder. A RestoreRun reads the header, then
 * each entry's name and date-time and its segments of blocks, which are stored or zlib-compressed,
 * following volume records onto further volume files. Every file it writes is held in an
 * OutputFile and made final only by Commit, once the end mark has been read; a run that stops or
 * throws before that is undone by its destructor. Unpack calls Open, ReadHeader, ReadEntries and
 * Commit in that order. DoRestore guards busy_ and sorts out errors, and Restore turns any
 * exception into false.
 */
#include <fcntl.h>
#include <unistd.h>

#include <limits>
#include <map>
#include <set>
#include <stdexcept>

#include "exchange/archive/ArchiveIo.h"
#include "exchange/archive/BackupFile.h"
#include "exchange/archive/StoredName.h"
#include "exchange/archive/ZlibBlock.h"
#include "platform/Error.h"
#include "platform/text/Cp936.h"

namespace tolvaren {

using archive::ArchiveError;
using archive::ArchiveErrorCode;

namespace {

// Damage in the archive's content is reported as InvalidType; failed reads and out-of-range
// lengths use ReadArchive instead.
[[noreturn]] void Corrupt(const std::string& what) {
  throw ArchiveError(ArchiveErrorCode::InvalidType, what);
}

}  // namespace

// Reads one archive and stages the files it restores; puts them in place on Commit and
// otherwise removes them, with the folders it made.
class TQXBackupFile::RestoreRun {
 public:
  // When the name equals kStreamName, bytes come from the owner's stream and volume records are
  // refused. block_ takes the bytes as stored and output_ takes the inflated bytes; each is one
  // block long.
  RestoreRun(TQXBackupFile& owner, const std::filesystem::path& archiveName,
             const std::filesystem::path& dest)
      : owner_(owner),
        archive_(archiveName),
        dest_(dest),
        toStream_(archiveName == archive::kStreamName),
        block_(archive::kBlockSize),
        output_(archive::kBlockSize) {}

  // The open output is released before the staged ones. Folders go newest first, so a child goes
  // before its parent. A folder that still holds other files fails to be removed, and that error
  // is ignored, so such folders stay.
  ~RestoreRun() {
    if (committed_) return;
    current_.out.reset();
    staged_.clear();
    for (auto it = createdFolders_.rbegin(); it != createdFolders_.rend(); ++it) {
      std::error_code error;
      std::filesystem::remove(*it, error);  // only while empty
    }
  }
  RestoreRun(const RestoreRun&) = delete;
  RestoreRun& operator=(const RestoreRun&) = delete;

  // For a stream, owner_.stream_ must have been set before the run; otherwise the archive file is
  // opened here.
  void Open() {
    if (toStream_) {
      if (!owner_.stream_) throw ArchiveError(ArchiveErrorCode::ReadArchive, "no stream set");
      source_ = std::make_unique<archive::StreamSource>(*owner_.stream_);
    } else {
      source_ = std::make_unique<archive::InputFile>(archive_, ArchiveErrorCode::ReadArchive);
    }
  }

  // False when the file does not start with our signature.
  bool ReadHeader() {
    // The signature length is checked against 1..kMaxSignatureLength and against the bytes left
    // before anything is read, so a garbage length cannot make a huge read. After that the title
    // is skipped, the total size is read and the file count is read.
    const std::int32_t length = source_->ReadInt32("signature");
    if (length < 1 || length > archive::kMaxSignatureLength ||
        static_cast<std::uint64_t>(length) > source_->Remaining() ||
        source_->ReadBytes(static_cast<std::size_t>(length), "signature") != archive::kSignature) {
      return false;
    }
    source_->Skip(Length(source_->ReadInt32("title length"), "title"), "title");
    // A negative total becomes 0, and CheckBounds then refuses any byte written to a file.
    total_ = std::max(source_->ReadInt32("total size"), 0);
    fileTotal_ = source_->ReadInt32("number of files");
    if (fileTotal_ < 0) Corrupt("negative number of files");
    return true;
  }

  // True when the end mark was reached; false when stopped.
  bool ReadEntries() {
    // The loop ends when continue_ is cleared, either by the progress callback during ReadSegment
    // or by SwitchVolume. A name length of 0 is the end mark.
    while (owner_.continue_) {
      const std::int32_t nameLength = source_->ReadInt32("name length");
      if (nameLength == 0) {
        FinishCurrent();
        return true;
      }
      // A negative length gets past this test and is refused by Length.
      if (nameLength > archive::kMaxNameLength) Corrupt("name too long");
      const std::string name = source_->ReadBytes(Length(nameLength, "name"), "name");
      // A volume record carries on the current entry in another file. No date-time follows it, and
      // the new volume begins with its own segment mark. readDisks_ starts as {0}, so naming the
      // first volume is refused too.
      if (const auto disk = archive::ParseNextDiskRecord(name)) {
        if (!current_.active || toStream_) Corrupt("volume record out of place");
        // The record names the next volume by its digits; only going back to one already
        // read (a loop) is refused.
        if (!readDisks_.insert(*disk).second)
          Corrupt("volume " + std::to_string(*disk) + " is named a second time");
        if (!SwitchVolume(*disk)) return false;
        ReadSegment();
        continue;
      }
      // Any other name starts a new entry. The previous entry is finished first, so its date is
      // checked and its output staged before current_ is replaced.
      FinishCurrent();
      // The date-time is stored as an Int32 and is taken bit for bit as the unsigned DOS
      // date-time.
      const auto date = static_cast<std::uint32_t>(source_->ReadInt32("date-time"));
      StartEntry(name, date);
      ReadSegment();
    }
    return false;
  }

  // Staged files are committed in the order their entries were read. committed_ is set only after
  // every Commit has succeeded.
  void Commit() {
    for (auto& file : staged_) {
      file.out->Commit();
      ++owner_.filesRestored_;
      if (owner_.onFileRestored_) owner_.onFileRestored_(file.out->FinalPath());
    }
    committed_ = true;
  }

 private:
  // The entry being read. written counts the bytes written for it, and FinishCurrent adds that
  // count to done_.
  struct Entry {
    bool active = false;
    std::unique_ptr<archive::OutputFile> out;  // null when the entry is passed over
    std::uint32_t date = 0;
    std::string displayName;
    std::uint64_t written = 0;
  };

  // A stored length, checked against what is left of the volume.
  std::size_t Length(std::int32_t length, const char* what) const {
    // A length that is negative or larger than Remaining() is refused. For example, with 10 bytes
    // left in the volume, a stored length of 20 throws.
    if (length < 0 || static_cast<std::uint64_t>(length) > source_->Remaining()) {
      throw ArchiveError(ArchiveErrorCode::ReadArchive,
                         std::string("length of the ") + what + " out of range");
    }
    return static_cast<std::size_t>(length);
  }

  // The file-list entry becomes active with no output, so its blocks are skipped and it does not
  // count against fileTotal_.
  void StartEntry(const std::string& name, std::uint32_t date) {
    current_ = Entry{};
    current_.active = true;
    current_.date = date;
    if (name == archive::kFileListName) return;
    // Only real files are counted here. One more file than the header declares is damage.
    if (++entries_ > fileTotal_) Corrupt("more files than the header counts");
    std::string utf8;
    try {
      utf8 = cp936::ToUtf8(name);
    } catch (const TextError& e) {
      Corrupt(std::string("stored name: ") + e.what());
    }
    // The stored name is converted from CP936 to UTF-8 before it is mapped under dest_.
    std::filesystem::path target = archive::RestoreTarget(utf8, dest_, owner_.restoreFullPath_);
    bool extract = Decide(target, date);
    if (owner_.onRestoreFile_) {
      owner_.onRestoreFile_(target, extract, static_cast<std::int32_t>(date));
      // If target is empty after the callback, the entry is passed over.
      if (target.empty()) extract = false;
    }
    // When the folder cannot be made, the entry is passed over without an error: out stays null
    // and its blocks are skipped.
    if (!extract || !MakeFolder(target.parent_path())) return;
    std::error_code error;
    // Overwrite is the one error DoRestore records instead of rethrowing, so the rest of the
    // restore result still stands.
    if (std::filesystem::is_directory(target, error)) {
      throw ArchiveError(ArchiveErrorCode::Overwrite, "a folder is in the way: " + target.string());
    }
    current_.out = std::make_unique<archive::OutputFile>(target, ArchiveErrorCode::Overwrite);
    current_.displayName = target.string();
  }

  // A file staged earlier in this run counts as existing, with its archive date-time. A name that
  // appears twice is therefore compared with its first copy, not with what is on disk. Example for
  // rmNewer: with a target dated 100, an entry dated 200 is restored and an entry dated 50 is
  // passed over.
  bool Decide(const std::filesystem::path& target, std::uint32_t date) const {
    bool exists;
    std::optional<std::uint32_t> targetDate;
    if (const auto it = stagedDates_.find(target); it != stagedDates_.end()) {
      exists = true;
      targetDate = it->second;
    } else {
      std::error_code error;
      exists = std::filesystem::exists(target, error);
      if (exists) targetDate = owner_.FileTime(target);
    }
    const bool older = targetDate && *targetDate < date;
    switch (owner_.restoreMode_) {
      case TRestoreMode::rmAll:
        return true;
      case TRestoreMode::rmNoOverwrite:
        return !exists;
      case TRestoreMode::rmNewer:
        return !exists || older;
      case TRestoreMode::rmExisting:
        return exists;
      case TRestoreMode::rmExistingNewer:
        return exists && older;
    }
    // A mode not listed above restores nothing.
    return false;
  }

  // Makes the folder when missing, remembering what it made; false when it cannot.
  bool MakeFolder(const std::filesystem::path& folder) {
    // First it walks up from folder, collecting the ancestors that do not exist; then it creates
    // them top-down. Example: if dest/a exists, folder dest/a/b/c collects c and b, and creates b
    // and then c. Every folder made is recorded for the destructor, including those made before a
    // failure. The parent_path test stops at the root.
    std::vector<std::filesystem::path> missing;
    std::error_code error;
    for (auto p = folder; !p.empty() && !std::filesystem::exists(p, error); p = p.parent_path()) {
      missing.push_back(p);
      if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      if (!std::filesystem::create_directory(*it, error) || error) return false;
      createdFolders_.push_back(*it);
    }
    // This is false when a file, not a folder, has that name.
    return std::filesystem::is_directory(folder, error);
  }

  void FinishCurrent() {
    // A date-time that names no moment (a month of 13, a day of 0, all bits set) is damage: the
    // file would take the time of the restore instead.
    if (current_.active && !archive::FromDosDateTime(current_.date))
      Corrupt("the date-time of a file names no moment");
    // stagedDates_ is keyed by final path so that Decide sees this file for later entries with the
    // same target.
    if (current_.out) {
      current_.out->Finish(archive::FromDosDateTime(current_.date));
      stagedDates_[current_.out->FinalPath()] = current_.date;
      staged_.push_back({std::move(current_.out)});
    }
    // Entries that were passed over wrote nothing, so they add 0 to done_.
    done_ += current_.written;
    current_ = Entry{};
  }

  bool SwitchVolume(int disk) {
    // The current volume is closed before the next is asked for. The owner is asked again until
    // the path exists. A refusal clears continue_ so that ReadEntries stops.
    source_.reset();
    const std::filesystem::path path = archive::VolumePath(archive_, disk);
    std::error_code error;
    do {
      if (!owner_.AskForDisk(disk)) {
        owner_.continue_ = false;
        return false;
      }
    } while (!std::filesystem::exists(path, error));
    source_ = std::make_unique<archive::InputFile>(path, ArchiveErrorCode::ReadArchive);
    disk_ = disk;
    return true;
  }

  // After the segment mark, each block length is positive for zlib data, negative for stored
  // bytes, or 0 for the end of the segment. INT32_MIN is refused because negating it overflows.
  void ReadSegment() {
    if (source_->ReadBytes(archive::kSegmentMark.size(), "segment mark") != archive::kSegmentMark) {
      Corrupt("segment mark missing");
    }
    for (;;) {
      const std::int32_t n = source_->ReadInt32("block length");
      if (n == 0) return;
      if (n == std::numeric_limits<std::int32_t>::min() ||
          static_cast<std::size_t>(n < 0 ? -n : n) > archive::kBlockSize) {
        Corrupt("block length out of range");
      }
      const std::size_t size = Length(n < 0 ? -n : n, "block");
      // Blocks of an entry that is passed over are skipped without being read into block_.
      if (!current_.out) {
        source_->Skip(size, "block");
        continue;
      }
      source_->Read(block_.data(), size, "block");
      const unsigned char* bytes = block_.data();
      std::size_t count = size;
      if (n > 0) {
        count = inflater_.Inflate(block_.data(), size, output_.data());
        bytes = output_.data();
      }
      // The bounds are checked before the write, so the bytes that would cross a bound never reach
      // the file.
      CheckBounds(count);
      current_.out->Write(bytes, count);
      current_.written += count;
      written_ += count;
      owner_.Progress(current_.displayName, done_ + current_.written, total_);
      // A stop requested by the progress callback ends the segment; ReadEntries then sees
      // continue_ and returns false.
      if (!owner_.continue_) return;
    }
  }

  // Refused before it is written: what the archive says it holds, and the caller's limit.
  void CheckBounds(std::size_t more) const {
    // Example: with total_ 1000, written_ 900 and more 200, after is 1100 and the block is
    // refused. A restoreLimit_ of 0 sets no limit.
    const std::uint64_t after = written_ + more;
    // Our packer stores the largest Int32 for a total it cannot hold: no bound then.
    if (total_ < std::numeric_limits<std::int32_t>::max() &&
        after > static_cast<std::uint64_t>(total_))
      Corrupt("the files hold more than the " + std::to_string(total_) +
              " bytes the archive declares");
    if (owner_.restoreLimit_ > 0 && after > owner_.restoreLimit_)
      Corrupt("the files hold more than " + std::to_string(owner_.restoreLimit_) +
              " bytes, more than may be restored");
  }

  struct Staged {
    std::unique_ptr<archive::OutputFile> out;
  };

  TQXBackupFile& owner_;
  std::filesystem::path archive_;
  std::filesystem::path dest_;
  bool toStream_;
  std::unique_ptr<archive::ArchiveSource> source_;
  int disk_ = 0;
  // Volume 0 is the first archive file, so it counts as read from the start.
  std::set<int> readDisks_{0};
  std::int64_t total_ = 0;
  std::int32_t fileTotal_ = 0;
  std::int32_t entries_ = 0;
  // The bytes of finished entries, used as the base of the progress count.
  std::uint64_t done_ = 0;
  std::uint64_t written_ = 0;  // by every file of this run
  Entry current_;
  std::vector<Staged> staged_;
  // The date-times of staged outputs, by final path, as Decide consults them.
  std::map<std::filesystem::path, std::uint32_t> stagedDates_;
  std::vector<std::filesystem::path> createdFolders_;
  bool committed_ = false;
  archive::BlockInflater inflater_;
  std::vector<unsigned char> block_, output_;
};

// A failed Open and a wrong signature are recorded in lastError_ and give false without throwing.
// A stopped run returns false before Commit, so the run's destructor undoes it. Other exceptions
// reach DoRestore.
bool TQXBackupFile::Unpack(RestoreRun& run) {
  try {
    run.Open();
  } catch (const ArchiveError& error) {
    RecordError(error);
    return false;
  }
  if (!run.ReadHeader()) {
    lastError_ = ArchiveError(ArchiveErrorCode::InvalidType, "not an archive of ours");
    return false;
  }
  if (!run.ReadEntries()) return false;
  run.Commit();
  return true;
}

// An empty destination throws invalid_argument, which Restore turns into false. While busy_ is
// set, a second call returns false at once.
bool TQXBackupFile::DoRestore(const std::filesystem::path& archiveName,
                              const std::filesystem::path& destPath) {
  if (destPath.empty()) throw std::invalid_argument("restore needs a destination folder");
  if (busy_) return false;
  BeginRun();
  bool result = false;
  try {
    // run is destroyed when the try block is left, so its undoing happens before any catch handler
    // runs.
    RestoreRun run(*this, archiveName, destPath);
    result = Unpack(run);
  } catch (const ArchiveError& error) {
    busy_ = false;
    // Overwrite errors are only recorded and fall through to the final report; every other
    // ArchiveError is stored and rethrown.
    if (error.Code() != ArchiveErrorCode::Overwrite) {
      lastError_ = error;
      throw;
    }
    RecordError(error);
  } catch (...) {
    busy_ = false;
    throw;
  }
  bool ignored = true;
  // A final progress of 100 is reported with an empty name, and the flag the callback may set is
  // ignored.
  if (onProgress_) onProgress_({}, 100, ignored);
  busy_ = false;
  ReportError();
  // The result is true only if Unpack succeeded, the run was not stopped and no error was
  // recorded.
  return result && continue_ && !lastError_;
}

bool TQXBackupFile::Restore(const std::filesystem::path& archiveName,
                            const std::filesystem::path& destPath) noexcept {
  try {
    return DoRestore(archiveName, destPath);
  } catch (...) {
    return false;
  }
}

// Performs the same signature check as ReadHeader without reading further. Any std::exception, a
// failed open included, gives false.
bool TQXBackupFile::IsBackupFile(const std::filesystem::path& fileName) {
  try {
    archive::InputFile file(fileName, ArchiveErrorCode::ReadArchive);
    const std::int32_t length = file.ReadInt32("signature");
    if (length < 1 || length > archive::kMaxSignatureLength ||
        static_cast<std::uint64_t>(length) > file.Remaining()) {
      return false;
    }
    return file.ReadBytes(static_cast<std::size_t>(length), "signature") == archive::kSignature;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tolvaren
