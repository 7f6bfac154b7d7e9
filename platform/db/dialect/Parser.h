#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/db/dialect/Ast.h"
#include "platform/db/dialect/Lexer.h"

namespace tolvaren::db::dialect {

// Which function calls the parser takes: those the embedded database runs, or any (for text
// that goes to a real server unchanged and is only checked).
enum class FunctionNames { Known, Any };

// Parses one SQL Server statement of the subset (a trailing ";" is allowed, a second statement
// is not). Throws DialectError naming the construct that is malformed or not supported.
Statement ParseStatement(std::string_view sql, FunctionNames functions = FunctionNames::Known);
// The same on the tokens of sql.
Statement ParseTokens(std::string_view sql, std::vector<Token> tokens);

// The distinct :Name parameters of a statement in the order they first appear (lower case).
std::vector<std::string> ParameterNames(const std::vector<Token>& tokens);

}  // namespace tolvaren::db::dialect
