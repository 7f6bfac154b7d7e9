#include "platform/db/suite/SuiteObjects.h"

#include <memory>

#include "platform/db/RoutineRegistry.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/suite/CatalogueFunctions.h"
#include "platform/db/suite/HistoryProcedures.h"
#include "platform/db/suite/RecordProcedures.h"

namespace tolvaren::db {

void AddSuiteRoutines(RoutineRegistry& routines) {
  // One set of history routines per registry, that is per connection.
  auto history = std::make_shared<suite::HistoryItemRoutines>();
  routines.Add("sp_CheckDropTable", [history](Connection& connection, const Params& args) {
    history->CheckDropTable(connection, args);
  });
  routines.Add("sp_NoWantTraceMe", &suite::NoWantTraceMe);
  routines.Add("sp_QXBatProcessRecord", &suite::QXBatProcessRecord);
  routines.Add("sp_GetItemHistory", &suite::GetItemHistory);
  routines.Add("sp_SelectItemHistoryEx", &suite::SelectItemHistoryEx);
  routines.Add("sp_GetItemHistoryEx2", [history](Connection& connection, const Params& args) {
    history->GetItemHistoryEx2(connection, args);
  });
  routines.Add("sp_GetItemHistoryEx", [history](Connection& connection, const Params& args) {
    history->GetItemHistoryEx(connection, args);
  });
}

void RegisterSuiteFunctions(sqlite3* db) {
  suite::RegisterCatalogueFunctions(db);
}

void InstallSuiteObjects(SqliteConnection& connection) {
  AddSuiteRoutines(connection.Routines());
  RegisterSuiteFunctions(connection.Handle());
}

}  // namespace tolvaren::db
