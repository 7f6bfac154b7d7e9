#include "foundation/session/SearchType.h"

#include <limits>

#include "foundation/texts/QXParamVarList.h"

namespace tolvaren {

std::uint8_t GetSearchType(std::string_view text, std::uint8_t defaultValue) {
  // A value no byte can hold must not wrap into another search type.
  constexpr int kAbsent = std::numeric_limits<int>::min();
  const int value = TQXParamVarList(text).GetInteger("SearchType", kAbsent);
  if (value < 0 || value > 255) return defaultValue;
  return static_cast<std::uint8_t>(value);
}

}  // namespace tolvaren
