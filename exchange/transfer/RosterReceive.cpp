#include "exchange/transfer/RosterReceive.h"

#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "exchange/archive/ArchiveFormat.h"
#include "exchange/archive/BackupFile.h"
#include "exchange/transfer/RosterImport.h"
#include "foundation/seams/UiHost.h"
#include "foundation/session/Log.h"
#include "platform/files/FileLock.h"
#include "platform/files/Leftovers.h"
#include "platform/files/WholeFile.h"
#include "platform/text/Ascii.h"

namespace tolvaren::exchange {

namespace {

constexpr const char* kCaption = "提示";
// The caption the archive reports its own errors under.
constexpr const char* kArchiveCaption = "警告";
constexpr const char* kFormatError = "文件格式错误";
constexpr const char* kDecryptFailed = "解密失败";
// Said under the failure when the disk had no room: the user can do something about that.
constexpr const char* kDiskFull = "磁盘空间不足";
// The copy of the exchange file and the unpacked database of one run: "VUVExDataTemp.<unique>.XXX"
// and "VUVExData.<unique>.mdb".
constexpr const char* kTempCopyStem = "VUVExDataTemp";
constexpr const char* kTempCopyExtension = ".XXX";
constexpr const char* kOwnCopyStem = "VUVExData";
constexpr const char* kOwnCopyExtension = ".mdb";

void Tell(const std::string& text) {
  CurrentUiHost().ShowMessage(text, kCaption, MessageIcon::Information);
}

// A receive step failed: the text is the message the user sees; the technical reason goes to
// the log only, the user could do nothing with it.
class ReceiveFailure : public Error {
 public:
  explicit ReceiveFailure(const std::string& message, std::string reason = {},
                          bool archiveError = false)
      : Error(message), reason_(std::move(reason)), archiveError_(archiveError) {}
  const std::string& Reason() const { return reason_; }
  bool ArchiveError() const { return archiveError_; }

 private:
  std::string reason_;
  bool archiveError_;
};

}  // namespace

std::string WaitedForText(const std::string& holder) {
  const std::string process = "process ", on = " on ";
  const std::size_t at = holder.find(on);
  if (!holder.starts_with(process) || at == std::string::npos) return "另一次接收";
  return "另一次接收（进程 " + holder.substr(process.size(), at - process.size()) + "，计算机 " +
         holder.substr(at + on.size()) + "）";
}

namespace {

// Without a window the wait is said in the log and ends at the bound.
bool WaitInTheLog(const std::string& holder, std::chrono::steady_clock::duration waited,
                  bool& told) {
  const std::chrono::seconds bound =
      files::TurnWaitFromEnvironment().value_or(files::kDefaultTurnWait);
  if (!told)
    LogMessage("receive: waiting for another receive of this home" +
               (holder.empty() ? std::string() : " (" + holder + ")") + "; giving up after " +
               std::to_string(bound.count()) + " s");
  told = true;
  return waited < bound;
}

}  // namespace

TRosterReceive::TRosterReceive(std::filesystem::path receiveDir, std::uint64_t limit)
    : receiveDir_(std::move(receiveDir)), limit_(limit) {
  waiter_ = [told = false](const std::string& holder,
                           std::chrono::steady_clock::duration waited) mutable {
    return WaitInTheLog(holder, waited, told);
  };
}

std::filesystem::path TRosterReceive::DatabasePath() const {
  return receiveDir_ / std::string(kExchangeDatabaseName);
}

void TRosterReceive::Unpack(const std::filesystem::path& sourceDir) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path source = sourceDir / std::string(kExchangeFileName);
  if (!fs::is_regular_file(source, error)) throw ReceiveFailure("找不到接收的文件!");

  fs::create_directories(receiveDir_, error);
  files::RemoveLeftovers(receiveDir_);
  std::optional<files::ScratchFile> temp;
  try {
    temp.emplace(receiveDir_, kTempCopyStem, kTempCopyExtension);
    files::CopyWhole(source, temp->Path());
  } catch (const files::WriteError& e) {
    throw ReceiveFailure(
        "读取" + source.string() + "文件失败" + (e.DiskFull() ? "\n" + std::string(kDiskFull) : ""),
        e.what());
  } catch (const std::exception& e) {
    throw ReceiveFailure("读取" + source.string() + "文件失败", e.what());
  }
  if (!TQXBackupFile::IsBackupFile(temp->Path())) throw ReceiveFailure(kFormatError);

