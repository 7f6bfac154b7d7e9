/*
 * Keeps one roster definition, its band marker rows, layout sheet and cell definitions, and moves
 * it between the sheet and the roster tables. Band setup travels as key text built from each
 * band's name, and the same names label the marker objects drawn at each visible band's top row.
 * NewRoster resets the fields and the sheet together, while LoadRosterInfo reads the stored row,
 * the conditions and the layout before it assigns any member.
 */
#include "roster/model/MCExInfo.h"

#include <filesystem>
#include <vector>

#include "foundation/session/DMConn.h"
#include "foundation/session/PublicVars.h"
#include "foundation/texts/QXParamStringList.h"
#include "platform/files/WholeFile.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/TF1Book6.h"
#include "roster/model/LayoutFile.h"
#include "roster/model/RosterRowStamp.h"

namespace tolvaren {

namespace {

struct BandText {
  const char* name;
  const char* caption;
};
// Indexed by band number with no range check, in the order of TMCBand, so callers pass 0 to 6.
constexpr BandText kBands[kBandCount] = {
    {"Title", "表头"},
    {"Header", "页头"},
    {"Data", "内容"},
    {"Footer", "页脚"},
    {"GroupHeader", "GroupHeader"},
    {"GroupData", "GroupData"},
    {"GroupFooter", "GroupFooter"},
};

// Standard rows of the four main bands.
constexpr int kStandardTopRows[4] = {1, 3, 5, 7};
constexpr int kNewRowHeight = 350;

}  // namespace

bool BandRowsFit(int titleRow, int headerRow, int dataRow, int footerRow, int maxRow, int maxCol) {
  // The marker rows must rise strictly: 1, 3, 5, 7 with an 8 x 10 layout fit, while a header on
  // the title row does not.
  return titleRow >= 1 && headerRow > titleRow && dataRow > headerRow && footerRow > dataRow &&
         maxRow >= footerRow && maxRow <= kSheetMaxRows && maxCol >= 1 && maxCol <= kSheetMaxCols;
}

const char* BandName(int band) {
  return kBands[band].name;
}

const char* BandCaption(int band) {
  return kBands[band].caption;
}

TMCExInfo::TMCExInfo(TF1Book6* layoutSheet) : Sheet(layoutSheet) {
  ResetRosterInfo();
}

void TMCExInfo::ResetRosterInfo() {
  // Group bands keep the defaults, hidden at row 0.
  Bands.fill(TMCBandInfo{});
  for (int band = bndTitle; band <= bndFooter; ++band)
    Bands[band] = TMCBandInfo{true, kStandardTopRows[band]};
  MaxRow = 8;
  MaxCol = 10;
  Modified = false;
  ShowGridLine = true;
  ShowZeroValue = false;
  Items.Clear();
}

void TMCExInfo::ReadBandSetup(std::string_view text) {
  const TQXParamStringList list(text);
  for (int band = 0; band < kBandCount; ++band) {
    const std::string key = std::string("Band") + BandName(band);
    Bands[band].Visible = list.GetBoolean(key + "Visible", true);
    // A missing key gives a visible band at row 0, which DrawMarkers skips.
    Bands[band].TopRow = list.GetInteger(key + "TopRow", 0);
  }
}

std::string TMCExInfo::WriteBandSetup() const {
  TQXParamStringList list;
  for (int band = 0; band < kBandCount; ++band) {
    const std::string key = std::string("Band") + BandName(band);
    list.SetBoolean(key + "Visible", Bands[band].Visible);
    list.SetInteger(key + "TopRow", Bands[band].TopRow);
  }
  return list.GetText();
}

void TMCExInfo::ApplyDesignOptions() {
  if (!Sheet) return;
  Sheet->SetAllowFormulas(true);
  Sheet->SetAllowInCellEditing(true);
  Sheet->SetAllowFillRange(true);
  Sheet->SetAllowMoveRange(false);
  Sheet->SetAllowDelete(false);
  Sheet->SetAllowEditHeaders(false);
  Sheet->SetShowSelections(2);
  Sheet->SetEnterMovesDown(false);
  Sheet->SetShowZeroValues(ShowZeroValue);
  Sheet->SetShowGridLines(ShowGridLine);
}

bool TMCExInfo::MarkerExists(std::string_view bandName) const {
  return Sheet && Sheet->FindObject(bandName) != 0;
}

void TMCExInfo::DrawMarkers() {
  if (!Sheet) return;
  for (int band = 0; band < kBandCount; ++band) {
    const TMCBandInfo& info = Bands[band];
    // A band without a marker row (a stored text that lacks its keys) has nothing to mark.
    if (!info.Visible || info.TopRow < 1 || MarkerExists(BandName(band))) continue;
    const int id = Sheet->CreateObject(kMarkerObjectKind, 0, info.TopRow - 1, 10, info.TopRow);
    Sheet->SetObjectName(id, BandName(band));
    Sheet->SetObjectText(id, BandCaption(band));
  }
}

void TMCExInfo::DeleteMarkerObjects() {
  if (!Sheet) return;
  // Ids are collected first, so deleting does not disturb the walk over the objects.
  std::vector<int> doomed;
  for (int id = Sheet->FirstObject(); id != 0; id = Sheet->NextObject(id)) {
    const int kind = Sheet->ObjectKind(id);
    if (kind == kMarkerObjectKind || kind == kLineObjectKind) doomed.push_back(id);
  }
  for (int id : doomed) Sheet->DeleteObject(id);
}

void TMCExInfo::NewRoster() {
  ResetRosterInfo();
  MCID = -1;
  MCName = kNewRosterName;
  StoredMCName.clear();
  Stored = TRosterRowStamp{};
  if (Sheet) {
    Sheet->ResetSheet(1, 1);
    Sheet->ResetSheet(2, 1);
    // MaxRow is 8 here, as ResetRosterInfo set it.
    for (int row = 1; row <= MaxRow; ++row) Sheet->SetRowHeight(row, kNewRowHeight);
    DeleteMarkerObjects();
    Sheet->SetMaxRow(MaxRow);
    Sheet->SetMaxCol(MaxCol);
    DrawMarkers();
  }
  Modified = false;
}

TMCMemoryItems TMCExInfo::MemoryItemsFrom(const std::vector<std::string>& conditions) {
  TMCMemoryItems items;
  for (const std::string& text : conditions)
    if (auto item = MemoryItemFromText(text)) items.Add(std::move(item));
  return items;
}

void TMCExInfo::LoadMemoryItems(int mcid) {
  // Read first: a failing query leaves the items as they were.
  Items = MemoryItemsFrom(ReadRosterConditionTexts(mcid));
}

void TMCExInfo::SaveMemoryItems(int mcid) const {
  db::Connection& connection = DMConn().Connection();
  for (const auto& item : Items) {
    connection.Execute(
        "INSERT INTO Pub_MCEXCondition (MCID, Row, Col, ExprType, Condition) Values "
        "(:MCID,:Row,:Col,:ExprType,:Condition)",
        {db::DbValue(mcid), db::DbValue(item->Row), db::DbValue(item->Col),
         db::DbValue(item->MemoryType()), db::DbValue(MemoryItemToText(*item))});
  }
}

bool TMCExInfo::LoadRosterInfo(int mcid, std::optional<db::Blob>* savedSheet) {
  // Everything is read and converted before anything is taken, so that a failure leaves the
  // definition and the layout sheet as they were.
  const bool withData = savedSheet != nullptr;
  const db::QueryResult found = db::QueryAll(
      DMConn().Connection(), "SELECT " + RosterRowColumns(withData) +
                                 " FROM Pub_MCExInfo WHERE MCID = " + std::to_string(mcid));
  if (found.rows.empty()) return false;
  const std::vector<db::DbValue>& row = found.rows.front();
  // Columns are read by position in the selected row columns.
  auto asInt = [&row](int column) { return static_cast<int>(row[column].AsInteger()); };
  const int maxRow = asInt(2);
  const int maxCol = asInt(3);
  const int dataMaxRow = asInt(4);
  const int dataMaxCol = asInt(5);
  const bool showGridLine = asInt(6) != 0;
  const bool isPublic = asInt(7) != 0;
  const bool showZeroValue = asInt(8) != 0;
  const std::vector<std::string> conditions = ReadRosterConditionTexts(mcid);
  TMCMemoryItems items = MemoryItemsFrom(conditions);
  TRosterRowStamp stamp = RosterRowStampFrom(row, conditions, withData);

  if (Sheet) {
    // The layout reaches the sheet through a scratch file of the Temp folder.
    const files::ScratchFile scratch(PublicVar().GetTempDir(), "HMCEXOpen", ".vts");
    WriteLayoutFile(scratch.Path(), row[14].AsBlob());
    Sheet->Read(scratch.Path());
  }

  MCName = row[0].AsText();
  StoredMCName = MCName;
  MCID = mcid;
  UseModal = row[9].AsText();
  MaxRow = maxRow;
  MaxCol = maxCol;
  DataMaxRow = dataMaxRow;
  DataMaxCol = dataMaxCol;
  ShowGridLine = showGridLine;
  ShowZeroValue = showZeroValue;
  Descript = row[1].AsText();
  IsPublic = isPublic;
  SortFields = row[11].AsText();
  PrintSetup = row[13].AsText();
  ReadBandSetup(row[12].AsText());

  if (Sheet) {
    Sheet->SetMaxRow(MaxRow);
    Sheet->SetMaxCol(MaxCol);
    Sheet->SetShowZeroValues(ShowZeroValue);
    Sheet->SetShowGridLines(ShowGridLine);
  }
  Items = std::move(items);
  Stored = std::move(stamp);
  if (savedSheet) {
    // The saved sheet is the last column, selected only when savedSheet is given.
    const db::DbValue& data = row.back();
    if (data.IsNull())
      savedSheet->reset();
    else
      *savedSheet = data.AsBlob();
  }
  return true;
}

}  // namespace tolvaren
