#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolvaren {

class TQXFields;
class TQXTables;

// A person condition written as a script ("高级查询"), made into statements by the script
// engine.
struct TPersonScript {
  // In order; the first drops the result table.
  std::vector<std::string> statements;
  // The tables the statements create and drop again (the result table included).
  std::vector<std::string> workTables;
  // The statements change stored data (an Exec text, a batch function).
  bool changesData = false;
};

inline constexpr const char* kScriptWithoutSearch = "人员条件脚本没有给出查询条件";

// The statements that leave the persons the script selects in resultTable (a PersonID column),
// over A01, for the operator loginName. Throws THRException when the script does not parse or
// analyse, ConditionError when it gives no 查询条件.
TPersonScript PersonScriptStatements(const std::string& script, const TQXFields& fields,
                                     const TQXTables& tables, const std::string& resultTable,
                                     const std::string& loginName);
// The item codes the script uses. Throws THRException as above.
std::vector<std::string> PersonScriptItems(const std::string& script, const TQXFields& fields,
                                           const TQXTables& tables);

// What the script designer's check reports: the line (0 when the fault has none) and reason.
struct TPersonScriptProblem {
  int line = 0;
  std::string reason;
  bool outsideRights = false;  // an item the operator may not pick
};
// Whether the operator may pick an item (by its set and item ids).
using TScriptItemRule = std::function<bool(const std::string& setID, const std::string& itemID)>;
// None when the script would run as a person condition and uses only items mayPick allows
// (every item without a rule).
std::optional<TPersonScriptProblem> CheckPersonScript(const std::string& script,
                                                      const TQXFields& fields,
                                                      const TQXTables& tables,
                                                      const std::string& loginName,
                                                      const TScriptItemRule& mayPick = {});

}  // namespace tolvaren
