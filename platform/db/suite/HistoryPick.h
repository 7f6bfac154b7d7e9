#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Which of a person's history records an item takes: the one rule for the fill's own reading and
// for the history routines alike.
namespace tolvaren::db::suite {

// Positions first..last (from 1, inclusive) of each person's records after ordering them by
// DispOrder, ties by storage order (the record stored later counts as later). Descending
// reverses that order, so position 1 is then the latest record.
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
