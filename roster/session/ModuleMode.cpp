/*
 * Keeps the process-wide module mode in a function-local static that starts as Roster, lets
 * callers read and set it, and maps it to the name that owns roster rows.
 */
#include "roster/session/ModuleMode.h"

#include "foundation/session/PublicVars.h"

namespace tolvaren {

namespace {

ModuleMode& Mode() {
  static ModuleMode mode = ModuleMode::Roster;
  return mode;
}

}  // namespace

ModuleMode CurrentModuleMode() { return Mode(); }
void SetModuleMode(ModuleMode mode) { Mode() = mode; }

std::string ModuleOwnerName() {
  switch (Mode()) {
    case ModuleMode::PX:
      return "PXDavirEzozuzoUser";
    case ModuleMode::ZP:
      return "ZPDavirEzozuzoUser";
    default:
      return Pub().UserName;
  }
}

}  // namespace tolvaren
