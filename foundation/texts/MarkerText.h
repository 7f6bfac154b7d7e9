#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The marker text: each parameter stands as "<~" name "=~" value "~>". Shared by
// TQXParamVarList and TvoStringVar; positions are 0-based byte offsets.
namespace tolvaren::marker {

inline constexpr std::string_view kStartMark = "<~";
inline constexpr std::string_view kEqualMark = "=~";
inline constexpr std::string_view kEndMark = "~>";

// "<~" + ASCII lower-case name + "=~".
std::string Key(std::string_view name);

struct Found {
  std::size_t start = 0;       // the key's "<~"
  std::size_t valueStart = 0;  // just after the key
  std::size_t end = 0;         // the closing "~>"
};

// The parameter's key and the first "~>" after the key. The search for "~>" starts at the end
// of the key, so a value that begins with ">" (as the comparisons ">" and ">=" do) is not cut
// at the key's own "~". A key followed by the same key before any "~>" is a parameter that
// lost its "~>"; the later key is taken. False when the key or its "~>" is missing.
bool Find(std::string_view text, std::string_view name, Found& found);

// The value; empty when the parameter is absent or incomplete.
std::optional<std::string> Value(std::string_view text, std::string_view name);

// True when name and value can be written so that they read back unchanged.
bool IsStorableName(std::string_view name);
bool IsStorableValue(std::string_view value);

// The lower-case names of the parameters whose value, as Value reads it, holds "<~" or "~>" and
// so cannot have been written by Set: a damaged text. Every key in the text is looked at, also
// one that Scan does not list because a damaged parameter before it runs over it. In text order,
// each name once.
std::vector<std::string> UnstorableNames(std::string_view text);

// Replaces the value in place, or appends a complete parameter at the end. Throws
// ParamTextError, leaving text unchanged, for a value holding "~>" or "<~" or a name holding
// any of the marks.
void Set(std::string& text, std::string_view name, std::string_view value);

// Removes the parameter from its "<~" through its "~>"; nothing when it is absent.
void Remove(std::string& text, std::string_view name);

struct Param {
  std::size_t start = 0;  // "<~"
  std::size_t end = 0;    // one past "~>"
  std::string name;
};

// The complete parameters in text order; the scan stops at the first incomplete one. A "<~"
// whose name would hold "<~" or "~>" starts no parameter.
std::vector<Param> Scan(std::string_view text);

}  // namespace tolvaren::marker
