#pragma once

#include <string>
#include <string_view>

#include "foundation/session/HostRecords.h"

// Counted UTF-16 strings of the host boundary, converted to and from UTF-8 once there.
namespace tolvaren::wide {

// UTF-8 of a counted wide string; null reads as empty. Throws TextError on broken UTF-16.
std::string Read(const char16_t* characters);

// A new counted wide string allocated with malloc (count, characters, a 0 character). The host
// frees it with TolvarenFreeString of the public header.
char16_t* Allocate(std::string_view utf8);

// Frees a string made by Allocate; null is ignored.
void Free(char16_t* characters);

}  // namespace tolvaren::wide
