#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolvaren {

class ItemRights;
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
  // Outside the operator's rights: an item he may not pick, or a statement text only an
  // administrator may write. A script stored so and taken back unchanged runs as stored.
  bool outsideRights = false;
};
inline constexpr const char* kRawStatementsAdminOnly =
    "执行语句、SysField 和批量处理函数只有管理员可以使用";
// None when the script would run as a person condition within rights: only items they allow,
// and statement texts (Exec, SysField, batch functions) only when they allow raw statements.
std::optional<TPersonScriptProblem> CheckPersonScript(const std::string& script,
                                                      const TQXFields& fields,
                                                      const TQXTables& tables,
                                                      const std::string& loginName,
                                                      const ItemRights& rights);

}  // namespace tolvaren
