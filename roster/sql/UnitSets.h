#pragma once

#include <string>
#include <vector>

namespace tolvaren {

// The codes of the unit sets (SetTable rows of DBType '2'), read on first use through the call's
// data module and kept, sorted without regard to case, until FreeUnitSetIDs.
const std::vector<std::string>& UnitSetIDs();
// Forgets the list (module shutdown); the next use reads it again.
void FreeUnitSetIDs();

}  // namespace tolvaren
