#pragma once

#include <cstdint>
#include <string>

#include "foundation/session/HostRecords.h"

namespace tolvaren {

// The module's own copy of the host's connection record; the host's record is never written.
struct CommParam {
  std::string ServerName;
  std::string Password;
  std::string DatabaseName;
  std::uint64_t AppHandle = 0;
  std::string UserName;
  std::string DBUserID;
  std::string Reserve1;
  std::string Reserve2;

  bool operator==(const CommParam&) const = default;
};

// The module's own copy of the roster exports' entry record.
struct TolvarenParam {
  CommParam Comm;
  std::string Condition;
  std::string PersonSource;
  bool AutoRefresh = false;
  std::int32_t MCID = 0;
  std::string MCIDList;
  std::string ModuleList;

  bool operator==(const TolvarenParam&) const = default;
};

// Copies a host record in. Throws TextError when a string is not valid UTF-16.
CommParam CopyIn(const TCommParam& record);
TolvarenParam CopyIn(const TTolvarenParam& record);

}  // namespace tolvaren
