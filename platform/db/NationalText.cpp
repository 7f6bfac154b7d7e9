/*
 * Rewrites a statement so that each string literal holding a byte above 127 goes out as N'..'. The
 * dialect lexer finds the literals; text between them is copied unchanged, and each chosen literal
 * is written anew as N plus a freshly quoted value. In an EXEC, each literal's value is first
 * rewritten the same way, recursively.
 */
#include "platform/db/NationalText.h"

#include <algorithm>

#include "platform/db/dialect/Lexer.h"

namespace tolvaren::db {

namespace {

bool HasNonAscii(std::string_view s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) > 127; });
}

// Byte offset just past the literal whose opening quote is at `quote`.
std::size_t LiteralEnd(std::string_view sql, std::size_t quote) {
  std::size_t i = quote + 1;
  while (i < sql.size()) {
    if (sql[i] == '\'') {
      // A doubled quote is an escaped quote inside the literal, not its end: in 'it''s' the scan
      // steps over the pair.
      if (i + 1 < sql.size() && sql[i + 1] == '\'') {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return sql.size();
}

std::string Quoted(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    // Doubles each quote, so it's becomes 'it''s'.
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

}  // namespace

std::string NationalLiterals(std::string_view sql) {
  // Without such a byte there is nothing to rewrite, so the lexer is not run.
  if (!HasNonAscii(sql)) return std::string(sql);
  std::vector<dialect::Token> tokens;
  try {
    tokens = dialect::Tokenize(sql);
  } catch (const dialect::DialectError&) {
    return std::string(sql);
  }
  const bool exec = !tokens.empty() && (tokens[0].IsWord("exec") || tokens[0].IsWord("execute"));
  std::string out;
  std::size_t copied = 0;
  for (const dialect::Token& t : tokens) {
    if (t.kind != dialect::TokenKind::String || !HasNonAscii(t.text)) continue;
    const std::string value = exec ? NationalLiterals(t.text) : t.text;
    // An N literal whose value is unchanged already reads right and is left as written.
    if (t.national && value == t.text) continue;
    // For N'..' the quote is one byte past the token start; copying resumes after the literal, so
    // its old N is replaced.
    const std::size_t quote = t.pos + (t.national ? 1 : 0);
    out.append(sql.substr(copied, t.pos - copied)).append("N").append(Quoted(value));
    copied = LiteralEnd(sql, quote);
  }
  out.append(sql.substr(copied));
  return out;
}

}  // namespace tolvaren::db
