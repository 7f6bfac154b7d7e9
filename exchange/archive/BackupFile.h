#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/archive/ArchiveFlag.h"
#include "exchange/archive/ArchiveFormat.h"

namespace tolvaren {

enum class TBackupMode { bmAll, bmIncremental };
// zlib levels 1, 0, the zlib default and 9.
enum class TCompressionLevel { clFastest, clNone, clDefault, clMax };
// Which files a restore writes: all; those that do not exist; those that do not exist or are
// older than the stored ones; only existing ones; existing ones that are older.
enum class TRestoreMode { rmAll, rmNoOverwrite, rmNewer, rmExisting, rmExistingNewer };

// Packs files into an archive (see ArchiveFormat.h), optionally over several volumes, and
// unpacks archives into a folder.
//
// Unpacking writes every file under a hidden temporary name beside its target and puts them
// all in place only when the archive has been read to its end mark: a corrupt, truncated or
// cancelled restore leaves the destination as it was. Packing likewise writes each volume
// under a temporary name, so a failed or cancelled pack leaves no partial volume.
class TQXBackupFile {
 public:
  // After every block; setting cont to false stops the run.
  using ProgressEvent = std::function<void(const std::string& fileName, int percent, bool& cont)>;
  // Volume diskNo is needed (packing: about to be written; restoring: to be read).
  using NeedDiskEvent = std::function<void(int diskNo, bool& cont)>;
  // May change where a file is restored, or veto it.
  using RestoreFileEvent =
      std::function<void(std::filesystem::path& fileName, bool& extract, std::int32_t fileDate)>;
  using FileRestoredEvent = std::function<void(const std::filesystem::path& fileName)>;
  // Replaces the error box.
  using ErrorEvent = std::function<void(int code, const std::string& message)>;
  // The stored name (UTF-8) of a file about to be packed.
  using StoredNameFunction = std::function<std::string(const std::filesystem::path& file)>;
  // A file's DOS date-time; nullopt when it cannot be read.
  using FileTimeFunction =
      std::function<std::optional<std::uint32_t>(const std::filesystem::path& file)>;

  TQXBackupFile();
  ~TQXBackupFile();
  TQXBackupFile(const TQXBackupFile&) = delete;
  TQXBackupFile& operator=(const TQXBackupFile&) = delete;

  static std::string_view Version() { return "1.0"; }

  const std::string& BackupTitle() const { return backupTitle_; }
  void SetBackupTitle(std::string title) { backupTitle_ = std::move(title); }
  TBackupMode BackupMode() const { return backupMode_; }
  // Incremental packing also clears the mark of each packed file.
  void SetBackupMode(TBackupMode mode);
  TCompressionLevel CompressionLevel() const { return compressionLevel_; }
  void SetCompressionLevel(TCompressionLevel level) { compressionLevel_ = level; }
  TRestoreMode RestoreMode() const { return restoreMode_; }
  void SetRestoreMode(TRestoreMode mode) { restoreMode_ = mode; }
  std::int64_t MaxSize() const { return maxSize_; }
  // Volume size in bytes, 0 for one volume of any size. Throws std::invalid_argument for a
  // size that cannot hold one block (below kMinVolumeSize) or a negative one.
  void SetMaxSize(std::int64_t bytes);
  bool SetArchiveFlag() const { return setArchiveFlag_; }
  void SetSetArchiveFlag(bool clear) { setArchiveFlag_ = clear; }
  bool RestoreFullPath() const { return restoreFullPath_; }
  void SetRestoreFullPath(bool full) { restoreFullPath_ = full; }
  bool SaveFileID() const { return saveFileId_; }
  void SetSaveFileID(bool save) { saveFileId_ = save; }
  std::uint64_t RestoreLimit() const { return restoreLimit_; }
  // The most bytes a restore writes in all, 0 for no limit. A restore that would write more is
  // refused the moment it would (as is one that writes more than its header declares), and
  // what it wrote is removed.
  void SetRestoreLimit(std::uint64_t bytes) { restoreLimit_ = bytes; }
  // The stream an archive named ":STREAM" is written to or read from (not owned).
  void SetStream(std::iostream* stream) { stream_ = stream; }

