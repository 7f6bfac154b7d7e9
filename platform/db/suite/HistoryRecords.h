#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Connection.h"

// The record reading behind the history procedures.
//
// A set's records are read per person: a person set (a table with PersonID) through its own
// PersonID, a unit set (UnitID, no PersonID) through the person's unit code A01.B0001, and A01
// itself as one record per person. Expressions and conditions see the record joined with its
// person's A01 row: bare item codes of both, "<set>.<item>" and "A01.<item>" all resolve, and
// the bare names PersonID and DispOrder are the set's (for a unit set PersonID is the person's).
// The person filter is evaluated against A01 (A01.PersonID, <set>.PersonID and a bare PersonID
// all name the person). The caller's fragments are placed into the statements as they come.
namespace tolvaren::db::suite {

struct HistorySource {
  std::string setId;         // the set's table, bare name
  std::string personFilter;  // predicate choosing the persons; blank = everybody
  std::string condition;     // predicate on each record; blank = every record
};

// Positions first..last (from 1, inclusive) of each person's records after ordering them by
// DispOrder, ties by storage order (the record stored later counts as later). Descending
// reverses that order, so position 1 is then the latest record.
struct HistoryPick {
  bool descending = false;
  std::int64_t first = 1;
  std::optional<std::int64_t> last;  // none: to the last record
};

struct PersonValues {
  std::string personId;
  std::vector<DbValue> values;  // in pick order
};

struct PersonValue {
  std::string personId;
  DbValue value;
};

// The expression's value on each picked record, persons in PersonID order; persons without a
// picked record are absent.
std::vector<PersonValues> ReadPickedValues(Connection& connection, const HistorySource& source,
                                           std::string_view expression, const HistoryPick& pick);

// Each person's records of a set as their HisStoreOrder values, in pick order (DispOrder, ties
// by storage order), persons in PersonID order. Persons whose PersonIDs compare equal are one,
// known by the text of their first record (and, for descending picks, of their last).
struct HistoryRecordOrder {
  struct Person {
    std::string id;       // of the first record
    std::size_t end = 0;  // the person's records end here; they begin where the last ended
  };
  std::vector<Person> persons;
  std::vector<std::int64_t> records;
  // The few persons whose last record has another text of the PersonID: index and text.
  std::vector<std::pair<std::size_t, std::string>> lastIds;
};

// ReadPickedValues for a run of calls on one connection. The records of a person set or A01
// are ordered once for each set, person filter and condition, and that order is kept while the
// database stays as it was: a later call of any pick mode and any expression on the same
// records picks from it and reads its expression on the picked records alone. Unit sets are
// read as ReadPickedValues reads them. The results are those of ReadPickedValues.
class HistoryReadCache {
 public:
  // First of all when a routine starts: forgets an order the database no longer matches.
  void Check(Connection& connection);
  // ReadPickedValues, each person's values joined by JoinValues.
  std::vector<PersonValue> ReadJoinedValues(Connection& connection, const HistorySource& source,
                                            std::string_view expression, const HistoryPick& pick,
                                            bool reverse);
  // The routine's own writes are done: a kept order matches the database as it is now.
  void Confirm(Connection& connection);
  // Whether dropping table `name` leaves a kept order true: a work table of the session
  // (Connection::SetWorkTables) that the order's statement does not name.
  bool Unaffected(Connection& connection, std::string_view name) const;
  // Lets go of what is kept, when it is of no more use.
  void Forget(Connection& connection);

 private:
  struct Stamp {
    std::uint64_t opens = 0;
    std::int64_t changes = 0, dataVersion = 0, schema = 0, tempSchema = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Key {
    std::string setId, personFilter, condition;
    bool joinsPersons = false;
    bool operator==(const Key&) const = default;
  };
  static Stamp TakeStamp(Connection& connection);

  std::optional<Key> key_;
  HistoryRecordOrder order_;
  std::optional<Stamp> stamp_;  // none: not confirmed yet
  // What the table of picked records holds while the kept order is true.
  std::optional<std::vector<std::int64_t>> pickTable_;
};

// One history item of ReadItemsInOnePass: its expression, its pick (none: it picks nothing)
// and whether several picked values join from the last to the first.
struct HistoryItemRequest {
  std::string expression;
  std::optional<HistoryPick> pick;
  bool reverse = false;
};

// The persons of one pass in the order the history procedure writes them, each known by the
// text of its first record; the few whose latest record has another text have it here too.
struct HistoryPersons {
  std::vector<std::string> ids;
  std::vector<std::pair<std::uint32_t, std::string>> lastIds;  // by person, ascending
  // When the persons were read beside a list of selected persons: the list, and each
  // person's place in it where the list has the person's very text (kUnlisted elsewhere).
  std::shared_ptr<const std::vector<std::string>> list;
  std::vector<std::uint32_t> placeInList;
  static constexpr std::uint32_t kUnlisted = UINT32_MAX;
};

// One item's work table as the history procedure leaves it and a read of it gives it back:
// its rows in the table's order, each naming a person of `persons` (by the latest record's
// text where that differs, when `namedByLast`), the values in the forms the value column
// stores.
struct HistoryItemValues {
  struct Row {
    std::uint32_t person;
    DbValue value;
  };
  std::shared_ptr<const HistoryPersons> persons;
  bool namedByLast = false;
  std::vector<Row> rows;
};

// The persons that a person filter selects, as ReadItemsInOnePass meets them: their PersonIDs
// in the order of their texts. Null when they are less than a quarter of A01's: a statement's
// own filter then finds their records faster by searching the set for each.
using SelectedPersons = std::shared_ptr<const std::vector<std::string>>;
SelectedPersons SelectPersons(Connection& connection, std::string_view personFilter);

// What a run of history procedure calls over one source gives, each call followed by a read of
// its work table, read without the work tables: one ordered pass over the source's records
// (two when some expressions need the persons' columns and others do not) evaluates every
// item's expression on each record as it streams by, and each person's picks are taken from
// their records. `selected` is SelectPersons of the source's person filter on the database as
// it is. None on a connection that is not the embedded store, and for a unit set, whose
// records the procedure reads per pick. A failing statement raises, and so does an expression
// that sums the records up (the procedure refuses it).
using ItemsInOnePass = std::optional<std::vector<HistoryItemValues>>;
ItemsInOnePass ReadItemsInOnePass(Connection& connection, const HistorySource& source,
                                  std::span<const HistoryItemRequest> items,
                                  const SelectedPersons& selected);

enum class HistoryAggregate { Sum, Avg, Max, Min, Count };

// One aggregate per person over the records that pass the condition (Count counts records,
// the others take the expression, NULLs left out as SQL does). Persons without such records
// are absent.
std::vector<PersonValue> ReadAggregate(Connection& connection, const HistorySource& source,
                                       HistoryAggregate aggregate, std::string_view expression);

// One value from several: a single value as it is; several joined by LF into one text (a NULL
// joins as an empty line), in the given order or reversed.
DbValue JoinValues(std::span<DbValue> values, bool reverse);
// JoinValues for each person.
std::vector<PersonValue> JoinEach(std::vector<PersonValues> picked, bool reverse);

// Replaces `table` by a work table (PersonID, <valueColumn>) holding the rows. The value
// column's type follows the values: INT or BIGINT when all are integers, FLOAT when all are
// numbers, else VARCHAR wide enough (TEXT beyond 8000 bytes) with numbers written as text.
void WriteWorkTable(Connection& connection, std::string_view table, std::string_view valueColumn,
                    std::vector<PersonValue> rows);

}  // namespace tolvaren::db::suite
