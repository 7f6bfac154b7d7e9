#include "platform/db/ConnectionFactory.h"

#include "platform/db/SqliteConnection.h"
#include "platform/text/Ascii.h"

namespace tolvaren::db {

bool IsEmbeddedServer(std::string_view serverName) {
  return ascii::StartsWithNoCase(serverName, kEmbeddedPrefix);
}

std::filesystem::path EmbeddedDatabaseFile(const ConnectTarget& target,
                                           const std::filesystem::path& homeDir) {
  const std::string location(std::string_view(target.serverName).substr(kEmbeddedPrefix.size()));
  if (location.size() > 3 && ascii::EqualsNoCase(location.substr(location.size() - 3), ".db"))
    return location;
  const std::filesystem::path folder =
      location.empty() ? homeDir / "data" : std::filesystem::path(location);
  return folder / (target.databaseName + ".db");
}

std::unique_ptr<Connection> CreateConnection(const ConnectTarget& target,
                                             const std::filesystem::path& homeDir) {
  if (IsEmbeddedServer(target.serverName))
    return std::make_unique<SqliteConnection>(EmbeddedDatabaseFile(target, homeDir));
  throw DbError("server '" + target.serverName +
                "' is not an embedded store (\"sqlite:...\"), and this build has no ODBC backend");
}

}  // namespace tolvaren::db
