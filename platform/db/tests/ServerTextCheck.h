#pragma once

// What a SQL Server would misread in a statement that the embedded store takes: a literal with
// a character outside ASCII written without N (a database of another collation stores "?"), and
// a date literal as yyyy-mm-dd, which a login of another date format reads day first. In an EXEC
// the literals are statements' parts in turn and are looked into.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/dialect/Lexer.h"

namespace tolvaren::db::testing {

inline bool DayOrderDependsOnLogin(std::string_view s) {
  // yyyy-m-d, optionally followed by a time.
  std::size_t i = 0, parts = 0;
  while (parts < 3) {
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (digits == 0 || (parts == 0 && digits != 4) || (parts > 0 && digits > 2)) return false;
    ++parts;
    if (parts < 3) {
      if (i >= s.size() || s[i] != '-') return false;
      ++i;
    }
  }
  return i == s.size() || s[i] == ' ';
}

inline void CollectServerTextFaults(std::string_view sql, std::vector<std::string>& faults) {
  std::vector<dialect::Token> tokens;
  try {
    tokens = dialect::Tokenize(sql);
  } catch (const dialect::DialectError&) {
    return;  // not a statement: the text of a literal that is a value
  }
  const bool exec = !tokens.empty() && (tokens[0].IsWord("exec") || tokens[0].IsWord("execute"));
  for (const dialect::Token& t : tokens) {
    if (t.kind != dialect::TokenKind::String) continue;
    const bool ascii = std::all_of(t.text.begin(), t.text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 128; });
    if (!ascii && !t.national) faults.push_back("non-ASCII literal without N: '" + t.text + "'");
    if (DayOrderDependsOnLogin(t.text)) faults.push_back("date literal: '" + t.text + "'");
    if (exec) CollectServerTextFaults(t.text, faults);
  }
}

inline std::vector<std::string> ServerTextFaults(std::string_view sql) {
  std::vector<std::string> faults;
  CollectServerTextFaults(sql, faults);
  return faults;
}

}  // namespace tolvaren::db::testing
