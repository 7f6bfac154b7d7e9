#include "platform/db/suite/HistoryRecords.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

#include "platform/db/suite/SuiteSql.h"
#include "platform/text/Ascii.h"
#include "platform/text/Cp936.h"

namespace tolvaren::db::suite {

namespace {

constexpr std::string_view kPersonSet = "A01";
// Rows of one INSERT. SQL Server takes at most 1000 rows and 2100 parameters; SQLite finds a
// named parameter by a linear search, so long lists cost more than they save.
constexpr std::size_t kRowsPerInsert = 50;

// FROM and WHERE over the set's records joined with their persons; the set is visible under
// its own name, A01's other columns under "A01".
struct RecordScope {
  std::string set;  // the set's bracketed name, qualifying PersonID, DispOrder, HisStoreOrder
  std::string fromAndWhere;
  std::optional<StorageOrderView> records;  // the set's records, read through fromAndWhere
};

// Whether a fragment may name one of A01's columns; a false alarm only costs a join.
bool MayName(std::string_view fragment, const std::vector<std::string>& columns) {
  if (ascii::FindNoCase(fragment, kPersonSet) != std::string_view::npos) return true;
  for (const auto& column : columns) {
    if (ascii::FindNoCase(fragment, column) != std::string_view::npos) return true;
  }
  return false;
}

RecordScope BuildScope(Connection& connection, const HistorySource& source,
                       std::string_view expression) {
  const std::string setId = Trim(source.setId);
  if (setId.empty()) throw DbError("history: the set id is empty");
  RecordScope scope;
  scope.set = Bracket(setId);
  std::vector<std::string> where;
  const std::string filter = Trim(source.personFilter);
  const std::string condition = Trim(source.condition);

  if (ascii::EqualsNoCase(setId, kPersonSet)) {
    ColumnNames(connection, setId);  // a clear error when A01 is missing
    const StorageOrderView& records = scope.records.emplace(connection, setId);
    scope.fromAndWhere = "FROM " + records.Name() + " AS [A01]";
    if (!filter.empty()) where.push_back("(" + filter + ")");
  } else {
    const auto setColumns = ColumnNames(connection, setId);
    const bool personSet = HasColumn(setColumns, "PersonID");
    if (!personSet && !HasColumn(setColumns, "UnitID")) {
      throw DbError("history: set " + setId + " has neither PersonID nor UnitID");
    }
    std::string records = scope.records.emplace(connection, setId).Name();
    if (!personSet) {
      records = "(SELECT [HisUnit].*, [HisPerson].[PersonID] AS [PersonID] FROM " + records +
                " AS [HisUnit] INNER JOIN [A01] AS [HisPerson] ON [HisPerson].[B0001] = "
                "[HisUnit].[UnitID])";
    }
    // A01's columns that the set does not have itself, so that bare names stay unambiguous.
    std::vector<std::string> personColumns;
    std::string personList = "[PersonID] AS [HisPersonKey]";
    for (const auto& column : ColumnNames(connection, kPersonSet)) {
      if (ascii::EqualsNoCase(column, "PersonID") || ascii::EqualsNoCase(column, "DispOrder") ||
          HasColumn(setColumns, column)) {
        continue;
      }
      personColumns.push_back(column);
      personList += ", " + Bracket(column);
    }
    scope.fromAndWhere = "FROM " + records + " AS " + scope.set;
    if (MayName(expression, personColumns) || MayName(condition, personColumns)) {
      scope.fromAndWhere += " INNER JOIN (SELECT " + personList +
                            " FROM [A01]) AS [A01] ON [A01].[HisPersonKey] = " + scope.set +
                            ".[PersonID]";
    } else if (personSet && filter.empty()) {
      // Without the join a record must still belong to a person.
      where.push_back(scope.set + ".[PersonID] IN (SELECT [PersonID] FROM [A01])");
    }
    // Inside the subquery the name A01 is the real table, so A01.PersonID works in the filter;
    // a filter naming only A01 is then read once, not for each record.
    if (!filter.empty()) {
      where.push_back(scope.set + ".[PersonID] IN (SELECT [A01].[PersonID] FROM [A01] WHERE (" +
                      filter + "))");
    }
  }
  if (!condition.empty()) where.push_back("(" + condition + ")");
  for (std::size_t i = 0; i < where.size(); ++i) {
    scope.fromAndWhere += (i == 0 ? " WHERE " : " AND ") + where[i];
  }
  return scope;
}

std::string RequireExpression(std::string_view expression) {
  std::string text = Trim(expression);
  if (text.empty()) throw DbError("history: the item expression is empty");
  return text;
}

const char* AggregateSql(HistoryAggregate aggregate) {
  switch (aggregate) {
    case HistoryAggregate::Sum:
      return "SUM";
    case HistoryAggregate::Avg:
      return "AVG";
    case HistoryAggregate::Max:
      return "MAX";
    case HistoryAggregate::Min:
      return "MIN";
    case HistoryAggregate::Count:
      return "COUNT";
  }
  return "COUNT";
}

enum class ValueKind { None, Integer, Float, Text };

std::string ColumnType(const std::vector<PersonValue>& rows, ValueKind& kind) {
  kind = ValueKind::None;
  bool wide = false;
  std::size_t bytes = 1;
  for (const auto& row : rows) {
    const DbValue& v = row.value;
    if (v.IsNull()) continue;
    if (v.IsInteger()) {
      const auto n = v.AsInteger();
      wide = wide || n < std::numeric_limits<std::int32_t>::min() ||
             n > std::numeric_limits<std::int32_t>::max();
      kind = std::max(kind, ValueKind::Integer);
    } else if (v.IsFloat()) {
      kind = std::max(kind, ValueKind::Float);
    } else {
      kind = ValueKind::Text;
    }
  }
  if (kind == ValueKind::Text) {
    for (const auto& row : rows) bytes = std::max(bytes, cp936::ByteLength(row.value.AsText()));
  }
  switch (kind) {
    case ValueKind::Integer:
      return wide ? "BIGINT" : "INT";
    case ValueKind::Float:
      return "FLOAT";
    case ValueKind::Text:
      return bytes <= 8000 ? "VARCHAR(" + std::to_string(bytes) + ")" : "TEXT";
    case ValueKind::None:
      break;
  }
  return "VARCHAR(50)";
}

}  // namespace

std::vector<PersonValues> ReadPickedValues(Connection& connection, const HistorySource& source,
                                           std::string_view expression, const HistoryPick& pick) {
  const std::string expr = RequireExpression(expression);
  const RecordScope scope = BuildScope(connection, source, expr);
  const char* direction = pick.descending ? " DESC" : " ASC";
  std::string sql =
      "SELECT [HisPicked].[PersonID], [HisPicked].[HisPos], [HisPicked].[HisValue] FROM "
      "(SELECT " +
      scope.set + ".[PersonID] AS [PersonID], (" + expr +
      ") AS [HisValue], ROW_NUMBER() OVER (PARTITION BY " + scope.set + ".[PersonID] ORDER BY " +
      scope.set + ".[DispOrder]" + direction + ", " + scope.set + ".[HisStoreOrder]" + direction +
      ") AS [HisPos] " + scope.fromAndWhere +
      ") AS [HisPicked] WHERE [HisPicked].[HisPos] >= " + std::to_string(pick.first);
  if (pick.last) sql += " AND [HisPicked].[HisPos] <= " + std::to_string(*pick.last);

  // Gathered here rather than sorted by the statement: the positions already give the order.
  std::vector<PersonValues> result;
  std::unordered_map<std::string, std::size_t> index;
  auto cursor = connection.Query(sql);
  while (cursor->Next()) {
    std::string person = cursor->Value(0).AsText();
    const auto slot = static_cast<std::size_t>(cursor->Value(1).AsInteger() - pick.first);
    auto [it, added] = index.try_emplace(person, result.size());
    if (added) result.push_back({std::move(person), {}});
    auto& values = result[it->second].values;
    if (values.size() <= slot) values.resize(slot + 1);
    values[slot] = cursor->Value(2);
  }
  std::sort(result.begin(), result.end(),
            [](const PersonValues& a, const PersonValues& b) { return a.personId < b.personId; });
  return result;
}

std::vector<PersonValue> ReadAggregate(Connection& connection, const HistorySource& source,
                                       HistoryAggregate aggregate, std::string_view expression) {
  const RecordScope scope = BuildScope(connection, source, expression);
  const std::string value =
      aggregate == HistoryAggregate::Count ? "*" : "(" + RequireExpression(expression) + ")";
  const std::string sql = "SELECT " + scope.set + ".[PersonID], " + AggregateSql(aggregate) + "(" +
                          value + ") " + scope.fromAndWhere + " GROUP BY " + scope.set +
                          ".[PersonID] ORDER BY " + scope.set + ".[PersonID]";
  std::vector<PersonValue> result;
  auto cursor = connection.Query(sql);
  while (cursor->Next()) result.push_back({cursor->Value(0).AsText(), cursor->Value(1)});
  return result;
}

DbValue JoinValues(const std::vector<DbValue>& values, bool reverse) {
  if (values.size() == 1) return values.front();
  std::string joined;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += values[reverse ? values.size() - 1 - i : i].AsText();
  }
  return DbValue(std::move(joined));
}

