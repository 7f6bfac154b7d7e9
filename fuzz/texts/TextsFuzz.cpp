// The two parameter text forms on arbitrary text and arbitrary names and values:
//   - reading any text never fails, and the Name=Value list writes what it read so that it
//     reads back to the same entries;
//   - every name and value a list accepts reads back as written, from a fresh list and from a
//     list set within the arbitrary text; a name or value it refuses raises ParamTextError and
//     leaves the text unchanged;
//   - setting one parameter in a marker text that is not damaged changes no other.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/texts/MarkerText.h"
#include "foundation/texts/ParamTextError.h"
#include "foundation/texts/QXParamStringList.h"
#include "foundation/texts/QXParamVarList.h"
#include "platform/text/Ascii.h"

namespace {

using tolvaren::TQXParamStringList;
using tolvaren::TQXParamVarList;
namespace ascii = tolvaren::ascii;

#define Check(ok)                                                     \
  do {                                                                \
    if (!(ok)) {                                                      \
      std::fprintf(stderr, "failed at line %d: %s\n", __LINE__, #ok); \
      std::abort();                                                   \
    }                                                                 \
  } while (false)

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Every parameter the marker text holds, by lower-case name, as read.
std::map<std::string, std::string> MarkerValues(const TQXParamVarList& list) {
  std::map<std::string, std::string> values;
  for (const auto& name : list.GetNames()) {
    const std::string key = ascii::Lower(name);
    if (list.Exists(key)) values[key] = list.GetString(key, "");
  }
  return values;
}

void MarkerSet(TQXParamVarList& list, const std::string& name, const std::string& value,
               std::map<std::string, std::string>& expected) {
  const bool storable =
      tolvaren::marker::IsStorableName(name) && tolvaren::marker::IsStorableValue(value);
  const std::string before = list.GetText();
  try {
    list.SetString(name, value);
  } catch (const tolvaren::ParamTextError&) {
    Check(!storable && list.GetText() == before);
    return;
  }
  Check(storable);
  Check(list.GetString(name, "\x01") == value);
  expected[ascii::Lower(name)] = value;
}

void Marker(const std::string& text, const Pairs& pairs) {
  TQXParamVarList found(text);
  (void)found.GetNames();
  for (const auto& [name, value] : pairs) {
    (void)found.GetInteger(name, 7);
    (void)found.GetFloat(name, 7);
    (void)found.GetBoolean(name, true);
    (void)found.GetDateTime(name, {});
  }

  // Written from scratch: what was read, then the pairs.
  const auto read = MarkerValues(found);
  TQXParamVarList fresh;
  std::map<std::string, std::string> expected;
  for (const auto& [name, value] : read) MarkerSet(fresh, name, value, expected);
  for (const auto& [name, value] : pairs) MarkerSet(fresh, name, value, expected);
  const TQXParamVarList back(fresh.GetText());
  Check(MarkerValues(back) == expected);

  // Set within the text as found.
  // Clean: no damaged value, and every "<~" starts a parameter. In a damaged text a parameter
  // that lost its "~>" takes in whatever is appended after it; that is the form's limit.
  std::size_t marks = 0;
  for (auto at = text.find("<~"); at != std::string::npos; at = text.find("<~", at + 1)) ++marks;
  const bool clean = tolvaren::marker::UnstorableNames(text).empty() &&
                     marks == tolvaren::marker::Scan(text).size();
  TQXParamVarList within(text);
  std::map<std::string, std::string> after = read;
  for (const auto& [name, value] : pairs) {
    MarkerSet(within, name, value, after);
    if (clean) Check(MarkerValues(within) == after);
  }
  TQXParamVarList compact(within.GetText());
  compact.Compact();
  if (clean) Check(MarkerValues(compact) == after);
}

void NameValue(const std::string& text, const Pairs& pairs) {
  TQXParamStringList list(text);
  for (const auto& [name, value] : pairs) {
    (void)list.GetInteger(name, 7);
    (void)list.GetFloat(name, 7);
    (void)list.GetBoolean(name, true);
    (void)list.GetDateTime(name, {});
  }
  const std::string written = list.GetText();
  const TQXParamStringList back(written);
  Check(back.Entries() == list.Entries());
  Check(back.GetText() == written);

  TQXParamStringList fresh;
  std::map<std::string, std::string> expected;
  for (const auto& [name, value] : pairs) {
    const std::string before = fresh.GetText();
    try {
      fresh.SetString(name, value);
    } catch (const tolvaren::ParamTextError&) {
      Check((name.empty() || name.find('=') != std::string::npos) && fresh.GetText() == before);
      continue;
    }
    if (value.empty()) {
      expected.erase(ascii::Lower(name));
    } else {
      expected[ascii::Lower(name)] = value;
    }
  }
  const TQXParamStringList reread(fresh.GetText());
  Check(reread.Entries() == fresh.Entries());
  std::map<std::string, std::string> got;
  for (const auto& name : reread.GetNames()) got[ascii::Lower(name)] = reread.GetString(name, "");
  Check(got == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string text = in.ConsumeRandomLengthString(4096);
  Pairs pairs;
  while (in.remaining_bytes() > 0 && pairs.size() < 8) {
    std::string name = in.ConsumeRandomLengthString(64);
    std::string value = in.ConsumeRandomLengthString(256);
    pairs.emplace_back(std::move(name), std::move(value));
  }
  Marker(text, pairs);
  NameValue(text, pairs);
  return 0;
}
