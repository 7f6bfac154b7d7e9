/*
 * Turns the host's connection target into a Connection that is not yet open. A server name that
 * starts with "sqlite:", in any letter case, selects the embedded store, and EmbeddedDatabaseFile
 * derives that store's file from the rest of the name. Every other name becomes an ODBC SQL Server
 * connection.
 */
#include "platform/db/ConnectionFactory.h"

#include "platform/db/SqliteConnection.h"
#include "platform/db/odbc/OdbcConnection.h"
#include "platform/text/Ascii.h"

namespace tolvaren::db {

bool IsEmbeddedServer(std::string_view serverName) {
  return ascii::StartsWithNoCase(serverName, kEmbeddedPrefix);
}

std::filesystem::path EmbeddedDatabaseFile(const ConnectTarget& target,
                                           const std::filesystem::path& homeDir) {
  const std::string location(std::string_view(target.serverName).substr(kEmbeddedPrefix.size()));
  // A rest ending in ".db" in any case is the file itself, so "sqlite:D:/r/main.db" gives
  // "D:/r/main.db"; the size check makes a bare ".db" count as a folder.
  if (location.size() > 3 && ascii::EqualsNoCase(location.substr(location.size() - 3), ".db"))
    return location;
  // With "sqlite:" alone and database "Main", this gives <home>/data/Main.db.
  const std::filesystem::path folder =
      location.empty() ? homeDir / "data" : std::filesystem::path(location);
  return folder / (target.databaseName + ".db");
}

std::unique_ptr<Connection> CreateConnection(const ConnectTarget& target,
                                             const std::filesystem::path& homeDir,
                                             const odbc::OdbcOptions& odbcOptions) {
  if (IsEmbeddedServer(target.serverName))
    return std::make_unique<SqliteConnection>(EmbeddedDatabaseFile(target, homeDir));
  // The description names the server, database, login and driver, but never the password.
  return std::make_unique<odbc::OdbcConnection>(
      odbc::ServerConnectionString(target.serverName, target.databaseName, target.login,
                                   target.password, odbcOptions),
      "SQL Server " + target.serverName + ", database " + target.databaseName + ", login " +
          target.login + " (ODBC driver " + odbcOptions.driver + ")",
      odbcOptions.loginTimeoutSeconds);
}

}  // namespace tolvaren::db
