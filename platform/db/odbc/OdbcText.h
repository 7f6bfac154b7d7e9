#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DbValue.h"

namespace tolvaren::db::odbc {

// How the module reaches a SQL Server through ODBC, beyond the host's record. The driver name
// and the TDS version come from the ini file; the login timeout is the connection timeout.
struct OdbcOptions {
  std::string driver = "FreeTDS";
  std::string tdsVersion = "7.4";
  int loginTimeoutSeconds = 8;
};

// A connection string value in braces, "}" doubled, so that ";", "=" and braces inside it stay
// part of the value.
std::string Braced(std::string_view value);

// The connection string for a SQL Server. serverName is written as SQL Server clients write it:
// "host", "host,port" or "host\instance".
std::string ServerConnectionString(std::string_view serverName, std::string_view database,
                                   std::string_view login, std::string_view password,
                                   const OdbcOptions& options);

// A statement with its ":Name" parameters replaced by "?" (outside literals, bracketed names and
// comments), and for each "?" the index of its name among the distinct names in the order they
// first appear (the order of the values). A name used twice is bound twice.
struct Placeholders {
  std::string sql;
  std::vector<std::size_t> order;
  std::vector<std::string> names;
};
Placeholders QuestionMarks(std::string_view sql);

// The SQL type (an ODBC SQL_ type code) and size a NULL parameter is bound with. A server
// converts a NULL of one type only to related ones: a varbinary NULL goes into an image column
// but not into a text or datetime one. The type the driver describes for the parameter wins
// (described 0: it describes none), then the type the caller gave; with neither it is
// varbinary, which image columns need.
struct NullBinding {
  short sqlType = 0;
  std::size_t size = 1;
  short digits = 0;
};
NullBinding BindingForNull(short described, std::size_t describedSize, short describedDigits,
                           NullType given);

// What a session with a SQL Server sets after connecting: long text and image values come back
// whole whatever the site's driver settings, and date texts read year, month, day whatever the
// login's language.
const std::vector<const char*>& SessionSettings();

// Throws DbError unless sql is exactly one statement (a final ";" allowed). The text is read
// by the dialect layer's lexer and parser, accepting any function name.
void CheckOneStatement(std::string_view sql);

}  // namespace tolvaren::db::odbc
