#include "exchange/transfer/RosterSend.h"

#include <unistd.h>

#include <cerrno>
#include <exception>
#include <optional>
#include <string>

#include "exchange/archive/ArchiveFormat.h"
#include "exchange/archive/BackupFile.h"
#include "exchange/archive/StoredName.h"
#include "foundation/seams/UiHost.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/Log.h"
#include "platform/files/WholeFile.h"
#include "platform/text/Ascii.h"
#include "roster/session/ModuleMode.h"

namespace tolvaren::exchange {

namespace {

constexpr const char* kCaption = "提示";
constexpr const char* kArchiveTitle = "Dravel By Merriwen";

void Tell(const std::string& text) {
  CurrentUiHost().ShowMessage(text, kCaption, MessageIcon::Information);
}

// A failed send: what failed and where, in the user's words; the system's text is logged.
void Fail(const std::string& logged, const std::string& text) {
  LogMessage("send: " + logged);
  CurrentUiHost().ShowMessage(text, kCaption, MessageIcon::Warning);
}

// The errno behind a write that failed in folder: the exception's own, or else what the folder
// answers when asked whether it can be written.
int WriteErrno(const std::exception& e, const std::filesystem::path& folder) {
  if (const auto* write = dynamic_cast<const files::WriteError*>(&e)) return write->Errno();
  if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e))
    return fs->code().value();
  if (const auto* archive = dynamic_cast<const archive::ArchiveError*>(&e))
    if (archive->SystemError() != 0) return archive->SystemError();
  return ::access(folder.c_str(), W_OK) == 0 ? 0 : errno;
}

// Why a folder took no file, when the user can do something about it; empty otherwise.
std::string WriteFault(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "\n磁盘空间不足";
    case EROFS:
      return "\n文件夹是只读的";
    case EACCES:
    case EPERM:
      return "\n没有写入文件夹的权限";
    case ENOENT:
    case ENOTDIR:
      return "\n文件夹不存在";
    default:
      return "";
  }
}

std::string IdList(std::span<const int> mcids) {
  std::string ids;
  for (int mcid : mcids) ids += (ids.empty() ? "" : ",") + std::to_string(mcid);
  return ids;
}

// Each suite row as an exchange row: every column of the exchange table taken by name, NULL
// where the suite has no such column.
template <typename Append>
void CopyRows(const std::string& sql, std::span<const ExchangeColumn> columns, Append append) {
  auto cursor = DMConn().Connection().Query(sql);
  std::vector<int> from(columns.size(), -1);
  for (int c = 0; c < cursor->ColumnCount(); ++c)
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (ascii::EqualsNoCase(cursor->ColumnName(c), columns[i].name)) from[i] = c;
  while (cursor->Next()) {
    ExchangeRow row(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (from[i] >= 0) row[i] = cursor->Value(from[i]);
    append(row);
  }
}

}  // namespace

TRosterSend::TRosterSend(std::filesystem::path sendDir) : sendDir_(std::move(sendDir)) {}

std::vector<ExchangeRosterEntry> TRosterSend::LoadRosterList() const {
  const db::QueryResult rows = db::QueryAll(
      DMConn().Connection(),
      "SELECT MCID, MCName From Pub_MCEXInfo Where (IsPublic = 1) or (OwnerUser = :OwnerUser) "
      "Order by MCOrder",
      {db::DbValue(ModuleOwnerName())});
  std::vector<ExchangeRosterEntry> list;
  for (const auto& row : rows.rows)
    list.push_back({static_cast<int>(row[0].AsInteger()), row[1].AsText()});
  return list;
}

bool TRosterSend::CheckSelection(std::span<const int> mcids) const {
  if (!mcids.empty()) return true;
  Tell("请选择你要发送的名册");
  return false;
}

void TRosterSend::WriteDatabase(std::span<const int> mcids,
                                const std::filesystem::path& path) const {
  ExchangeDatabase database = ExchangeDatabase::Create(path);
  const std::string where = " Where MCID in (" + IdList(mcids) + ")";
  CopyRows("Select * from Pub_MCEXCondition" + where, CellColumns(),
           [&](const ExchangeRow& row) { database.AppendCell(row); });
  // The last filled result stays at home.
  const std::size_t dataRange = RosterColumn("DataRange");
  CopyRows("Select * from Pub_MCEXInfo" + where, RosterColumns(), [&](ExchangeRow& row) {
    row[dataRange] = db::DbValue();
    database.AppendRoster(row);
  });
  database.Close();
}

bool TRosterSend::Send(std::span<const int> mcids, const std::filesystem::path& targetDir) const {
  if (!CheckSelection(mcids)) return false;
  // Names no other call uses, removed however the call ends.
  std::optional<files::ScratchFile> database, packed;
  try {
    std::filesystem::create_directories(sendDir_);
    database.emplace(sendDir_, "VUVExData", ".mdb");
    packed.emplace(sendDir_, "VUVExData", ".GDT");
  } catch (const std::exception& e) {
    Fail(e.what(), "发送失败\n不能在发送文件夹 " + sendDir_.string() + " 中建立文件" +
                       WriteFault(WriteErrno(e, sendDir_)));
    return false;
  }
  const std::filesystem::path databasePath = database->Path(), packedPath = packed->Path();

  std::error_code error;
  // The database is made new, not over the placeholder that reserved its name.
  std::filesystem::remove(databasePath, error);
  try {
    const BusyCursor busy(CurrentUiHost());
    WriteDatabase(mcids, databasePath);
  } catch (const std::exception& e) {
    Fail(std::string("exchange database not written: ") + e.what(),
         "发送失败\n不能在发送文件夹 " + sendDir_.string() + " 中写入交换数据" +
             WriteFault(WriteErrno(e, sendDir_)));
    return false;
  }

  TQXBackupFile packer;
  packer.SetBackupTitle(kArchiveTitle);
  packer.SetCompressionLevel(TCompressionLevel::clFastest);
  packer.SetMaxSize(0);
  // Stored under the one name receivers look for, whatever the working file is called.
  const std::string storedName =
      archive::DefaultStoredName(sendDir_ / std::string(kExchangeDatabaseName));
  packer.SetStoredNameFunction([storedName](const std::filesystem::path&) { return storedName; });
  std::string packError;
  packer.SetOnError([&](int, const std::string& text) { packError = text; });
  if (!packer.BackupFile(databasePath.string(), packedPath)) {
    // The archive's text of its error code says what kind of failure it was; where exactly,
    // with the temporary's name, is for the log.
    std::string said = packError.empty() ? "" : "\n" + packError;
    if (const auto& last = packer.LastError()) {
      packError = last->what();
      said = last->DiskFull() ? "\n磁盘空间不足"
                              : "\n" + std::string(archive::ErrorText(last->Code()));
    }
    Fail("not packed: " + packError, "加密文件失败" + said);
    return false;
  }
  std::filesystem::remove(databasePath, error);

  const std::filesystem::path target = targetDir / std::string(kExchangeFileName);
  if (std::filesystem::exists(target, error) &&
      !CurrentUiHost().AskYesNo("目标盘中文件已经存在，要替换吗?", kCaption))
    return false;
  try {
    files::CopyWhole(packedPath, target);
  } catch (const std::exception& e) {
    Fail(std::string("not copied to the target: ") + e.what(),
         "发送失败!\n不能写入目标文件夹 " + targetDir.string() +
             WriteFault(WriteErrno(e, targetDir)));
    return false;
  }
  Tell("发送成功!");
  return true;
}

}  // namespace tolvaren::exchange
