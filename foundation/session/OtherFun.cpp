/*
 * Carries TvoOtherFun's helpers for the current call: moving connection details between a
 * CommParam and the public strings, dropping work tables, filling field and table lists, and
 * checking item codes. All database work goes through the current DMConn, so a DMConnScope must be
 * open. CheckItemIDs writes a report of missing and unbuilt codes to a file and opens it in the
 * configured editor. When the editor does not start, it shows the report in a message box instead.
 */
#include "foundation/session/OtherFun.h"

#include <algorithm>
#include <fstream>

#include "foundation/catalogue/CatalogueSql.h"
#include "foundation/catalogue/VoFields.h"
#include "foundation/seams/UiHost.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/PublicVars.h"
#include "foundation/utils/Function.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/files/WholeFile.h"
#include "platform/text/Ascii.h"

namespace tolvaren {

void TvoOtherFun::SetConnectInfo(const CommParam& param) const {
  // Reserve1 and Reserve2 are not carried over, and GetConnectInfo leaves them empty, so a round
  // trip through the public strings drops them.
  ApplicationHandle() = param.AppHandle;
  PublicStrings& p = Pub();
  p.UserName = param.UserName;
  p.ServerName = param.ServerName;
  p.Password = param.Password;
  p.DatabaseName = param.DatabaseName;
  p.DBUserID = param.DBUserID;
}

CommParam TvoOtherFun::GetConnectInfo() const {
  const PublicStrings& p = Pub();
  CommParam param;
  param.ServerName = p.ServerName;
  param.Password = p.Password;
  param.DatabaseName = p.DatabaseName;
  param.AppHandle = ApplicationHandle();
  param.UserName = p.UserName;
  param.DBUserID = p.DBUserID;
  return param;
}

void TvoOtherFun::DropTable(const std::string& tableName) const {
  // Work-table names are built from filtered names, but quote anyway: a quote must not end
  // the literal.
  std::string quoted;
  for (char c : tableName) {
    quoted += c;
    // Each quote is doubled: a name O'x becomes O''x inside the literal.
    if (c == '\'') quoted += '\'';
  }
  // A failed drop is logged by ExecSQL and is otherwise visible only in DMConn().LastError().
  DMConn().ExecSQL("Exec sp_CheckDropTable '" + quoted + "'");
}

void TvoOtherFun::LoadFields(TvoFields& fields, bool selected, bool notSelected, bool personSets,
                             bool unitSets) const {
  const auto sql = catalogue_sql::LoadFieldsStatement(selected, notSelected, personSets, unitSets);
  // When no statement exists for the given flags, the list is left untouched rather than cleared,
  // unlike LoadTables.
  if (!sql) return;
  BusyCursor busy(CurrentUiHost());
  // The list is cleared only just before the query, so a query that throws leaves it empty.
  fields.Clear();
  auto rows = DMConn().Connection().Query(*sql);
  while (rows->Next()) {
    TvoField& field = *fields.AddNew();
    field.SetID = rows->Value(0).AsText();
    field.ItemID = rows->Value(1).AsText();
    field.ItemName = rows->Value(2).AsText();
    field.ItemType = rows->Value(3).AsText();
    field.CodeID = rows->Value(4).AsText();
    field.ItemLen = static_cast<int>(rows->Value(5).AsInteger());
    field.ItemDecimal = static_cast<int>(rows->Value(6).AsInteger());
    field.DispWidth = static_cast<int>(rows->Value(7).AsInteger());
  }
}

void TvoOtherFun::LoadTables(TvoTables& tables, bool selected, bool notSelected, bool personSets,
                             bool unitSets) const {
  tables.Clear();
  const auto sql = catalogue_sql::LoadTablesStatement(selected, notSelected, personSets, unitSets);
  if (!sql) return;
  auto rows = DMConn().Connection().Query(*sql);
  while (rows->Next())
    tables.Add(rows->Value(0).AsText(), rows->Value(1).AsText())->DBType = rows->Value(2).AsText();
}

namespace {

// Keeps code lists free of case-only duplicates: "AB" and "ab" count as one code.
bool HoldsNoCase(const std::vector<std::string>& list, std::string_view s) {
  for (const auto& item : list)
    if (ascii::EqualsNoCase(item, s)) return true;
  return false;
}

void SaveLines(const std::string& fileName, const std::vector<std::string>& lines) {
  // The writer closes the stream and checks it, so a failed write throws instead of leaving a
  // short report.
  files::WriteWhole(fileName, [&](const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& line : lines) out << line << '\n';
    out.close();
    if (!out) throw Error("cannot write " + fileName);
  });
}

// The report itself when no viewer could show its file; a long one is cut.
std::string ReportText(const std::vector<std::string>& lines, const std::string& fileName) {
  constexpr std::size_t kShown = 30;
  std::string text;
  for (std::size_t i = 0; i < lines.size() && i < kShown; ++i) text += lines[i] + "\n";
  if (lines.size() > kShown)
    text += "……（共 " + std::to_string(lines.size()) + " 行，全文见 " + fileName + "）\n";
  return text;
}

}  // namespace

