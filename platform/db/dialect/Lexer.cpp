/*
 * Splits a SQL statement into a vector of tokens, each recording its byte offset, and finishes
 * with an extra token at the statement's end offset. Whitespace and comments are dropped, and
 * string and quoted-name escapes are resolved into the token text. Any lexical error throws
 * DialectError whose message ends with a short excerpt from Near.
 */
#include "platform/db/dialect/Lexer.h"

#include "platform/text/Ascii.h"

namespace tolvaren::db::dialect {

namespace {

// Bytes 0x80 and above count as name characters, so UTF-8 letters can appear in unquoted names.
bool IsNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#' || c == '@' ||
         c >= 0x80;
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// Only Word tokens match, so a quoted name or string spelled like a keyword never counts as that
// keyword.
bool Token::IsWord(std::string_view word) const {
  return kind == TokenKind::Word && ascii::EqualsNoCase(text, word);
}

// Takes up to 30 bytes from pos, then keeps going past UTF-8 continuation bytes (10xxxxxx). For
// example, if byte pos+30 is the second byte of a two-byte character, the excerpt becomes 31
// bytes.
std::string Near(std::string_view sql, std::size_t pos) {
  if (pos >= sql.size()) return "at the end of the statement";
  std::size_t end = pos;
  // Show a short piece, never cutting a UTF-8 sequence.
  while (end < sql.size() && end - pos < 30) ++end;
  while (end < sql.size() && (static_cast<unsigned char>(sql[end]) & 0xC0) == 0x80) ++end;
  return "near \"" + std::string(sql.substr(pos, end - pos)) + "\"";
}

std::vector<Token> Tokenize(std::string_view sql) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  auto fail = [&](const std::string& what, std::size_t at) -> void {
    throw DialectError(what + " " + Near(sql, at));
  };
  while (i < n) {
    const char c = sql[i];
    const auto uc = static_cast<unsigned char>(c);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    // The line comment stops before the newline, which the whitespace branch then consumes.
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const std::size_t start = i;
      int depth = 0;
      while (i < n) {
        if (sql[i] == '/' && i + 1 < n && sql[i + 1] == '*') {
          ++depth;
          i += 2;
        } else if (sql[i] == '*' && i + 1 < n && sql[i + 1] == '/') {
          i += 2;
          if (--depth == 0) break;
        } else {
          ++i;
        }
      }
      if (depth != 0) fail("unterminated comment", start);
      continue;
    }
    Token t;
    t.pos = i;
    // For N'...' the token's pos stays on the N, but i moves to the quote so the string branch
    // below handles it.
    if ((c == 'N' || c == 'n') && i + 1 < n && sql[i + 1] == '\'') {
      t.national = true;
      ++i;
    }
    if (sql[i] == '\'') {
      const std::size_t start = t.pos;
      ++i;
      std::string value;
      for (;;) {
        if (i >= n) fail("unterminated string literal", start);
        // A doubled quote is one literal quote, so 'it''s' yields it's.
        if (sql[i] == '\'') {
          if (i + 1 < n && sql[i + 1] == '\'') {
            value += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += sql[i++];
      }
      t.kind = TokenKind::String;
      t.text = std::move(value);
      tokens.push_back(std::move(t));
      continue;
    }
    // Both [name] and "name" use a doubled closing character as an escape, so [a]]b] yields a]b.
    if (c == '[' || c == '"') {
      const char close = c == '[' ? ']' : '"';
      ++i;
      std::string value;
      for (;;) {
        if (i >= n) fail("unterminated quoted name", t.pos);
        if (sql[i] == '\0') fail("NUL character in a quoted name", t.pos);
        if (sql[i] == close) {
          if (i + 1 < n && sql[i + 1] == close) {
            value += close;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += sql[i++];
      }
      if (value.empty()) fail("empty quoted name", t.pos);
      t.kind = TokenKind::QuotedName;
      t.text = std::move(value);
      tokens.push_back(std::move(t));
      continue;
    }
    if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(sql[i + 1]))) {
      const std::size_t start = i;
      while (i < n && IsDigit(sql[i])) ++i;
      if (i < n && sql[i] == '.') {
        ++i;
        while (i < n && IsDigit(sql[i])) ++i;
      }
      // The exponent is taken only when digits follow. In "1e" the e stays unread and the check
      // below rejects it as malformed, while "1e+5" is one token.
      if (i < n && (sql[i] == 'e' || sql[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (sql[j] == '+' || sql[j] == '-')) ++j;
        if (j < n && IsDigit(sql[j])) {
          i = j;
          while (i < n && IsDigit(sql[i])) ++i;
        }
      }
      // Text right after a number is rejected, except # or @, which begin a separate Word token.
      if (i < n && IsNameStart(static_cast<unsigned char>(sql[i])) && sql[i] != '#' &&
          sql[i] != '@') {
        fail("malformed number", start);
      }
      t.kind = TokenKind::Number;
      // Number text keeps the source spelling, such as ".5" or "1E3".
      t.text = std::string(sql.substr(start, i - start));
      tokens.push_back(std::move(t));
      continue;
    }
    if (IsNameStart(uc)) {
      const std::size_t start = i;
      while (i < n && IsNameChar(static_cast<unsigned char>(sql[i]))) ++i;
      t.kind = TokenKind::Word;
      t.text = std::string(sql.substr(start, i - start));
      tokens.push_back(std::move(t));
      continue;
    }
    if (c == ':' && i + 1 < n && IsNameStart(static_cast<unsigned char>(sql[i + 1]))) {
      // The parameter text leaves out the colon, while pos still points at it.
      const std::size_t start = ++i;
      while (i < n && IsNameChar(static_cast<unsigned char>(sql[i]))) ++i;
      t.kind = TokenKind::Param;
      t.text = std::string(sql.substr(start, i - start));
      tokens.push_back(std::move(t));
      continue;
    }
    // Two-character operators are tried before single characters so "<=" is not split into "<" and
    // "=". Near the end, substr returns a shorter piece that cannot match.
    static constexpr std::string_view kTwo[] = {"<=", ">=", "<>", "!=", "!<", "!>"};
    bool two = false;
    for (auto s : kTwo) {
      if (sql.substr(i, 2) == s) {
        t.kind = TokenKind::Symbol;
        t.text = std::string(s);
        i += 2;
        two = true;
        break;
      }
    }
    if (two) {
      tokens.push_back(std::move(t));
      continue;
    }
    static constexpr std::string_view kOne = "(),.;+-*/%=<>&|^~";
    if (kOne.find(c) != std::string_view::npos) {
      t.kind = TokenKind::Symbol;
      t.text = std::string(1, c);
      ++i;
      tokens.push_back(std::move(t));
      continue;
    }
    // Any other character, including a lone '!' or '?', is rejected.
    fail("unexpected character", i);
  }
  Token end;
  end.pos = n;
  tokens.push_back(end);
  return tokens;
}

}  // namespace tolvaren::db::dialect
