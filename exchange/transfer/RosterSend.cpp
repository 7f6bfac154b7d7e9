#include "exchange/transfer/RosterSend.h"

#include <exception>
#include <optional>
#include <string>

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
    LogMessage(std::string("send: ") + e.what());
    Tell("发送失败\n" + std::string(e.what()));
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
    LogMessage(std::string("send: exchange database not written: ") + e.what());
    Tell("发送失败\n" + std::string(e.what()));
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
    if (packer.LastError()) packError = packer.LastError()->what();
    LogMessage("send: not packed: " + packError);
    Tell(packError.empty() ? "加密文件失败" : "加密文件失败\n" + packError);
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
    LogMessage(std::string("send: not copied to the target: ") + e.what());
    Tell("发送失败!\n" + std::string(e.what()));
    return false;
  }
  Tell("发送成功!");
  return true;
}

}  // namespace tolvaren::exchange
