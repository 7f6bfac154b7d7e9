/*
 * Builds the statement lists that materialise a roster's person work table and runs them on the
 * session connection under the failure rules of Run. Each public build first makes its whole list
 * through BuildOrReport, so a refused condition is reported and nothing runs. A script condition
 * that changes data is then confirmed, and RunWithScript or Run executes the list.
 * HighSearchStatements records the script condition in script_ and its start in scriptBegin_,
 * which MayRunScript and RunWithScript read afterwards, so building must come before running.
 * ParsePersonIDList reads the host's quoted id list for the text build.
 */
#include "roster/session/PersonTable.h"

#include <algorithm>
#include <functional>

#include "foundation/catalogue/VoFields.h"
#include "foundation/join/CreateJoinSQL.h"
#include "foundation/rights/Privilege.h"
#include "foundation/seams/UiHost.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/Log.h"
#include "foundation/session/PublicVars.h"
#include "foundation/texts/StringVar.h"
#include "platform/text/Ascii.h"
#include "roster/session/PersonScript.h"
#include "roster/session/RosterCatalogue.h"
#include "roster/sql/ConditionError.h"
#include "roster/sql/SearchCond.h"
#include "script/lang/HRException.h"

namespace tolvaren {

namespace {

// "'a','b'": the ids as SQL string literals; "''" for none, which matches nobody.
std::string QuotedList(const std::vector<std::string>& ids) {
  // An empty list gives "''", so the IN clause still parses and matches nobody; e.g. no person
  // classes list no person.
  if (ids.empty()) return "''";
  std::string list;
  for (const auto& id : ids) list += (list.empty() ? "" : ",") + SqlQuote(id);
  return list;
}

// Run recognises drops by this prefix, ignoring case, so it must stay the start of every DropTable
// text; the engine's "EXEC sp_CheckDropTable" statement matches it too.
constexpr std::string_view kDropTable = "Exec sp_CheckDropTable ";

std::string DropTable(const std::string& name) {
  return std::string(kDropTable) + SqlQuote(name);
}

std::string PickedIDsTable() {
  // BuildPersonTable calls this again after building, to name the same table among those dropped
  // on failure.
  return "#" + PublicVar().GetTempTableName1() + "VUVExRefreshPIDs";
}

std::string PersonFilter(const std::string& field) {
  const TPrivilegeCustom* rights = Privilege();
  // Without a privilege object the filter is 1=0, so the person table comes out empty rather than
  // unfiltered.
  return rights ? rights->PersonFilter(field) : "1=0";
}

void Report(const Error& error) {
  CurrentUiHost().ShowMessage(error.what(), "提示", MessageIcon::Warning);
}

// A failed drop of a work table cannot change whom the roster lists (a table left behind makes
// the Create after it fail); any other failed statement would, so it stops the fill. So does
// every statement from strictFrom to strictTo (a script condition's own). The server's own text
// goes to the log; the operator is told what could not run and, with hint, where to change it.
void Run(const std::vector<std::string>& statements, std::size_t strictFrom = 0,
         std::size_t strictTo = 0, const std::string& hint = {}) {
  // With the default strictFrom and strictTo of 0, no statement counts as the script's; e.g.
  // strictFrom 4 and strictTo 7 make statements 4 to 6 stop the run even when they are drops.
  for (std::size_t i = 0; i < statements.size(); ++i) {
    const std::string& sql = statements[i];
    if (DMConn().ExecSQL(sql)) continue;
    const bool script = i >= strictFrom && i < strictTo;
    if (!ascii::StartsWithNoCase(sql, kDropTable) || script) {
      LogMessage("the person table could not be built: " + DMConn().LastError() + "\n" + sql);
      // A script that takes too long is no fault of its text: nothing there to correct.
      if (script && DMConn().LastErrorTimedOut()) {
        throw Error("人员表未能建立：人员条件脚本（高级查询）在 " +
                    std::to_string(DMConn().ExecuteTimeout()) +
                    " 秒内没有执行完，原因已写入日志 tolvaren.log。");
      }
      throw Error(std::string("人员表未能建立：数据库不能执行") +
                  (script ? "人员条件脚本（高级查询）" : "人员表的语句（人员条件、排序条件）") +
                  "，原因已写入日志 tolvaren.log。" + (hint.empty() ? "" : "\n" + hint));
    }
  }
}

// The line of a script, trimmed; empty when there is none.
std::string ScriptLine(const std::string& script, int line) {
  std::size_t start = 0;
  for (int n = 1; n < line; ++n) {
    start = script.find('\n', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const std::size_t end = script.find('\n', start);
  return std::string(
      TrimBlanks(script.substr(start, end == std::string::npos ? end : end - start)));
}

// Builds every statement first, so that a refused source (reported here) runs nothing.
bool BuildOrReport(std::vector<std::string>& statements,
                   const std::function<std::vector<std::string>()>& buildStatements) {
  try {
    // Only ConditionError and TextError are reported here; script faults arrive already turned
    // into ConditionError by ScriptFault, and any other exception passes to the caller.
    statements = buildStatements();
  } catch (const ConditionError& error) {
    Report(error);
    return false;
  } catch (const TextError& error) {  // a condition that is no valid text
    Report(error);
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> ParsePersonIDList(std::string_view text) {
  std::vector<std::string> ids;
  // Empty text gives no ids, but text made only of blanks is refused by the first check below.
  if (text.empty()) return ids;
  auto refuse = [&] {
    return ConditionError("人员列表“" + std::string(text) +
                          "”不是以逗号分隔、以单引号括起的人员编号");
  };
  std::size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
      ++pos;
  };
  while (true) {
    skipBlanks();
    // Each item must open with a quote after optional blanks, so a trailing comma, as in "'a',",
    // is refused.
    if (pos >= text.size() || text[pos] != '\'') throw refuse();
    ++pos;
    std::string id;
    bool closed = false;
    while (pos < text.size()) {
      const char c = text[pos++];
      if (c != '\'') {
        id += c;
      } else if (pos < text.size() && text[pos] == '\'') {
        id += '\'';
        ++pos;
      } else {
        closed = true;
        break;
      }
    }
    if (!closed) throw refuse();
    ids.push_back(std::move(id));
    skipBlanks();
    if (pos == text.size()) return ids;
    // After an item only a comma or the end may follow; e.g. "'a' 'b'" is refused.
    if (text[pos] != ',') throw refuse();
    ++pos;
  }
}

TPersonTable::TPersonTable(TRosterCatalogue& catalogue, std::string sortFields)
    : catalogue_(catalogue), sortFields_(std::move(sortFields)) {}

bool TPersonTable::HasSortFields() const {
  return !IsBlank(sortFields_);
}

std::string TPersonTable::SortFieldsOrderBy(const std::string& prefix, const std::string& standard,
                                            std::vector<std::string>& ids) const {
  // The stored text is checked before it is read, so an unusable sort text is refused before any
  // statement exists.
  if (const std::string problem = CheckStoredText(sortFields_, "排序条件"); !problem.empty())
    throw ConditionError(problem);
  ids.clear();
  const TvoStringVar var(sortFields_);
  const std::int64_t count = SortRowCount(var);
  std::string order;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    const std::string id(TrimBlanks(var.GetStr("FieldID" + n, "")));
    // Rows without an item ID are skipped, but they do not end the loop.
    if (id.empty()) continue;
    // ids gets each item once, matched ignoring case, for the join, while the ORDER BY keeps every
    // row, duplicates included.
    const bool known = std::any_of(
        ids.begin(), ids.end(), [&](const std::string& s) { return ascii::EqualsNoCase(s, id); });
    if (!known) ids.push_back(id);
    // A missing SortWay defaults to ASC, and the way is kept as written; e.g. "desc" stays
    // lowercase.
    const std::string way(TrimBlanks(var.GetStr("SortWay" + n, "ASC")));
    if (!ascii::EqualsNoCase(way, "ASC") && !ascii::EqualsNoCase(way, "DESC"))
      throw ConditionError("排序条件中的排序方式“" + way + "”无法识别，只能是 ASC 或 DESC");
    order += SqlName(id) + " " + way + ",";
  }
  // When no row names an item, the standard order is used; e.g. prefix "ORDER BY " gives "ORDER BY
  // B0001,B0002,DispOrder".
  if (order.empty()) return prefix + standard;
  // Drops the comma after the last item.
  order.pop_back();
  return prefix + order;
}

std::string TPersonTable::SortFieldsJoin(const std::vector<std::string>& ids) const {
  const TvoFields& all = catalogue_.Fields();
  TvoFields fields;
  for (const auto& id : ids)
    if (const TvoField* field = all.FindByID(id)) fields.AddNew()->Assign(*field);
  // With no known sort item, the join is built on A0101 so that it still has a field.
  if (fields.Count() == 0)
    if (const TvoField* name = all.FindByID("A0101")) fields.AddNew()->Assign(*name);
  return CreateJoinSQL(fields, catalogue_.Tables().GetUnitSetIDs(), true, all);
}

ConditionError TPersonTable::ScriptFault(const std::string& script, const THRException& e) const {
  // The line names the item and the value; a script stored on the roster stops every refresh.
  const std::string line = ScriptLine(script, e.Line());
  // A line with no text leaves only the reason and the hint; otherwise the message names the
  // line's number and trimmed text.
  return ConditionError(
      "人员条件脚本" +
      (line.empty() ? "" : "第 " + std::to_string(e.Line()) + " 行“" + line + "”") + "：" +
      e.Reason() + (conditionHint_.empty() ? "" : "\n" + conditionHint_));
}

std::vector<std::string> TPersonTable::HighSearchStatements(const std::string& script,
                                                            const std::string& tableName) {
  try {
    // Setting script_ here is a side effect that MayRunScript and RunWithScript depend on; if the
    // engine throws, script_ keeps its earlier value, which is why both callers reset it first.
    script_ = PersonScriptStatements(script, catalogue_.QXFields(), catalogue_.QXTables(),
                                     tableName, Pub().UserName);
  } catch (const THRException& e) {
    throw ScriptFault(script, e);
  }
  return script_->statements;
}

bool TPersonTable::MayRunScript() const {
  // Person sources come with rosters from other installations and automatic refresh runs them
  // unseen: a condition that changes data needs the operator's yes.
  return !script_ || !script_->changesData ||
         CurrentUiHost().AskYesNo(
             "人员条件脚本会修改数据库中的数据（Exec 语句或批量处理函数）。\n"
             "确实要执行吗？",
             "警告");
}

void TPersonTable::RunWithScript(const std::vector<std::string>& statements,
                                 const std::vector<std::string>& dropOnFailure) {
  // Without a script condition there is no strict range, and dropOnFailure is ignored.
  if (!script_) return Run(statements, 0, 0, conditionHint_);
  // While the script runs, the connection knows the session's work tables plus the script's own.
  std::vector<std::string> workTables = sessionWorkTables_;
  workTables.insert(workTables.end(), script_->workTables.begin(), script_->workTables.end());
  DMConn().Connection().SetWorkTables(workTables);
  try {
    Run(statements, scriptBegin_, scriptBegin_ + script_->statements.size(), conditionHint_);
  } catch (const Error&) {
    // Drop results are not checked, so a failed drop cannot replace the Error being rethrown.
    for (const auto& table : script_->workTables) DMConn().ExecSQL(DropTable(table));
    for (const auto& table : dropOnFailure) DMConn().ExecSQL(DropTable(table));
    // The session's list is restored on both paths, so the script's tables do not stay registered.
    DMConn().Connection().SetWorkTables(sessionWorkTables_);
    throw;
  }
  DMConn().Connection().SetWorkTables(sessionWorkTables_);
}

bool TPersonTable::BuildHighSearchTable(const std::string& script, const std::string& tableName) {
  // The reset keeps an earlier script from surviving a failed build, and scriptBegin_ is 0 because
  // the whole list belongs to the script, its first drop included.
  script_.reset();
  scriptBegin_ = 0;
  std::vector<std::string> statements;
  if (!BuildOrReport(statements, [&] { return HighSearchStatements(script, tableName); }))
    return false;
  if (!MayRunScript()) return false;
  RunWithScript(statements, {});
  return true;
}

std::vector<std::string> TPersonTable::PersonTableStatements(const std::string& tableName,
                                                             const TTolvarenRefreshParam& param) {
  std::vector<std::string> statements{DropTable(tableName),
                                      "Create Table " + tableName + " (PersonID varchar(10), " +
                                          "DispOrder Int IDENTITY (1, 1) NOT Null)"};
  const std::string head = "Insert Into " + tableName + " (PersonID) " + "select A01.PersonID ";
  const std::string from = "From A01 ";
  // An empty PersonClass quotes to '' and so lists nobody.
  std::string where = "where PClassID In (" + QuotedList(param.PersonClass) + ")" + " AND " +
                      PersonFilter("A01.PersonID") + " ";
  std::vector<std::string> closing;

  if (!param.PersonIDs.empty()) {
    const std::string picked = PickedIDsTable();
    statements.push_back(DropTable(picked));
    statements.push_back("Create Table " + picked + " (PersonID varchar(10))");
    // From the end of the list towards its start, as the chooser's last picks come first.
    std::vector<std::string> chunk;
    // E.g. 250 ids give three inserts of 100, 100 and 50; ids missing from A01 are not inserted.
    for (auto id = param.PersonIDs.rbegin(); id != param.PersonIDs.rend(); ++id) {
      chunk.push_back(*id);
      if (chunk.size() == kPickedIDsPerStatement || std::next(id) == param.PersonIDs.rend()) {
        statements.push_back("Insert Into " + picked +
                             " Select PersonID From A01 Where PersonID In (" + QuotedList(chunk) +
                             ")");
        chunk.clear();
      }
    }
    where += " AND A01.PersonID in (Select PersonID from " + picked + ")";
    closing.push_back(DropTable(picked));
  }

  // A build without a script condition must not keep the previous build's script_, or Run would
  // treat that old range as strict.
  script_.reset();
  if (!IsBlank(param.Condition)) {
    if (param.IsHighSearch) {
      const std::string result = "HighS_" + PublicVar().GetTempTableName() + "VUVExRefreshS";
      // The script's statements start at this index, so Run's strict range covers exactly them.
      scriptBegin_ = statements.size();
      for (auto& sql : HighSearchStatements(param.Condition, result))
        statements.push_back(std::move(sql));
      where += " AND A01.PersonID IN (SELECT PersonID FROM " + result + ")";
      // The result table is dropped only after the final insert has read it.
      closing.push_back(DropTable(result));
    } else {
      std::string persons;
      try {
        persons =
            ConditionTextToPersonSQL(param.Condition, catalogue_.Fields(), true, param.IsSearchHis);
      } catch (const ConditionError& e) {
        // Without a hint, the original error goes up unchanged.
        if (conditionHint_.empty()) throw;
        throw ConditionError(std::string(e.what()) + "\n" + conditionHint_);
      }
      where += " AND A01.PersonID IN (Select T999.PersonID From (" + persons + ") AS T999)";
    }
  }

  // Ordering by person class needs both flags.
  const bool byClass = param.IsVisibleOrder && param.IsOrderByPClass;
  if (!HasSortFields()) {
    statements.push_back(head + from + where + " ORDER BY " + (byClass ? " A01.PClassID, " : "") +
                         "A01.B0001, A01.B0002, A01.DispOrder");
  } else {
    std::vector<std::string> ids;
    where += SortFieldsOrderBy(byClass ? "ORDER BY  PClassID," : "ORDER BY ",
                               "B0001,B0002,DispOrder", ids);
    // The join text takes the place of "From A01 " in the standard branch, and the ORDER BY rides
    // at the end of where.
    statements.push_back(head + SortFieldsJoin(ids) + " " + where);
  }
  // The drops of the picked-ID and script result tables come last, after the insert that reads
  // them.
  statements.insert(statements.end(), closing.begin(), closing.end());
  return statements;
}

std::vector<std::string> TPersonTable::TextTableStatements(const std::string& tableName,
                                                           std::string_view text) {
  // The text is parsed before any statement is made, so a bad list throws before anything is
  // built.
  const std::vector<std::string> ids = ParsePersonIDList(text);
  std::vector<std::string> statements{DropTable(tableName),
                                      "Create Table " + tableName + " (PersonID varchar(10), " +
                                          "DispOrder Int IDENTITY (1, 1) NOT Null)"};
  const std::string head = "Insert Into " + tableName + " (PersonID) " + "select A01.PersonID ";
  const std::string from = "From A01 ";
  // Empty text selects every A01 row.
  std::string where =
      text.empty() ? "Where 1=1" : "Where A01.PersonID IN (" + QuotedList(ids) + ")";
  if (!HasSortFields()) {
    statements.push_back(head + from + where +
                         " Order by A01.PClassID, A01.B0001, A01.B0002, A01.DispOrder");
  } else {
    std::vector<std::string> sortIds;
    // A blank keeps "1=1" and "Order" apart.
    where += (text.empty() ? " " : "") +
             SortFieldsOrderBy("Order by ", "B0001,B0002,DispOrder", sortIds);
    statements.push_back(head + SortFieldsJoin(sortIds) + " " + where);
  }
  return statements;
}

bool TPersonTable::BuildPersonTable(const std::string& tableName,
                                    const TTolvarenRefreshParam& param) {
  std::vector<std::string> statements;
  if (!BuildOrReport(statements, [&] { return PersonTableStatements(tableName, param); }))
    return false;
  if (!MayRunScript()) return false;
  std::vector<std::string> dropOnFailure{tableName};
  // This is the same name PickedIDsTable gave while building; RunWithScript drops these tables
  // only when a script condition is present.
  if (!param.PersonIDs.empty()) dropOnFailure.push_back(PickedIDsTable());
  RunWithScript(statements, dropOnFailure);
  return true;
}

bool TPersonTable::BuildPersonTableFromText(const std::string& tableName, std::string_view text) {
  std::vector<std::string> statements;
  if (!BuildOrReport(statements, [&] { return TextTableStatements(tableName, text); }))
    return false;
  // Text holds no script, so there is no confirmation and no strict range.
  Run(statements);
  return true;
}

void TPersonTable::CollectConditionItemIDs(const std::string& condition, bool isHighSearch,
                                           std::vector<std::string>& list, bool clearFirst) {
  if (clearFirst) list.clear();
  if (isHighSearch) {
    // A blank script adds no items and is not handed to the engine.
    if (IsBlank(condition)) return;
    try {
      const auto used = PersonScriptItems(condition, catalogue_.QXFields(), catalogue_.QXTables());
      list.insert(list.end(), used.begin(), used.end());
    } catch (const THRException& e) {
      throw ScriptFault(condition, e);
    }
    return;
  }
  GetConditionFieldIDs(condition, list, false);
}

}  // namespace tolvaren
