#pragma once

#include <cstdint>
#include <string_view>

namespace tolvaren {

// The integer marker parameter "SearchType" of a condition text; defaultValue when it is absent,
// not a number, or outside a byte's range.
std::uint8_t GetSearchType(std::string_view text, std::uint8_t defaultValue);

}  // namespace tolvaren
