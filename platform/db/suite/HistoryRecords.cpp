#include "platform/db/suite/HistoryRecords.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "platform/db/SqliteConnection.h"
#include "platform/db/dialect/Session.h"
#include "platform/db/dialect/Values.h"
#include "platform/db/suite/SqliteStatement.h"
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
  // fromAndWhere's parts: the records under the set's name, the join that shows their persons'
  // columns under "A01" (or nothing), and the WHERE text (or nothing).
  std::string recordsAsSet;
  std::string personJoin;
  std::string where;
  // The WHERE text of the condition alone (or nothing).
  std::string conditionWhere;
  bool unitSet = false;
  std::vector<std::string> setColumns;  // the set's table's, for a set other than A01
};

// Whether a fragment may name one of A01's columns; a false alarm only costs a join.
bool MayName(std::string_view fragment, const std::vector<std::string>& columns) {
  if (ascii::FindNoCase(fragment, kPersonSet) != std::string_view::npos) return true;
  for (const auto& column : columns) {
    if (ascii::FindNoCase(fragment, column) != std::string_view::npos) return true;
  }
  return false;
}

// The persons a filter selects, as a statement over A01. A filter may name the person by the
// set's PersonID as well ("<set>.PersonID IN (...)"): here that name stands for the person's own
// row, so that the filter never refers to a record read outside it and is run once, not once
// for each record.
// The statement's one column is the PersonID.
std::string PersonsOfFilter(std::string_view filter, std::string_view setId) {
  if (setId.empty() || ascii::EqualsNoCase(setId, kPersonSet) ||
      ascii::FindNoCase(filter, setId) == std::string_view::npos) {
    return "SELECT [A01].[PersonID] FROM [A01] WHERE (" + std::string(filter) + ")";
  }
  // The filter is looked at once for each person; inside it a bare PersonID is A01's.
  const std::string set = Bracket(setId);
  return "SELECT " + set + ".[PersonID] FROM (SELECT [PersonID] FROM [A01]) AS " + set +
         " WHERE EXISTS (SELECT 1 FROM [A01] WHERE [A01].[PersonID] = " + set +
         ".[PersonID] AND (" + std::string(filter) + "))";
}

RecordScope BuildScope(Connection& connection, const HistorySource& source,
                       std::string_view expression) {
  const std::string setId = std::string(TrimBlanks(source.setId, kSpacesTabsLineEnds));
  if (setId.empty()) throw DbError("history: the set id is empty");
  RecordScope scope;
  scope.set = Bracket(setId);
  std::vector<std::string> where;
  const std::string filter = std::string(TrimBlanks(source.personFilter, kSpacesTabsLineEnds));
  const std::string condition = std::string(TrimBlanks(source.condition, kSpacesTabsLineEnds));

  if (ascii::EqualsNoCase(setId, kPersonSet)) {
    ColumnNames(connection, setId);  // a clear error when A01 is missing
    const StorageOrderView& records = scope.records.emplace(connection, setId);
    scope.recordsAsSet = records.Name() + " AS [A01]";
    if (!filter.empty()) where.push_back("(" + filter + ")");
  } else {
    const auto& setColumns = scope.setColumns = ColumnNames(connection, setId);
    const bool personSet = HasColumn(setColumns, "PersonID");
    if (!personSet && !HasColumn(setColumns, "UnitID")) {
      throw DbError("history: set " + setId + " has neither PersonID nor UnitID");
    }
    std::string records = scope.records.emplace(connection, setId).Name();
    scope.unitSet = !personSet;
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
    scope.recordsAsSet = records + " AS " + scope.set;
    if (MayName(expression, personColumns) || MayName(condition, personColumns)) {
      scope.personJoin = " INNER JOIN (SELECT " + personList +
                         " FROM [A01]) AS [A01] ON [A01].[HisPersonKey] = " + scope.set +
                         ".[PersonID]";
    } else if (personSet && filter.empty()) {
      // Without the join a record must still belong to a person.
      where.push_back(scope.set + ".[PersonID] IN (SELECT [PersonID] FROM [A01])");
    }
    // Inside the subquery the name A01 is the real table, so A01.PersonID works in the filter,
    // and the filter is read once, not for each record.
    if (!filter.empty()) {
      where.push_back(scope.set + ".[PersonID] IN (" + PersonsOfFilter(filter, setId) + ")");
    }
  }
  if (!condition.empty()) {
    where.push_back("(" + condition + ")");
    scope.conditionWhere = " WHERE " + where.back();
  }
  for (std::size_t i = 0; i < where.size(); ++i) {
    scope.where += (i == 0 ? " WHERE " : " AND ") + where[i];
  }
  scope.fromAndWhere = "FROM " + scope.recordsAsSet + scope.personJoin + scope.where;
  return scope;
}

