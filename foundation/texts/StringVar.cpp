/*
 * Reads and writes typed parameters of the marker text held in text_, always through marker::Value
 * and marker::Set. Each getter returns its default both when the name is absent and when the
 * stored text does not convert. Each setter turns its value into text and writes it through
 * SetStr, so every setter shares SetStr's ParamTextError rule.
 */
#include "foundation/texts/StringVar.h"

#include "foundation/texts/MarkerText.h"
#include "foundation/texts/NumberText.h"

namespace tolvaren {

std::string TvoStringVar::GetStr(std::string_view name, std::string_view defaultValue) const {
  return marker::Value(text_, name).value_or(std::string(defaultValue));
}

void TvoStringVar::SetStr(std::string_view name, std::string_view value) {
  marker::Set(text_, name, value);
}

std::int64_t TvoStringVar::GetInt64(std::string_view name, std::int64_t defaultValue) const {
  const auto value = marker::Value(text_, name);
  // A missing name and a stored value that TryStrToInt64 rejects both give defaultValue, so a
  // caller cannot tell the two apart.
  return value ? TryStrToInt64(*value).value_or(defaultValue) : defaultValue;
}

void TvoStringVar::SetInt64(std::string_view name, std::int64_t value) {
  SetStr(name, std::to_string(value));
}

int TvoStringVar::GetInt(std::string_view name, int defaultValue) const {
  const auto value = marker::Value(text_, name);
  return value ? TryStrToInt(*value).value_or(defaultValue) : defaultValue;
}

void TvoStringVar::SetInt(std::string_view name, int value) {
  SetStr(name, std::to_string(value));
}

bool TvoStringVar::GetBool(std::string_view name, bool defaultValue) const {
  const auto value = marker::Value(text_, name);
  // A name that is present but empty, or holds "0" or "yes", reads as false rather than as
  // defaultValue.
  return value ? *value == "1" : defaultValue;
}

void TvoStringVar::SetBool(std::string_view name, bool value) {
  SetStr(name, BoolToStr(value));
}

}  // namespace tolvaren
