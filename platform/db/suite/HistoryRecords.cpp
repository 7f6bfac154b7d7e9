#include "platform/db/suite/HistoryRecords.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "platform/db/SqliteConnection.h"
#include "platform/db/dialect/Values.h"
#include "platform/db/suite/SuiteSql.h"
#include "platform/text/Ascii.h"
#include "platform/text/Cp936.h"

namespace tolvaren::db::suite {

namespace {

constexpr std::string_view kPersonSet = "A01";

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
    // A text never has more code page 936 bytes than UTF-8 bytes, so most need no count.
    for (const auto& row : rows) {
      const DbValue& v = row.value;
      if (v.IsText()) {
        const std::string& text = std::get<std::string>(v.Raw());
        if (text.size() > bytes) bytes = std::max(bytes, cp936::ByteLength(text));
      } else if (!v.IsNull()) {
        bytes = std::max(bytes, v.AsText().size());
      }
    }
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
  // Each person's records in pick order, counted here: no window to materialise, and with
  // every key in one direction an index on (PersonID, DispOrder) gives the order as it stands
  // (its entries end in the row number, which is the storage order).
  const char* direction = pick.descending ? " DESC" : " ASC";
  const std::string sql = "SELECT " + scope.set + ".[PersonID], (" + expr + ") " +
                          scope.fromAndWhere + " ORDER BY " + scope.set + ".[PersonID]" +
                          direction + ", " + scope.set + ".[DispOrder]" + direction + ", " +
                          scope.set + ".[HisStoreOrder]" + direction;
  std::vector<PersonValues> result;
  std::int64_t position = 0;
  auto cursor = connection.Query(sql);
  while (cursor->Next()) {
    std::string person = cursor->Value(0).AsText();
    // One person as the statement's order has it: PersonIDs compare as texts do.
    if (result.empty() || (result.back().personId != person &&
                           dialect::CompareText(result.back().personId, person) != 0)) {
      // The previous person's count is a good guess of this one's.
      const std::size_t guess = result.empty() ? 1 : result.back().values.size();
      position = 0;
      result.push_back({std::move(person), {}});
      result.back().values.reserve(guess);
    }
    ++position;
    if (position >= pick.first && (!pick.last || position <= *pick.last)) {
      result.back().values.push_back(cursor->Value(1));
    }
  }
  std::erase_if(result, [](const PersonValues& p) { return p.values.empty(); });
  if (pick.descending) std::reverse(result.begin(), result.end());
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
    const DbValue& v = values[reverse ? values.size() - 1 - i : i];
    if (v.IsText()) {
      joined += std::get<std::string>(v.Raw());
    } else {
      joined += v.AsText();
    }
  }
  return DbValue(std::move(joined));
}

void WriteWorkTable(Connection& connection, std::string_view table, std::string_view valueColumn,
                    std::vector<PersonValue> rows) {
  ValueKind kind;
  const std::string type = ColumnType(rows, kind);
  const std::string name = Bracket(table);
  const std::string column = Bracket(valueColumn);
  // Text columns get numbers in their shortest form, as a text column of the server would.
  std::vector<Params> values;
  values.reserve(rows.size());
  for (auto& row : rows) {
    DbValue& v = row.value;
    if (kind == ValueKind::Text && !v.IsNull() && !v.IsText()) v = DbValue(v.AsText());
    values.push_back({DbValue(std::move(row.personId)), std::move(v)});
  }
  SqliteConnection& store = EmbeddedStore(connection, "a work table");
  InTransaction(connection, [&] {
    connection.Execute("DROP TABLE IF EXISTS " + name);
    connection.Execute("CREATE TABLE " + name + " ([PersonID] VARCHAR(50), " + column + " " + type +
                       ")");
    // Our own rows, already in the stored forms of the columns' types: loaded with one prepared
    // statement rather than translated a few hundred at a time.
    store.ExecuteNativeSqlite("INSERT INTO " + SqliteName(table) + " VALUES (?1, ?2)", values);
  });
}

}  // namespace tolvaren::db::suite
