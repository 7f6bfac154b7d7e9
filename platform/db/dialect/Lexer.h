#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DbError.h"

namespace tolvaren::db::dialect {

// A statement that is malformed or outside the dialect subset the layer translates. The message
// names the construct and where it stands in the statement.
class DialectError : public DbError {
 public:
  using DbError::DbError;
};

enum class TokenKind {
  End,
  Word,        // bare name or keyword; also #temp and @variable names
  QuotedName,  // [name] or "name"
  String,      // '..' or N'..' (text holds the value, quotes undone)
  Number,      // 12, 1.5, .5, 1e3
  Param,       // :Name (text holds Name)
  Symbol,      // ( ) , . ; + - * / % = < > <= >= <> != !< !> & | ^ ~
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;
  std::size_t pos = 0;  // byte offset in the statement
  bool national = false;

  bool IsSymbol(std::string_view s) const { return kind == TokenKind::Symbol && text == s; }
  // A bare word equal to `word` without ASCII case.
  bool IsWord(std::string_view word) const;
};

// Splits SQL Server text into tokens; comments (--, nested /* */) are dropped. Throws DialectError
// for an unterminated string, quoted name or comment, and for characters outside the dialect.
std::vector<Token> Tokenize(std::string_view sql);

// The statement text around a byte offset, for error messages.
std::string Near(std::string_view sql, std::size_t pos);

}  // namespace tolvaren::db::dialect
