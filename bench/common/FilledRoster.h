#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/common/BenchCall.h"
#include "bench/common/DemoDatabases.h"
#include "demo/DemoDatabase.h"
#include "platform/sheet/TF1Book6.h"
#include "roster/session/RosterSession.h"

namespace tolvaren::bench {

inline constexpr const char* kThirtyColumnRoster = "人员信息总表（30列）";

// The demo database of persons in folder: built on the first run, kept for later ones.
inline std::filesystem::path KeptDemoDatabase(const std::filesystem::path& folder, int persons) {
  const std::filesystem::path file = folder / ("demo-" + std::to_string(persons) + ".db");
  if (!std::filesystem::exists(file)) BuildBenchDemoDatabase(file, persons);
  return file;
}

// The MCID of the roster of that name, in the database of the current call.
inline int RosterIdNamed(const std::string& name) {
  return DMConn().GetSQLInteger("SELECT MCID FROM Pub_MCExInfo WHERE MCName = N'" + name + "'");
}

inline int ThirtyColumnRosterId() {
  return RosterIdNamed(kThirtyColumnRoster);
}

// The 30-column demo roster filled for persons through the session the exports use, kept in
// folder as the data file the host converts: built on the first run, read by later ones.
inline std::filesystem::path FilledRosterFile(const std::filesystem::path& folder, int persons) {
  namespace fs = std::filesystem;
  fs::create_directories(folder);
  const fs::path dataFile = folder / ("filled-" + std::to_string(persons) + ".vts");
  if (fs::exists(dataFile)) return dataFile;
  const fs::path file = KeptDemoDatabase(folder, persons);
  const BenchCall call(folder / "home", file, "demo");
  const int mcid = ThirtyColumnRosterId();
  TRosterSession session;
  if (session.OpenAndRefresh(mcid, "") != RefreshResult::Filled)
    throw std::runtime_error("the roster was not filled");
  session.F1Book().Write(dataFile.string(), kFileWorkbook);
  return dataFile;
}

}  // namespace tolvaren::bench
