#include "exchange/transfer/RosterImport.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/database/ExchangeDatabase.h"
#include "foundation/seams/UiHost.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/Log.h"
#include "foundation/session/PublicVars.h"
#include "platform/db/TransactionGuard.h"
#include "platform/files/WholeFile.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/WorkbookFile.h"
#include "roster/model/LayoutFile.h"
#include "roster/model/RosterName.h"
#include "roster/model/RosterStore.h"
#include "roster/session/ModuleMode.h"
#include "roster/session/RosterSession.h"

namespace tolvaren::exchange {

namespace {

constexpr const char* kCaption = "提示";
constexpr const char* kFormatError = "文件格式错误";

// A source row that cannot be written as it stands; the reason is for the log.
class BadSourceRow : public Error {
 public:
  using Error::Error;
};

// A roster refused for a reason the user can act on; the text is the user's.
class RefusedRoster : public Error {
 public:
  using Error::Error;
};

const db::DbValue& Field(const ExchangeRow& row, std::string_view name) {
  return row[RosterColumn(name)];
}

// Null, or an integer from 0 to limit: the sheet holds no more.
void CheckSize(const ExchangeRow& row, std::string_view column, int limit) {
  const db::DbValue& value = Field(row, column);
  if (value.IsNull()) return;
  if (!value.IsInteger() || value.AsInteger() < 0 || value.AsInteger() > limit)
    throw BadSourceRow("its " + std::string(column) + " " + value.AsText() +
                       " is more than a sheet holds (" + std::to_string(limit) + ")");
}

// The layout must open as a workbook of ours, within the sheet's limits, as it will when the
// roster is opened.
void CheckLayout(const db::Blob& bytes) {
  const files::ScratchFile scratch(PublicVar().GetTempDir(), "MCEXReceiveLayout", ".vts");
  WriteLayoutFile(scratch.Path(), bytes);
  try {
    ReadWorkbook(scratch.Path());
  } catch (const FormatError& e) {
    throw BadSourceRow(std::string("its layout is not a workbook of this system: ") + e.what());
  }
}

void CheckSourceRow(const ExchangeRow& row) {
  const db::DbValue& mcid = Field(row, "MCID");
  if (!mcid.IsInteger()) throw BadSourceRow("its id is not an integer: " + mcid.AsText());
  if (const std::string refusal =
          RosterNameRefusal(Field(row, "MCName").AsText(), "花名册名称不能为空");
      !refusal.empty())
    throw RefusedRoster(refusal);
  CheckSize(row, "MaxRow", kSheetMaxRows);
  CheckSize(row, "DataMaxRow", kSheetMaxRows);
  CheckSize(row, "MaxCol", kSheetMaxCols);
  CheckSize(row, "DataMaxCol", kSheetMaxCols);
  const db::DbValue& range = Field(row, "Range");
  if (!range.IsNull() && !range.IsBlob()) throw BadSourceRow("its layout is not binary data");
  if (range.IsBlob()) CheckLayout(range.AsBlob());
}

// The name as a message shows it: control characters as their codes.
std::string Shown(const std::string& name) {
  std::string shown;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F)
      shown += "\\x" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
    else
      shown += static_cast<char>(c);
  }
  return shown;
}

// How a roster goes in: over the owner's roster of its name, or under a new id.
struct Placement {
  bool replace = false;
  bool rename = false;  // the new id in brackets after the name
};

Placement Place(const std::string& name, const std::string& owner) {
  db::Connection& suite = DMConn().Connection();
  const db::QueryResult owned =
      db::QueryAll(suite,
                   "SELECT MCID FROM Pub_MCEXInfo WHERE OwnerUser = :OwnerUser AND MCName = "
                   ":MCName",
                   {db::DbValue(owner), db::DbValue(name)});
  // Of several rosters of the name none is replaced unseen: the received one goes in beside.
  if (owned.rows.size() > 1) return {false, true};
  if (owned.rows.size() == 1) {
    const int mcid = static_cast<int>(owned.rows[0][0].AsInteger());
    const bool yes = CurrentUiHost().AskYesNo(
        "花名册 " + RosterNameShown(name) + RosterIdAndOwner(TRosterListEntry{mcid, name, owner}) +
            " 已经存在，要覆盖吗?\n覆盖后它原来的定义和保存的数据都不再保留。",
        kCaption);
    return {yes, !yes};
  }
  const bool publicClash =
      !db::QueryAll(suite, "SELECT MCID FROM Pub_MCEXInfo WHERE IsPublic = 1 AND MCName = :MCName",
                    {db::DbValue(name)})
           .rows.empty();
  return {false, publicClash};
}

// The owner's roster of that name with the lowest id, read inside the transaction.
std::optional<int> OwnRoster(const std::string& name, const std::string& owner) {
  const db::QueryResult found = db::QueryAll(
      DMConn().Connection(),
      "SELECT MIN(MCID) FROM Pub_MCEXInfo WHERE OwnerUser = :OwnerUser AND MCName = :MCName",
      {db::DbValue(owner), db::DbValue(name)});
  if (found.rows.empty() || found.rows[0][0].IsNull()) return std::nullopt;
  return static_cast<int>(found.rows[0][0].AsInteger());
}

