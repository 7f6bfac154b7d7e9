#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DbValue.h"

#include "roster/model/MemoryItems.h"
#include "roster/model/RosterRowStamp.h"

namespace tolvaren {

class TF1Book6;

// The seven bands of a roster layout, in band order.
enum TMCBand : int {
  bndTitle = 0,
  bndHeader,
  bndData,
  bndFooter,
  bndGroupHeader,
  bndGroupData,
  bndGroupFooter,
};
inline constexpr int kBandCount = 7;

struct TMCBandInfo {
  bool Visible = false;
  // The band's marker row on the layout sheet.
  int TopRow = 0;
  bool operator==(const TMCBandInfo&) const = default;
};

// True when the marker rows of the four main bands rise from row 1 (title < header < data <
// footer) and a layout of maxRow rows and maxCol columns within the sheet holds them. The
// designer keeps a roster so; a stored definition may not be, and the fill relies on it.
bool BandRowsFit(int titleRow, int headerRow, int dataRow, int footerRow, int maxRow, int maxCol);

// The band's name: the marker object's name and the key part of the band setup text.
const char* BandName(int band);
// The text the band's marker object shows.
const char* BandCaption(int band);

// Kinds of the drawing objects the layout keeps: 7 the band markers, 1 the designer's other
// objects; both are redrawn whenever rows or columns move.
inline constexpr int kMarkerObjectKind = 7;
inline constexpr int kLineObjectKind = 1;

inline constexpr const char* kNewRosterName = "未命名名册";

// The definition of one roster: its row of Pub_MCExInfo, its bands and its cell definitions,
// over the layout sheet it belongs to (not owned; may be null where no layout is wanted).
class TMCExInfo {
 public:
  explicit TMCExInfo(TF1Book6* layoutSheet);
  TMCExInfo(const TMCExInfo&) = delete;
  TMCExInfo& operator=(const TMCExInfo&) = delete;

  TF1Book6* Sheet = nullptr;
  TMCMemoryItems Items;
  std::string MCName = kNewRosterName;
  std::string Descript;
  int MCID = -1;
  // The name the roster has in the store under MCID, as read or last saved: a rename in the
  // designer changes MCName only until the roster is saved.
  std::string StoredMCName;
  int MaxRow = 8;
  int MaxCol = 10;
  int DataMaxRow = 0;
  int DataMaxCol = 0;
  std::array<TMCBandInfo, kBandCount> Bands{};
  bool ShowGridLine = true;
  bool ShowZeroValue = false;
  bool IsPublic = false;
  // Comma-framed module list, such as ",人员管理,".
  std::string UseModal;
  std::string SortFields;
  std::string PrintSetup;
  bool Modified = false;
  // The roster's row as it was last read or stored under MCID: what a save compares with the
  // row as stored then, to see what another window saved meanwhile.
  TRosterRowStamp Stored;

  // The four main bands at their standard rows, group bands hidden, an 8 x 10 layout, items
  // cleared. Name, id, description, flags and texts stay.
  void ResetRosterInfo();
  bool IsNew() const { return MCID < 1 || MCName.empty(); }

  void ReadBandSetup(std::string_view text);
  std::string WriteBandSetup() const;

  // Sheet options of the designer.
  void ApplyDesignOptions();
  bool MarkerExists(std::string_view bandName) const;
  // Creates the missing marker objects of the visible bands.
  void DrawMarkers();
  // Removes the drawing objects of kinds 7 and 1 from the layout sheet.
  void DeleteMarkerObjects();
  // An empty roster on the layout sheet.
  void NewRoster();

  // Reads roster mcid with its layout and cell definitions. False, with nothing changed, when
  // there is no such roster. Query failures and a layout that is no workbook of ours raise,
  // and then too nothing is changed. With savedSheet, the same read also hands back the filled
  // sheet the roster was saved with (none when it was saved without one).
  bool LoadRosterInfo(int mcid, std::optional<db::Blob>* savedSheet = nullptr);
  void LoadMemoryItems(int mcid);
  // Inserts one Pub_MCEXCondition row per item; deletes nothing. Raises on failure.
  void SaveMemoryItems(int mcid) const;

 private:
  static TMCMemoryItems MemoryItemsFrom(const std::vector<std::string>& conditions);
};

}  // namespace tolvaren
