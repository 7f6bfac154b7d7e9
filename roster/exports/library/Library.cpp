// Load and unload of libTolvaren.so.
#include <cstdint>

#include "foundation/rights/Privilege.h"
#include "foundation/session/PublicVars.h"
#include "roster/sql/UnitSets.h"

namespace {

std::uint64_t savedApplicationHandle = 0;

__attribute__((constructor)) void OnLoad() {
  tolvaren::ResetPublicStrings();
  savedApplicationHandle = tolvaren::ApplicationHandle();
}

// Calls leave the host's window as the application handle; give the original back.
__attribute__((destructor)) void OnUnload() {
  tolvaren::ApplicationHandle() = savedApplicationHandle;
  tolvaren::FreePrivilege();
  tolvaren::FreeUnitSetIDs();
}

}  // namespace
