/*
 * Checks the roster definition model without a database: the text form of the four definition
 * kinds and how malformed text reads, copying between kinds, the cell-keyed item list, case-blind
 * text parameters, the band setup text with its defaults, and the sheet layout a new roster gets.
 * The band tests build TMCExInfo with nullptr and use only its fields. The layout tests hand it a
 * TF1Book6 sheet, on which NewRoster, DrawMarkers, ApplyDesignOptions and the marker-row merge
 * check act. RosterBuilder supplies a ready layout for the merge and display-text checks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/seams/HeadlessUiHost.h"
#include "platform/sheet/TF1Book6.h"
#include "roster/model/MCExInfo.h"
#include "roster/model/MemoryItems.h"
#include "roster/model/RosterBuilder.h"
#include "roster/model/RosterStore.h"
#include "roster/model/TextParams.h"

namespace tolvaren {
namespace {

// Each kind is written as Row and Col, then MemoryType, then its own keys. A value with a comma,
// quote or blank is wrapped whole as "key=value" in quotes, with inner quotes doubled, as
// HisCondition and CalcExpr show. A plain value such as IsRMB=1 stays bare.
TEST(DefinitionItemText, EachKindIsWrittenInKeyOrderAndReadsBack) {
  TMCConditionItem history;
  history.Row = 6;
  history.Col = 2;
  history.FieldExpr = "[学历.学历]";
  history.HisType = kHisLastFromNToN;
  history.HisPosValue = 2;
  history.HisPosValue2 = 3;
  history.HisCondition = "<~searchtype=~0~><~value0=~a, \"b\"~>";
  history.IsDescOrder = true;
  TMCCalcExprItem expr;
  expr.Row = 4;
  expr.Col = 2;
  expr.CalcExpr = "[工资.工资额] * 12";
  TMCTotalItem total;
  total.Row = 8;
  total.Col = 3;
  total.TotalType = 4;
  total.TotalExpr = "IsRMB=1";
  TMCParamItem param;
  param.Row = 2;
  param.Col = 1;
  param.ParamString = "&[单位名称]工资表";

  struct Case {
    const TMCMemoryItem* item;
    const char* text;
  };
  const Case cases[] = {
      {&history,
       "Row=6,Col=2,MemoryType=0,FieldExpr=[学历.学历],HisType=64,HisPosValue=2,HisPosValue2=3,"
       "\"HisCondition=<~searchtype=~0~><~value0=~a, \"\"b\"\"~>\",IsDescOrder=1"},
      {&expr, "Row=4,Col=2,MemoryType=1,\"CalcExpr=[工资.工资额] * 12\""},
      {&total, "Row=8,Col=3,MemoryType=2,TotalType=4,TotalExpr=IsRMB=1"},
      {&param, "Row=2,Col=1,MemoryType=3,ParamString=&[单位名称]工资表"},
  };
  // Writing, reading and writing again must give the expected text. A field the reader drops or
  // defaults differently therefore shows up as a mismatch on the second write.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MemoryItemToText(*c.item), c.text);
    const auto read = MemoryItemFromText(c.text);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->MemoryType(), c.item->MemoryType());
    EXPECT_EQ(MemoryItemToText(*read), c.text);
  }
}

TEST(DefinitionItemText, MalformedTextsReadAsNoItemOrWithDefaults) {
  // No item: blank, no MemoryType, a kind that does not exist, a kind that is no number.
  for (const char* text : {"", "   ", "Row=1,Col=2,CalcExpr=1", "MemoryType=4,Row=1",
                           "MemoryType=-1", "MemoryType=x", "MemoryType=", "memorytype"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(MemoryItemFromText(text), nullptr);
  }

  // Without blanks the expression needs no quotes and reads back exactly as written.
  const auto calc = MemoryItemFromText("Row=4,Col=2,MemoryType=1,CalcExpr=[工资.工资额]*12");
  ASSERT_NE(calc, nullptr);
  EXPECT_EQ(calc->Row, 4);
  EXPECT_EQ(calc->Col, 2);
  EXPECT_EQ(dynamic_cast<TMCCalcExprItem&>(*calc).CalcExpr, "[工资.工资额]*12");

  // A kind-0 text with nothing but its kind: row and column -1, HisType 1 (sends "ASCN").
  const auto bare = MemoryItemFromText("memorytype=0");
  ASSERT_NE(bare, nullptr);
  const auto& history = dynamic_cast<TMCConditionItem&>(*bare);
  EXPECT_EQ(history.Row, -1);
  EXPECT_EQ(history.Col, -1);
  EXPECT_EQ(history.HisType, 1);
  EXPECT_EQ(HisTypeMode(history.HisType), db::suite::HistoryMode::AscN);
  EXPECT_EQ(history.HisPosValue, 1);
  EXPECT_EQ(history.HisPosValue2, 1);
  EXPECT_FALSE(history.IsDescOrder);
  EXPECT_EQ(history.FieldExpr, "");

  // Unreadable numbers read their defaults; a HisType beyond a byte cannot wrap into a valid
  // code (264 would otherwise become 8, "DescN").
  const auto odd = MemoryItemFromText("MemoryType=0,Row=a,HisType=264,HisPosValue=x");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->Row, -1);
  EXPECT_EQ(dynamic_cast<TMCConditionItem&>(*odd).HisType, 1);
  EXPECT_EQ(dynamic_cast<TMCConditionItem&>(*odd).HisPosValue, 1);
  // TotalType 258 is past a byte too and reads as 0 rather than wrapping to 2.
  const auto total = MemoryItemFromText("MemoryType=2,TotalType=258");
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(dynamic_cast<TMCTotalItem&>(*total).TotalType, 0);
}

// Only the single-bit codes 2 to 64 name a mode of their own. The codes 0 and 1, a mix of bits
// such as 3, and 255 all fall back to ASCN.
TEST(DefinitionItemText, HisTypeModesAsTheProcedureNamesThem) {
  const std::pair<int, const char*> cases[] = {
      {2, "ASCN"},          {4, "ASCPosN"}, {8, "DescN"}, {16, "DescPosN"}, {32, "AscFromNToN"},
      {64, "DescFromNToN"}, {0, "ASCN"},    {1, "ASCN"},  {3, "ASCN"},      {255, "ASCN"}};
  for (const auto& [hisType, name] : cases)
    EXPECT_EQ(db::suite::ModeName(HisTypeMode(hisType)), name) << hisType;
}

// Assign copies every field, ItemID included, between items of one kind. Across kinds only Row and
// Col move, and the target keeps its own expression.
TEST(DefinitionItems, AssignCopiesOwnFieldsOnlyWithinAKind) {
  TMCConditionItem source;
  source.Row = 3;
  source.Col = 4;
  source.ItemID = "A0405";
  source.FieldExpr = "[学历.学历]";
  source.HisType = 8;

  TMCConditionItem same;
  same.Assign(source);
  EXPECT_EQ(MemoryItemToText(same), MemoryItemToText(source));
  EXPECT_EQ(same.ItemID, "A0405");

  TMCCalcExprItem other;
  other.CalcExpr = "1+1";
  other.Assign(source);
  EXPECT_EQ(other.Row, 3);
  EXPECT_EQ(other.Col, 4);
  EXPECT_EQ(other.CalcExpr, "1+1");

  // NewMemoryItem makes kinds 0 to 3; any other number still gives an item, whose MemoryType is
  // -1.
  for (int kind : {0, 1, 2, 3}) EXPECT_EQ(NewMemoryItem(kind)->MemoryType(), kind);
  EXPECT_EQ(NewMemoryItem(9)->MemoryType(), -1);
}

// Two items sit on cell (2,1) and one on (2,5). Find and Delete act on the earliest added at a
// cell, so after the delete the second item, "1", is found. Delete returns false when no item is
// at the cell.
TEST(DefinitionItems, FindAndDeleteTakeTheFirstItemOfACell) {
  TMCMemoryItems items;
  for (int i = 0; i < 3; ++i) {
    auto item = std::make_unique<TMCParamItem>();
    item->Row = 2;
    item->Col = i == 2 ? 5 : 1;
    item->ParamString = std::to_string(i);
    items.Add(std::move(item));
  }
  EXPECT_EQ(dynamic_cast<TMCParamItem*>(items.Find(2, 1))->ParamString, "0");
  EXPECT_EQ(items.Find(1, 2), nullptr);
  EXPECT_TRUE(items.Delete(2, 1));
  EXPECT_EQ(dynamic_cast<TMCParamItem*>(items.Find(2, 1))->ParamString, "1");
  EXPECT_FALSE(items.Delete(9, 9));
  EXPECT_EQ(items.Count(), 2u);
}

// Names compare without case, so FindOrAdd("UNIT") returns the entry made for "Unit". An unknown
// name is appended with an empty value.
TEST(DefinitionTextParams, FindIgnoresCaseAndFindOrAddAppends) {
  TMCTextParamList list;
  list.FindOrAdd("Unit").PValue = "一";
  EXPECT_EQ(&list.FindOrAdd("UNIT"), list.Find("unit"));
  EXPECT_EQ(list.Count(), 1u);
  TMCTextParam& added = list.FindOrAdd("制表人");
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(added.PValue, "");
  EXPECT_EQ(list.Find("无"), nullptr);
}

// A fresh TMCExInfo puts title, header, data and footer at rows 1, 3, 5 and 7, all visible, and
// hides the three group bands. ReadBandSetup matches keys without case. Every band reads anew: an
// absent key or a value that is no number gives visible and row 0, so bands the text omits are
// reset rather than kept.
TEST(DefinitionBands, SetupTextWritesAllSevenBandsAndReadsMissingKeysAsDefaults) {
  TMCExInfo info(nullptr);
  EXPECT_EQ(info.WriteBandSetup(),
            "BandTitleVisible=1,BandTitleTopRow=1,BandHeaderVisible=1,BandHeaderTopRow=3,"
            "BandDataVisible=1,BandDataTopRow=5,BandFooterVisible=1,BandFooterTopRow=7,"
            "BandGroupHeaderVisible=0,BandGroupHeaderTopRow=0,BandGroupDataVisible=0,"
            "BandGroupDataTopRow=0,BandGroupFooterVisible=0,BandGroupFooterTopRow=0");

  info.ReadBandSetup("BandDataTopRow=9,banddatavisible=0,BandFooterVisible=x");
  EXPECT_EQ(info.Bands[bndData], (TMCBandInfo{false, 9}));
  EXPECT_EQ(info.Bands[bndTitle], (TMCBandInfo{true, 0}));
  EXPECT_EQ(info.Bands[bndFooter], (TMCBandInfo{true, 0}));
  EXPECT_EQ(info.Bands[bndGroupFooter], (TMCBandInfo{true, 0}));

  info.ReadBandSetup("BandGroupHeaderTopRow=4,BandGroupDataTopRow=6");
  info.Items.Add(NewMemoryItem(1));
  info.MCName = "x";
  // ResetRosterInfo restores the default bands and empties the items, but keeps MCName.
  info.ResetRosterInfo();
  for (int band = bndGroupHeader; band <= bndGroupFooter; ++band)
    EXPECT_EQ(info.Bands[band], (TMCBandInfo{false, 0}));
  EXPECT_EQ(info.Bands[bndFooter], (TMCBandInfo{true, 7}));
  EXPECT_TRUE(info.Items.Empty());
  EXPECT_EQ(info.MCName, "x");
}

// Setting an MCID makes the roster no longer new, but clearing the name makes it new again.
TEST(DefinitionBands, IsNew) {
  TMCExInfo info(nullptr);
  EXPECT_TRUE(info.IsNew());
  info.MCID = 3;
  EXPECT_FALSE(info.IsNew());
  info.MCName.clear();
  EXPECT_TRUE(info.IsNew());
}

// Lists the drawing objects in sheet order as kind, name, text, row span y1-y2 and right edge x2,
// so a sheet's markers compare as plain strings.
std::vector<std::string> Markers(const TF1Book6& sheet) {
  std::vector<std::string> markers;
  for (int id = sheet.FirstObject(); id != 0; id = sheet.NextObject(id)) {
    const DrawingObject& o = sheet.Object(id);
    markers.push_back(std::to_string(o.kind) + " " + o.name + " " + o.text + " " +
                      std::to_string(static_cast<int>(o.y1)) + "-" +
                      std::to_string(static_cast<int>(o.y2)) + " x" +
                      std::to_string(static_cast<int>(o.x2)));
  }
  return markers;
}

// NewRoster resets MCID to -1, gives the default name, clears Modified, empties the cells and
// sizes the sheet to 8 rows by 10 columns of height 350. The earlier line object is replaced by
// one kind-7 marker per visible band. Each marker runs from the row above the band's top row to
// that row, e.g. Data 4-5, across all ten columns. The kind-2 object stays first.
TEST(DefinitionLayout, NewRosterClearsTheSheetAndDrawsTheFourMarkers) {
  TF1Book6 sheet;
  sheet.SetText(3, 3, "old");
  sheet.CreateObject(kLineObjectKind, 0, 0, 1, 1);
  sheet.CreateObject(2, 0, 0, 1, 1);  // a kind the layout does not manage stays
  TMCExInfo info(&sheet);
  info.MCID = 5;
  info.Modified = true;
  info.NewRoster();

  EXPECT_EQ(info.MCID, -1);
  EXPECT_EQ(info.MCName, "未命名名册");
  EXPECT_FALSE(info.Modified);
  EXPECT_EQ(sheet.Text(3, 3), "");
  EXPECT_EQ(sheet.MaxRow(), 8);
  EXPECT_EQ(sheet.MaxCol(), 10);
  for (int row = 1; row <= 8; ++row) EXPECT_EQ(sheet.RowHeight(row), 350);
  EXPECT_EQ(Markers(sheet),
            (std::vector<std::string>{"2   0-1 x1", "7 Title 表头 0-1 x10", "7 Header 页头 2-3 x10",
                                      "7 Data 内容 4-5 x10", "7 Footer 页脚 6-7 x10"}));
  EXPECT_TRUE(info.MarkerExists("Data"));
  EXPECT_FALSE(info.MarkerExists("GroupData"));

  // Markers that exist are not drawn again; a visible band without a row gets none.
  info.Bands[bndGroupData] = {true, 0};
  info.DrawMarkers();
  EXPECT_EQ(Markers(sheet).size(), 5u);
}

// ApplyDesignOptions turns on formulas, in-cell editing and fill, and turns off moving ranges,
// deleting, header editing and Enter moving down. It passes the roster's zero-value and grid-line
// flags to the sheet.
TEST(DefinitionLayout, DesignOptions) {
  TF1Book6 sheet;
  TMCExInfo info(&sheet);
  info.ShowZeroValue = true;
  info.ShowGridLine = false;
  info.ApplyDesignOptions();
  EXPECT_TRUE(sheet.AllowFormulas());
  EXPECT_TRUE(sheet.AllowInCellEditing());
  EXPECT_TRUE(sheet.AllowFillRange());
  EXPECT_FALSE(sheet.AllowMoveRange());
  EXPECT_FALSE(sheet.AllowDelete());
  EXPECT_FALSE(sheet.AllowEditHeaders());
  EXPECT_FALSE(sheet.EnterMovesDown());
  EXPECT_TRUE(sheet.ShowZeroValues());
  EXPECT_FALSE(sheet.ShowGridLines());
}

// FixBandRowMerges returns whether it split anything, so a second call on the same sheet returns
// false.
TEST(DefinitionLayout, MergesOnMarkerRowsAreSplitBeforeSaving) {
  TF1Book6 sheet;
  RosterBuilder builder(sheet);
  TMCExInfo& info = builder.Info();
  EXPECT_FALSE(FixBandRowMerges(info));

  builder.Merge(4, 1, 6, 2);  // crosses the Data marker row 5
  builder.Merge(2, 3, 2, 4);  // inside the title band: stays
  EXPECT_TRUE(FixBandRowMerges(info));
  // The split removes the whole merge, so its top-left cell (4,1) is no longer merged either.
  EXPECT_FALSE(sheet.MergedArea(5, 1).has_value());
  EXPECT_FALSE(sheet.MergedArea(4, 1).has_value());
  EXPECT_TRUE(sheet.MergedArea(2, 3).has_value());
  EXPECT_FALSE(FixBandRowMerges(info));
}

// A history or expression item shows the field after the dot of its table.field reference, a plain
// expression shows as written, and a total shows its kind in brackets. A second Param on one cell
// replaces the first, which leaves five items. Total's last argument true stores IsRMB=1 as the
// expression.
TEST(DefinitionBuilder, DefinitionsShowTheDesignersCellText) {
  TF1Book6 sheet;
  RosterBuilder builder(sheet);
  builder.Layout(1, 3, 5, 7, 9, 4)
      .History(6, 1, "[基本情况.姓名]")
      .Expression(6, 2, "[工资.工资额]*12")
      .Expression(6, 3, "1+1")
      .Total(8, 2, 1, true)
      .Param(6, 4, "[序号]")
      .Param(6, 4, "&[制表人]");
  EXPECT_EQ(sheet.Text(6, 1), "姓名");
  EXPECT_EQ(sheet.Text(6, 2), "工资额");
  EXPECT_EQ(sheet.Text(6, 3), "1+1");
  EXPECT_EQ(sheet.Text(8, 2), "[平均值]");
  EXPECT_EQ(sheet.Text(6, 4), "&[制表人]");
  EXPECT_EQ(builder.Info().Items.Count(), 5u);
  EXPECT_EQ(dynamic_cast<TMCTotalItem*>(builder.Info().Items.Find(8, 2))->TotalExpr, "IsRMB=1");
  EXPECT_EQ(builder.Info().MaxRow, 9);
  EXPECT_EQ(sheet.MaxCol(), 4);
  // The builder throws Error for a cell below the last row, and for band rows given out of order.
  EXPECT_THROW(builder.Param(10, 1, "x"), Error);
  EXPECT_THROW(builder.Layout(1, 5, 3, 7, 8, 4), Error);
}

}  // namespace
}  // namespace tolvaren
