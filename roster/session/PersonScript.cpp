/*
 * Turns a person script into server statements, and checks it for the script designer, through the
 * script engine's THRScriptSearch and THRScript. PersonScriptStatements builds the statement list
 * that fills a result table. PersonScriptItems asks the same engine for the item codes a script
 * uses. CheckPersonScript runs both, plus a raw-statement check, and turns the first problem or
 * exception into a TPersonScriptProblem. Nothing here sends statements to the server.
 */
#include "roster/session/PersonScript.h"

#include <algorithm>

#include "foundation/catalogue/QXFields.h"
#include "foundation/rights/Privilege.h"
#include "platform/text/Ascii.h"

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
  // The drop is placed ahead of the engine's statements, so the list opens with it whatever an
  // earlier run left behind.
  result.statements.push_back("EXEC sp_CheckDropTable '" + resultTable + "'");
  std::vector<std::string> statements;
  search.GetSearchSQL(statements);
  // Without 查询条件 the result table would never be made: no person would pass.
  if (!search.HasSearchCondition()) throw ConditionError(kScriptWithoutSearch);
  result.statements.insert(result.statements.end(), statements.begin(), statements.end());
  // workTables and changesData are read from the same search object after GetSearchSQL, so they
  // describe these statements.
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

namespace {

// The line (from 1) where the script names the item, as [set.item] or [setID.itemID]; 0 when
// it cannot be found.
int LineNaming(const std::string& script, const std::string& label, const std::string& ids) {
  const std::string lower = ascii::Lower(script);
  std::size_t at = lower.find(ascii::Lower("[" + label + "]"));
  if (at == std::string::npos) at = lower.find(ascii::Lower("[" + ids + "]"));
  if (at == std::string::npos) return 0;
  return 1 + static_cast<int>(std::count(script.begin(), script.begin() + at, '\n'));
}

}  // namespace

std::optional<TPersonScriptProblem> CheckPersonScript(const std::string& script,
                                                      const TQXFields& fields,
                                                      const TQXTables& tables,
                                                      const std::string& loginName,
                                                      const ItemRights& rights) {
  try {
    // The statements are built only to check that the script parses and analyses, under the
    // throwaway name HighS_Check, and are then discarded; a failure lands in the catch blocks
    // below.
    PersonScriptStatements(script, fields, tables, "HighS_Check", loginName);
    if (!rights.MayWriteRawStatements()) {
      // A plain THRScript, not a search, is enough to find the first raw statement line.
      THRScript search(script, fields, tables);
      if (const std::optional<int> line = search.FirstRawStatementLine())
        return TPersonScriptProblem{*line, kRawStatementsAdminOnly, true};
    }
    for (const std::string& id : PersonScriptItems(script, fields, tables)) {
      const TQXField* field = fields.FindByID(id);
      // Codes the catalogue does not know are skipped; only a known item that the rights refuse is
      // reported.
      if (!field || rights.MayPickItem(field->SetID, field->ItemID)) continue;
      const TQXTable* set = tables.FindByID(field->SetID);
      // The label uses the set's name when the set is found, else its ID; e.g. a set named Basic
      // and an item named Name give "Basic.Name".
      const std::string label = (set ? set->SetName : field->SetID) + "." + field->ItemName;
      // The first refused item ends the check; LineNaming tries the label first and the ID form
      // second.
      return TPersonScriptProblem{LineNaming(script, label, field->SetID + "." + field->ItemID),
                                  ItemOutsideRightsText(label), true};
    }
  } catch (const THRException& e) {
    // Engine errors carry their own line, and outsideRights stays false because the script itself
    // is faulty.
    return TPersonScriptProblem{e.Line(), e.Reason()};
  } catch (const ConditionError& e) {
    // A missing 查询条件 has no line, so the line is 0.
    return TPersonScriptProblem{0, e.what()};
  }
  return std::nullopt;
}

}  // namespace tolvaren