std::string RequireExpression(std::string_view expression) {
  std::string text = std::string(TrimBlanks(expression, kSpacesTabsLineEnds));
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

// The kind of a work table's value column: the widest kind among the values.
struct ColumnKind {
  ValueKind kind = ValueKind::None;
  bool wide = false;  // integers beyond 32 bits

  void Add(const DbValue& v) {
    if (v.IsNull()) return;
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
};

// A value in the form the value column stores it: a text column takes numbers as text (in
// their shortest form, as a text column of the server would), a float column integers as
// floats.
void StoreAs(ValueKind kind, DbValue& v) {
  if (kind == ValueKind::Text && !v.IsNull() && !v.IsText()) {
    v = DbValue(v.AsText());
  } else if (kind == ValueKind::Float && v.IsInteger()) {
    v = DbValue(static_cast<double>(v.AsInteger()));
  }
}

std::string ColumnType(const std::vector<PersonValue>& rows, ValueKind& kind) {
  ColumnKind column;
  for (const auto& row : rows) column.Add(row.value);
  kind = column.kind;
  std::size_t bytes = 1;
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
      return column.wide ? "BIGINT" : "INT";
    case ValueKind::Float:
      return "FLOAT";
    case ValueKind::Text:
      return bytes <= 8000 ? "VARCHAR(" + std::to_string(bytes) + ")" : "TEXT";
    case ValueKind::None:
      break;
  }
  return "VARCHAR(50)";
}

// The items of one pass over a source: all need their persons' columns joined, or none does.
void ReadOnePass(Connection& connection, const HistorySource& source,
                 std::span<const HistoryItemRequest> items, const std::vector<std::string>& exprs,
                 const std::vector<std::size_t>& pass, const SelectedPersons& selected,
                 std::vector<HistoryItemValues>& out) {
  // Each distinct expression is read once; items of the same expression pick from its column.
  std::vector<std::string> columns;
  std::vector<std::size_t> columnOf;  // by place in the pass
  std::vector<int> uses;
  for (std::size_t i : pass) {
    const auto found = std::find(columns.begin(), columns.end(), exprs[i]);
    columnOf.push_back(static_cast<std::size_t>(found - columns.begin()));
    if (found == columns.end()) {
      columns.push_back(exprs[i]);
      uses.push_back(0);
    }
    ++uses[columnOf.back()];
  }
  std::string combined;
  for (const std::string& expr : columns) combined += expr + "\n";
  // The join follows from naming the persons' columns, so the items' texts together decide
  // it as each would alone.
  const RecordScope scope = BuildScope(connection, source, combined);
  // Many persons are found by walking the set in key order beside the list of the persons,
  // rather than by a search in the set for each.
  const std::string& where = selected ? scope.conditionWhere : scope.where;
  std::string from = "FROM " + scope.recordsAsSet + scope.personJoin + where;
  // A history's records in their order, of those stored alike the one stored later last.
  std::string order = scope.set + ".[DispOrder]";
  if (IsHistorySet(source.setId)) {
    from += (where.empty() ? " WHERE " : " AND ") + RecordOrder::Placed(scope.set + ".");
    order =
        RecordOrderOfSet(connection, source.setId, scope.setColumns).EarliestFirst(scope.set + ".");
  }
  std::string sql = "SELECT " + scope.set + ".[PersonID]";
  for (const std::string& expr : columns) sql += ", (" + expr + ")";
  sql += " " + from + " ORDER BY " + scope.set + ".[PersonID], " + order + ", " + scope.set +
         ".[HisStoreOrder]";

  auto persons = std::make_shared<HistoryPersons>();
  for (std::size_t i : pass) {
    out[i].persons = persons;
    out[i].namedByLast = items[i].pick->descending;
    if (selected) out[i].rows.reserve(selected->size());
  }
  if (selected) {
    persons->ids.reserve(selected->size());
    persons->list = selected;
    persons->placeInList.reserve(selected->size());
  }
  const std::size_t width = columns.size();
  std::vector<DbValue> records;  // the current person's, `width` values each
  std::vector<DbValue> picked;
  std::string first, last;  // the texts of the person's first and latest records
  std::size_t rowsRead = 0;
  auto closePerson = [&] {
    const auto person = static_cast<std::uint32_t>(persons->ids.size());
    const auto n = static_cast<std::int64_t>(records.size() / width);
    for (std::size_t k = 0; k < pass.size(); ++k) {
      const HistoryItemRequest& item = items[pass[k]];
      const HistoryPick& pick = *item.pick;
      const PickRange range = RangeOf(pick, n);
      if (range.Empty()) continue;
      const std::size_t column = columnOf[k];
      // A value that only this item reads is handed over, others are copied.
      auto take = [&](std::int64_t position) -> DbValue {
        const auto record = static_cast<std::size_t>(RecordAt(pick, n, position));
        DbValue& value = records[record * width + column];
        if (uses[column] == 1) return std::move(value);
        return value;
      };
      if (range.Count() == 1) {
        out[pass[k]].rows.push_back({person, take(range.first)});
        continue;
      }
      picked.clear();
      for (std::int64_t position = range.first; position <= range.last; ++position)
        picked.push_back(take(position));
      out[pass[k]].rows.push_back({person, JoinValues(picked, item.reverse)});
    }
    records.clear();
    if (last != first) persons->lastIds.emplace_back(person, std::move(last));
    persons->ids.push_back(std::move(first));
  };
  // The rows come person by person: PersonIDs that compare equal as texts are one person. A
  // person the filter does not select is passed over.
  std::string group;  // the first text of the rows' person
  bool kept = false;
  std::size_t nextSelected = 0;
  auto isSelected = [&](const std::string& id) {
    const std::vector<std::string>& ids = *selected;
    while (nextSelected < ids.size() && dialect::CompareText(ids[nextSelected], id) < 0)
      ++nextSelected;
    return nextSelected < ids.size() && dialect::CompareText(ids[nextSelected], id) == 0;
  };
  auto cursor = connection.Query(sql);
  while (cursor->Next()) {
    ++rowsRead;
    const DbValue id = cursor->Value(0);
    // IN matches no NULL.
    if (selected && id.IsNull()) continue;
    std::string person = id.AsText();
    if (rowsRead == 1 || (group != person && dialect::CompareText(group, person) != 0)) {
      if (kept) closePerson();
      group = person;
      kept = !selected || isSelected(person);
      if (kept) {
        first = person;
        if (selected) {
          persons->placeInList.push_back((*selected)[nextSelected] == person
                                             ? static_cast<std::uint32_t>(nextSelected)
                                             : HistoryPersons::kUnlisted);
        }
      }
    }
    if (!kept) continue;
    last = std::move(person);
    for (std::size_t c = 0; c < width; ++c)
      records.push_back(cursor->Value(static_cast<int>(c + 1)));
  }
  if (kept) closePerson();
  // An aggregate in an expression turns the statement into one row over all records: refused,
  // unless there is one record.
  if (rowsRead == 1) {
    auto count = connection.Query("SELECT COUNT(*) " + from);
    if (!count->Next() || count->Value(0).AsInteger() != 1) {
      throw DbError("history: an item expression sums up the records of " + source.setId);
    }
  }
  for (std::size_t i : pass) {
    ColumnKind column;
    for (const auto& row : out[i].rows) column.Add(row.value);
    for (auto& row : out[i].rows) StoreAs(column.kind, row.value);
  }
}

}  // namespace

