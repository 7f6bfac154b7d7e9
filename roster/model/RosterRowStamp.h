#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/DbValue.h"

namespace tolvaren {

// The parts of a roster's row that a window reads and may write back.
enum RosterPart : unsigned {
  kPartName = 1u << 0,
  kPartDescript = 1u << 1,
  kPartPublic = 1u << 2,
  kPartUseModal = 1u << 3,
  kPartSortFields = 1u << 4,
  kPartPrintSetup = 1u << 5,
  // The layout workbook, its size, bands and view options, and the cell definitions.
  kPartLayout = 1u << 6,
  kPartPersonSource = 1u << 7,
  // The filled sheet saved with the roster.
  kPartData = 1u << 8,
  kPartOwner = 1u << 9,
};
// What the designer writes of a roster (the person source and the saved data it keeps).
inline constexpr unsigned kDefinitionParts = kPartName | kPartDescript | kPartPublic |
                                             kPartUseModal | kPartSortFields | kPartPrintSetup |
                                             kPartLayout;

// A roster's row as one read found it: the texts a window may change, and a fingerprint of the
// layout and of the saved data. A save compares it with the row as stored then, and so learns
// what another window saved in between.
struct TRosterRowStamp {
  std::string MCName;
  std::string Descript;
  bool IsPublic = false;
  std::string UseModal;
  std::string SortFields;
  std::string PrintSetup;
  std::string PersonSource;
  std::string OwnerUser;
  std::uint64_t Layout = 0;
  // None when the read left the saved data out.
  std::optional<std::uint64_t> Data;
  bool operator==(const TRosterRowStamp&) const = default;
};

// The columns of the roster's row in the order RosterRowStampFrom reads them, with the saved
// data (DataRange) last when withData.
std::string RosterRowColumns(bool withData);
// The stamp of a row read with RosterRowColumns(withData), and the Condition texts of the
// roster's cell definitions.
TRosterRowStamp RosterRowStampFrom(const std::vector<db::DbValue>& row,
                                   const std::vector<std::string>& conditions, bool withData);
// The Condition texts of roster mcid's cell definitions.
std::vector<std::string> ReadRosterConditionTexts(int mcid);
// Roster mcid's row as stored now; none when the roster is no longer stored.
std::optional<TRosterRowStamp> ReadRosterRowStamp(int mcid, bool withData);
// The fingerprint of a saved filled sheet (its workbook bytes, or no data).
std::uint64_t RosterDataFingerprint(const db::DbValue& dataRange, int dataMaxRow, int dataMaxCol);

// The parts in which two stamps of one roster differ; the saved data only when both hold it.
unsigned ChangedRosterParts(const TRosterRowStamp& before, const TRosterRowStamp& now);
// The parts as the user reads them: "名称、打印设置".
std::string RosterPartNames(unsigned parts);

}  // namespace tolvaren
