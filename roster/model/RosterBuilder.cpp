/*
 * Builds a roster definition step by step, writing each change both to the TMCExInfo that is
 * stored and to the sheet that shows it. Layout must come before GroupBand and before any cell
 * definition, since both check against the MaxRow and MaxCol it sets. Each format method selects a
 * range and applies a blank format with only the wanted attributes set. Every cell definition goes
 * through Define, which places it, shows its display text and replaces whatever the cell held.
 */
#include "roster/model/RosterBuilder.h"

#include <memory>
#include <utility>

#include "foundation/texts/QXParamStringList.h"
#include "platform/Error.h"
#include "platform/sheet/TF1Book6.h"

namespace tolvaren {

namespace {

constexpr int kRowHeight = 350;

}  // namespace

// info_ holds a pointer to the same sheet. NewRoster runs before the design options so that the
// options apply to the fresh roster.
RosterBuilder::RosterBuilder(TF1Book6& sheet) : sheet_(sheet), info_(&sheet) {
  info_.NewRoster();
  // As in the designer, so that the sheet's view agrees with the definition.
  info_.ApplyDesignOptions();
}

RosterBuilder& RosterBuilder::Name(std::string name) {
  info_.MCName = std::move(name);
  return *this;
}

RosterBuilder& RosterBuilder::Description(std::string text) {
  info_.Descript = std::move(text);
  return *this;
}

RosterBuilder& RosterBuilder::Public(bool isPublic) {
  info_.IsPublic = isPublic;
  return *this;
}

RosterBuilder& RosterBuilder::Modules(std::string useModal) {
  info_.UseModal = std::move(useModal);
  return *this;
}

RosterBuilder& RosterBuilder::SortFields(std::string text) {
  info_.SortFields = std::move(text);
  return *this;
}

RosterBuilder& RosterBuilder::PrintSetup(std::string text) {
  info_.PrintSetup = std::move(text);
  return *this;
}

// Sets the definition and the sheet together so the stored flags match what the sheet shows.
RosterBuilder& RosterBuilder::View(bool showGridLine, bool showZeroValue) {
  info_.ShowGridLine = showGridLine;
  info_.ShowZeroValue = showZeroValue;
  sheet_.SetShowGridLines(showGridLine);
  sheet_.SetShowZeroValues(showZeroValue);
  return *this;
}

RosterBuilder& RosterBuilder::Layout(int titleRow, int headerRow, int dataRow, int footerRow,
                                     int maxRow, int maxCol) {
  if (!BandRowsFit(titleRow, headerRow, dataRow, footerRow, maxRow, maxCol))
    throw Error("band rows must rise from row 1 and fit the layout");
  const int rows[] = {titleRow, headerRow, dataRow, footerRow};
  // rows is indexed by the band number itself, title through footer in order.
  for (int band = bndTitle; band <= bndFooter; ++band) info_.Bands[band].TopRow = rows[band];
  // Only rows added beyond the previous MaxRow get the default height, so raising MaxRow from 10
  // to 20 sets rows 11 to 20. Rows already in the layout keep their height, and shrinking sets
  // none.
  for (int row = info_.MaxRow + 1; row <= maxRow; ++row) sheet_.SetRowHeight(row, kRowHeight);
  info_.MaxRow = maxRow;
  info_.MaxCol = maxCol;
  sheet_.SetMaxRow(maxRow);
  sheet_.SetMaxCol(maxCol);
  // The old markers are removed before drawing, so none stay on rows the bands have left.
  info_.DeleteMarkerObjects();
  info_.DrawMarkers();
  return *this;
}

RosterBuilder& RosterBuilder::GroupBand(int band, int topRow) {
  // topRow is checked against the current MaxRow, so Layout must have set it first.
  if (band < bndGroupHeader || band > bndGroupFooter || topRow < 1 || topRow > info_.MaxRow)
    throw Error("a group band needs a row of the layout");
  info_.Bands[band] = TMCBandInfo{true, topRow};
  info_.DeleteMarkerObjects();
  info_.DrawMarkers();
  return *this;
}

RosterBuilder& RosterBuilder::Text(int row, int col, const std::string& text) {
  sheet_.SetText(row, col, text);
  return *this;
}

RosterBuilder& RosterBuilder::Merge(int row1, int col1, int row2, int col2) {
  // ApplyFormat acts on the selection, which stays at this range afterwards.
  sheet_.SetSelection(row1, col1, row2, col2);
  // Starting from a blank format means only merge and alignment are applied; the range's other
  // format settings are left as they were.
  CellFormat format = TF1Book6::BlankFormat();
  format.merge.Set(true);
  format.hAlign.Set(3);
  format.vAlign.Set(2);
  sheet_.ApplyFormat(format);
  return *this;
}

RosterBuilder& RosterBuilder::Bold(int row1, int col1, int row2, int col2) {
  sheet_.SetSelection(row1, col1, row2, col2);
  CellFormat format = TF1Book6::BlankFormat();
  format.bold.Set(true);
  sheet_.ApplyFormat(format);
  return *this;
}

RosterBuilder& RosterBuilder::Borders(int row1, int col1, int row2, int col2) {
  sheet_.SetSelection(row1, col1, row2, col2);
  CellFormat format = TF1Book6::BlankFormat();
  for (int side : {0, 1, 2, 3, -1, -2}) format.Border(side).style.Set(1);
  sheet_.ApplyFormat(format);
  return *this;
}

RosterBuilder& RosterBuilder::NumberFormat(int row1, int col1, int row2, int col2,
                                           const std::string& numberFormat) {
  sheet_.SetSelection(row1, col1, row2, col2);
  CellFormat format = TF1Book6::BlankFormat();
  format.numberFormat.Set(numberFormat);
  sheet_.ApplyFormat(format);
  return *this;
}

RosterBuilder& RosterBuilder::ColWidth(int col, int twips) {
  sheet_.SetColWidth(col, twips);
  return *this;
}

RosterBuilder& RosterBuilder::RowHeight(int row, int twips) {
  sheet_.SetRowHeight(row, twips);
  return *this;
}

RosterBuilder& RosterBuilder::Define(std::unique_ptr<TMCMemoryItem> item, int row, int col) {
  // The bounds come from the last Layout call, with rows and columns counted from 1.
  if (row < 1 || row > info_.MaxRow || col < 1 || col > info_.MaxCol)
    throw Error("a cell definition must lie in the layout");
  item->Row = row;
  item->Col = col;
  sheet_.SetText(row, col, MemoryItemDisplayText(*item));
  // Removes every earlier item at the cell, not just the first, so Find afterwards returns this
  // one.
  while (info_.Items.Delete(row, col)) {
  }
  info_.Items.Add(std::move(item));
  return *this;
}

RosterBuilder& RosterBuilder::History(int row, int col, const std::string& fieldExpr,
                                      std::uint8_t hisType, int pos, int pos2,
                                      const std::string& hisCondition, bool descOrder) {
  auto item = std::make_unique<TMCConditionItem>();
  item->FieldExpr = fieldExpr;
  item->HisType = hisType;
  item->HisPosValue = pos;
  item->HisPosValue2 = pos2;
  item->HisCondition = hisCondition;
  item->IsDescOrder = descOrder;
  return Define(std::move(item), row, col);
}

RosterBuilder& RosterBuilder::Expression(int row, int col, const std::string& calcExpr) {
  auto item = std::make_unique<TMCCalcExprItem>();
  item->CalcExpr = calcExpr;
  return Define(std::move(item), row, col);
}

RosterBuilder& RosterBuilder::Total(int row, int col, std::uint8_t totalType, bool isRMB) {
  auto item = std::make_unique<TMCTotalItem>();
  item->TotalType = totalType;
  // TotalExpr is a Name=Value text and only IsRMB is set here. totalType is not range-checked, so
  // a type above 4 is displayed as "[]".
  TQXParamStringList expr;
  expr.SetBoolean("IsRMB", isRMB);
  item->TotalExpr = expr.GetText();
  return Define(std::move(item), row, col);
}

RosterBuilder& RosterBuilder::Param(int row, int col, const std::string& paramString) {
  auto item = std::make_unique<TMCParamItem>();
  item->ParamString = paramString;
  return Define(std::move(item), row, col);
}

}  // namespace tolvaren
