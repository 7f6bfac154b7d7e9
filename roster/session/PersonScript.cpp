#include "roster/session/PersonScript.h"

#include "roster/sql/ConditionError.h"
#include "script/gen/HRScript.h"
#include "script/lang/HRException.h"

namespace tolvaren {

TPersonScript PersonScriptStatements(const std::string& script, const TQXFields& fields,
                                     const TQXTables& tables, const std::string& resultTable,
                                     const std::string& loginName) {
  THRScriptSearch search(script, fields, tables);
  search.SetResultTableName(resultTable);
  search.LoginName = loginName;
  search.PersonTable = "A01";
  TPersonScript result;
  result.statements.push_back("EXEC sp_CheckDropTable '" + resultTable + "'");
  std::vector<std::string> statements;
  search.GetSearchSQL(statements);
  // Without 查询条件 the result table would never be made: no person would pass.
  if (!search.HasSearchCondition()) throw ConditionError(kScriptWithoutSearch);
  result.statements.insert(result.statements.end(), statements.begin(), statements.end());
  result.workTables = search.WorkTables();
  result.changesData = search.ChangesData();
  return result;
}

std::vector<std::string> PersonScriptItems(const std::string& script, const TQXFields& fields,
                                           const TQXTables& tables) {
  THRScriptSearch search(script, fields, tables);
  std::vector<std::string> items;
  search.GetUsedFields(items);
  return items;
}

std::optional<TPersonScriptProblem> CheckPersonScript(const std::string& script,
                                                      const TQXFields& fields,
                                                      const TQXTables& tables,
                                                      const std::string& loginName) {
  try {
    PersonScriptStatements(script, fields, tables, "HighS_Check", loginName);
  } catch (const THRException& e) {
    return TPersonScriptProblem{e.Line(), e.Reason()};
  } catch (const ConditionError& e) {
    return TPersonScriptProblem{0, e.what()};
  }
  return std::nullopt;
}

}  // namespace tolvaren
