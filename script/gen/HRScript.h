#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolvaren {

class THRSQLGen;
class TQXFields;
class TQXTables;

// The one entry to the script engine: a script and the item catalogue in, the items the script
// uses or the ordered statements that carry it out. Every request parses, analyses and
// generates afresh; nothing is kept between requests but their results. The facade never
// touches the database: the caller runs the statements.
class THRScript {
 public:
  THRScript(std::string script, const TQXFields& fields, const TQXTables& tables);
  virtual ~THRScript() = default;

  std::string Script;
  // The table whose rows are the persons the statements work on.
  std::string PersonTable;
  // The database login; it names the per-user work tables.
  std::string LoginName;

  // After GetSearchSQL: whether the script assigns 查询条件.
  bool HasSearchCondition() const { return hasSearchCondition_; }
  // After GetSearchSQL: whether the statements change stored data (an Exec text, a batch
  // function, an assignment to an item), not only their own work tables.
  bool ChangesData() const { return changesData_; }
  // After GetSearchSQL: the work tables the statements create and drop again (the result
  // table and the connection's temporary calculation table included).
  const std::vector<std::string>& WorkTables() const { return workTables_; }

  // list := the item codes the script reads or writes, sorted, each once. Raises THRException
  // for a script that does not parse or analyse; list is then unchanged.
  void GetUsedFields(std::vector<std::string>& list);
  // The line of the first part of the script that hands the store a statement text as it stands
  // (Exec, SysField, a batch function, CurrentPerson, DataTableName); none when it has none.
  // Raises THRException as above.
  std::optional<int> FirstRawStatementLine();
  // list := the statements in execution order; true. A fault of the script raises THRException
  // with its message and line; list is then unchanged.
  bool GetSearchSQL(std::vector<std::string>& list);

 protected:
  // Called after the generator is set up, before it generates.
  virtual void InitSQLGen(THRSQLGen& generator);

 private:
  struct Request;

  const TQXFields& fields_;
  const TQXTables& tables_;
  bool hasSearchCondition_ = false;
  bool changesData_ = false;
  std::vector<std::string> workTables_;
};

// A person search: the persons the script's 查询条件 selects go into the result table.
class THRScriptSearch : public THRScript {
 public:
  using THRScript::THRScript;
  // Empty: the generator's "SearchResult_Tbl".
  void SetResultTableName(std::string name) { resultTableName_ = std::move(name); }

 protected:
  void InitSQLGen(THRSQLGen& generator) override;

 private:
  std::string resultTableName_;
};

}  // namespace tolvaren
