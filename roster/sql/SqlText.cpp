#include "roster/sql/SqlText.h"

#include "platform/text/Enclose.h"
namespace tolvaren {

namespace {

bool IsBlankChar(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

std::string SqlQuote(std::string_view value) {
  return Enclosed(value, '\'', '\'');
}

std::string TrimBlanks(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && IsBlankChar(s[begin])) ++begin;
  while (end > begin && IsBlankChar(s[end - 1])) --end;
  return std::string(s.substr(begin, end - begin));
}

bool IsBlank(std::string_view s) {
  for (char c : s)
    if (!IsBlankChar(c)) return false;
  return true;
}

}  // namespace tolvaren
