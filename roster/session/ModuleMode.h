#pragma once

#include <cstdint>
#include <string>

namespace tolvaren {

// The process-wide module mode: 0 at load, 1 after a "PX" export, 2 after a "ZP" export, never
// reset. In modes 1 and 2 roster rows and text parameters belong to a fixed owner instead of the
// operator, and saved rosters are never public.
enum class ModuleMode : std::uint8_t { Roster = 0, PX = 1, ZP = 2 };

ModuleMode CurrentModuleMode();
void SetModuleMode(ModuleMode mode);

// "PXDavirEzozuzoUser", "ZPDavirEzozuzoUser", or the operator name in mode 0.
std::string ModuleOwnerName();

}  // namespace tolvaren
