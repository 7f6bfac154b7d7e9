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
    const auto setColumns = ColumnNames(connection, setId);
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
    // Inside the subquery the name A01 is the real table, so A01.PersonID works in the filter;
    // a filter naming only A01 is then read once, not for each record.
    if (!filter.empty()) {
      where.push_back(scope.set + ".[PersonID] IN (SELECT [A01].[PersonID] FROM [A01] WHERE (" +
                      filter + "))");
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

constexpr std::string_view kPickTable = "#tv_HisPick";

// Every person's records in ascending pick order, as ReadPickedValues counts them.
HistoryRecordOrder ReadOrder(Connection& connection, const RecordScope& scope) {
  const std::string sql = "SELECT " + scope.set + ".[PersonID], " + scope.set +
                          ".[HisStoreOrder] " + scope.fromAndWhere + " ORDER BY " + scope.set +
                          ".[PersonID], " + scope.set + ".[DispOrder], " + scope.set +
                          ".[HisStoreOrder]";
  HistoryRecordOrder order;
  std::string last;  // the text of the current person's latest record
  auto closePerson = [&] {
    order.persons.back().end = order.records.size();
    if (last != order.persons.back().id) {
      order.lastIds.emplace_back(order.persons.size() - 1, std::move(last));
    }
  };
  auto cursor = connection.Query(sql);
  while (cursor->Next()) {
    std::string person = cursor->Value(0).AsText();
    auto& persons = order.persons;
    if (persons.empty() ||
        (persons.back().id != person && dialect::CompareText(persons.back().id, person) != 0)) {
      if (!persons.empty()) closePerson();
      persons.push_back({person, 0});
    }
    last = std::move(person);
    order.records.push_back(cursor->Value(1).AsInteger());
  }
  if (!order.persons.empty()) closePerson();
  // It is kept while items read it: no room to spare.
  order.persons.shrink_to_fit();
  order.records.shrink_to_fit();
  return order;
}

// The expression on the given records of the scope's set, in the order given. The records'
// numbers go into a table of the connection's own, which the statement reads in its key order
// and which finds each record by its row number. `loaded` is what that table holds, if it
// exists: items of the same pick read the same records, and the table is loaded once for all.
std::vector<DbValue> ValuesOnRecords(Connection& connection, const RecordScope& scope,
                                     const std::string& expression,
                                     const std::vector<std::int64_t>& records,
                                     std::optional<std::vector<std::int64_t>>& loaded) {
  if (loaded != records) {
    SqliteConnection& store = EmbeddedStore(connection, "the history of a set");
    const std::string table = "temp." + SqliteName(kPickTable);
    loaded.reset();
    InTransaction(connection, [&] {
      store.ExecuteNativeSqlite("DROP TABLE IF EXISTS " + table);
      store.ExecuteNativeSqlite("CREATE TABLE " + table +
                                " (\"HisPick\" INTEGER PRIMARY KEY, \"HisRecord\" INTEGER)");
      // HisPick numbers the rows as they come.
      store.InsertNativeRows(table + " (\"HisRecord\")", 1,
                             std::vector<DbValue>(records.begin(), records.end()));
    });
    loaded = records;
  }
  const std::size_t count = records.size();
  const std::string sql = "SELECT (" + expression + ") FROM " + Bracket(kPickTable) +
                          " AS [HisPick] INNER JOIN " + scope.recordsAsSet + " ON " + scope.set +
                          ".[HisStoreOrder] = [HisPick].[HisRecord]" + scope.personJoin +
                          " ORDER BY [HisPick].[HisPick]";
  std::vector<DbValue> values;
  values.reserve(count);
  auto cursor = connection.Query(sql);
  while (cursor->Next()) values.push_back(cursor->Value(0));
  if (values.size() != count) {
    throw DbError("history: " + std::to_string(values.size()) + " values for " +
                  std::to_string(count) + " picked records");
  }
  return values;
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

namespace {

std::int64_t PragmaValue(sqlite3* db, const char* pragma) {
  SqliteStatement statement(db, pragma);
  return statement.Step() ? statement.Value(0).AsInteger() : 0;
}

// Whether `text` may name `name`: anywhere in it, without case; a false alarm only costs the
// kept order.
bool Names(std::string_view text, std::string_view name) {
  return ascii::FindNoCase(text, name) != std::string_view::npos;
}

}  // namespace

HistoryReadCache::Stamp HistoryReadCache::TakeStamp(Connection& connection) {
  SqliteConnection& store = EmbeddedStore(connection, "the history of a set");
  sqlite3* db = store.Handle();
  return {store.Opens(), sqlite3_total_changes64(db), PragmaValue(db, "PRAGMA main.data_version"),
          PragmaValue(db, "PRAGMA main.schema_version"),
          PragmaValue(db, "PRAGMA temp.schema_version")};
}

void HistoryReadCache::Check(Connection& connection) {
  if (stamp_ && *stamp_ == TakeStamp(connection)) return;
  *this = {};
}

void HistoryReadCache::Forget(Connection& connection) {
  if (pickTable_) {
    EmbeddedStore(connection, "the history of a set")
        .ExecuteNativeSqlite("DROP TABLE IF EXISTS temp." + SqliteName(kPickTable));
  }
  *this = {};
}

void HistoryReadCache::Confirm(Connection& connection) {
  if (key_) stamp_ = TakeStamp(connection);
}

bool HistoryReadCache::Unaffected(Connection& connection, std::string_view name) const {
  if (!key_) return true;
  if (Names(key_->setId, name) || Names(key_->personFilter, name) || Names(key_->condition, name) ||
      Names(name, key_->setId) || Names(kPersonSet, name)) {
    return false;
  }
  return EmbeddedStore(connection, "the history of a set").Dialect().IsWorkTable(name);
}

std::vector<PersonValue> HistoryReadCache::ReadJoinedValues(Connection& connection,
                                                            const HistorySource& source,
                                                            std::string_view expression,
                                                            const HistoryPick& pick, bool reverse) {
  const std::string expr = RequireExpression(expression);
  const RecordScope scope = BuildScope(connection, source, expr);
  if (scope.unitSet)
    return JoinEach(suite::ReadPickedValues(connection, source, expr, pick), reverse);
  Key key{std::string(TrimBlanks(source.setId, kSpacesTabsLineEnds)),
          std::string(TrimBlanks(source.personFilter, kSpacesTabsLineEnds)),
          std::string(TrimBlanks(source.condition, kSpacesTabsLineEnds)),
          !scope.personJoin.empty()};
  if (key_ != key) {
    key_.reset();
    stamp_.reset();
    order_ = ReadOrder(connection, scope);
    key_ = std::move(key);
  }

  // The picked records, and for each person with any the first of them and how many.
  struct Picked {
    std::size_t person, first, count;
  };
  std::vector<std::int64_t> records;
  std::vector<Picked> picks;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < order_.persons.size(); begin = order_.persons[i++].end) {
    const std::size_t end = order_.persons[i].end;
    const auto n = static_cast<std::int64_t>(end - begin);
    const std::int64_t last = pick.last ? std::min(*pick.last, n) : n;
    if (pick.first > last) continue;
    picks.push_back({i, records.size(), static_cast<std::size_t>(last - pick.first + 1)});
    for (std::int64_t position = pick.first; position <= last; ++position) {
      records.push_back(pick.descending ? order_.records[end - position]
                                        : order_.records[begin + position - 1]);
    }
  }
  std::vector<DbValue> values = ValuesOnRecords(connection, scope, expr, records, pickTable_);
  std::vector<PersonValue> result;
  result.reserve(picks.size());
  auto lastId = order_.lastIds.begin();
  for (const Picked& p : picks) {
    const std::string* id = &order_.persons[p.person].id;
    if (pick.descending) {
      // The descending order meets a person's latest record first.
      while (lastId != order_.lastIds.end() && lastId->first < p.person) ++lastId;
      if (lastId != order_.lastIds.end() && lastId->first == p.person) id = &lastId->second;
    }
    result.push_back({*id, JoinValues(std::span(values).subspan(p.first, p.count), reverse)});
  }
  return result;
}

namespace {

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
  const std::string from =
      selected ? "FROM " + scope.recordsAsSet + scope.personJoin + scope.conditionWhere
               : scope.fromAndWhere;
  std::string sql = "SELECT " + scope.set + ".[PersonID]";
  for (const std::string& expr : columns) sql += ", (" + expr + ")";
  sql += " " + from + " ORDER BY " + scope.set + ".[PersonID], " + scope.set + ".[DispOrder], " +
         scope.set + ".[HisStoreOrder]";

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
      const std::int64_t lastPosition = pick.last ? std::min(*pick.last, n) : n;
      if (pick.first > lastPosition) continue;
      const std::size_t column = columnOf[k];
      // A value that only this item reads is handed over, others are copied.
      auto take = [&](std::int64_t position) -> DbValue {
        const auto record = static_cast<std::size_t>(pick.descending ? n - position : position - 1);
        DbValue& value = records[record * width + column];
        if (uses[column] == 1) return std::move(value);
        return value;
      };
      if (pick.first == lastPosition) {
        out[pass[k]].rows.push_back({person, take(pick.first)});
        continue;
      }
      picked.clear();
      for (std::int64_t position = pick.first; position <= lastPosition; ++position)
        picked.push_back(take(position));
      out[pass[k]].rows.push_back({person, JoinValues(picked, item.reverse)});
    }
    records.clear();
    if (last != first) persons->lastIds.emplace_back(person, std::move(last));
    persons->ids.push_back(std::move(first));
  };
  // The rows come person by person, as the procedure counts persons: PersonIDs compare as
  // texts do. A person the filter does not select is passed over.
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
  // An aggregate in an expression turns the statement into one row over all records, which
  // the procedure refuses; so does this, unless there is one record.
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

