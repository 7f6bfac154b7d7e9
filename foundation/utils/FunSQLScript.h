#pragma once

#include <string>
#include <string_view>

namespace tolvaren {

class TvoFunSQLScript {
 public:
  // The connection string of an exchange database file. The password, when not empty, is
  // written in double quotes with its double quotes doubled.
  std::string GetJetConnectionString(std::string_view fileName, std::string_view password) const;
};

}  // namespace tolvaren
