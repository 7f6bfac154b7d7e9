#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/dialect/Ast.h"
#include "platform/db/dialect/Lexer.h"

namespace tolvaren::db::dialect {

// The bounds of an expression: brackets, calls, NOT and signs inside one another nest at most
// kMaxDepth deep (DbTooDeep past it); a chain of operators of one level ("a + b - c") joins at
// most kMaxChainTerms terms (DbTooLong past it), as the store builds such a chain into a tree
// as tall as it is long and stops at 1000.
inline constexpr int kMaxDepth = 200;
inline constexpr std::size_t kMaxChainTerms = 900;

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