// Each NULL of a row carries its column's type, which a server needs to take it.
ExchangeRow TypedNulls(ExchangeRow row, std::span<const ExchangeColumn> columns) {
  for (std::size_t i = 0; i < row.size() && i < columns.size(); ++i) {
    if (!row[i].IsNull()) continue;
    const std::string_view type = columns[i].type;
    row[i] = db::DbValue::Null(type == "TEXT"      ? db::NullType::Text
                               : type == "INTEGER" ? db::NullType::Integer
                               : type == "REAL"    ? db::NullType::Float
                                                   : db::NullType::Blob);
  }
  return row;
}

std::string InsertStatement(std::string_view table, std::span<const ExchangeColumn> columns) {
  std::string names, values;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    names += (i ? ", [" : "[") + std::string(columns[i].name) + "]";
    values += (i ? ", :" : ":") + std::string(columns[i].name);
  }
  return "Insert Into " + std::string(table) + " (" + names + ") Values (" + values + ")";
}

// Writes one roster in its own transaction; returns the name it was stored under.
std::string WriteRoster(const ExchangeDatabase& source, ExchangeRow row, const Placement& placement,
                        const std::string& owner) {
  db::Connection& suite = DMConn().Connection();
  const std::string name = Field(row, "MCName").AsText();
  const std::int64_t sourceID = Field(row, "MCID").AsInteger();
  db::TransactionGuard transaction(suite);
  int mcid = 0;
  std::string newName = name;
  const std::optional<int> own = placement.replace ? OwnRoster(name, owner) : std::nullopt;
  if (own) {
    mcid = *own;
    suite.Execute("Delete From Pub_MCEXInfo Where MCID=" + std::to_string(mcid));
    suite.Execute("Delete From Pub_MCEXCondition Where MCID=" + std::to_string(mcid));
  } else {
    mcid = NewRosterID();
    if (placement.rename) newName = name + "(" + std::to_string(mcid) + ")";
    if (CheckRosterName(newName) != RosterNameFault::None)
      throw RefusedRoster(RosterNameTooLongText() + "：" + newName);
  }

  row[RosterColumn("OwnerUser")] = db::DbValue(owner);
  row[RosterColumn("MCID")] = db::DbValue(mcid);
  row[RosterColumn("MCName")] = db::DbValue(newName);
  row[RosterColumn("DataRange")] = db::DbValue();
  // Rosters of the PX and ZP modules are never public.
  if (CurrentModuleMode() != ModuleMode::Roster) row[RosterColumn("IsPublic")] = db::DbValue(0);
  suite.Execute(InsertStatement("Pub_MCEXInfo", RosterColumns()),
                TypedNulls(std::move(row), RosterColumns()));

  const std::string insertCell = InsertStatement("Pub_MCEXCondition", CellColumns());
  for (ExchangeRow cell : source.CellRows(sourceID)) {
    cell[CellColumn("MCID")] = db::DbValue(mcid);
    suite.Execute(insertCell, TypedNulls(std::move(cell), CellColumns()));
  }
  transaction.Commit();
  return newName;
}

}  // namespace

ImportOutcome ImportRosters(const ExchangeDatabase& source, std::span<const int> mcids) {
  ImportOutcome outcome;
  const std::string owner = ModuleOwnerName();
  std::vector<ExchangeRow> rows;
  try {
    rows = source.RosterRows(mcids);
  } catch (const std::exception& e) {
    LogMessage(std::string("rosters not received: ") + e.what());
    CurrentUiHost().ShowMessage(std::string("接收失败：") + kFormatError, kCaption,
                                MessageIcon::Warning);
    return outcome;
  }
  for (ExchangeRow& row : rows) {
    const std::string name = Field(row, "MCName").AsText();
    try {
      CheckSourceRow(row);
      const Placement placement = Place(name, owner);
      const std::string stored = WriteRoster(source, std::move(row), placement, owner);
      ++outcome.imported;
      if (stored != name)
        outcome.renamed.push_back("花名册“" + Shown(name) + "”保存为“" + Shown(stored) + "”");
    } catch (const BadSourceRow& e) {
      // Refused before anything of it is stored: the file is at fault, not the database.
      LogMessage("roster " + Shown(name) + " refused: " + e.what());
      CurrentUiHost().ShowMessage(
          std::string(kFormatError) + "\n花名册 " + Shown(name) + " 接收失败", kCaption,
          MessageIcon::Warning);
      return outcome;
    } catch (const std::exception& e) {
      // The user is told what kind of failure it is; the technical reason is for the log.
      LogMessage("roster " + Shown(name) + " not received: " + e.what());
      const std::string reason =
          dynamic_cast<const RefusedRoster*>(&e) ? std::string(e.what()) : "写入数据库失败";
      CurrentUiHost().ShowMessage("花名册 " + Shown(name) + " 接收失败：" + reason, kCaption,
                                  MessageIcon::Warning);
      return outcome;
    }
  }
  outcome.complete = true;
  return outcome;
}

}  // namespace tolvaren::exchange
