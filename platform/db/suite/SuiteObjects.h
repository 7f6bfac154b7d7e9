#pragma once

namespace tolvaren::db {

class SqliteConnection;

// Makes the suite's stored procedures reachable through the connection's EXEC and registers its
// dbo.QX_* scalar functions on the connection's handle (opening it when needed):
//   sp_CheckDropTable, sp_NoWantTraceMe, sp_QXBatProcessRecord (RecordProcedures.h),
//   sp_GetItemHistory, sp_SelectItemHistoryEx, sp_GetItemHistoryEx2, sp_GetItemHistoryEx
//   (HistoryProcedures.h), QX_CodeItemIDToName, QX_CodeItemNameToID, QX_GetCodeID,
//   QX_GetItemType, QX_GetItemLen, QX_GetItemDecimal (CatalogueFunctions.h).
// The functions live on the open handle: after Close and Open, install again.
void InstallSuiteObjects(SqliteConnection& connection);

}  // namespace tolvaren::db