  void SetOnProgress(ProgressEvent event) { onProgress_ = std::move(event); }
  void SetOnNeedDisk(NeedDiskEvent event) { onNeedDisk_ = std::move(event); }
  void SetOnRestoreFile(RestoreFileEvent event) { onRestoreFile_ = std::move(event); }
  void SetOnFileRestored(FileRestoredEvent event) { onFileRestored_ = std::move(event); }
  void SetOnError(ErrorEvent event) { onError_ = std::move(event); }
  void SetStoredNameFunction(StoredNameFunction function);
  void SetFileTimeFunction(FileTimeFunction function);
  void SetArchiveFlagStore(std::shared_ptr<archive::ArchiveFlag> flags);

  // Packs the files the specs name into archiveName (":STREAM" for the stream). True when
  // the end mark was written. A spec that names no file is an error.
  bool BackupFiles(const std::vector<std::string>& specs, const std::filesystem::path& archiveName);
  bool BackupFile(const std::string& spec, const std::filesystem::path& archiveName);

  // Unpacks into destPath (not empty). False for a file of another signature, on a recorded
  // error (reported) or when stopped. Throws ArchiveError for a corrupt archive and
  // std::invalid_argument for an empty destination; the destination is unchanged then.
  bool DoRestore(const std::filesystem::path& archiveName, const std::filesystem::path& destPath);
  // DoRestore with every exception turned into false.
  bool Restore(const std::filesystem::path& archiveName,
               const std::filesystem::path& destPath) noexcept;

  // The file exists and starts with our signature.
  static bool IsBackupFile(const std::filesystem::path& fileName);

  // The error of the last run, if any (also one thrown by DoRestore).
  const std::optional<archive::ArchiveError>& LastError() const { return lastError_; }
  // Files packed or restored by the last run.
  int FileCount() const { return fileCount_; }
  int FilesRestored() const { return filesRestored_; }

 private:
  struct PackItem;
  class PackRun;
  class RestoreRun;

  void BeginRun();
  void RecordError(const archive::ArchiveError& error);
  void ReportError();
  void Progress(const std::string& fileName, std::uint64_t done, std::int64_t total);
  // Asks for volume diskNo; false when the user cancels.
  bool AskForDisk(int diskNo);
  std::optional<std::uint32_t> FileTime(const std::filesystem::path& file) const;
  std::vector<PackItem> ListFiles(const std::vector<std::string>& specs,
                                  const std::filesystem::path& archiveName);
  bool Pack(const std::vector<std::string>& specs, const std::filesystem::path& archiveName);
  bool Unpack(RestoreRun& run);

  std::string backupTitle_;
  TBackupMode backupMode_ = TBackupMode::bmAll;
  TCompressionLevel compressionLevel_ = TCompressionLevel::clFastest;
  TRestoreMode restoreMode_ = TRestoreMode::rmAll;
  std::int64_t maxSize_ = 0;
  bool setArchiveFlag_ = false;
  bool restoreFullPath_ = false;
  bool saveFileId_ = false;
  std::uint64_t restoreLimit_ = 0;
  std::iostream* stream_ = nullptr;

  ProgressEvent onProgress_;
  NeedDiskEvent onNeedDisk_;
  RestoreFileEvent onRestoreFile_;
  FileRestoredEvent onFileRestored_;
  ErrorEvent onError_;
  StoredNameFunction storedName_;
  FileTimeFunction fileTime_;
  std::shared_ptr<archive::ArchiveFlag> archiveFlag_;

  // State of the current run.
  bool busy_ = false;
  bool continue_ = true;
  bool reportError_ = false;
  std::optional<archive::ArchiveError> lastError_;
  int fileCount_ = 0;
  int filesRestored_ = 0;
};

}  // namespace tolvaren
