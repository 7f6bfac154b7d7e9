#include "foundation/texts/MarkerText.h"

#include <algorithm>

#include "foundation/texts/ParamTextError.h"
#include "platform/text/Ascii.h"

namespace tolvaren::marker {

namespace {

bool HoldsMark(std::string_view s) {
  return s.find(kStartMark) != std::string_view::npos ||
         s.find(kEqualMark) != std::string_view::npos || s.find(kEndMark) != std::string_view::npos;
}

}  // namespace

std::string Key(std::string_view name) {
  std::string key(kStartMark);
  key += ascii::Lower(name);
  key += kEqualMark;
  return key;
}

bool Find(std::string_view text, std::string_view name, Found& found) {
  const std::string key = Key(name);
  std::size_t start = text.find(key);
  while (start != std::string_view::npos) {
    const std::size_t end = text.find(kEndMark, start + key.size());
    if (end == std::string_view::npos) return false;
    // The same key again before this "~>": this one lost its "~>", and a later SetString has
    // appended the parameter anew. The later one holds the value.
    const std::size_t again = text.find(key, start + 1);
    if (again != std::string_view::npos && again < end) {
      start = again;
      continue;
    }
    found = {start, start + key.size(), end};
    return true;
  }
  return false;
}

std::optional<std::string> Value(std::string_view text, std::string_view name) {
  Found found;
  if (!Find(text, name, found)) return std::nullopt;
  return std::string(text.substr(found.valueStart, found.end - found.valueStart));
}

bool IsStorableName(std::string_view name) {
  return !HoldsMark(name);
}

bool IsStorableValue(std::string_view value) {
  return value.find(kStartMark) == std::string_view::npos &&
         value.find(kEndMark) == std::string_view::npos;
}

std::vector<std::string> UnstorableNames(std::string_view text) {
  std::vector<std::string> names;
  std::vector<std::string> seen;
  for (std::size_t start = text.find(kStartMark); start != std::string_view::npos;
       start = text.find(kStartMark, start + 1)) {
    const std::size_t nameStart = start + kStartMark.size();
    const std::size_t equal = text.find(kEqualMark, nameStart);
    if (equal == std::string_view::npos) break;
    const std::string name(text.substr(nameStart, equal - nameStart));
    // Value looks keys up in lower case: a key written otherwise is never read.
    if (HoldsMark(name) || ascii::Lower(name) != name) continue;
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
    seen.push_back(name);
    if (const auto value = Value(text, name); value && !IsStorableValue(*value))
      names.push_back(name);
  }
  return names;
}

void Set(std::string& text, std::string_view name, std::string_view value) {
  if (!IsStorableName(name))
    throw ParamTextError("参数名 " + std::string(name) + " 中包含了 <~、=~ 或 ~>");
  if (!IsStorableValue(value))
    throw ParamTextError("参数 " + std::string(name) + " 的值中包含了 <~ 或 ~>");
  Found found;
  if (Find(text, name, found)) {
    text.replace(found.valueStart, found.end - found.valueStart, value);
  } else {
    text += Key(name);
    text += value;
    text += kEndMark;
  }
}

void Remove(std::string& text, std::string_view name) {
  Found found;
  if (Find(text, name, found)) text.erase(found.start, found.end + kEndMark.size() - found.start);
}

std::vector<Param> Scan(std::string_view text) {
  std::vector<Param> params;
  std::size_t start = text.find(kStartMark);
  while (start != std::string_view::npos) {
    const std::size_t equal = text.find(kEqualMark, start + kStartMark.size());
    if (equal == std::string_view::npos) break;
    const std::size_t end = text.find(kEndMark, equal + kEqualMark.size());
    if (end == std::string_view::npos) break;
    const std::size_t nameStart = start + kStartMark.size();
    const std::string_view name = text.substr(nameStart, equal - nameStart);
    // A name holding a mark was never written by Set: this "<~" is plain text (or a parameter
    // that lost its "=~"), and the parameter, if any, starts at a later "<~". Taking it as a
    // name would swallow the parameters up to the next "=~".
    if (name.find(kStartMark) != std::string_view::npos ||
        name.find(kEndMark) != std::string_view::npos) {
      start = text.find(kStartMark, start + 1);
      continue;
    }
    params.push_back({start, end + kEndMark.size(), std::string(name)});
    start = text.find(kStartMark, end + kEndMark.size());
  }
  return params;
}

}  // namespace tolvaren::marker
