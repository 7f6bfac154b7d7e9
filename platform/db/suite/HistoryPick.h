#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Connection.h"

// Which of a person's history records an item takes: the one rule for the fill's own reading and
// for the history routines alike.
namespace tolvaren::db::suite {

// The order of one person's (or unit's) records in a history set, which every reading that
// picks records keeps: the joins of rosters and scripts (the latest record), the sort, the
// history reader and the routines on it. Records stand in DispOrder order; records that share
// a DispOrder stand in the order of their values, the set's items (memo items aside) compared
// one after another in the order of their codes, an empty value first. So of two records with
// the largest DispOrder the one with the larger value of the first item where they differ is
// the latest. A record without a DispOrder has no place in the order: no pick takes it, and a
// person whose records all lack one has no latest record. The order is written as SQL Server
// text, so every store gives the same records.
class RecordOrder {
 public:
  struct Item {
    std::string code;
    bool memo = false;
  };
  // Over the items of the set; memo items (which a server cannot sort) are left out.
  explicit RecordOrder(std::vector<Item> items);

  // The ORDER BY terms, the latest record first or last; the names qualified by `qualifier`
  // ("" or "[a].").
  std::string LatestFirst(std::string_view qualifier = {}) const;
  std::string EarliestFirst(std::string_view qualifier = {}) const;
  // The test that keeps the records that have a place in the order.
  static std::string Placed(std::string_view qualifier = {});

 private:
  std::string Terms(std::string_view qualifier, std::string_view direction) const;
  std::vector<std::string> tieItems_;  // by code, each once
};

// Whether a set holds histories: every set but A01 and B01, which hold one record per person
// or unit (a DispOrder there is a display order, not a place in a history).
bool IsHistorySet(std::string_view setId);

// The record order of a set over its items as the suite's catalogue (SetItems) lists them,
// those the table has (`columns`); without a catalogue, over no item.
RecordOrder RecordOrderOfSet(Connection& connection, std::string_view setId,
                             const std::vector<std::string>& columns);

// Positions first..last (from 1, inclusive) of each person's records in the RecordOrder.
// Descending reverses that order, so position 1 is then the latest record.
struct HistoryPick {
  bool descending = false;
  std::int64_t first = 1;
  std::optional<std::int64_t> last;  // none: to the last record
  bool operator==(const HistoryPick&) const = default;
};

// The positions a pick takes from a person with `records` records; none when first > last.
struct PickRange {
  std::int64_t first = 1, last = 0;
  bool Empty() const { return first > last; }
  std::int64_t Count() const { return Empty() ? 0 : last - first + 1; }
};
PickRange RangeOf(const HistoryPick& pick, std::int64_t records);
// The index (from 0, in ascending record order) of the record at `position` of the pick.
inline std::int64_t RecordAt(const HistoryPick& pick, std::int64_t records, std::int64_t position) {
  return pick.descending ? records - position : position - 1;
}

// The history modes of a cell item, as a server's history procedure names them:
//   AscN, DescN                the first n (n = 0: all; n < 0: none)
//   AscPosN, DescPosN          the n-th (positions count from 1)
//   AscFromNToN, DescFromNToN  positions n to m (none when n > m)
enum class HistoryMode { AscN, DescN, AscPosN, DescPosN, AscFromNToN, DescFromNToN };

// The pick of a mode with its n and m; none when it picks nothing.
std::optional<HistoryPick> PickOf(HistoryMode mode, std::int64_t n, std::int64_t m);
// The procedure's name of a mode ("ASCN", "DescPosN", ...), for statements sent to a server.
std::string_view ModeName(HistoryMode mode);
// The mode a procedure's argument names (without case, blanks around ignored); none when it
// names no mode.
std::optional<HistoryMode> ModeNamed(std::string_view name);

}  // namespace tolvaren::db::suite
