/*
 * Connects the suite to the embedded store. Its procedures are added to a routine registry under
 * the names callers use, and its scalar functions are registered on a raw SQLite handle;
 * InstallSuiteObjects does both for one connection.
 */
#include "platform/db/suite/SuiteObjects.h"

#include <memory>

#include "platform/db/RoutineRegistry.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/suite/CatalogueFunctions.h"
#include "platform/db/suite/HistoryProcedures.h"
#include "platform/db/suite/RecordProcedures.h"

namespace tolvaren::db {

void AddSuiteRoutines(RoutineRegistry& routines) {
  routines.Add("sp_CheckDropTable", &suite::CheckDropTable);
  routines.Add("sp_NoWantTraceMe", &suite::NoWantTraceMe);
  routines.Add("sp_QXBatProcessRecord", &suite::QXBatProcessRecord);
  routines.Add("sp_GetItemHistory", &suite::GetItemHistory);
  routines.Add("sp_SelectItemHistoryEx", &suite::SelectItemHistoryEx);
  routines.Add("sp_GetItemHistoryEx2", &suite::GetItemHistoryEx2);
  routines.Add("sp_GetItemHistoryEx", &suite::GetItemHistoryEx);
}

void RegisterSuiteFunctions(sqlite3* db) {
  suite::RegisterCatalogueFunctions(db);
}

void InstallSuiteObjects(SqliteConnection& connection) {
  AddSuiteRoutines(connection.Routines());
  // Handle() is taken at this call, so whatever RegisterCatalogueFunctions installs goes on that
  // handle only.
  RegisterSuiteFunctions(connection.Handle());
}

}  // namespace tolvaren::db
