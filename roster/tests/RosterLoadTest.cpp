/*
 * Tests TMCExInfo::LoadRosterInfo and the text-parameter loaders on the roster database of
 * RosterDbTest. InsertRoster stores a roster row with its workbook bytes and band setup text, and
 * InsertItem stores item texts under a roster id. A load fills the definition and copies the
 * layout into the sheet given to TMCExInfo. Failing loads must leave an already built definition
 * exactly as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/sheet/TF1Book6.h"
#include "roster/model/MCExInfo.h"
#include "roster/model/RosterBuilder.h"
#include "roster/model/TextParams.h"
#include "roster/tests/RosterTestDb.h"

namespace tolvaren {
namespace {

using RosterLoadTest = testing::RosterDbTest;

// The band setup text puts the data band at row 6 and hides the group header; the title band stays
// visible at row 0.
TEST_F(RosterLoadTest, ReadsTheRowTheLayoutAndTheReadableItemsInRowOrder) {
  TF1Book6 layout;
  layout.SetText(4, 2, "姓名");
  layout.SetColWidth(2, 2000);
  InsertRoster(7, WorkbookBytes(layout), "BandDataTopRow=6,BandGroupHeaderVisible=0");
  InsertItem(7, "Row=6,Col=2,MemoryType=3,ParamString=b");
  // A blank item and an item of an unknown MemoryType must be dropped, not kept as empty items.
  InsertItem(7, "");                          // blank: skipped
  InsertItem(7, "Row=6,Col=3,MemoryType=9");  // unknown kind: skipped
  InsertItem(7, "Row=6,Col=1,MemoryType=3,ParamString=a");
  // This item belongs to roster 8 and must not appear in roster 7.
  InsertItem(8, "Row=1,Col=1,MemoryType=3,ParamString=other roster");

  TF1Book6 sheet;
  TMCExInfo info(&sheet);
  ASSERT_TRUE(info.LoadRosterInfo(7));
  EXPECT_EQ(info.MCID, 7);
  EXPECT_EQ(info.MCName, "名册");
  EXPECT_EQ(info.Descript, "说明");
  EXPECT_EQ(info.MaxRow, 12);
  EXPECT_EQ(info.MaxCol, 6);
  EXPECT_EQ(info.DataMaxRow, 40);
  EXPECT_EQ(info.DataMaxCol, 6);
  EXPECT_FALSE(info.ShowGridLine);
  EXPECT_TRUE(info.ShowZeroValue);
  EXPECT_TRUE(info.IsPublic);
  EXPECT_EQ(info.UseModal, ",人员管理,");
  EXPECT_EQ(info.SortFields, "sf");
  EXPECT_EQ(info.PrintSetup, "print");
  EXPECT_EQ(info.Bands[bndData], (TMCBandInfo{true, 6}));
  EXPECT_EQ(info.Bands[bndTitle], (TMCBandInfo{true, 0}));
  EXPECT_EQ(info.Bands[bndGroupHeader], (TMCBandInfo{false, 0}));

  // The cell text and column width come from the stored workbook; size and grid and zero flags are
  // applied to the sheet too.
  EXPECT_EQ(sheet.Text(4, 2), "姓名");
  EXPECT_EQ(sheet.ColWidth(2), 2000);
  EXPECT_EQ(sheet.MaxRow(), 12);
  EXPECT_EQ(sheet.MaxCol(), 6);
  EXPECT_FALSE(sheet.ShowGridLines());
  EXPECT_TRUE(sheet.ShowZeroValues());

  // Only the two readable items remain, in the order they were stored rather than by column.
  ASSERT_EQ(info.Items.Count(), 2u);
  EXPECT_EQ(MemoryItemToText(*info.Items[0]), "Row=6,Col=2,MemoryType=3,ParamString=b");
  EXPECT_EQ(MemoryItemToText(*info.Items[1]), "Row=6,Col=1,MemoryType=3,ParamString=a");
  // No scratch file is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(PublicVar().GetTempDir()));
}

// A missing id returns false, while an unreadable or null workbook throws FormatError. In all
// three cases the builder's definition and sheet stay untouched.
TEST_F(RosterLoadTest, AMissingRosterOrAForeignLayoutChangesNothing) {
  InsertRoster(3, db::DbValue(db::Blob{'P', 'K', 3, 4, 0, 0}), "");
  InsertRoster(4, db::DbValue(nullptr), "");
  InsertItem(3, "Row=1,Col=1,MemoryType=1,CalcExpr=x");

  TF1Book6 sheet;
  RosterBuilder builder(sheet);
  builder.Name("打开中").Param(2, 1, "标题");
  TMCExInfo& info = builder.Info();
  // Snapshot of band setup and first item, compared after the failed loads.
  const std::string before = info.WriteBandSetup() + MemoryItemToText(*info.Items[0]);

  EXPECT_FALSE(info.LoadRosterInfo(99));
  EXPECT_THROW(info.LoadRosterInfo(3), FormatError);
  EXPECT_THROW(info.LoadRosterInfo(4), FormatError);

  EXPECT_EQ(info.MCName, "打开中");
  // -1 is the id of a definition that was never stored.
  EXPECT_EQ(info.MCID, -1);
  EXPECT_EQ(info.MaxRow, 8);
  EXPECT_EQ(info.WriteBandSetup() + MemoryItemToText(*info.Items[0]), before);
  EXPECT_EQ(info.Items.Count(), 1u);
  EXPECT_EQ(sheet.Text(2, 1), "标题");
  EXPECT_NE(sheet.FindObject("Title"), 0);
}

// The built-in serial-number entry comes first, then the operator's rows by DispOrder. A stored 序号
// only sets the built-in entry's value, another user's rows are ignored, and the stale entry is
// dropped.
TEST_F(RosterLoadTest, TextParamsOfTheOperatorAfterTheBuiltInSerialNumber) {
  // A quote in the operator name must pass through the bound parameters unchanged.
  Pub().UserName = "O'Brien";
  const char* rows[][4] = {
      {"O'Brien", "制表人", "王明", "3"},
      {"O'Brien", "单位名称", "人事局", "2"},
      {"O'Brien", "序号", "stored", "4"},  // merges into the built-in entry
      {"other", "单位名称", "别人的", "1"},
  };
  for (const auto& r : rows) {
    DMConn().Connection().Execute(
        "INSERT INTO Pub_MCExParam (OwnerUser, PName, PValue, PDescript, DispOrder) VALUES "
        "(:O, :N, :V, 'd', :D)",
        {db::DbValue(r[0]), db::DbValue(r[1]), db::DbValue(r[2]), db::DbValue(std::stoi(r[3]))});
  }
  TMCTextParamList list;
  list.FindOrAdd("stale");
  SetModuleMode(ModuleMode::PX);  // the designer's loader keeps to the operator
  LoadDesignerTextParams(list);

  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list[0]->PName, "序号");
  EXPECT_EQ(list[0]->PValue, "stored");
  EXPECT_EQ(list[1]->PName, "单位名称");
  EXPECT_EQ(list[1]->PValue, "人事局");
  EXPECT_EQ(list[2]->PName, "制表人");

  // For a user with no rows, only the built-in entry remains, with its own description.
  LoadTextParams(list, "nobody");
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list[0]->PDescript, "人员序号");
}

}  // namespace
}  // namespace tolvaren
