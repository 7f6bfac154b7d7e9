#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/db/suite/HistoryRecords.h"

// The suite's history procedures. Each reads the records of one set for the persons that the
// person filter selects through the history reader (HistoryRecords.h: how records, persons and
// names meet, and the pick), and replaces the named work table by one row per person at most.
// Arguments are SQL fragments and values as EXEC passes them; the fragments run as they come.
namespace tolvaren::db::suite {

// sp_GetItemHistoryEx2 set, expression, mode, n, m, prefix, personFilter, itemTable, condition,
//                      reserved, descending, reserved
// The cell value of a history item: itemTable (PersonID, ExprItem). The records that pass the
// condition are ordered by the set's RecordOrder (records without a DispOrder left out), ascending
// for the ASC modes and descending for the Desc modes, and picked by the mode (names compare
// without case):
//   ASCN, DescN                the first n (n = 0: all; n < 0: none)
//   ASCPosN, DescPosN          the n-th (positions count from 1)
//   AscFromNToN, DescFromNToN  positions n to m (none when n > m)
// The expression's values on the picked records are joined by LF in pick order, reversed when
// descending is not 0; a single value keeps its type. No row for a person with no pick. The
// work-table prefix is not needed (nothing is staged in work tables); reserved arguments are
// ignored. An unknown mode is an error.
// sp_GetItemHistoryEx: the same without the descending flag (11 arguments), as with flag 0.
void GetItemHistoryEx2(Connection& connection, const std::vector<DbValue>& args);
void GetItemHistoryEx(Connection& connection, const std::vector<DbValue>& args);

// sp_GetItemHistory set, item, direction, n, personFilter, table, condition, reserved, reserved
// The script's Get: table (PersonID, <item>) with the item's value on the n-th record that
// passes the condition, counted from the first (direction 1) or from the latest (direction 2)
// in DispOrder order. n below 1 picks nothing; another direction is an error.
void GetItemHistory(Connection& connection, const std::vector<DbValue>& args);

// sp_SelectItemHistoryEx set, item, kind, n, personFilter, table, condition, personTable,
//                        valueExpression, reserved
// The script's Select, SelectEx, SelectCount and GetEx: table (PersonID, <item>) with, over
// the person's records that pass the condition, the value (valueExpression when it is not
// blank, else the item) by kind, compared without case:
//   First, Last     on the first or the latest record
//   FirstN, LastN   on the n-th record from the first or from the latest (n < 1: none)
//   Sum, Avg, Max, Min   that aggregate of the value
//   Count           the number of records
// Persons without such records get no row. The person table is already in the person filter
// and is not read again. An unknown kind is an error.
void SelectItemHistoryEx(Connection& connection, const std::vector<DbValue>& args);

}  // namespace tolvaren::db::suite
