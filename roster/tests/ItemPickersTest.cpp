/*
 * Checks how picker options become SQL for the set and item tables, and what the tree and list
 * pickers then load from a seeded database. The first test compares statement strings for the
 * default tree and list options and for variants that switch between built and unbuilt rows, the
 * set kind and the field types. The database fixture seeds sets and items whose Selected is '1',
 * '0', '' and NULL. The tests flatten the loaded sets into indented lines, so one comparison
 * checks filtering, order and nesting together, including what the OnShowTable and OnShowField
 * callbacks refuse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/session/DMConn.h"
#include "roster/pickers/ItemPickers.h"
#include "roster/tests/RosterTestDb.h"

namespace tolvaren {
namespace {

TEST(PickerStatements, EachOptionSetGivesItsStatement) {
  TPickerOptions tree = TreeFieldDefaults();
  EXPECT_EQ(TreeSetStatement(tree),
            "select SetID,SetName,Selected from SetTable where Selected='1' and DBType='1' order "
            "by SetID");
  EXPECT_EQ(TreeItemStatement(tree),
            "Select SetID,ItemID,ItemName,Selected,ItemType from SetItems  WHERE Selected='1'  "
            "AND ItemType in ('S','N','D','M','C') order by SetID,Selected desc,ItemOrder,ItemID");

  TPickerOptions unbuilt = TreeFieldDefaults();
  // Each pair's first flag admits rows with Selected='1' and its second admits every other value,
  // NULL included; {false,true} yields only the unbuilt clause.
  unbuilt.SetTableOptions = {false, true};
  unbuilt.SetItemOptions = {false, true};
  unbuilt.DBOptions = {3};
  // Each character of FieldTypes becomes one quoted literal, so "SN" gives in ('S','N').
  unbuilt.FieldTypes = "SN";
  // The kind filter binds to both alternatives.
  EXPECT_EQ(TreeSetStatement(unbuilt),
            "select SetID,SetName,Selected from SetTable where (Selected<>'1' or Selected is "
            "null) and DBType='3' order by SetID");
  EXPECT_EQ(TreeItemStatement(unbuilt),
            "Select SetID,ItemID,ItemName,Selected,ItemType from SetItems  WHERE (Selected<>'1' "
            "or Selected is null)  AND ItemType in ('S','N') order by SetID,Selected "
            "desc,ItemOrder,ItemID");

  TPickerOptions list = ListFieldDefaults();
  // With no set filter the statement still gets "where 1=1", so the order clause follows a valid
  // where.
  EXPECT_EQ(ListSetStatement(list), "select SetID,SetName from SetTable where 1=1 order by SetID");
  // The quote in the set id is doubled: A'01 becomes 'A''01'.
  EXPECT_EQ(ListItemStatement(list, "A'01"),
            "select ItemID,ItemName,ItemType from SetItems where SetID='A''01' order by Selected "
            "desc,ItemID");
  // With only built items the list orders by ItemOrder, and with only unbuilt items it orders by
  // ItemID.
  list.SetItemOptions = {true, false};
  EXPECT_EQ(ListItemStatement(list, "A01"),
            "select ItemID,ItemName,ItemType from SetItems where SetID='A01' and Selected='1' "
            "order by ItemOrder");
  list.SetItemOptions = {false, true};
  list.SetTableOptions = {false, true};
  list.DBOptions = {2};
  EXPECT_EQ(ListSetStatement(list),
            "select SetID,SetName from SetTable where (Selected<>'1' or Selected is null) and "
            "DBType='2' order by SetID");
  EXPECT_EQ(ListItemStatement(list, "A01"),
            "select ItemID,ItemName,ItemType from SetItems where SetID='A01' and (Selected<>'1' "
            "or Selected is null) order by ItemID");

  // Nothing chosen lists nothing rather than sending "in ()" or an empty filter.
  TPickerOptions none = TreeFieldDefaults();
  // An empty type list or two false set flags give an empty statement, which callers must treat as
  // listing nothing.
  none.FieldTypes.clear();
  EXPECT_EQ(TreeItemStatement(none), "");
  EXPECT_EQ(ListItemStatement(none, "A01"), "");
  none.SetTableOptions = {false, false};
  EXPECT_EQ(TreeSetStatement(none), "");
  EXPECT_EQ(ListSetStatement(none), "");
}

class ItemPickersDbTest : public testing::RosterDbTest {
 protected:
  void SetUp() override {
    RosterDbTest::SetUp();
    auto& c = DMConn().Connection();
    // A98 ('') and A99 (NULL) are the unbuilt sets of kind 1, while B01 and K01 differ in DBType;
    // the items give each Selected form for set A01.
    c.Execute(
        "INSERT INTO SetTable (SetID, SetName, DBType, Selected) VALUES ('A01','基本情况','1','1'),"
        "('A04','学历','1','1'),('A98','空白集','1',''),('A99','未建集','1',NULL),"
        "('B01','单位','2','1'),('K01','职位','3','0')");
    c.Execute(
        "INSERT INTO SetItems (SetID, ItemID, ItemName, ItemType, Selected, ItemOrder) VALUES "
        "('A01','A0101','姓名','S','1',1),('A01','A0107','性别','C','1',2),"
        "('A01','A0190','备注','M','1',3),('A01','A0186','空白','D','',4),"
        "('A01','A0187','未建','N',NULL,5),('A01','A0188','零','S','0',6),"
        "('A04','A0405','学历','C','1',1),('B01','B0110','单位名称','S','1',1)");
  }

  // Sets are placed at column 0 and their items follow indented by two spaces, so the vector
  // records both order and which set owns each item.
  static std::vector<std::string> Texts(const std::vector<TPickerSet>& sets) {
    std::vector<std::string> texts;
    for (const TPickerSet& set : sets) {
      texts.push_back(set.Text);
      for (const TPickerItem& item : set.Items) texts.push_back("  " + item.Text);
    }
    return texts;
  }
};

TEST_F(ItemPickersDbTest, TheTreeListsWhatItsOptionsAndItsOwnerAdmit) {
  TPickerOptions defaults = TreeFieldDefaults();
  // The defaults leave out A0186, A0187 and A0188, whose Selected is not '1', and B01 and K01,
  // which are of other kinds.
  EXPECT_EQ(Texts(LoadTreeSets(defaults, true)),
            (std::vector<std::string>{"A01 基本情况", "  A0101 姓名", "  A0107 性别",
                                      "  A0190 备注", "A04 学历", "  A0405 学历"}));

  // A limited operator: a refused set and a refused item are missing, names without codes.
  TPickerOptions limited = TreeFieldDefaults();
  limited.FieldTypes = "SNDC";
  limited.DispItemID = false;
  // Refusing A04 drops the set together with its item, A0107 is refused by name, and A0190 falls
  // out because "SNDC" has no 'M'.
  limited.OnShowTable = [](const std::string& set, bool& show) { show = set != "A04"; };
  limited.OnShowField = [](const std::string&, const std::string& item, bool& show) {
    show = item != "A0107";
  };
  EXPECT_EQ(Texts(LoadTreeSets(limited, false)), (std::vector<std::string>{"基本情况", "  姓名"}));

  // Unbuilt means anything but "1": "0", "" and NULL alike, for sets and items.
  TPickerOptions unbuilt = TreeFieldDefaults();
  unbuilt.SetTableOptions = {true, true};
  unbuilt.SetItemOptions = {false, true};
  // The sets admit both built and unbuilt rows, but the items are unbuilt only. With Selected
  // desc, '0' sorts before '', and NULL comes last here, which gives A0188, A0186, A0187.
  const std::vector<TPickerSet> sets = LoadTreeSets(unbuilt, true);
  EXPECT_EQ(Texts(sets),
            (std::vector<std::string>{"A01 基本情况", "  A0188 零", "  A0186 空白", "  A0187 未建",
                                      "A04 学历", "A98 空白集", "A99 未建集"}));
  EXPECT_TRUE(sets[0].Built);
  EXPECT_FALSE(sets[0].Items[0].Built);
  // sets[3] is A98, whose '' counts as unbuilt just as NULL does.
  EXPECT_FALSE(sets[3].Built);

  // The kind filter holds for unbuilt sets too: K01 (job, "0") stays out of the person list.
  TPickerOptions unbuiltSets = TreeFieldDefaults();
  unbuiltSets.SetTableOptions = {false, true};
  // An empty type list makes the item statement empty, so the sets come back without items.
  unbuiltSets.FieldTypes.clear();
  EXPECT_EQ(Texts(LoadTreeSets(unbuiltSets, true)),
            (std::vector<std::string>{"A98 空白集", "A99 未建集"}));
}

TEST_F(ItemPickersDbTest, TheListPickerListsSetsThenTheItemsOfOne) {
  TPickerOptions options = ListFieldDefaults();
  std::vector<std::string> sets;
  for (const TPickerSet& set : LoadListSets(options)) sets.push_back(set.Text);
  // The list defaults filter neither on kind nor on Selected, so all six sets appear.
  EXPECT_EQ(sets, (std::vector<std::string>{"A01 基本情况", "A04 学历", "A98 空白集", "A99 未建集",
                                            "B01 单位", "K01 职位"}));
  options.DBOptions = {3};
  options.SetTableOptions = {false, true};
  // Kind 3 with unbuilt sets only leaves K01, whose Selected is '0'.
  ASSERT_EQ(LoadListSets(options).size(), 1u);

  options = ListFieldDefaults();
  options.FieldTypes = "SNDC";
  options.OnShowField = [](const std::string&, const std::string& item, bool& show) {
    show = item != "A0101";
  };
  std::vector<std::string> items;
  // The memo A0190 is outside "SNDC" and the callback refuses A0101. The rest follow Selected
  // desc: '1' A0107, '0' A0188, '' A0186, NULL A0187.
  for (const TPickerItem& item : LoadListItems(options, "A01")) items.push_back(item.Text);
  // By the stored flag downwards ("1", "0", "", NULL), then by code; the memo item is not of
  // the chosen types.
  EXPECT_EQ(items,
            (std::vector<std::string>{"A0107 性别", "A0188 零", "A0186 空白", "A0187 未建"}));
}

}  // namespace
}  // namespace tolvaren