  // The database keeps its one name in the folder: from unpacking to having read it, the
  // receives of all processes take turns. One that waits says so and may give up.
  std::optional<files::FileLock> turn;
  try {
    const auto start = std::chrono::steady_clock::now();
    turn.emplace(DatabasePath().string() + ".lock", [&](const std::string& holder) {
      return waiter_(holder, std::chrono::steady_clock::now() - start);
    });
  } catch (const files::LockWaitExpired& e) {
    throw ReceiveFailure(WaitedForText(e.Holder()) + "还没有结束，这次接收没有进行，请稍后再试",
                         "gave up waiting for another receive of this home");
  }
  // Last run's database must not pass for this file's.
  const fs::path database = DatabasePath();
  fs::remove(database, error);
  if (error) throw ReceiveFailure(kDecryptFailed, error.message());

  try {
    ownCopy_.emplace(receiveDir_, kOwnCopyStem, kOwnCopyExtension);
  } catch (const std::exception& e) {
    throw ReceiveFailure(kDecryptFailed, e.what());
  }
  const fs::path own = ownCopy_->Path();
  TQXBackupFile unpacker;
  unpacker.SetRestoreLimit(limit_);
  std::string archiveText;
  bool found = false;
  unpacker.SetOnError([&](int, const std::string& text) { archiveText = text; });
  // Only the exchange database comes out, into the run's own file; nothing else is written.
  unpacker.SetOnRestoreFile([&](fs::path& target, bool& extract, std::int32_t) {
    extract = ascii::EqualsNoCase(target.filename().string(), kExchangeDatabaseName);
    if (extract) target = own;
    found = found || extract;
  });
  if (!unpacker.Restore(temp->Path(), receiveDir_)) {
    // The archive's own text of its error code ("不能读取压缩文件", "文件类型无效", ...) tells
    // the user what kind of damage it is; where exactly it lies is for the log.
    std::string reason = "the archive could not be unpacked";
    if (const auto& last = unpacker.LastError()) {
      archiveText =
          last->DiskFull() ? std::string_view(kDiskFull) : archive::ErrorText(last->Code());
      // The message names the kind already: the log adds where it lies.
      reason = last->DiskFull() ? last->what() : last->Detail();
    }
    throw ReceiveFailure(
        archiveText.empty() ? std::string(kDecryptFailed) : kDecryptFailed + ("\n" + archiveText),
        reason, true);
  }
  if (!found)
    throw ReceiveFailure(kFormatError, "the file holds no " + std::string(kExchangeDatabaseName));

  ExchangeDatabase opened = ExchangeDatabase::OpenChecked(own);
  rosters_ = opened.ListRosters();
  database_ = std::move(opened);
  // Left in the folder as it always was; the run itself reads its own copy, so a copy that
  // cannot be made costs it nothing.
  try {
    files::CopyWhole(own, database);
  } catch (const std::exception& e) {
    LogMessage(std::string("receive: cannot leave the database in the folder: ") + e.what());
  }
}

bool TRosterReceive::ReadExchangeFile(const std::filesystem::path& sourceDir) {
  database_.reset();
  ownCopy_.reset();
  rosters_.clear();
  try {
    Unpack(sourceDir);
    return true;
  } catch (const ReceiveFailure& e) {
    LogMessage(std::string("receive: ") + e.what() +
               (e.Reason().empty() ? std::string() : ": " + e.Reason()));
    if (e.ArchiveError()) {
      CurrentUiHost().ShowMessage(e.what(), kArchiveCaption, MessageIcon::Warning);
    } else {
      Tell(e.what());
    }
  } catch (const std::exception& e) {
    LogMessage(std::string("receive: not an exchange database: ") + e.what());
    Tell(kFormatError);
  }
  database_.reset();
  ownCopy_.reset();
  rosters_.clear();
  return false;
}

bool TRosterReceive::Import(std::span<const int> mcids) {
  if (mcids.empty()) {
    Tell("请选择需要接收的登记表");
    return false;
  }
  if (!database_) {
    Tell(kFormatError);
    return false;
  }
  const ImportOutcome outcome = ImportRosters(*database_, mcids);
  received_ += outcome.imported;
  if (!outcome.complete) return false;
  // A roster that went in beside one of its name is found under the name it was given.
  std::string done = "接收完毕";
  for (const std::string& renamed : outcome.renamed) done += "\n" + renamed;
  Tell(done);
  return true;
}

}  // namespace tolvaren::exchange
