#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tolvaren::db {

struct DemoOptions {
  std::int64_t persons = 1000;
  std::uint64_t seed = 1;
  // The workstation and the operator whose rights tables the database carries
  // ("Priv_<operator>_<computer>_SM_EG" and "_SM_PS", filtered as the module filters them).
  std::string computerName;
  std::string demoOperator = "demo";
  // The sample rosters and their text parameters, public rosters of the demo operator, stored
  // through the roster store (the command leaves them out with --no-sample-rosters).
  bool sampleRosters = true;
};

struct DemoSummary {
  std::int64_t persons = 0;
  std::int64_t units = 0;
  std::int64_t historyRecords = 0;  // person and unit history sets together
  std::string rightsTable;          // the operator's _SM_EG table
  std::int64_t sampleRosters = 0;
};

// Builds a complete demo suite database into `file`: the item catalogue (SetTable, SetItems,
// View_SM_SetItems), persons (A01) with education (A04), positions (A05) and salary (A06)
// histories, units (B01) with their staffing history (B05), the code tables (CodeItem), person
// classes, stored sort orders, the roster tables (with the sample rosters when asked), and the
// rights of a demo operator.
// The same options give the same database. The file is written beside and moved into place at
// the end, so an existing file is replaced only by a complete database. Throws on failure.
DemoSummary BuildDemoDatabase(const std::filesystem::path& file, const DemoOptions& options);

// A rights table name as the module forms it (cp936::FilterNameCharacters).
std::string RightsTableName(const std::string& user, const std::string& computer,
                            const std::string& suffix);

}  // namespace tolvaren::db
