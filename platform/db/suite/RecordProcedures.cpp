/*
 * Carries out three suite procedures that are reached through the routine registry with their
 * argument lists: dropping a table given by a name as callers write it, a call that does nothing,
 * and adding records to a set for a group of persons. Each procedure checks its argument count
 * first, then turns its arguments into bare names and builds SQL Server text from them. The batch
 * record procedure builds exactly one INSERT and runs it inside InTransaction, so every owner gets
 * its record or none does.
 */
#include "platform/db/suite/RecordProcedures.h"

#include <optional>
#include <string>

#include "platform/db/suite/HistoryPick.h"
#include "platform/db/suite/SuiteSql.h"
#include "platform/text/Ascii.h"

namespace tolvaren::db::suite {

void CheckDropTable(Connection& connection, const std::vector<DbValue>& args) {
  CheckArgumentCount("sp_CheckDropTable", args, 1);
  // TableNameArgument strips blanks, one leading dbo. and one pair of brackets, and Bracket puts
  // brackets back, so '[dbo].[T]' and 'T' drop the same table.
  const std::string table = TableNameArgument(args[0].AsText(), "sp_CheckDropTable");
  connection.Execute("DROP TABLE IF EXISTS " + Bracket(table));
}

void NoWantTraceMe(Connection&, const std::vector<DbValue>& args) {
  // Only the argument count is checked: a call with any argument is refused, and a call with none
  // changes nothing.
  CheckArgumentCount("sp_NoWantTraceMe", args, 0);
}

void QXBatProcessRecord(Connection& connection, const std::vector<DbValue>& args) {
  constexpr std::string_view routine = "sp_QXBatProcessRecord";
  CheckArgumentCount(routine, args, 3);
  const std::string setId = TableNameArgument(args[0].AsText(), routine);
  // The person query is placed into the statements as it stands, inside IN (...), so only a blank
  // query can be refused here.
  const std::string persons = std::string(TrimBlanks(args[1].AsText(), kSpacesTabsLineEnds));
  if (persons.empty()) throw DbError(std::string(routine) + ": the person query is empty");
  const auto kind = args[2].AsInteger();
  if (kind < 1 || kind > 3) {
    throw DbError(std::string(routine) + ": kind must be 1, 2 or 3, not " + std::to_string(kind));
  }

  // A01 and B01 are matched without regard to case, and kind 3 returns before the set's columns
  // are even read.
  if (ascii::EqualsNoCase(setId, "A01") || ascii::EqualsNoCase(setId, "B01")) {
    if (kind == 3) return;
    throw DbError(std::string(routine) + ": " + setId +
                  " holds one record per person or unit; records cannot be added to it");
  }
  const auto columns = ColumnNames(connection, setId);
  // A set with PersonID is keyed by person even when it also has UnitID; only a set without
  // PersonID falls back to UnitID.
  const bool personSet = HasColumn(columns, "PersonID");
  if (!personSet && !HasColumn(columns, "UnitID")) {
    throw DbError(std::string(routine) + ": set " + setId + " has neither PersonID nor UnitID");
  }
  const std::string set = Bracket(setId);
  // For a unit set the owners are the distinct non-NULL B0001 values of the chosen persons, so two
  // persons of one unit add one record to it, not two, and a person without a unit adds none.
  const std::string key = personSet ? "[PersonID]" : "[UnitID]";
  // The persons or units acted on, each once, under the column name of the key.
  const std::string owners =
      personSet ? "SELECT [PersonID] FROM [A01] WHERE [PersonID] IN (" + persons + ")"
                : "SELECT DISTINCT [B0001] AS [UnitID] FROM [A01] WHERE [PersonID] IN (" + persons +
                      ") AND [B0001] IS NOT NULL";

  std::string sql;
  // Only kind 2 needs the storage-order view; the optional keeps it alive until the INSERT below
  // has run, and it is dropped when the function returns or throws.
  std::optional<StorageOrderView> records;
  if (kind == 1 || kind == 3) {
    sql = "INSERT INTO " + set + " (" + key + ", [DispOrder]) SELECT [HisOwner]." + key + ", ";
    // Kind 1 gives each owner its largest DispOrder plus one, or 0 + 1 when it has no record or
    // only NULL orders: an owner with orders 1, 2 and 5 gets a record at 6.
    sql += kind == 1 ? "(SELECT COALESCE(MAX([HisLast].[DispOrder]), 0) + 1 FROM " + set +
                           " AS [HisLast] WHERE [HisLast]." + key + " = [HisOwner]." + key + ")"
                     : "1";
    sql += " FROM (" + owners + ") AS [HisOwner]";
    // Kind 3 skips an owner that has any record at all, whatever its DispOrder, so a second run
    // adds nothing.
    if (kind == 3) {
      sql += " WHERE NOT EXISTS (SELECT 1 FROM " + set + " AS [HisAny] WHERE [HisAny]." + key +
             " = [HisOwner]." + key + ")";
    }
  } else {
    // Kind 2 ranks each owner's records that pass RecordOrder::Placed latest first by the set's
    // record order, with ties going to the larger HisStoreOrder. It copies only the rank-1 record,
    // giving it the largest DispOrder among those same records plus one.
    std::string copied;
    // Every column but DispOrder is copied by name, including the key, and each is followed by ',
    // ' so that DispOrder closes both column lists.
    for (const auto& column : columns) {
      if (!ascii::EqualsNoCase(column, "DispOrder")) copied += Bracket(column) + ", ";
    }
    // The latest record in the set's record order, of records stored alike the one stored
    // last; an owner without one gets no copy.
    sql = "INSERT INTO " + set + " (" + copied + "[DispOrder]) SELECT " + copied +
          "[HisNext] FROM (SELECT *, ROW_NUMBER() OVER (PARTITION BY " + key + " ORDER BY " +
          RecordOrderOfSet(connection, setId, columns).LatestFirst() +
          ", [HisStoreOrder] DESC) AS [HisPos], COALESCE(MAX([DispOrder]) OVER (PARTITION BY " +
          key + "), 0) + 1 AS [HisNext] FROM " + records.emplace(connection, setId).Name() +
          " AS [HisRecord] WHERE " + RecordOrder::Placed() + " AND " + key + " IN (SELECT " + key +
          " FROM (" + owners + ") AS [HisOwner])) AS [HisCurrent] WHERE [HisPos] = 1";
  }
  // One statement both reads the set and writes it, so every new DispOrder comes from the records
  // as they stood before the insert.
  InTransaction(connection, [&] { connection.Execute(sql); });
}

}  // namespace tolvaren::db::suite
