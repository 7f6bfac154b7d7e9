#include "platform/db/suite/HistoryProcedures.h"

#include <optional>
#include <string>

#include "platform/db/suite/HistoryRecords.h"
#include "platform/db/suite/RecordProcedures.h"
#include "platform/db/suite/SuiteSql.h"
#include "platform/text/Ascii.h"

namespace tolvaren::db::suite {

namespace {

std::vector<PersonValue> PickAndJoin(Connection& connection, const HistorySource& source,
                                     std::string_view expression,
                                     const std::optional<HistoryPick>& pick, bool reverse) {
  if (!pick) return {};
  return JoinEach(ReadPickedValues(connection, source, expression, *pick), reverse);
}

std::string ItemArgument(std::string_view routine, const DbValue& value) {
  return NameArgument(value.AsText(), routine, "item code");
}

}  // namespace

std::optional<HistoryPick> PickOfMode(std::string_view routine, std::string_view mode,
                                      std::int64_t n, std::int64_t m) {
  const std::string name = std::string(TrimBlanks(mode, kSpacesTabsLineEnds));
  HistoryPick pick;
  if (ascii::EqualsNoCase(name, "ASCN") || ascii::EqualsNoCase(name, "DescN")) {
    pick.descending = ascii::EqualsNoCase(name, "DescN");
    if (n < 0) return std::nullopt;
    if (n > 0) pick.last = n;
  } else if (ascii::EqualsNoCase(name, "ASCPosN") || ascii::EqualsNoCase(name, "DescPosN")) {
    pick.descending = ascii::EqualsNoCase(name, "DescPosN");
    if (n < 1) return std::nullopt;
    pick.first = n;
    pick.last = n;
  } else if (ascii::EqualsNoCase(name, "AscFromNToN") ||
             ascii::EqualsNoCase(name, "DescFromNToN")) {
    pick.descending = ascii::EqualsNoCase(name, "DescFromNToN");
    if (n > m || m < 1) return std::nullopt;
    pick.first = std::max<std::int64_t>(n, 1);
    pick.last = m;
  } else {
    throw DbError(std::string(routine) + ": unknown history mode '" + name + "'");
  }
  return pick;
}

void HistoryItemRoutines::HistoryItem(std::string_view routine, Connection& connection,
                                      const std::vector<DbValue>& args, bool withDescendingFlag) {
  CheckArgumentCount(routine, args, withDescendingFlag ? 12 : 11);
  cache_.Check(connection);
  const HistorySource source{args[0].AsText(), args[6].AsText(), args[8].AsText()};
  const auto pick = PickOfMode(routine, args[2].AsText(), args[3].AsInteger(), args[4].AsInteger());
  const bool reverse = withDescendingFlag && args[10].AsInteger() != 0;
  const std::string table = TableNameArgument(args[7].AsText(), routine);
  std::vector<PersonValue> rows;
  if (pick) rows = cache_.ReadJoinedValues(connection, source, args[1].AsText(), *pick, reverse);
  WriteWorkTable(connection, table, "ExprItem", std::move(rows));
  cache_.Confirm(connection);
}

void HistoryItemRoutines::GetItemHistoryEx2(Connection& connection,
                                            const std::vector<DbValue>& args) {
  HistoryItem("sp_GetItemHistoryEx2", connection, args, true);
}

void HistoryItemRoutines::GetItemHistoryEx(Connection& connection,
                                           const std::vector<DbValue>& args) {
  HistoryItem("sp_GetItemHistoryEx", connection, args, false);
}

void HistoryItemRoutines::CheckDropTable(Connection& connection, const std::vector<DbValue>& args) {
  cache_.Check(connection);
  CheckArgumentCount("sp_CheckDropTable", args, 1);
  const bool keep =
      cache_.Unaffected(connection, TableNameArgument(args[0].AsText(), "sp_CheckDropTable"));
  suite::CheckDropTable(connection, args);
  if (keep) {
    cache_.Confirm(connection);
  } else {
    cache_.Forget(connection);
  }
}

void GetItemHistory(Connection& connection, const std::vector<DbValue>& args) {
  constexpr std::string_view routine = "sp_GetItemHistory";
  CheckArgumentCount(routine, args, 9);
  const HistorySource source{args[0].AsText(), args[4].AsText(), args[6].AsText()};
  const std::string item = ItemArgument(routine, args[1]);
  const auto direction = args[2].AsInteger();
  if (direction != 1 && direction != 2) {
    throw DbError(std::string(routine) + ": direction must be 1 or 2, not " +
                  std::to_string(direction));
  }
  const auto n = args[3].AsInteger();
  std::optional<HistoryPick> pick;
  if (n >= 1) pick = HistoryPick{direction == 2, n, n};
  const std::string table = TableNameArgument(args[5].AsText(), routine);
  WriteWorkTable(connection, table, item,
                 PickAndJoin(connection, source, Bracket(item), pick, false));
}

void SelectItemHistoryEx(Connection& connection, const std::vector<DbValue>& args) {
  constexpr std::string_view routine = "sp_SelectItemHistoryEx";
  CheckArgumentCount(routine, args, 10);
  const HistorySource source{args[0].AsText(), args[4].AsText(), args[6].AsText()};
  const std::string item = ItemArgument(routine, args[1]);
  const std::string kind = std::string(TrimBlanks(args[2].AsText(), kSpacesTabsLineEnds));
  const auto n = args[3].AsInteger();
  const std::string table = TableNameArgument(args[5].AsText(), routine);
  const std::string valueExpression =
      std::string(TrimBlanks(args[8].AsText(), kSpacesTabsLineEnds));
  const std::string value = valueExpression.empty() ? Bracket(item) : valueExpression;

  static constexpr struct {
    std::string_view name;
    HistoryAggregate aggregate;
  } kAggregates[] = {{"Sum", HistoryAggregate::Sum},
                     {"Avg", HistoryAggregate::Avg},
                     {"Max", HistoryAggregate::Max},
                     {"Min", HistoryAggregate::Min},
                     {"Count", HistoryAggregate::Count}};
  for (const auto& a : kAggregates) {
    if (ascii::EqualsNoCase(kind, a.name)) {
      WriteWorkTable(connection, table, item,
                     ReadAggregate(connection, source, a.aggregate, value));
      return;
    }
  }
  std::optional<HistoryPick> pick;
  if (ascii::EqualsNoCase(kind, "First") || ascii::EqualsNoCase(kind, "Last")) {
    pick = HistoryPick{ascii::EqualsNoCase(kind, "Last"), 1, 1};
  } else if (ascii::EqualsNoCase(kind, "FirstN") || ascii::EqualsNoCase(kind, "LastN")) {
    if (n >= 1) pick = HistoryPick{ascii::EqualsNoCase(kind, "LastN"), n, n};
  } else {
    throw DbError(std::string(routine) + ": unknown kind '" + kind + "'");
  }
  WriteWorkTable(connection, table, item, PickAndJoin(connection, source, value, pick, false));
}

}  // namespace tolvaren::db::suite
