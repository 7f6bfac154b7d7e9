#pragma once

#include <span>
#include <string>
#include <vector>

namespace tolvaren::exchange {

class ExchangeDatabase;

struct ImportOutcome {
  int imported = 0;       // rosters that went in
  bool complete = false;  // every chosen roster went in
  // "花名册“B”保存为“B(8)”" for each roster stored under another name than it came with.
  std::vector<std::string> renamed;
};

// Imports the chosen rosters of an exchange database into the suite database of the call
// (DMConn), owned by the module's owner. Each roster goes in with one transaction (the delete
// of a roster it replaces, its row, its cell rows); a failure rolls that roster back, says which
// roster and why through the UiHost, and stops, keeping the rosters imported before it.
//
// Names: a clash with a roster the owner holds asks "要覆盖吗?"; Yes replaces the owner's roster
// of that name with the lowest id, keeping that id; No, or a clash with another user's public
// roster, stores it under a new id as "name(id)". Another user's roster is never replaced.
ImportOutcome ImportRosters(const ExchangeDatabase& source, std::span<const int> mcids);

}  // namespace tolvaren::exchange
