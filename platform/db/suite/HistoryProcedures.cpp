/*
 * Turns the EXEC arguments of the four history procedures into a HistorySource (set, person filter
 * and condition) plus either a pick or an aggregate, then replaces the named work table. A pick
 * goes through WritePicked, which selects the persons once and asks ReadHistoryItems for a single
 * item. An absent pick still rewrites the table, with no rows. An aggregate skips the pick and is
 * written straight from ReadAggregate.
 */
#include "platform/db/suite/HistoryProcedures.h"

#include <optional>
#include <string>

#include "platform/db/suite/HistoryRecords.h"
#include "platform/db/suite/RecordProcedures.h"
#include "platform/db/suite/SuiteSql.h"
#include "platform/text/Ascii.h"

namespace tolvaren::db::suite {

namespace {

// The routine's one-item read of the history reader, into its work table.
void WritePicked(Connection& connection, const HistorySource& source, std::string_view expression,
                 const std::optional<HistoryPick>& pick, bool reverse, const std::string& table,
                 std::string_view column) {
  // Stays empty when there is no pick, so the table is still dropped and recreated, with
  // ColumnType giving an empty list a VARCHAR(50) value column.
  std::vector<PersonValue> rows;
  if (pick) {
    const HistoryItemRequest item{std::string(expression), pick, reverse};
    // The persons are found once, and the set's records walked beside them when they are many.
    auto read = ReadHistoryItems(connection, source, std::span(&item, 1),
                                 SelectPersons(connection, source.personFilter, source.setId));
    // ReadHistoryItems returns one entry per request, so front() is this item's; WorkTableRows
    // turns its person indices back into PersonID texts.
    rows = WorkTableRows(std::move(read.front()));
  }
  WriteWorkTable(connection, table, column, std::move(rows));
}

void HistoryItem(std::string_view routine, Connection& connection, const std::vector<DbValue>& args,
                 bool withDescendingFlag) {
  // Ex2 takes 12 arguments with the descending flag at index 10; Ex takes 11, and the
  // short-circuit below keeps args[10] unread for it.
  CheckArgumentCount(routine, args, withDescendingFlag ? 12 : 11);
  const HistorySource source{args[0].AsText(), args[6].AsText(), args[8].AsText()};
  const std::string modeName = args[2].AsText();
  // Only the error message trims the name; ModeNamed is given the text as passed.
  const auto mode = ModeNamed(modeName);
  if (!mode) {
    throw DbError(std::string(routine) + ": unknown history mode '" +
                  std::string(TrimBlanks(modeName, kSpacesTabsLineEnds)) + "'");
  }
  // n comes from args[3] and m from args[4]; an empty pick (ASCN with n < 0, per the header) leads
  // to an empty table.
  const auto pick = PickOf(*mode, args[3].AsInteger(), args[4].AsInteger());
  const bool reverse = withDescendingFlag && args[10].AsInteger() != 0;
  const std::string table = TableNameArgument(args[7].AsText(), routine);
  // These two routines always name the value column ExprItem.
  WritePicked(connection, source, args[1].AsText(), pick, reverse, table, "ExprItem");
}

// The item code names the work table's value column, and its bracketed form is the default value
// expression.
std::string ItemArgument(std::string_view routine, const DbValue& value) {
  return NameArgument(value.AsText(), routine, "item code");
}

}  // namespace

void GetItemHistoryEx2(Connection& connection, const std::vector<DbValue>& args) {
  HistoryItem("sp_GetItemHistoryEx2", connection, args, true);
}

void GetItemHistoryEx(Connection& connection, const std::vector<DbValue>& args) {
  HistoryItem("sp_GetItemHistoryEx", connection, args, false);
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
  // Direction 2 counts from the latest. For example, n = 3 with direction 2 gives {true, 3, 3},
  // the third record from the latest; n ≤ 0 leaves the pick empty.
  if (n >= 1) pick = HistoryPick{direction == 2, n, n};
  const std::string table = TableNameArgument(args[5].AsText(), routine);
  WritePicked(connection, source, Bracket(item), pick, false, table, item);
}

void SelectItemHistoryEx(Connection& connection, const std::vector<DbValue>& args) {
  constexpr std::string_view routine = "sp_SelectItemHistoryEx";
  CheckArgumentCount(routine, args, 10);
  const HistorySource source{args[0].AsText(), args[4].AsText(), args[6].AsText()};
  const std::string item = ItemArgument(routine, args[1]);
  // Trimmed here, then compared without case against every kind below.
  const std::string kind = std::string(TrimBlanks(args[2].AsText(), kSpacesTabsLineEnds));
  const auto n = args[3].AsInteger();
  const std::string table = TableNameArgument(args[5].AsText(), routine);
  const std::string valueExpression =
      std::string(TrimBlanks(args[8].AsText(), kSpacesTabsLineEnds));
  // A blank valueExpression falls back to the item's own column, e.g. item X reads [X].
  const std::string value = valueExpression.empty() ? Bracket(item) : valueExpression;

  static constexpr struct {
    std::string_view name;
    HistoryAggregate aggregate;
  } kAggregates[] = {{"Sum", HistoryAggregate::Sum},
                     {"Avg", HistoryAggregate::Avg},
                     {"Max", HistoryAggregate::Max},
                     {"Min", HistoryAggregate::Min},
                     {"Count", HistoryAggregate::Count}};
  // Aggregates need no pick: ReadAggregate groups by PersonID and returns one row per person.
  // Count ignores the value and counts records.
  for (const auto& a : kAggregates) {
    if (ascii::EqualsNoCase(kind, a.name)) {
      WriteWorkTable(connection, table, item,
                     ReadAggregate(connection, source, a.aggregate, value));
      return;
    }
  }
  std::optional<HistoryPick> pick;
  if (ascii::EqualsNoCase(kind, "First") || ascii::EqualsNoCase(kind, "Last")) {
    // First and Last are single-position picks, {false, 1, 1} and {true, 1, 1}.
    pick = HistoryPick{ascii::EqualsNoCase(kind, "Last"), 1, 1};
  } else if (ascii::EqualsNoCase(kind, "FirstN") || ascii::EqualsNoCase(kind, "LastN")) {
    // With n = 2, FirstN gives {false, 2, 2}, the second record; n < 1 leaves the pick empty and
    // writes an empty table.
    if (n >= 1) pick = HistoryPick{ascii::EqualsNoCase(kind, "LastN"), n, n};
  } else {
    throw DbError(std::string(routine) + ": unknown kind '" + kind + "'");
  }
  WritePicked(connection, source, value, pick, false, table, item);
}

}  // namespace tolvaren::db::suite
