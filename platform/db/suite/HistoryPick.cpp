/*
 * Builds the ORDER BY text of a history set's record order and turns a history mode with its n and
 * m into the positions it picks. RecordOrderOfSet reads the set's items from SetItems through the
 * Connection and gives them to RecordOrder, which keeps the non-memo codes sorted and once each
 * without case. Terms then writes DispOrder followed by those items in one direction. PickOf,
 * RangeOf and the header's RecordAt together map a mode to indices into a person's ascending
 * records. ModeName and ModeNamed share the kModes table.
 */
#include "platform/db/suite/HistoryPick.h"

#include <algorithm>
#include <string>

#include "platform/db/suite/SuiteSql.h"
#include "platform/text/Ascii.h"
#include "platform/text/Blanks.h"

namespace tolvaren::db::suite {

namespace {

constexpr struct {
  HistoryMode mode;
  std::string_view name;
} kModes[] = {
    {HistoryMode::AscN, "ASCN"},
    {HistoryMode::DescN, "DescN"},
    {HistoryMode::AscPosN, "ASCPosN"},
    {HistoryMode::DescPosN, "DescPosN"},
    {HistoryMode::AscFromNToN, "AscFromNToN"},
    {HistoryMode::DescFromNToN, "DescFromNToN"},
};

}  // namespace

RecordOrder::RecordOrder(std::vector<Item> items) {
  for (auto& item : items) {
    // Memo items and items with an empty code are left out of the tie-breakers.
    if (!item.memo && !item.code.empty()) tieItems_.push_back(std::move(item.code));
  }
  const auto byCode = [](const std::string& a, const std::string& b) {
    return ascii::CompareNoCase(a, b) < 0;
  };
  std::sort(tieItems_.begin(), tieItems_.end(), byCode);
  // After the case-blind sort, spellings differing only in case sit next to each other, so unique
  // leaves one of them.
  tieItems_.erase(std::unique(tieItems_.begin(), tieItems_.end(),
                              [](const std::string& a, const std::string& b) {
                                return ascii::EqualsNoCase(a, b);
                              }),
                  tieItems_.end());
}

std::string RecordOrder::Terms(std::string_view qualifier, std::string_view direction) const {
  // For qualifier "[a]." and " DESC", this starts "[a].[DispOrder] DESC", then adds each tie item
  // bracketed, qualified and directed the same way.
  std::string terms = std::string(qualifier) + "[DispOrder]" + std::string(direction);
  for (const auto& item : tieItems_)
    terms += "," + std::string(qualifier) + Bracket(item) + std::string(direction);
  return terms;
}

std::string RecordOrder::LatestFirst(std::string_view qualifier) const {
  return Terms(qualifier, " DESC");
}

std::string RecordOrder::EarliestFirst(std::string_view qualifier) const {
  // An empty direction leaves each term in SQL's default ascending order.
  return Terms(qualifier, "");
}

std::string RecordOrder::Placed(std::string_view qualifier) {
  return std::string(qualifier) + "[DispOrder] IS NOT NULL";
}

bool IsHistorySet(std::string_view setId) {
  const std::string_view set = TrimBlanks(setId, kSpacesTabsLineEnds);
  // The set name is trimmed and compared without case, so " a01 " is not a history set either.
  return !ascii::EqualsNoCase(set, "A01") && !ascii::EqualsNoCase(set, "B01");
}

RecordOrder RecordOrderOfSet(Connection& connection, std::string_view setId,
                             const std::vector<std::string>& columns) {
  std::vector<RecordOrder::Item> items;
  auto catalogue =
      connection.Query("SELECT COUNT(*) FROM dbo.sysobjects WHERE id = object_id(N'[SetItems]')");
  if (catalogue->Next() && catalogue->Value(0).AsInteger() > 0) {
    auto rows = connection.Query("SELECT ItemID, ItemType FROM SetItems WHERE SetID = :SetID",
                                 {DbValue(std::string(TrimBlanks(setId, kSpacesTabsLineEnds)))});
    while (rows->Next()) {
      const std::string code = rows->Value(0).AsText();
      // Only items found among the table's columns can be sorted on.
      if (!HasColumn(columns, code)) continue;
      // An item counts as memo when its trimmed ItemType is "M" in either case.
      items.push_back({code, ascii::EqualsNoCase(TrimBlanks(rows->Value(1).AsText()), "M")});
    }
  }
  return RecordOrder(std::move(items));
}

PickRange RangeOf(const HistoryPick& pick, std::int64_t records) {
  // Example: first 2, last 5 over 3 records gives 2..3. With no last, the range runs to the record
  // count, and 0 records give 1..0, which is empty.
  return {pick.first, pick.last ? std::min(*pick.last, records) : records};
}

std::optional<HistoryPick> PickOf(HistoryMode mode, std::int64_t n, std::int64_t m) {
  HistoryPick pick;
  switch (mode) {
    case HistoryMode::AscN:
    case HistoryMode::DescN:
      pick.descending = mode == HistoryMode::DescN;
      // n = 0 leaves last unset, so every record is taken; a negative n picks nothing.
      if (n < 0) return std::nullopt;
      if (n > 0) pick.last = n;
      return pick;
    case HistoryMode::AscPosN:
    case HistoryMode::DescPosN:
      pick.descending = mode == HistoryMode::DescPosN;
      if (n < 1) return std::nullopt;
      // The n-th alone: n = 3 gives first = last = 3.
      pick.first = n;
      pick.last = n;
      return pick;
    case HistoryMode::AscFromNToN:
    case HistoryMode::DescFromNToN:
      pick.descending = mode == HistoryMode::DescFromNToN;
      // Example: n = -2, m = 4 gives 1..4 because first is raised to 1. n = 5, m = 3 and any m
      // below 1 give none.
      if (n > m || m < 1) return std::nullopt;
      pick.first = std::max<std::int64_t>(n, 1);
      pick.last = m;
      return pick;
  }
  // Reached only for a value that is not one of the enum's named cases.
  return std::nullopt;
}

std::string_view ModeName(HistoryMode mode) {
  for (const auto& m : kModes)
    if (m.mode == mode) return m.name;
  // A value outside the table falls back to the first name, "ASCN".
  return kModes[0].name;
}

std::optional<HistoryMode> ModeNamed(std::string_view name) {
  // Blanks are stripped as kSpacesTabsLineEnds defines them, then the match ignores case, so "
  // descn " names DescN.
  const std::string_view trimmed = TrimBlanks(name, kSpacesTabsLineEnds);
  for (const auto& m : kModes)
    if (ascii::EqualsNoCase(trimmed, m.name)) return m.mode;
  return std::nullopt;
}

}  // namespace tolvaren::db::suite