void WriteWorkTable(Connection& connection, std::string_view table, std::string_view valueColumn,
                    const std::vector<PersonValue>& rows) {
  ValueKind kind;
  const std::string type = ColumnType(rows, kind);
  const std::string name = Bracket(table);
  const std::string column = Bracket(valueColumn);
  InTransaction(connection, [&] {
    connection.Execute("DROP TABLE IF EXISTS " + name);
    connection.Execute("CREATE TABLE " + name + " ([PersonID] VARCHAR(50), " + column + " " + type +
                       ")");
    for (std::size_t start = 0; start < rows.size(); start += kRowsPerInsert) {
      const std::size_t end = std::min(rows.size(), start + kRowsPerInsert);
      std::string sql = "INSERT INTO " + name + " ([PersonID], " + column + ") VALUES ";
      Params params;
      params.reserve(2 * (end - start));
      for (std::size_t i = start; i < end; ++i) {
        const std::string n = std::to_string(i - start);
        sql += (i == start ? "(:P" : ", (:P") + n + ", :V" + n + ")";
        params.emplace_back(rows[i].personId);
        const DbValue& v = rows[i].value;
        // Text columns get numbers in their shortest form, as a text column of the server would.
        params.push_back(kind == ValueKind::Text && !v.IsNull() ? DbValue(v.AsText()) : v);
      }
      connection.Execute(sql, params);
    }
  });
}

}  // namespace tolvaren::db::suite
