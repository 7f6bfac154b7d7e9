#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "roster/session/PersonScript.h"
#include "roster/session/RefreshParam.h"
#include "roster/sql/ConditionError.h"

namespace tolvaren {

class TRosterCatalogue;
class THRException;

// The ordered list of the persons a roster covers, materialised as a work table with one row
// per person: PersonID and an identity DispOrder that fixes each person's row in the filled
// sheet. Built from a person source or from the host's list of person ids, in the roster's sort
// order (sortFields: the roster's sort text, blank for the standard order by unit).
class TPersonTable {
 public:
  TPersonTable(TRosterCatalogue& catalogue, std::string sortFields);

  // Builds tableName from param. A source that cannot be turned into SQL safely (a condition or
  // sort text with a value that cannot be stored, an unknown operator, a value of a number item
  // that is no number, a script without 查询条件) is reported to the operator and gives false,
  // with nothing run; so does a script condition that changes data when the operator does not
  // confirm it, and a script that does not parse or analyse (its message names the line). A
  // statement that fails on the server stops the build with Error, which says what could not
  // run (the server's text goes to the log), except a failed drop outside a script condition;
  // a failure while a script condition runs also drops every table of the build.
  bool BuildPersonTable(const std::string& tableName, const TTolvarenRefreshParam& param);
  // Builds tableName from the host's text: empty for every person, else a comma list of SQL
  // string literals (person ids). Anything else is reported and gives false.
  bool BuildPersonTableFromText(const std::string& tableName, std::string_view text);
  // Runs a person script into tableName, as BuildPersonTable runs a script condition.
  bool BuildHighSearchTable(const std::string& script, const std::string& tableName);
  // Adds the item codes a person condition uses to list (emptied first with clearFirst). Throws
  // ConditionError for a script that does not parse or analyse.
  void CollectConditionItemIDs(const std::string& condition, bool isHighSearch,
                               std::vector<std::string>& list, bool clearFirst);

  // The statements of the two builds, in the order they run. Throw ConditionError.
  std::vector<std::string> PersonTableStatements(const std::string& tableName,
                                                 const TTolvarenRefreshParam& param);
  std::vector<std::string> TextTableStatements(const std::string& tableName, std::string_view text);

  // Said after the message of a search condition or script that cannot be used or run: where
  // the operator changes it.
  void SetConditionHint(std::string hint) { conditionHint_ = std::move(hint); }

  // The work tables of the caller's session (Connection::SetWorkTables); a script condition
  // adds its own to them while it runs.
  void SetSessionWorkTables(std::vector<std::string> names) {
    sessionWorkTables_ = std::move(names);
  }

 private:
  std::string SortFieldsOrderBy(const std::string& prefix, const std::string& standard,
                                std::vector<std::string>& ids) const;
  std::string SortFieldsJoin(const std::vector<std::string>& ids) const;
  std::vector<std::string> HighSearchStatements(const std::string& script,
                                                const std::string& tableName);
  bool HasSortFields() const;
  // The refusal of a script that does not parse or analyse: its line, the reason and the hint.
  ConditionError ScriptFault(const std::string& script, const THRException& e) const;
  // The operator's yes to a script condition that changes data.
  bool MayRunScript() const;
  // Runs statements, those of the script condition (script_) so that a failure stops the build
  // and drops every table of it, and the drops of the tables named in dropOnFailure.
  void RunWithScript(const std::vector<std::string>& statements,
                     const std::vector<std::string>& dropOnFailure);

  TRosterCatalogue& catalogue_;
  std::string sortFields_;
  std::vector<std::string> sessionWorkTables_;
  std::string conditionHint_;
  // The script condition of the statements built last, and where they stand in the list.
  std::optional<TPersonScript> script_;
  std::size_t scriptBegin_ = 0;
};

// The ids of the host's person list: a comma list of SQL string literals ('id' with '' for a
// quote inside), blanks around the items allowed. Throws ConditionError for anything else; an
// empty text gives no ids.
std::vector<std::string> ParsePersonIDList(std::string_view text);

// Picked ids go to the server in statements of this many.
inline constexpr std::size_t kPickedIDsPerStatement = 100;

}  // namespace tolvaren
