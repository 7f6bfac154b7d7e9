#include "exchange/transfer/RosterReceive.h"

#include <exception>
#include <string>

#include "exchange/archive/BackupFile.h"
#include "exchange/transfer/ExchangeFiles.h"
#include "exchange/transfer/RosterImport.h"
#include "foundation/seams/UiHost.h"
#include "foundation/session/Log.h"
#include "platform/files/WholeFile.h"
#include "platform/text/Ascii.h"

namespace tolvaren::exchange {

namespace {

constexpr const char* kCaption = "提示";
constexpr const char* kFormatError = "文件格式错误";
constexpr const char* kTempCopyName = "VUVExDataTemp.XXX";

void Tell(const std::string& text) {
  CurrentUiHost().ShowMessage(text, kCaption, MessageIcon::Information);
}

// A receive step failed; the text is the message the user sees.
class ReceiveFailure : public Error {
 public:
  using Error::Error;
};

std::string WithReason(const std::string& message, const std::string& reason) {
  return reason.empty() ? message : message + "\n" + reason;
}

}  // namespace

TRosterReceive::TRosterReceive(std::filesystem::path receiveDir)
    : receiveDir_(std::move(receiveDir)) {}

std::filesystem::path TRosterReceive::DatabasePath() const {
  return receiveDir_ / std::string(kExchangeDatabaseName);
}

void TRosterReceive::Unpack(const std::filesystem::path& sourceDir) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path source = sourceDir / std::string(kExchangeFileName);
  if (!fs::is_regular_file(source, error)) throw ReceiveFailure("找不到接收的文件!");

  fs::create_directories(receiveDir_, error);
  const fs::path temp = receiveDir_ / kTempCopyName;
  if (fs::symlink_status(temp, error).type() != fs::file_type::not_found) {
    fs::remove(temp, error);
    if (error)
      throw ReceiveFailure(
          WithReason("系统文件 " + temp.string() + " 不能删除,接收失败", error.message()));
  }
  const files::RemovedFile removeTemp(temp);
  try {
    CopyFileWhole(source, temp);
  } catch (const std::exception& e) {
    throw ReceiveFailure(WithReason("读取" + source.string() + "文件失败", e.what()));
  }
  if (!TQXBackupFile::IsBackupFile(temp)) throw ReceiveFailure(kFormatError);

  // Last run's database must not pass for this file's.
  const fs::path database = DatabasePath();
  fs::remove(database, error);
  if (error) throw ReceiveFailure(WithReason("解密失败", error.message()));

  TQXBackupFile unpacker;
  std::string reason;
  unpacker.SetOnError([&](int, const std::string& text) { reason = text; });
  // Only the exchange database comes out, under the one name; nothing else is written.
  unpacker.SetOnRestoreFile([&](fs::path& target, bool& extract, std::int32_t) {
    extract = ascii::EqualsNoCase(target.filename().string(), kExchangeDatabaseName);
    if (extract) target = database;
  });
  if (!unpacker.Restore(temp, receiveDir_)) {
    if (unpacker.LastError()) reason = unpacker.LastError()->what();
    throw ReceiveFailure(WithReason("解密失败", reason));
  }
  if (!fs::is_regular_file(database, error))
    throw ReceiveFailure(
        WithReason(kFormatError, "the file holds no " + std::string(kExchangeDatabaseName)));
}

bool TRosterReceive::ReadExchangeFile(const std::filesystem::path& sourceDir) {
  database_.reset();
  rosters_.clear();
  try {
    Unpack(sourceDir);
    ExchangeDatabase database = ExchangeDatabase::OpenChecked(DatabasePath());
    rosters_ = database.ListRosters();
    database_ = std::move(database);
    return true;
  } catch (const ReceiveFailure& e) {
    LogMessage(std::string("receive: ") + e.what());
    Tell(e.what());
  } catch (const std::exception& e) {
    LogMessage(std::string("receive: not an exchange database: ") + e.what());
    Tell(WithReason(kFormatError, e.what()));
  }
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
  Tell("接收完毕");
  return true;
}

}  // namespace tolvaren::exchange
