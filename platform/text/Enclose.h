#pragma once

#include <string>
#include <string_view>

namespace tolvaren {

// The text between open and close, each close inside it doubled: a SQL literal 'O''Brien', a
// bracketed name [a]]b], an ODBC connection value {p}}w}.
inline std::string Enclosed(std::string_view text, char open, char close) {
  std::string out(1, open);
  out.reserve(text.size() + 2);
  for (char c : text) {
    out += c;
    if (c == close) out += close;
  }
  return out + close;
}

}  // namespace tolvaren
