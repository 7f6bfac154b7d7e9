#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/db/Connection.h"
#include "platform/db/odbc/OdbcText.h"

namespace tolvaren::db {

// What the host's connection record says about the database.
//
// ServerName chooses the backend:
//   "sqlite:"            the embedded store in the module's home: <home>/data/<DatabaseName>.db
//   "sqlite:<folder>"    the embedded store in that folder: <folder>/<DatabaseName>.db
//   "sqlite:<file>.db"   that one file (DatabaseName is not used)
//   anything else        a SQL Server reached through ODBC
struct ConnectTarget {
  std::string serverName;
  std::string databaseName;
  std::string login;
  std::string password;
};

inline constexpr std::string_view kEmbeddedPrefix = "sqlite:";

bool IsEmbeddedServer(std::string_view serverName);

// The file of an embedded database; homeDir is the module's home folder.
std::filesystem::path EmbeddedDatabaseFile(const ConnectTarget& target,
                                           const std::filesystem::path& homeDir);

// A connection for the target, not yet open: the embedded store, or a SQL Server through ODBC
// with the given driver options.
std::unique_ptr<Connection> CreateConnection(const ConnectTarget& target,
                                             const std::filesystem::path& homeDir,
                                             const odbc::OdbcOptions& odbcOptions = {});

}  // namespace tolvaren::db
