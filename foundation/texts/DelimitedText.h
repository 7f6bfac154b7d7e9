#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvaren {

// The items of a comma-delimited text as the Name=Value lists read it: an item may be in double
// quotes (inner quotes doubled); outside quotes a blank or a control character also ends an
// item. A comma at the very end adds an empty item.
std::vector<std::string> SplitDelimitedText(std::string_view text);
// The delimited text of a list: items joined by ",", an item that holds a blank, a control
// character, a comma or a double quote (or is empty) in double quotes with inner quotes doubled.
// SplitDelimitedText reads it back.
std::string JoinDelimitedText(const std::vector<std::string>& items);

}  // namespace tolvaren
