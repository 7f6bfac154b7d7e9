#pragma once

#include <optional>
#include <string>
#include <vector>

// The statements that load and check the item catalogue.
namespace tolvaren::catalogue_sql {

// The items, built ones first in each set's item order; nothing when the flags ask for no
// selection state or no set kind.
std::optional<std::string> LoadFieldsStatement(bool selected, bool notSelected, bool personSets,
                                               bool unitSets);
// The sets ordered by code; nothing when the flags ask for no selection state or no set kind.
std::optional<std::string> LoadTablesStatement(bool selected, bool notSelected, bool personSets,
                                               bool unitSets);
// The catalogue rows of the given item codes; each code is an SQL literal (quotes doubled),
// since codes may come from received rosters.
std::string CheckItemIDsStatement(const std::vector<std::string>& ids);

}  // namespace tolvaren::catalogue_sql