SelectedPersons SelectPersons(Connection& connection, std::string_view personFilter,
                              std::string_view setId) {
  const std::string filter = std::string(TrimBlanks(personFilter, kSpacesTabsLineEnds));
  std::vector<std::string> ids;
  auto cursor = connection.Query(
      (filter.empty() ? std::string("SELECT [A01].[PersonID] FROM [A01]")
                      : PersonsOfFilter(filter, TrimBlanks(setId, kSpacesTabsLineEnds))) +
      " ORDER BY 1");
  while (cursor->Next()) {
    const DbValue id = cursor->Value(0);
    if (!id.IsNull()) ids.push_back(id.AsText());
  }
  if (!filter.empty()) {
    auto count = connection.Query("SELECT COUNT(*) FROM [A01]");
    if (count->Next() && static_cast<std::int64_t>(ids.size()) * 4 < count->Value(0).AsInteger())
      return nullptr;
  }
  return std::make_shared<const std::vector<std::string>>(std::move(ids));
}

std::vector<HistoryItemValues> ReadHistoryItems(Connection& connection, const HistorySource& source,
                                                std::span<const HistoryItemRequest> items,
                                                const SelectedPersons& selected) {
  EmbeddedStore(connection, "the history of a set");
  std::vector<HistoryItemValues> out(items.size());
  std::vector<std::string> exprs(items.size());
  // By whether the item's records need their persons' columns; items that pick nothing read
  // nothing and name no person.
  std::vector<std::size_t> passes[2];
  const auto nobody = std::make_shared<const HistoryPersons>();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].pick) {
      out[i].persons = nobody;
      continue;
    }
    exprs[i] = RequireExpression(items[i].expression);
    const RecordScope scope = BuildScope(connection, source, exprs[i]);
    passes[scope.personJoin.empty() ? 0 : 1].push_back(i);
  }
  for (const auto& pass : passes) {
    if (!pass.empty()) ReadOnePass(connection, source, items, exprs, pass, selected, out);
  }
  return out;
}

