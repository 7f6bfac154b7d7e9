#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script/lang/HRParseNode.h"
#include "script/lang/HRTokens.h"

namespace tolvaren {

class THRDeclareList;
class TQXFields;
class TQXTables;

// The length of the script's String columns: "StringFieldMaxLength" in section "HRScript" of
// "QXHRcfg.ini" in the module's home, read on first use. A value that is no integer from 1 to
// 8000 gives the default 200 and a line in the log.
int StringFieldMaxLength();
// The same rule over one ini file, read now.
int ReadStringFieldMaxLength(const std::string& iniFile);

// Turns an analysed script tree into SQL Server statements that carry it out over all persons
// at once: every variable is a column of a per-user variable table with one row per person,
// every assignment one set-based statement, an IF or Case branch a WHERE restriction.
class THRSQLGen {
 public:
  THRSQLGen();

  // The item catalogue; neither is owned. Both must be set before Generate or GetUsedFields.
  void SetFields(const TQXFields* fields) { fields_ = fields; }
  void SetTables(const TQXTables* tables) { tables_ = tables; }
  // The table whose rows are the persons ("A01" by default).
  void SetPersonTable(std::string table) { personTable_ = std::move(table); }
  // The database login: it names the per-user work tables and decides on the trace opt-out.
  void SetLoginName(std::string login);
  void SetResultTableName(std::string name) { resultTableName_ = std::move(name); }
  // The table that receives the persons of 查询条件; "SearchResult_Tbl" when none was set.
  std::string GetResultTableName() const;

  // Computer name + "_" + login, kept to the characters a server name may hold, at most 100
  // bytes (code page 936) without splitting a character; computed once.
  const std::string& GetUserTag();

  // The statements that carry the script out, in order. Raises THRException with the line of
  // the node that cannot become SQL.
  void Generate(const HRParseNodePtr& root, const THRDeclareList& declareList);
  const std::vector<std::string>& Statements() const { return statements_; }
  // The item codes the tree reads or writes, sorted, each once.
  const std::vector<std::string>& GetUsedFields(const HRParseNodePtr& root);

  // The tables the statements create and drop again: the variable table, the calculation
  // table, the history work table of each lookup and the result table. Known after Generate.
  std::vector<std::string> WorkTables() const;
  // True when the statements of the last Generate change stored data beyond their own work
  // tables: an Exec text or batch function, or an assignment to an item.
  bool ChangesData() const { return changesData_; }

  const std::string& DeclareTbl() const { return declareTbl_; }
  const std::string& DeclareIndex() const { return declareIndex_; }
  // The calculation table: a temporary table of the connection.
  const std::string& CalcTable();

  // Item references "[Set.Item]" of the catalogue in sql, outside string literals, become
  // Set.Item, wrapped in ISNULL(.., '' / 0 / 0.0) by the item's type (dates stay bare), except
  // before the word IS.
  std::string WrapFieldRefs(std::string_view sql) const;

 private:
  void CreateDeclareTable(const THRDeclareList& declareList);
  void Walk(const HRParseNodePtr& first);
  void Handle(THRParseNode& node);
  void HandleAssign(THRParseNode& node);
  void HandleFunction(THRParseNode& node);
  void HistoryFunction(THRParseNode& node, const std::vector<HRParseNodePtr>& args);
  void AggregateFunction(THRParseNode& node, const std::vector<HRParseNodePtr>& args);
  void BatchFunction(THRParseNode& node, const std::vector<HRParseNodePtr>& args);
  std::string BranchCondition(const THRParseNode& node) const;
  // The persons of an Exec statement's branch: a SELECT of PersonIDs of the variable table.
  std::string BranchPersons(const THRParseNode& exec) const;
  std::string JoinOf(const std::string& sqlText) const;
  // Where an assignment reads its persons from (the person table of its join).
  std::string AssignmentPersons(const std::string& sqlText) const;
  std::string HistoryTable(const std::string& column);
  std::string TempColumn(const std::string& function);
  void DropTempColumns();
  void Emit(std::string sql) { statements_.push_back(std::move(sql)); }

  std::vector<std::string> statements_;
  std::string declareTbl_ = "DeclareTbl";
  std::string declareIndex_ = "DeclareIndex";
  std::string personTable_ = "A01";
  const TQXFields* fields_ = nullptr;
  const TQXTables* tables_ = nullptr;
  std::string loginName_;
  std::string userTag_;
  bool hasUserTag_ = false;
  std::vector<std::string> usedFields_;
  std::string resultTableName_;
  std::string calcTable_;

  std::vector<std::string> tempColumns_;
  int counter_ = 1;
  std::vector<std::string> historyTables_;
  bool changesData_ = false;
};

}  // namespace tolvaren
