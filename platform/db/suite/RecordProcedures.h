#pragma once

#include <vector>

#include "platform/db/Connection.h"

// The suite's procedures on tables and records.
namespace tolvaren::db::suite {

// sp_CheckDropTable 'name': drops the table when it exists, silently does nothing when it does
// not. The name may be bracketed, carry "dbo." or be a "#" temporary table of the connection.
void CheckDropTable(Connection& connection, const std::vector<DbValue>& args);

// sp_NoWantTraceMe: the server's trace opt-out for the administrator's login; there is no
// trace here, so it does nothing and returns nothing.
void NoWantTraceMe(Connection& connection, const std::vector<DbValue>& args);

// sp_QXBatProcessRecord set, personQuery, kind
// Acts on the persons that personQuery (a SELECT of PersonIDs) returns; for a unit set on
// their units (A01.B0001), each unit once:
//   1  adds an empty record after the last one (DispOrder = the largest + 1, or 1);
//   2  copies the current record (the latest in the set's RecordOrder; of records alike the one
//      stored later) into a new last record; a person or unit without one gets nothing;
//   3  adds an empty record with DispOrder 1 where there is none yet.
// A01 and B01 hold exactly one record per person or unit: kind 3 has nothing to do there and
// kinds 1 and 2 are refused. Any other kind is an error. All or nothing.
void QXBatProcessRecord(Connection& connection, const std::vector<DbValue>& args);

}  // namespace tolvaren::db::suite
