#pragma once

#include <cstdint>
#include <string>

#include "roster/model/MCExInfo.h"

namespace tolvaren {

class TF1Book6;

// Builds a roster definition in code, as the designer would: a new roster on the layout sheet,
// band rows, captions, formats and cell definitions, each definition's cell showing the text
// the designer shows. Used by the sample rosters and by tests that need a roster without a
// designer. Store the result with SaveRoster.
class RosterBuilder {
 public:
  // Starts a new roster (NewRoster, then the design options) on sheet, which must outlive the
  // builder.
  explicit RosterBuilder(TF1Book6& sheet);

  RosterBuilder& Name(std::string name);
  RosterBuilder& Description(std::string text);
  RosterBuilder& Public(bool isPublic);
  RosterBuilder& Modules(std::string useModal);
  RosterBuilder& SortFields(std::string text);
  RosterBuilder& PrintSetup(std::string text);
  RosterBuilder& View(bool showGridLine, bool showZeroValue);

  // The marker rows of title, header, data and footer (each after the one before) and the
  // last layout row (at least the footer's row); the columns of the layout.
  RosterBuilder& Layout(int titleRow, int headerRow, int dataRow, int footerRow, int maxRow,
                        int maxCol);
  // A group band's marker row (the fill does not use group bands; they are stored and drawn).
  RosterBuilder& GroupBand(int band, int topRow);

  // Layout cells and formats.
  RosterBuilder& Text(int row, int col, const std::string& text);
  RosterBuilder& Merge(int row1, int col1, int row2, int col2);
  RosterBuilder& Bold(int row1, int col1, int row2, int col2);
  RosterBuilder& Borders(int row1, int col1, int row2, int col2);
  RosterBuilder& NumberFormat(int row1, int col1, int row2, int col2, const std::string& format);
  RosterBuilder& ColWidth(int col, int twips);
  RosterBuilder& RowHeight(int row, int twips);

  // Cell definitions; each replaces the cell's earlier one.
  RosterBuilder& History(int row, int col, const std::string& fieldExpr,
                         std::uint8_t hisType = kHisLastN, int pos = 1, int pos2 = 1,
                         const std::string& hisCondition = "", bool descOrder = false);
  RosterBuilder& Expression(int row, int col, const std::string& calcExpr);
  RosterBuilder& Total(int row, int col, std::uint8_t totalType, bool isRMB = false);
  RosterBuilder& Param(int row, int col, const std::string& paramString);

  TMCExInfo& Info() { return info_; }
  TF1Book6& Sheet() { return sheet_; }

 private:
  RosterBuilder& Define(std::unique_ptr<TMCMemoryItem> item, int row, int col);

  TF1Book6& sheet_;
  TMCExInfo info_;
};

}  // namespace tolvaren
