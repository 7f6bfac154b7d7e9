/*
 * Keeps all parameters as one marker text in text_ and leaves parsing and editing to the marker
 * functions: Find and Value for lookups, Scan for names, Set and Remove for changes. Unlike the
 * Name=Value list, an empty value is stored rather than deleting the parameter.
 */
#include "foundation/texts/QXParamVarList.h"

#include "foundation/texts/MarkerText.h"
#include "foundation/texts/NumberText.h"
#include "foundation/texts/TextOrder.h"

namespace tolvaren {

bool TQXParamVarList::FindParam(std::string_view name, std::size_t& startPos,
                                std::size_t& endPos) const {
  marker::Found found;
  if (!marker::Find(text_, name, found)) return false;
  startPos = found.start;
  endPos = found.end;
  return true;
}

std::vector<std::string> TQXParamVarList::GetNames() const {
  std::vector<std::string> names;
  // Scan can take a damaged parameter as running over a later key, so a name that GetString still
  // finds may be missing from this list.
  for (auto& param : marker::Scan(text_)) names.push_back(std::move(param.name));
  if (names.size() > 1) SortTextNoCase(names);
  return names;
}

std::string TQXParamVarList::GetString(std::string_view name, std::string_view defaultValue) const {
  return marker::Value(text_, name).value_or(std::string(defaultValue));
}

// The typed getters hand back an absent parameter's default as it is rather than through its
// text, which would round it.
int TQXParamVarList::GetInteger(std::string_view name, int defaultValue) const {
  const auto value = marker::Value(text_, name);
  return value ? TryStrToInt(*value).value_or(defaultValue) : defaultValue;
}

bool TQXParamVarList::GetBoolean(std::string_view name, bool defaultValue) const {
  const auto value = marker::Value(text_, name);
  // Only the exact text "1" is true; a present "0", "True" or any other text gives false, not the
  // default.
  return value ? *value == "1" : defaultValue;
}

DateTime TQXParamVarList::GetDateTime(std::string_view name, DateTime defaultValue) const {
  const auto value = marker::Value(text_, name);
  return value ? TryStrToDate(*value).value_or(defaultValue) : defaultValue;
}

double TQXParamVarList::GetFloat(std::string_view name, double defaultValue) const {
  const auto value = marker::Value(text_, name);
  return value ? TryStrToFloat(*value).value_or(defaultValue) : defaultValue;
}

bool TQXParamVarList::Exists(std::string_view name) const {
  marker::Found found;
  return marker::Find(text_, name, found);
}

void TQXParamVarList::SetString(std::string_view name, std::string_view value) {
  // Set writes the key in ASCII lower case and throws ParamTextError, leaving text_ unchanged, for
  // a name or value holding the marks. An empty value is stored as "<~name=~~>".
  marker::Set(text_, name, value);
}

void TQXParamVarList::SetInteger(std::string_view name, int value) {
  SetString(name, std::to_string(value));
}

void TQXParamVarList::SetBoolean(std::string_view name, bool value) {
  SetString(name, BoolToStr(value));
}

void TQXParamVarList::SetDateTime(std::string_view name, DateTime value) {
  SetString(name, DateToStr(value));
}

void TQXParamVarList::SetFloat(std::string_view name, double value) {
  SetString(name, FloatToStr(value));
}

void TQXParamVarList::Delete(std::string_view name) {
  marker::Remove(text_, name);
}

void TQXParamVarList::Compact() {
  std::string compact;
  // Keeps each complete parameter and drops everything around them, so "x<~a=~1~>y<~b=~2" becomes
  // "<~a=~1~>".
  for (const auto& param : marker::Scan(text_))
    compact.append(text_, param.start, param.end - param.start);
  text_ = std::move(compact);
}

bool TQXParamVarList::CanStore(std::string_view value) {
  // Checks only the value; SetString checks the name through marker::Set.
  return marker::IsStorableValue(value);
}

}  // namespace tolvaren
