/*
 * Text helpers for the ODBC backend. They build a driver connection string with every value
 * braced, replace ":name" parameters by "?" with a map back to the named values, and choose a SQL
 * type for a null parameter. They also list the session settings and check that a text is exactly
 * one statement.
 */
#include "platform/db/odbc/OdbcText.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <unordered_map>

#include "platform/db/DbError.h"
#include "platform/db/dialect/Parser.h"
#include "platform/text/Ascii.h"
#include "platform/text/Enclose.h"

namespace tolvaren::db::odbc {

std::string Braced(std::string_view value) {
  return Enclosed(value, '{', '}');
}

std::string ServerConnectionString(std::string_view serverName, std::string_view database,
                                   std::string_view login, std::string_view password,
                                   const OdbcOptions& options) {
  // "host,port" is the server's own way of naming a port; FreeTDS takes the port apart.
  std::string_view server = serverName;
  std::string port;
  // The last comma splits off the port: "db01,1433" gives Server db01 and Port 1433. Without a
  // comma no Port key is written.
  if (const auto comma = serverName.rfind(','); comma != std::string_view::npos) {
    server = serverName.substr(0, comma);
    port = std::string(serverName.substr(comma + 1));
  }
  std::string text = "DRIVER=" + Braced(options.driver) + ";Server=" + Braced(server);
  if (!port.empty()) text += ";Port=" + Braced(port);
  text += ";Database=" + Braced(database) + ";UID=" + Braced(login) + ";PWD=" + Braced(password);
  text += ";TDS_Version=" + Braced(options.tdsVersion) + ";ClientCharset=UTF-8";
  return text;
}

// Names are lowercased, so :Id and :ID are one parameter. The text around tokens is copied
// unchanged, and each Param token becomes "?" by skipping one marker character plus the name: a
// token "id" at pos 7 resumes copying at 10.
Placeholders QuestionMarks(std::string_view sql) {
  Placeholders out;
  std::unordered_map<std::string, std::size_t> index;
  std::size_t copied = 0;
  // The lexer knows literals, bracketed names and comments; a token's text is the name alone.
  for (const dialect::Token& t : dialect::Tokenize(sql)) {
    if (t.kind != dialect::TokenKind::Param) continue;
    const std::string lower = ascii::Lower(t.text);
    auto [it, added] = index.emplace(lower, out.names.size());
    if (added) out.names.push_back(lower);
    out.order.push_back(it->second);
    out.sql.append(sql.substr(copied, t.pos - copied)).append("?");
    copied = t.pos + 1 + t.text.size();
  }
  out.sql.append(sql.substr(copied));
  return out;
}

// The driver's description wins when there is one, with its size raised to at least 1. Otherwise
// the value's null type chooses, and blob or unknown nulls fall back to VARBINARY of size 1.
NullBinding BindingForNull(short described, std::size_t describedSize, short describedDigits,
                           NullType given) {
  if (described != 0) return {described, std::max<std::size_t>(describedSize, 1), describedDigits};
  switch (given) {
    case NullType::Text:
      return {SQL_WVARCHAR, 1, 0};
    case NullType::Integer:
      return {SQL_INTEGER, 10, 0};
    case NullType::Float:
      return {SQL_DOUBLE, 15, 0};
    case NullType::Date:
      return {SQL_TYPE_TIMESTAMP, 23, 3};
    case NullType::Blob:
    case NullType::Unknown:
      break;
  }
  return {SQL_VARBINARY, 1, 0};
}

// Run in this order right after each connect to a source whose DBMS name contains SQL Server.
const std::vector<const char*>& SessionSettings() {
  static const std::vector<const char*> settings = {"SET TEXTSIZE 2147483647",
                                                    "SET DATEFORMAT ymd"};
  return settings;
}

// The parse throws on text that is not one statement. That is rethrown as DbError, so nothing
// reaches the server.
void CheckOneStatement(std::string_view sql) {
  try {
    dialect::ParseStatement(sql, dialect::FunctionNames::Any);
  } catch (const dialect::DialectError& e) {
    throw DbError(std::string("statement not sent to the server: ") + e.what());
  }
}

}  // namespace tolvaren::db::odbc
