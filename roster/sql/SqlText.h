#pragma once

#include <string>
#include <string_view>

namespace tolvaren {

// An SQL string literal: value in single quotes, inner single quotes doubled.
std::string SqlQuote(std::string_view value);
// Without the characters of code 32 and below at either end.
std::string TrimBlanks(std::string_view s);
bool IsBlank(std::string_view s);

}  // namespace tolvaren
