/*
 * Packs files into an archive for TQXBackupFile. BackupFiles refuses to start while a run is busy
 * and resets the run state. It then calls Pack, which lists the files, may prepend a temporary
 * list of their names, times and sizes, and drives a PackRun that writes the header, each file as
 * segments of blocks, and the end mark. When a volume size is set, PackRun splits the output into
 * numbered volumes and asks for each next disk. Every failure becomes an ArchiveError; only a
 * run's first error is kept and reported once. That error, the progress callback or a cancelled
 * disk prompt clears continue_, which every loop checks.
 */
#include "exchange/archive/BackupFile.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>
#include <stdexcept>

#include "exchange/archive/ArchiveIo.h"
#include "exchange/archive/FileMasks.h"
#include "exchange/archive/StoredName.h"
#include "exchange/archive/ZlibBlock.h"
#include "foundation/seams/UiHost.h"
#include "platform/Error.h"
#include "platform/text/Cp936.h"

namespace tolvaren {

using archive::ArchiveError;
using archive::ArchiveErrorCode;

// One file to pack. storedName is already in code page 936. isFileList marks the temporary ID
// list, which is neither counted in fileCount_ nor has its archive flag cleared.
struct TQXBackupFile::PackItem {
  std::filesystem::path path;
  std::string storedName;  // code page 936
  bool isFileList = false;
};

namespace {

// -1 is zlib's default level. clFastest, and any value outside the enum, fall through to 1.
int ZlibLevel(TCompressionLevel level) {
  switch (level) {
    case TCompressionLevel::clNone:
      return 0;
    case TCompressionLevel::clDefault:
      return -1;
    case TCompressionLevel::clMax:
      return 9;
    case TCompressionLevel::clFastest:
      break;
  }
  return 1;
}

// The list of SaveFileID, in the temporary folder; removed with this object.
class FileList {
 public:
  // mkstemp replaces the XXXXXX with a unique suffix and creates the file, which reserves the
  // name; the descriptor is closed because Write reopens the file by path.
  FileList() {
    std::string pattern = (std::filesystem::temp_directory_path() / "FIDXXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw ArchiveError(ArchiveErrorCode::TempFile, "cannot create " + pattern);
    ::close(fd);
    path_ = pattern;
  }
  ~FileList() {
    std::error_code error;
    std::filesystem::remove(path_, error);
  }
  FileList(const FileList&) = delete;
  FileList& operator=(const FileList&) = delete;

  // "wb" truncates, so each call replaces the whole list. A failed fclose throws before a failed
  // open or fwrite is reported.
  void Write(const std::string& text) const {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    const bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file && std::fclose(file) != 0) throw ArchiveError(ArchiveErrorCode::TempFile, path_);
    if (!ok) throw ArchiveError(ArchiveErrorCode::TempFile, "cannot write " + path_.string());
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

// These defaults are also what the Set functions restore when given an empty function or a null
// store, so storedName_, fileTime_ and archiveFlag_ are never empty.
TQXBackupFile::TQXBackupFile()
    : storedName_(archive::DefaultStoredName),
      fileTime_(archive::DosFileTime),
      archiveFlag_(std::make_shared<archive::XattrArchiveFlag>()) {}

TQXBackupFile::~TQXBackupFile() = default;

// Incremental mode turns on clearing of the archive flags; switching back to bmAll leaves that
// setting on.
void TQXBackupFile::SetBackupMode(TBackupMode mode) {
  backupMode_ = mode;
  if (mode == TBackupMode::bmIncremental) setArchiveFlag_ = true;
}

// 0 means one volume of any size. The least allowed size, 16489, is the smallest at which a
// continuation volume still takes a block: after its 4-byte segment mark, position 4 is below
// 16489 - 16484 = 5. A size of 16488 throws.
void TQXBackupFile::SetMaxSize(std::int64_t bytes) {
  if (bytes < 0 || (bytes > 0 && bytes < archive::kMinVolumeSize)) {
    throw std::invalid_argument("a volume of " + std::to_string(bytes) +
                                " bytes cannot hold one block; the least is " +
                                std::to_string(archive::kMinVolumeSize));
  }
  maxSize_ = bytes;
}

void TQXBackupFile::SetStoredNameFunction(StoredNameFunction function) {
  storedName_ = function ? std::move(function) : StoredNameFunction(archive::DefaultStoredName);
}

void TQXBackupFile::SetFileTimeFunction(FileTimeFunction function) {
  fileTime_ = function ? std::move(function) : FileTimeFunction(archive::DosFileTime);
}

void TQXBackupFile::SetArchiveFlagStore(std::shared_ptr<archive::ArchiveFlag> flags) {
  archiveFlag_ = flags ? std::move(flags) : std::make_shared<archive::XattrArchiveFlag>();
}

// busy_ is set here and cleared by BackupFiles, so a call made from inside a callback during a run
// is refused with false.
void TQXBackupFile::BeginRun() {
  busy_ = true;
  continue_ = true;
  reportError_ = false;
  lastError_.reset();
  fileCount_ = 0;
  filesRestored_ = 0;
}

// Only the first error is kept and reported; every error, later ones included, stops the run.
void TQXBackupFile::RecordError(const ArchiveError& error) {
  if (!lastError_) {
    lastError_ = error;
    reportError_ = true;
  }
  continue_ = false;
}

// Reports at most once per run. onError_ receives the numeric code and its text; without it, a
// warning box is shown through the UI host.
void TQXBackupFile::ReportError() {
  if (!lastError_ || !reportError_) return;
  reportError_ = false;
  const std::string text(archive::ErrorText(lastError_->Code()));
  if (onError_) {
    onError_(static_cast<int>(lastError_->Code()), text);
  } else {
    CurrentUiHost().ShowMessage(text, "警告", MessageIcon::Warning);
  }
}

// Without a callback nothing is reported and the run cannot be stopped from here.
void TQXBackupFile::Progress(const std::string& fileName, std::uint64_t done, std::int64_t total) {
  if (!onProgress_) return;
  bool cont = true;
  onProgress_(fileName, archive::ProgressPercent(done, total), cont);
  if (!cont) continue_ = false;
}

// Without a handler, the user is asked yes or no through the UI host; the result is false when the
// user cancels.
bool TQXBackupFile::AskForDisk(int diskNo) {
  bool cont = true;
  if (onNeedDisk_) {
    onNeedDisk_(diskNo, cont);
  } else {
    char text[128];
    std::snprintf(text, sizeof text, "请插入磁盘 %d， 按确定继续。", diskNo);
    cont = CurrentUiHost().AskYesNo(text, "警告");
  }
  return cont;
}

std::optional<std::uint32_t> TQXBackupFile::FileTime(const std::filesystem::path& file) const {
  return fileTime_(file);
}

bool TQXBackupFile::BackupFile(const std::string& spec, const std::filesystem::path& archiveName) {
  return BackupFiles({spec}, archiveName);
}

// Exceptions other than ArchiveError are recorded as WriteArchive. The closing 100% callback
// ignores cont, and busy_ is cleared before ReportError runs. The result is true only when Pack
// finished and no error was recorded.
bool TQXBackupFile::BackupFiles(const std::vector<std::string>& specs,
                                const std::filesystem::path& archiveName) {
  if (busy_) return false;
  BeginRun();
  bool result = false;
  try {
    result = Pack(specs, archiveName);
  } catch (const ArchiveError& error) {
    RecordError(error);
  } catch (const std::exception& error) {
    RecordError(ArchiveError(ArchiveErrorCode::WriteArchive, error.what()));
  }
  bool ignored = true;
  if (onProgress_) onProgress_({}, 100, ignored);
  busy_ = false;
  ReportError();
  return result && !lastError_;
}

// Each spec is expanded on its own. The archive itself is skipped, so a spec that matches only the
// archive is an error, while a path matched again by a later spec counts as matched but is kept
// once. In incremental mode, files whose flag is not set are left out but still count as matched.
std::vector<TQXBackupFile::PackItem> TQXBackupFile::ListFiles(
    const std::vector<std::string>& specs, const std::filesystem::path& archiveName) {
  const bool toStream = archiveName == archive::kStreamName;
  std::vector<PackItem> items;
  std::set<std::filesystem::path> seen;
  if (specs.empty()) throw ArchiveError(ArchiveErrorCode::ReadFile, "no file spec given");
  for (const auto& spec : specs) {
    bool matched = false;
    for (const auto& path : archive::ExpandFileSpec(spec)) {
      std::error_code error;
      // equivalent reports false when either path is missing, as the archive is before its first
      // run, so nothing is skipped then.
      if (!toStream && std::filesystem::equivalent(path, archiveName, error)) continue;
      matched = true;
      if (!seen.insert(path).second) continue;
      if (backupMode_ == TBackupMode::bmIncremental && !archiveFlag_->IsSet(path)) continue;
      PackItem item{path, {}, false};
      const std::string name = storedName_(path);
      try {
        item.storedName = cp936::FromUtf8(name);
      } catch (const TextError& e) {
        throw ArchiveError(ArchiveErrorCode::WriteArchive,
                           "name not in code page 936: " + name + " (" + e.what() + ")");
      }
      const std::string_view stored = item.storedName;
      // These names would be misread by an unpacker: an empty name is a zero name length, the end
      // mark; FILE:LIST and the NEXT:DISK prefix are reserved; longer names are refused as
      // corrupt.
      if (stored.empty() || stored == archive::kFileListName ||
          stored.substr(0, archive::kNextDiskPrefix.size()) == archive::kNextDiskPrefix ||
          stored.size() > static_cast<std::size_t>(archive::kMaxNameLength)) {
        throw ArchiveError(ArchiveErrorCode::WriteArchive,
                           "name cannot be stored: \"" + name + "\"");
      }
      items.push_back(std::move(item));
    }
    if (!matched) throw ArchiveError(ArchiveErrorCode::ReadFile, "no file matches " + spec);
  }
  // The header stores the file count as an Int32.
  if (items.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw ArchiveError(ArchiveErrorCode::WriteArchive, "too many files");
  }
  return items;
}

// Writes one archive: its volumes, header, entries and end mark.
class TQXBackupFile::PackRun {
 public:
  PackRun(TQXBackupFile& owner, const std::filesystem::path& archiveName, int level,
          std::int64_t total)
      : owner_(owner),
        archive_(archiveName),
        deflater_(level),
        total_(total),
        block_(archive::kBlockSize),
        packed_(archive::kBlockSize) {
    // The stream writes into the caller's stream. Otherwise volume 0 is an OutputFile at the
    // archive path itself. packed_ has the size of one block, which is the most a compressed block
    // may take.
    if (archiveName == archive::kStreamName) {
      streamSink_ = std::make_unique<archive::StreamSink>(*owner_.stream_);
      sink_ = streamSink_.get();
    } else {
      volume_ = std::make_unique<archive::OutputFile>(archive_, ArchiveErrorCode::WriteArchive);
      sink_ = volume_.get();
    }
  }

  void WriteHeader(const std::string& title, int fileCount) {
    sink_->WriteText(archive::kSignature);
    sink_->WriteText(title);
    sink_->WriteInt32(static_cast<std::int32_t>(total_));
    sink_->WriteInt32(fileCount);
  }

  void PackFile(const PackItem& item) {
    // A file that vanished since it was listed is passed over.
    const auto in = archive::InputFile::OpenIfExists(item.path, ArchiveErrorCode::ReadFile);
    if (!in) return;
    sink_->WriteText(item.storedName);
    sink_->WriteInt32(
        static_cast<std::int32_t>(owner_.FileTime(item.path).value_or(archive::ToDosDateTime(0))));
    const std::string fileName = item.path.string();
    std::size_t pending = 0;
    bool atEnd = false;
    // A new block is read only after the previous one was written. A block read just before a
    // volume break stays pending and opens the next volume's continuation segment. For an empty
    // file, the first read gives 0, so its one segment holds only the mark and the Int32 0.
    const auto fill = [&] {
      if (pending == 0 && !atEnd) {
        pending = in->ReadUpTo(block_.data(), block_.size());
        atEnd = pending == 0;
      }
    };
    for (;;) {
      sink_->Write(archive::kSegmentMark.data(), archive::kSegmentMark.size());
      while (owner_.continue_) {
        fill();
        if (atEnd) break;
        // With a volume size of 100000, blocks are written only while Position is below 83516.
        if (owner_.maxSize_ > 0 && sink_->Position() >= owner_.maxSize_ - archive::kVolumeReserve) {
          break;
        }
        // Compress returns 0 when the zlib stream did not fit in packed_; the block is then stored
        // raw under a negative count, at most -16384.
        const std::size_t packedSize = deflater_.Compress(block_.data(), pending, packed_.data());
        if (packedSize > 0) {
          sink_->WriteInt32(static_cast<std::int32_t>(packedSize));
          sink_->Write(packed_.data(), packedSize);
        } else {
          sink_->WriteInt32(-static_cast<std::int32_t>(pending));
          sink_->Write(block_.data(), pending);
        }
        done_ += pending;
        pending = 0;
        // done_ runs across all files, so the percent is for the whole run.
        owner_.Progress(fileName, done_, total_);
      }
      sink_->WriteInt32(0);
      // A stop leaves the entry incomplete. Pack then returns false without Finish, so the volume
      // is never committed.
      if (!owner_.continue_) return;
      // The file may have ended exactly at the volume break; then no NEXT:DISK record and no new
      // volume are written.
      fill();
      if (atEnd) break;
      NextVolume();
      if (!owner_.continue_) return;
    }
    // The flag is cleared only after the whole file has been written.
    if (!item.isFileList) {
      ++owner_.fileCount_;
      if (owner_.setArchiveFlag_) owner_.archiveFlag_->Clear(item.path);
    }
  }

  void Finish() {
    // A zero name length is the archive's end mark; the stream has nothing to commit.
    sink_->WriteInt32(0);
    if (volume_) volume_->Commit();
  }

 private:
  // The volume is full: close it with a record naming the next one and ask for that.
  void NextVolume() {
    // disk_ counts the volumes after the first. The 1000th is refused because its three-digit
    // number would repeat the first volume's name.
    if (++disk_ > archive::kMaxVolumeNumber) {
      throw ArchiveError(ArchiveErrorCode::WriteArchive, "more than 999 volumes");
    }
    // The record goes into the full volume, which is committed before the user is asked, so its
    // bytes are in place while disks are changed. Pack refuses a volume size for the stream, so
    // volume_ is set here.
    sink_->WriteText(archive::NextDiskRecord(disk_));
    volume_->Commit();
    volume_.reset();
    sink_ = nullptr;
    if (!owner_.AskForDisk(disk_)) {
      owner_.continue_ = false;
      return;
    }
    // The loop in PackFile then writes the segment mark that starts the continuation.
    volume_ = std::make_unique<archive::OutputFile>(archive::VolumePath(archive_, disk_),
                                                    ArchiveErrorCode::WriteArchive);
    sink_ = volume_.get();
  }

  TQXBackupFile& owner_;
  std::filesystem::path archive_;
  std::unique_ptr<archive::OutputFile> volume_;
  std::unique_ptr<archive::StreamSink> streamSink_;
  archive::ArchiveSink* sink_ = nullptr;
  archive::BlockDeflater deflater_;
  std::int64_t total_;
  std::uint64_t done_ = 0;
  int disk_ = 0;
  std::vector<unsigned char> block_, packed_;
};

bool TQXBackupFile::Pack(const std::vector<std::string>& specs,
                         const std::filesystem::path& archiveName) {
  // The stream is checked first, then the volume size, so a failure throws before any file is
  // listed.
  const bool toStream = archiveName == archive::kStreamName;
  if (toStream && !stream_) throw ArchiveError(ArchiveErrorCode::WriteArchive, "no stream set");
  if (toStream && maxSize_ > 0) {
    throw ArchiveError(ArchiveErrorCode::WriteArchive, "a stream has no volumes");
  }
  // The further volumes are named by replacing the extension with their number: an archive
  // named like one of them ("x.001") would be written over by a later volume.
  if (!toStream && maxSize_ > 0 && archive::IsVolumeNumberExtension(archiveName)) {
    throw ArchiveError(ArchiveErrorCode::WriteArchive,
                       "an archive split into volumes cannot be named " +
                           archiveName.filename().string() +
                           ": its volumes are numbered .001 to .999");
  }
  std::vector<PackItem> items = ListFiles(specs, archiveName);
  // The header counts only the listed files, never the FILE:LIST entry added below.
  const int fileTotal = static_cast<int>(items.size());
  std::uint64_t totalBytes = 0;
  for (const auto& item : items) {
    std::error_code error;
    // A size that cannot be read counts as 0 in the progress total.
    const auto size = std::filesystem::file_size(item.path, error);
    if (!error) totalBytes += size;
  }
  const std::string title = [&] {
    try {
      return cp936::FromUtf8(backupTitle_);
    } catch (const TextError& e) {
      throw ArchiveError(ArchiveErrorCode::WriteArchive, std::string("title: ") + e.what());
    }
  }();

  std::unique_ptr<FileList> fileList;
  // Each line is the stored name, a tab, the DOS time as a signed Int32 (0 when unreadable), "=",
  // the size (0 when unreadable) and CR LF. The list goes first, under FILE:LIST, and fileList
  // keeps its file until Pack returns.
  if (saveFileId_) {
    fileList = std::make_unique<FileList>();
    std::string text;
    for (const auto& item : items) {
      std::error_code error;
      const auto size = std::filesystem::file_size(item.path, error);
      const auto time = static_cast<std::int32_t>(FileTime(item.path).value_or(0));
      text += item.storedName + "\t" + std::to_string(time) + "=" +
              std::to_string(error ? 0 : size) + "\r\n";
    }
    fileList->Write(text);
    items.insert(items.begin(),
                 PackItem{fileList->Path(), std::string(archive::kFileListName), true});
  }

  // The total is for progress only: beyond the Int32 range it is stored as the largest one.
  const std::int64_t total = static_cast<std::int64_t>(
      std::min<std::uint64_t>(totalBytes, std::numeric_limits<std::int32_t>::max()));
  PackRun run(*this, archiveName, ZlibLevel(compressionLevel_), total);
  run.WriteHeader(title, fileTotal);
  for (const auto& item : items) {
    // Any stop returns false without Finish, so no end mark is written and the last volume is not
    // committed.
    if (!continue_) break;
    run.PackFile(item);
  }
  if (!continue_) return false;
  run.Finish();
  return true;
}

}  // namespace tolvaren
