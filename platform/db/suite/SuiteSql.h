#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Connection.h"

// Small pieces shared by the suite's routines. Every statement they build is SQL Server text
// that SQLite also reads as it stands: bracketed names, standard functions, no string "+".
namespace tolvaren::db::suite {

// "[name]" with every "]" doubled, so that any text becomes one identifier and nothing more.
std::string Bracket(std::string_view name);

// A column or table name as callers hand it over, plain or bracketed; the bare name. An empty
// name is refused with a DbError naming `routine` and `what` the name is.
std::string NameArgument(std::string_view text, std::string_view routine, std::string_view what);

// A table name as callers hand it over: plain, bracketed, "#temp", with or without "dbo.".
// Returns the bare name; an empty name is refused with a DbError naming `routine`.
std::string TableNameArgument(std::string_view text, std::string_view routine);

// Blanks (and tabs, line breaks) cut from both ends.
std::string Trim(std::string_view text);

// The columns of a table or view, in their order; DbError when it does not exist.
std::vector<std::string> ColumnNames(Connection& connection, std::string_view table);

bool HasColumn(const std::vector<std::string>& columns, std::string_view name);

// Refuses a call whose argument count differs from `expected`.
void CheckArgumentCount(std::string_view routine, const std::vector<DbValue>& args,
                        std::size_t expected);

// Runs `work` inside a transaction of its own unless the caller already holds one; rolls back
// when it throws.
template <typename Work>
void InTransaction(Connection& connection, Work&& work) {
  if (connection.InTransaction()) {
    work();
    return;
  }
  connection.BeginTransaction();
  try {
    work();
  } catch (...) {
    connection.Rollback();
    throw;
  }
  connection.Commit();
}

}  // namespace tolvaren::db::suite
