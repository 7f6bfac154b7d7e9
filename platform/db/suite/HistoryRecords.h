#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/db/suite/HistoryPick.h"

// The history reader: the record reading of the fill and of the history procedures.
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

struct PersonValue {
  std::string personId;
  DbValue value;
  bool operator==(const PersonValue&) const = default;
};

// One history item to read: its expression, its pick (none: it picks nothing) and whether
// several picked values join from the last to the first.
struct HistoryItemRequest {
  std::string expression;
  std::optional<HistoryPick> pick;
  bool reverse = false;
};

// The persons of one read in PersonID order, each known by the text of its first record; the
// few whose latest record has another text have it here too.
struct HistoryPersons {
  std::vector<std::string> ids;
  std::vector<std::pair<std::uint32_t, std::string>> lastIds;  // by person, ascending
  // When the persons were read beside a list of selected persons: the list, and each
  // person's place in it where the list has the person's very text (kUnlisted elsewhere).
  std::shared_ptr<const std::vector<std::string>> list;
  std::vector<std::uint32_t> placeInList;
  static constexpr std::uint32_t kUnlisted = UINT32_MAX;
};

// One item's values: a row for each person with a pick, naming a person of `persons` (by the
// latest record's text where that differs, when `namedByLast`), the values in the forms a
// work table's value column stores them.
struct HistoryItemValues {
  struct Row {
    std::uint32_t person;
    DbValue value;
  };
  std::shared_ptr<const HistoryPersons> persons;
  bool namedByLast = false;
  std::vector<Row> rows;
};

// The persons that a person filter selects, their PersonIDs in the order of their texts. Null
// when they are less than a quarter of A01's: a statement's own filter then finds their records
// faster by searching the set for each. A filter of a read of set `setId` may name the person
// as "<set>.PersonID" too.
using SelectedPersons = std::shared_ptr<const std::vector<std::string>>;
SelectedPersons SelectPersons(Connection& connection, std::string_view personFilter,
                              std::string_view setId = {});

// The history reader: the items' values over one source, for the fill directly and, followed by
// WriteWorkTable, for the history routines as a one-item read. One ordered pass over the
// source's records (two when some expressions need the persons' columns and others do not)
// evaluates every item's expression on each record as it streams by; the records come person
// by person (PersonIDs that compare equal as texts are one person) and each person's picks are
// taken from that person's records. Persons without a picked record get no row. `selected` is
// SelectPersons of the source's person filter on the database as it is. Only on the embedded
// store. A failing statement raises, and so does an expression that sums the records up.
std::vector<HistoryItemValues> ReadHistoryItems(Connection& connection, const HistorySource& source,
                                                std::span<const HistoryItemRequest> items,
                                                const SelectedPersons& selected);

// An item's values as a work table holds them: one row a person, named by the text of the
// person's first record (of the latest, for a pick from the latest).
std::vector<PersonValue> WorkTableRows(HistoryItemValues values);

enum class HistoryAggregate { Sum, Avg, Max, Min, Count };

// One aggregate per person over the records that pass the condition (Count counts records,
// the others take the expression, NULLs left out as SQL does). Persons without such records
// are absent.
std::vector<PersonValue> ReadAggregate(Connection& connection, const HistorySource& source,
                                       HistoryAggregate aggregate, std::string_view expression);

// One value from several: a single value as it is; several joined by LF into one text (a NULL
// joins as an empty line), in the given order or reversed.
DbValue JoinValues(std::span<DbValue> values, bool reverse);

// Replaces `table` by a work table (PersonID, <valueColumn>) holding the rows. The value
// column's type follows the values: INT or BIGINT when all are integers, FLOAT when all are
// numbers, else VARCHAR wide enough (TEXT beyond 8000 bytes) with numbers written as text.
void WriteWorkTable(Connection& connection, std::string_view table, std::string_view valueColumn,
                    std::vector<PersonValue> rows);

}  // namespace tolvaren::db::suite
