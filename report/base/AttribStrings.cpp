/*
 * Keeps an ordered list of name and value pairs that is looked up by name without regard to ASCII
 * case. GetValue and SetValue compare lower-cased names, and SetValue appends a pair under the
 * lower-cased name when no name matches. Strings and SetStrings turn the whole list into
 * "name=value" lines and back. TReportMacro starts with four macro entries, and page and page
 * count are preset to "1".
 */
#include "report/base/AttribStrings.h"

#include "platform/text/Ascii.h"

namespace tolvaren {

void TAttribStrings::GetItem(int index, std::string& name, std::string& value) const {
  // An index out of range leaves name and value as they were.
  if (index < 0 || index >= Count()) return;
  name = items_[static_cast<std::size_t>(index)].first;
  value = items_[static_cast<std::size_t>(index)].second;
}

std::string TAttribStrings::GetValue(std::string_view name, std::string_view defaultValue) const {
  const std::string key = ascii::Lower(name);
  for (const auto& [itemName, value] : items_)
    if (ascii::Lower(itemName) == key) return value;
  return std::string(defaultValue);
}

void TAttribStrings::SetValue(std::string_view name, std::string_view value) {
  const std::string key = ascii::Lower(name);
  for (auto& [itemName, itemValue] : items_) {
    if (ascii::Lower(itemName) == key) {
      itemValue = value;
      return;
    }
  }
  items_.emplace_back(key, std::string(value));
}

std::vector<std::string> TAttribStrings::Strings() const {
  std::vector<std::string> lines;
  for (const auto& [name, value] : items_) lines.push_back(name + "=" + value);
  return lines;
}

void TAttribStrings::SetStrings(const std::vector<std::string>& lines) {
  items_.clear();
  for (const auto& line : lines) {
    // The line splits at its first '=', so "a=b=c" gives name "a" and value "b=c". A line without
    // '=' becomes a name with an empty value. Names are stored as read and are not lower-cased.
    const auto eq = line.find('=');
    if (eq == std::string::npos)
      items_.emplace_back(line, std::string());
    else
      items_.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
}

TReportMacro::TReportMacro() {
  items_ = {{std::string(kDate), ""},
            {std::string(kTime), ""},
            {std::string(kPage), "1"},
            {std::string(kPageCount), "1"}};
}

}  // namespace tolvaren
