#include "platform/db/suite/HistoryPick.h"

#include <algorithm>
#include <string>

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

PickRange RangeOf(const HistoryPick& pick, std::int64_t records) {
  return {pick.first, pick.last ? std::min(*pick.last, records) : records};
}

std::optional<HistoryPick> PickOf(HistoryMode mode, std::int64_t n, std::int64_t m) {
  HistoryPick pick;
  switch (mode) {
    case HistoryMode::AscN:
    case HistoryMode::DescN:
      pick.descending = mode == HistoryMode::DescN;
      if (n < 0) return std::nullopt;
      if (n > 0) pick.last = n;
      return pick;
    case HistoryMode::AscPosN:
    case HistoryMode::DescPosN:
      pick.descending = mode == HistoryMode::DescPosN;
      if (n < 1) return std::nullopt;
      pick.first = n;
      pick.last = n;
      return pick;
    case HistoryMode::AscFromNToN:
    case HistoryMode::DescFromNToN:
      pick.descending = mode == HistoryMode::DescFromNToN;
      if (n > m || m < 1) return std::nullopt;
      pick.first = std::max<std::int64_t>(n, 1);
      pick.last = m;
      return pick;
  }
  return std::nullopt;
}

std::string_view ModeName(HistoryMode mode) {
  for (const auto& m : kModes)
    if (m.mode == mode) return m.name;
  return kModes[0].name;
}

std::optional<HistoryMode> ModeNamed(std::string_view name) {
  const std::string_view trimmed = TrimBlanks(name, kSpacesTabsLineEnds);
  for (const auto& m : kModes)
    if (ascii::EqualsNoCase(trimmed, m.name)) return m.mode;
  return std::nullopt;
}

}  // namespace tolvaren::db::suite
