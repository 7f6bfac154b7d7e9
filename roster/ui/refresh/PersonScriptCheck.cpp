#include "roster/ui/refresh/PersonScriptCheck.h"

#include "foundation/catalogue/QXFields.h"
#include "foundation/catalogue/VoFields.h"
#include "foundation/rights/Privilege.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/PublicVars.h"
#include "foundation/utils/Function.h"
#include "roster/session/PersonScript.h"

namespace tolvaren {

// Returns a checker that reports nothing when there is no data module connection. Otherwise each
// call loads the full field and table catalogues, copies them into the script engine's form and
// checks the script for the current user under the operator's item rights. A found problem comes
// back as a ScriptProblem with its line, reason and rights flag.
ScriptChecker PersonScriptChecker() {
  return [](const std::string& script) -> std::optional<ScriptProblem> {
    if (!HasDMConn()) return std::nullopt;
    TvoFields fields;
    TvoTables tables;
    FunManger().OtherFun.LoadFields(fields, true, true, true, true);
    FunManger().OtherFun.LoadTables(tables, true, true, true, true);
    TQXFields qxFields;
    TQXTables qxTables;
    CopyToQXFields(fields, qxFields);
    CopyToQXTables(tables, qxTables);
    const auto problem =
        CheckPersonScript(script, qxFields, qxTables, Pub().UserName, ItemRights::OfOperator());
    if (!problem) return std::nullopt;
    return ScriptProblem{problem->line, problem->reason, problem->outsideRights};
  };
}

}  // namespace tolvaren
