#pragma once

#include <string>
#include <string_view>

#include "platform/text/Blanks.h"

namespace tolvaren {

// An SQL string literal: value in single quotes, inner single quotes doubled.
std::string SqlQuote(std::string_view value);
bool IsBlank(std::string_view s);

}  // namespace tolvaren