bool TvoOtherFun::CheckItemIDs(std::vector<std::string>& ids, bool returnNotBuilt,
                               const std::map<std::string, std::string>& notes) const {
  // Appends the caller's note for an item code, matched without regard to case, two spaces after
  // the line; codes without a note stay as they are.
  const auto noted = [&](std::string line, const std::string& id) {
    for (const auto& [code, note] : notes)
      if (ascii::EqualsNoCase(code, id)) return line + "  " + note;
    return line;
  };
  // An empty list needs no query and counts as all present.
  if (ids.empty()) return true;
  const db::QueryResult found =
      db::QueryAll(DMConn().Connection(), catalogue_sql::CheckItemIDsStatement(ids));
  enum Column { kSetName, kSetID, kItemName, kItemID, kSelected };

  // Decided by the codes found, not by the row count: a code listed twice, or an item that
  // two sets hold, must neither hide a missing code nor report one.
  std::vector<std::string> missing;
  for (const auto& id : ids) {
    const bool hasRow = std::any_of(found.rows.begin(), found.rows.end(), [&](const auto& row) {
      return ascii::EqualsNoCase(row[kItemID].AsText(), id);
    });
    // Example: for ids a, A and b where only b is found, the result is one missing entry, a,
    // because the check ignores case.
    if (!hasRow && !HoldsNoCase(missing, id)) missing.push_back(id);
  }

  std::vector<std::string> report;
  if (!missing.empty()) {
    report.insert(report.end(), {"以下指标不存在", "************************"});
    for (const auto& id : missing) report.push_back(noted(id, id));
  }

  // With returnNotBuilt the list is emptied and refilled below with only the unbuilt codes, each
  // once; codes that are missing entirely drop out of it.
  if (returnNotBuilt) ids.clear();
  bool notBuiltHeader = false;
  for (const auto& row : found.rows) {
    // A selected value of "1" means built; every other value reports the row as not built.
    if (row[kSelected].AsText() == "1") continue;
    if (!notBuiltHeader) {
      report.insert(report.end(), {"以下指标未建库", "************************"});
      notBuiltHeader = true;
    }
    const std::string itemID = row[kItemID].AsText();
    if (returnNotBuilt && !HoldsNoCase(ids, itemID)) ids.push_back(itemID);
    report.push_back(noted(row[kSetName].AsText() + "(" + row[kSetID].AsText() + ")  " +
                               row[kItemName].AsText() + "(" + itemID + ")",
                           itemID));
  }

  // When nothing is missing or unbuilt, the result is true and no file is written.
  if (report.empty()) return true;
  const std::string fileName = PublicVar().GetViewDir() + "ItemErr.txt";
  SaveLines(fileName, report);
  // The path is quoted for the editor's command line. The result is false whenever a report was
  // made, whether the editor or the message box showed it.
  if (!FunManger().Calc.ShellOpen(PublicVar().GetEditorExe(), "\"" + fileName + "\""))
    CurrentUiHost().ShowMessage(ReportText(report, fileName), "提示", MessageIcon::Warning);
  return false;
}

}  // namespace tolvaren
