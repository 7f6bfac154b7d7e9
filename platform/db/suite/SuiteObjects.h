#pragma once

struct sqlite3;

namespace tolvaren::db {

class RoutineRegistry;
class SqliteConnection;

// The suite's objects on the embedded store. Every SqliteConnection has them: the procedures
// from its construction (so that a routine added later replaces the suite's own), the functions
// from each open (they live on the handle).
//   sp_CheckDropTable, sp_NoWantTraceMe, sp_QXBatProcessRecord (RecordProcedures.h),
//   sp_GetItemHistory, sp_SelectItemHistoryEx, sp_GetItemHistoryEx2, sp_GetItemHistoryEx
//   (HistoryProcedures.h), QX_CodeItemIDToName, QX_CodeItemNameToID, QX_GetCodeID,
//   QX_GetItemType, QX_GetItemLen, QX_GetItemDecimal (CatalogueFunctions.h).
void AddSuiteRoutines(RoutineRegistry& routines);
void RegisterSuiteFunctions(sqlite3* db);

// Both on one connection (opening it when needed); restores routines replaced since.
void InstallSuiteObjects(SqliteConnection& connection);

}  // namespace tolvaren::db