std::vector<PersonValue> WorkTableRows(HistoryItemValues values) {
  const HistoryPersons& persons = *values.persons;
  std::vector<PersonValue> rows;
  rows.reserve(values.rows.size());
  for (auto& row : values.rows) {
    const std::string* id = &persons.ids.at(row.person);
    if (values.namedByLast) {
      const auto last = std::lower_bound(
          persons.lastIds.begin(), persons.lastIds.end(), row.person,
          [](const auto& entry, std::uint32_t person) { return entry.first < person; });
      if (last != persons.lastIds.end() && last->first == row.person) id = &last->second;
    }
    rows.push_back({*id, std::move(row.value)});
  }
  return rows;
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

DbValue JoinValues(std::span<DbValue> values, bool reverse) {
  if (values.size() == 1) return std::move(values.front());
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
  std::vector<DbValue> values;
  values.reserve(2 * rows.size());
  for (auto& row : rows) {
    StoreAs(kind, row.value);
    values.emplace_back(std::move(row.personId));
    values.push_back(std::move(row.value));
  }
  rows = {};
  SqliteConnection& store = EmbeddedStore(connection, "a work table");
  InTransaction(connection, [&] {
    connection.Execute("DROP TABLE IF EXISTS " + name);
    connection.Execute("CREATE TABLE " + name + " ([PersonID] VARCHAR(50), " + column + " " + type +
                       ")");
    // Our own rows, already in the stored forms of the columns' types: loaded with one prepared
    // statement rather than translated a few hundred at a time.
    store.InsertNativeRows(SqliteName(table), 2, values);
  });
}

}  // namespace tolvaren::db::suite
