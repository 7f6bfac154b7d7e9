#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/dialect/Session.h"

namespace tolvaren::db::dialect {

// What one SQL Server statement becomes on SQLite.
struct Plan {
  enum class Kind {
    Statements,  // run `statements` in order; the last one gives the rows of a query
    Exec,        // call `procedure` with the values of `arguments`
    ExecText,    // run the text that `arguments` yields as a statement (EXEC ('..'))
    If,          // run `then` when `condition` yields 1
    Begin,
    Commit,
    Rollback,
  };
  Kind kind = Kind::Statements;
  std::vector<std::string> statements;
  // Several statements that stand for one (SELECT .. INTO, DROP COLUMN a, b) run all or none.
  bool atomic = false;
  // SQLite's own statement may change the schema (cached column types are then stale).
  bool changesSchema = false;
  std::string procedure;
  // "SELECT arg1, arg2, .." giving the argument values, or empty for none.
  std::string arguments;
  std::string condition;
  std::unique_ptr<Plan> then;
  // The statement's :Name parameters (lower case) in the order they first appear; parameter
  // values are given in this order.
  std::vector<std::string> parameters;
};

// Translates one SQL Server statement of the subset into SQLite statements that run with the
// server's meaning, using the session's database for table and column types. Throws
// DialectError for statements that are malformed or outside the subset.
//
// Column types map to SQLite affinities deliberately: text types get the TVTEXT collation,
// datetime becomes DATETEXT (text affinity, TVDATE collation, values stored normalised),
// int/bit INTEGER, float/decimal/money FLOAT, image BLOB. Where both operand types are known
// statically (literals, columns, function results) `+`, comparisons and stores are rewritten
// in place (|| for text, native arithmetic, literal conversion at translation); where a type
// is known only at run time the tv_add/tv_cmp functions apply the server's rules per row.
// Known limits: decimal values are doubles (no fixed scale), char(n) is not blank-padded, and
// storing a text longer than varchar(n) is not refused.
Plan Translate(Session& session, std::string_view sql);

// Declared SQLite type and collation for a SQL Server column type ("varchar" with length 10 ->
// VARCHAR(10) COLLATE TVTEXT). Throws DialectError for types outside the subset.
std::string ColumnTypeSql(std::string_view typeName, int length, int scale);

}  // namespace tolvaren::db::dialect
