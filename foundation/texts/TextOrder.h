#pragma once

#include <string>
#include <string_view>
#include <vector>

// The order of "sorted without regard to case" lists: ASCII letters folded, everything else by
// its code page 936 bytes (Chinese in code page order).
namespace tolvaren {

// A byte string whose plain byte order is that order. Never throws: bytes that are no valid
// UTF-8 sort after every character, by their value.
std::string TextSortKey(std::string_view text);

int CompareTextNoCase(std::string_view a, std::string_view b);

// Stable sort in that order.
void SortTextNoCase(std::vector<std::string>& items);

}  // namespace tolvaren
