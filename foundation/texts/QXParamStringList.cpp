/*
 * Keeps named settings as a vector of "name=value" strings and converts it to and from a delimited
 * text. Every lookup goes through IndexOfName, a linear scan that compares the part before the
 * first "=" without regard to ASCII case and takes the first match. As a result, a name that a
 * text holds twice is shadowed by its first entry. The typed setters format values with the shared
 * number and date forms and all go through SetString. The typed getters read through Value and
 * fall back to the default on any text that does not parse.
 */
#include "foundation/texts/QXParamStringList.h"

#include "foundation/texts/DelimitedText.h"
#include "foundation/texts/NumberText.h"
#include "foundation/texts/ParamTextError.h"
#include "foundation/texts/TextOrder.h"
#include "platform/text/Ascii.h"

namespace tolvaren {

namespace {

// An entry that starts with "=" also yields an empty name, so SetText drops it just like an entry
// with no "=".
std::string_view NamePart(std::string_view entry) {
  const std::size_t equal = entry.find('=');
  return equal == std::string_view::npos ? std::string_view{} : entry.substr(0, equal);
}

}  // namespace

void TQXParamStringList::SetText(std::string_view text) {
  std::vector<std::string> entries = SplitDelimitedText(text);
  // This keeps every entry holding "=" after a non-empty name; the empty item left by a trailing
  // comma goes here too.
  std::erase_if(entries, [](const std::string& e) { return NamePart(e).empty(); });
  entries_ = std::move(entries);
}

std::string TQXParamStringList::GetText() const {
  // Entries always hold "=", so none is empty: the delimited text quotes exactly the entries
  // holding a blank, a control character, a quote or a comma.
  return JoinDelimitedText(entries_);
}

std::vector<std::string> TQXParamStringList::GetNames() const {
  std::vector<std::string> names;
  for (const auto& entry : entries_)
    if (const auto name = NamePart(entry); !name.empty()) names.emplace_back(name);
  // Names are listed as written, so a text that held the same name twice lists it twice.
  if (names.size() > 1) SortTextNoCase(names);
  return names;
}

std::ptrdiff_t TQXParamStringList::IndexOfName(std::string_view name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::string_view entry = entries_[i];
    const std::size_t equal = entry.find('=');
    if (equal != std::string_view::npos && ascii::EqualsNoCase(entry.substr(0, equal), name))
      return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

std::string TQXParamStringList::GetString(std::string_view name,
                                          std::string_view defaultValue) const {
  return Value(name).value_or(std::string(defaultValue));
}

std::optional<std::string> TQXParamStringList::Value(std::string_view name) const {
  const std::ptrdiff_t i = IndexOfName(name);
  if (i < 0) return std::nullopt;
  const std::string& entry = entries_[static_cast<std::size_t>(i)];
  // Only the first "=" separates, so "a=b=c" reads as name "a" with value "b=c".
  return entry.substr(entry.find('=') + 1);
}

// The typed getters hand back an absent parameter's default as it is rather than through its
// text, which would round it.
int TQXParamStringList::GetInteger(std::string_view name, int defaultValue) const {
  const auto value = Value(name);
  return value ? TryStrToInt(*value).value_or(defaultValue) : defaultValue;
}

bool TQXParamStringList::GetBoolean(std::string_view name, bool defaultValue) const {
  const auto value = Value(name);
  if (!value) return defaultValue;
  // Integers are tried first, so " 5" is true and "0" is false. A text that is neither an integer
  // nor "True"/"False" gives the default, not false.
  if (const auto number = TryStrToInt(*value)) return *number != 0;
  if (ascii::EqualsNoCase(*value, "True")) return true;
  if (ascii::EqualsNoCase(*value, "False")) return false;
  return defaultValue;
}

DateTime TQXParamStringList::GetDateTime(std::string_view name, DateTime defaultValue) const {
  const auto value = Value(name);
  return value ? TryStrToDateTime(*value).value_or(defaultValue) : defaultValue;
}

double TQXParamStringList::GetFloat(std::string_view name, double defaultValue) const {
  const auto value = Value(name);
  return value ? TryStrToFloat(*value).value_or(defaultValue) : defaultValue;
}

bool TQXParamStringList::Exists(std::string_view name) const {
  return IndexOfName(name) >= 0;
}

void TQXParamStringList::SetString(std::string_view name, std::string_view value) {
  if (name.find('=') != std::string_view::npos)
    throw ParamTextError(std::string(name) + " 中包含了 = 号");
  if (name.empty()) throw ParamTextError("参数名为空");
  const std::ptrdiff_t i = IndexOfName(name);
  // An empty value is never stored: it deletes the first matching entry, after which Exists is
  // false and GetString returns the default.
  if (value.empty()) {
    if (i >= 0) entries_.erase(entries_.begin() + i);
    return;
  }
  std::string entry = std::string(name) + '=' + std::string(value);
  if (i >= 0) {
    // Replacing keeps the entry's position but writes the name as now given, so SetString("A",
    // "1") on "a=0" leaves "A=1".
    entries_[static_cast<std::size_t>(i)] = std::move(entry);
  } else {
    entries_.push_back(std::move(entry));
  }
}

void TQXParamStringList::SetInteger(std::string_view name, int value) {
  SetString(name, std::to_string(value));
}

void TQXParamStringList::SetBoolean(std::string_view name, bool value) {
  SetString(name, BoolToStr(value));
}

void TQXParamStringList::SetDateTime(std::string_view name, DateTime value) {
  SetString(name, DateTimeToStampStr(value));
}

void TQXParamStringList::SetFloat(std::string_view name, double value) {
  SetString(name, FloatToStr(value));
}

void TQXParamStringList::Delete(std::string_view name) {
  // Only the first entry with that name is removed, so a duplicate read from a text then becomes
  // visible.
  if (const std::ptrdiff_t i = IndexOfName(name); i >= 0) entries_.erase(entries_.begin() + i);
}

void TQXParamStringList::Compact() {
  std::erase_if(entries_, [](const std::string& e) { return e.empty(); });
}

}  // namespace tolvaren
