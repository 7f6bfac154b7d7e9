#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tolvaren {

class TQXFields;
class TQXTables;

// Where the script facade plugs into the person table: person conditions written as scripts
// ("高级查询"). Until a facade is installed, every use of a script condition is refused with
// ConditionError (kNoScriptEngine) and nothing is built.
class TPersonScriptSearch {
 public:
  virtual ~TPersonScriptSearch() = default;

  // The statements that leave the persons the script selects in resultTable (a PersonID
  // column), over the person set personTable, for the operator loginName. Throws when the script
  // does not parse.
  virtual std::vector<std::string> GetSearchSQL(const std::string& script, const TQXFields& fields,
                                                const TQXTables& tables,
                                                const std::string& resultTable,
                                                const std::string& loginName,
                                                const std::string& personTable) = 0;
  // The item codes the script uses.
  virtual std::vector<std::string> GetUsedFields(const std::string& script, const TQXFields& fields,
                                                 const TQXTables& tables) = 0;
};

inline constexpr const char* kNoScriptEngine =
    "以脚本定义的人员条件（高级查询）暂不可用：脚本引擎尚未接入";

// Null until the script facade installs itself.
TPersonScriptSearch* CurrentPersonScriptSearch();
// Installs search (null removes it) and returns the previous one.
std::shared_ptr<TPersonScriptSearch> SetPersonScriptSearch(
    std::shared_ptr<TPersonScriptSearch> search);

}  // namespace tolvaren
