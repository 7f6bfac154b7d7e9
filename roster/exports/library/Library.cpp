// Load and unload of libTolvaren.so.
#include <cstdint>

#include "foundation/session/PublicVars.h"

namespace {

std::uint64_t savedApplicationHandle = 0;

__attribute__((constructor)) void OnLoad() {
  tolvaren::ResetPublicStrings();
  savedApplicationHandle = tolvaren::ApplicationHandle();
}

// Calls leave the host's window as the application handle; give the original back. The rights
// and the unit-set cache free themselves with their statics: the library may stay loaded after
// dlclose (a thread-local cache pins it) and then runs this after those statics are gone.
__attribute__((destructor)) void OnUnload() {
  tolvaren::ApplicationHandle() = savedApplicationHandle;
}

}  // namespace
