/*
 * Two small SQL text helpers: a quoted literal built through Enclosed, and a blank test through
 * TrimBlanks.
 */
#include "roster/sql/SqlText.h"

#include "platform/text/Enclose.h"
namespace tolvaren {

std::string SqlQuote(std::string_view value) {
  return Enclosed(value, '\'', '\'');
}

bool IsBlank(std::string_view s) {
  return TrimBlanks(s).empty();
}

}  // namespace tolvaren
