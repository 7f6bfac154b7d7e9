#pragma once

#include <string>
#include <string_view>

// Case handling of the system: only ASCII letters fold; every other character, Chinese
// included, compares as it is.
namespace tolvaren::ascii {

constexpr char ToLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
constexpr char ToUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

std::string Lower(std::string_view s);
std::string Upper(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
// <0, 0, >0 comparing bytes after folding ASCII letters to lower case.
int CompareNoCase(std::string_view a, std::string_view b);
// Position of needle in haystack ignoring ASCII case, or npos.
std::size_t FindNoCase(std::string_view haystack, std::string_view needle, std::size_t from = 0);
bool StartsWithNoCase(std::string_view s, std::string_view prefix);

}  // namespace tolvaren::ascii
