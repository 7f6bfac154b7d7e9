/*
 * Caches the case-insensitively sorted unit set codes from SetTable on first use and drops them in
 * FreeUnitSetIDs. Both use the same function-local static.
 */
#include "roster/sql/UnitSets.h"

#include <optional>

#include "foundation/session/DMConn.h"
#include "foundation/texts/TextOrder.h"

namespace tolvaren {

namespace {

std::optional<std::vector<std::string>>& Cache() {
  static std::optional<std::vector<std::string>> cache;
  return cache;
}

}  // namespace

const std::vector<std::string>& UnitSetIDs() {
  auto& cache = Cache();
  // An empty result is cached too, because the optional then holds an empty vector; only
  // FreeUnitSetIDs forces a new query.
  if (!cache) {
    std::vector<std::string> ids;
    auto rows = DMConn().Connection().Query("Select SetID From SetTable where DBType = '2'");
    while (rows->Next()) ids.push_back(rows->Value(0).AsText());
    SortTextNoCase(ids);
    cache = std::move(ids);
  }
  return *cache;
}

void FreeUnitSetIDs() {
  Cache().reset();
}

}  // namespace tolvaren