SelectedPersons SelectPersons(Connection& connection, std::string_view personFilter) {
  const std::string filter = std::string(TrimBlanks(personFilter, kSpacesTabsLineEnds));
  std::vector<std::string> ids;
  auto cursor = connection.Query("SELECT [A01].[PersonID] FROM [A01]" +
                                 (filter.empty() ? "" : " WHERE (" + filter + ")") +
                                 " ORDER BY [A01].[PersonID]");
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

ItemsInOnePass ReadItemsInOnePass(Connection& connection, const HistorySource& source,
                                  std::span<const HistoryItemRequest> items,
                                  const SelectedPersons& selected) {
  if (!connection.EmbeddedStore()) return std::nullopt;
  std::vector<HistoryItemValues> out(items.size());
  std::vector<std::string> exprs(items.size());
  // By whether the item's records need their persons' columns; items that pick nothing read
  // nothing, as the procedure does.
  std::vector<std::size_t> passes[2];
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].pick) {
      out[i].persons = std::make_shared<HistoryPersons>();
      continue;
    }
    exprs[i] = RequireExpression(items[i].expression);
    const RecordScope scope = BuildScope(connection, source, exprs[i]);
    if (scope.unitSet) return std::nullopt;
    passes[scope.personJoin.empty() ? 0 : 1].push_back(i);
  }
  for (const auto& pass : passes) {
    if (!pass.empty()) ReadOnePass(connection, source, items, exprs, pass, selected, out);
  }
  return out;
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

std::vector<PersonValue> JoinEach(std::vector<PersonValues> picked, bool reverse) {
  std::vector<PersonValue> rows;
  rows.reserve(picked.size());
  for (auto& person : picked) {
    rows.push_back({std::move(person.personId), JoinValues(person.values, reverse)});
  }
  return rows;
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
