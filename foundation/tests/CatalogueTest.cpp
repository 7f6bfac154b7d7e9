/*
 * Tests the item catalogue. These cover the type letters, in-memory lookups on TvoFields and
 * TvoTables, the copies made for the script engine, and the statements the loaders send. On the
 * suite database fixture they also run TvoOtherFun's LoadFields, LoadTables and CheckItemIDs. The
 * database tests read the item report back from the view folder and collect the viewer calls the
 * headless host records, including the message shown when no viewer starts.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "foundation/catalogue/CatalogueSql.h"
#include "foundation/catalogue/FieldType.h"
#include "foundation/catalogue/QXFields.h"
#include "foundation/catalogue/VoFields.h"
#include "foundation/tests/SuiteDbFixture.h"
#include "foundation/utils/Function.h"

namespace tolvaren {
namespace {

// Joins the codes in list order with commas, for example "A0101,A0107"; an empty list gives "".
std::string ItemIDs(const TvoFields& fields) {
  std::string ids;
  for (int i = 0; i < fields.Count(); ++i) ids += (i ? "," : "") + fields.Items(i)->ItemID;
  return ids;
}

// Sets only the set, code, type and a name "name of " plus the code; every other member keeps its
// default.
TvoField* AddField(TvoFields& fields, const char* setID, const char* itemID,
                   const char* type = "S") {
  TvoField* field = fields.AddNew();
  field->SetID = setID;
  field->ItemID = itemID;
  field->ItemName = std::string("name of ") + itemID;
  field->ItemType = type;
  return field;
}

TEST(CatalogueTypes, LettersAndNumbers) {
  struct Case {
    const char* letter;
    TvoFieldType type;
  };
  const Case cases[] = {{"S", TvoFieldType::String}, {"n", TvoFieldType::Number},
                        {"D", TvoFieldType::Date},   {"m", TvoFieldType::Memo},
                        {"C", TvoFieldType::Code},   {"c", TvoFieldType::Code}};
  for (const auto& c : cases) {
    EXPECT_EQ(StrToItemType(c.letter), c.type) << c.letter;
    // Each letter must survive a round trip through ItemTypeToStr. Lower-case "c" reads as Code
    // just like "C".
    EXPECT_EQ(static_cast<int>(c.type), static_cast<int>(StrToItemType(ItemTypeToStr(c.type))));
  }
  // Letters are written back in upper case, so "m" read in returns as "M".
  EXPECT_EQ(ItemTypeToStr(TvoFieldType::Memo), "M");
  // An empty letter, an unknown letter, two letters and a letter with a trailing space are each
  // rejected with the catalogue's error text.
  for (const char* bad : {"", "X", "SS", "s "}) {
    try {
      StrToItemType(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const CatalogueError& e) {
      EXPECT_STREQ(e.what(), "指标类型错误");
    }
  }
  EXPECT_THROW(ItemTypeToStr(static_cast<TvoFieldType>(5)), CatalogueError);

  const TvoFieldTypes picker{TvoFieldType::String, TvoFieldType::Code};
  EXPECT_TRUE(picker.Contains(TvoFieldType::Code));
  EXPECT_FALSE(picker.Contains(TvoFieldType::Date));
}

TEST(CatalogueLists, LookupsOfTheItemCatalogue) {
  TvoFields fields;
  AddField(fields, "a01", "A0101");
  AddField(fields, "A01", "A0107");
  AddField(fields, "B01", "B0110");
  AddField(fields, "A01", "a0105");  // stored in lower case: never found by code
  AddField(fields, "a01", "A0101");  // the same code again
  AddField(fields, "", "X0001");

  // The query matches regardless of its case, and the first of the two A0101 rows is the one
  // returned. The code stored as "a0105" is found by neither spelling.
  EXPECT_EQ(fields.FindByID("a0101"), fields.Items(0));
  EXPECT_EQ(fields.FindByID("A0105"), nullptr);
  EXPECT_EQ(fields.FindByID("a0105"), nullptr);
  EXPECT_EQ(fields.GetItemName("a0107"), "name of A0107");
  // An unknown code stands in for its own name.
  EXPECT_EQ(fields.GetItemName("Z9999"), "Z9999");
  EXPECT_EQ(fields.Items(-1), nullptr);
  EXPECT_EQ(fields.Items(6), nullptr);
  // Set IDs come back upper-cased, once each, in first-seen order; the empty set ID is skipped.
  EXPECT_EQ(fields.GetSetIDs(), (std::vector<std::string>{"A01", "B01"}));

  TvoFieldsRef ofSet;
  ofSet.Add(fields.Items(2));  // cleared first
  fields.GetFieldsOfSet("A01", ofSet);
  // The set matches whether written "a01" or "A01". The repeated A0101 is dropped, which leaves 3
  // of the 4 A01 rows.
  ASSERT_EQ(ofSet.Count(), 3);  // the second A0101 is left out
  EXPECT_EQ(ofSet.Items(0), fields.Items(0));
  EXPECT_EQ(ofSet.Items(1), fields.Items(1));
  EXPECT_EQ(ofSet.Items(2), fields.Items(3));
  // IndexOf finds the lower-case "a0105" by its upper-case code, unlike FindByID.
  EXPECT_EQ(ofSet.IndexOf("A0105"), 2);
  EXPECT_EQ(ofSet.IndexOf("B0110"), -1);
  EXPECT_EQ(ofSet.Items(3), nullptr);

  TvoTables tables;
  tables.Add("a01", "人员")->DBType = "1";
  tables.Add("b01", "单位")->DBType = "2";
  tables.Add("B05", "编制")->DBType = "2";
  tables.Add("K01", "其他");
  // Add stores the set ID in upper case.
  EXPECT_EQ(tables.Items(0)->SetID, "A01");
  EXPECT_EQ(tables.FindByID("b05"), tables.Items(2));
  EXPECT_EQ(tables.FindByID("X01"), nullptr);
  // Only DBType "2" sets count as unit sets.
  EXPECT_EQ(tables.GetUnitSetIDs(), (std::vector<std::string>{"B01", "B05"}));
}

TEST(CatalogueLists, ScriptEngineCopies) {
  TvoFields fields;
  TvoField* name = AddField(fields, "A01", "A0101");
  name->ItemName = "姓名";
  name->ItemLen = 40;
  name->DispWidth = 12;
  AddField(fields, "a01", "A0105", "n")->ItemDecimal = 2;
  AddField(fields, "A04", "A0405")->ItemName = "学历";
  AddField(fields, "A01", "A0199", "d");
  TvoTables tables;
  tables.Add("A01", "人员基本情况")->DBType = "1";
  tables.Add("B01", "单位基本情况")->DBType = "2";
  tables.Add("C01", "职位")->DBType = "3";

  TQXFields qx;
  CopyToQXFields(fields, qx);
  ASSERT_EQ(qx.Count(), 4u);
  EXPECT_EQ(qx[0]->ItemName, "姓名");
  EXPECT_EQ(qx[0]->ItemLen, 40);
  EXPECT_EQ(qx[0]->DispWidth, 12);
  EXPECT_EQ(qx[1]->ItemDecimal, 2);
  // The lower-case type letter "n" still reads as a number.
  EXPECT_TRUE(qx[1]->IsNumber());
  EXPECT_TRUE(qx[3]->IsDate());
  EXPECT_FALSE(qx[3]->IsString());

  EXPECT_EQ(qx.FindByID("a0405"), qx[2]);
  // Find needs both the set and the code to match; the set is compared without regard to case.
  EXPECT_EQ(qx.Find("a04", "A0405"), qx[2]);
  EXPECT_EQ(qx.Find("A01", "A0405"), nullptr);
  EXPECT_EQ(qx.FindBySetAndName("A04", "学历"), qx[2]);
  EXPECT_EQ(qx.FindByName("姓名"), qx[0]);
  EXPECT_EQ(qx.FindByName("无"), nullptr);
  const auto sets = qx.GetSetIDs();
  ASSERT_EQ(sets.size(), 2u);
  // The first set comes from "A01" or "a01", so its spelling is compared ignoring case.
  EXPECT_TRUE(ascii::EqualsNoCase(sets[0], "A01"));
  EXPECT_EQ(sets[1], "A04");

  TQXFields ofSet;
  qx.GetFieldsOfSet("A01", ofSet);
  ASSERT_EQ(ofSet.Count(), 3u);
  // GetFieldsOfSet hands out new objects rather than the entries of qx.
  EXPECT_NE(ofSet[0], qx[0]);  // copies
  EXPECT_EQ(ofSet[2]->ItemID, "A0199");
  TQXFields picked;
  // Picks keep the order asked for, skip the unknown "NONE" and match "a0101" regardless of case.
  qx.CopyByIDs({"A0405", "NONE", "a0101"}, picked);
  ASSERT_EQ(picked.Count(), 2u);
  EXPECT_EQ(picked[0]->ItemID, "A0405");
  EXPECT_EQ(picked[1]->ItemID, "A0101");

  TQXTables qxTables;
  CopyToQXTables(tables, qxTables);
  ASSERT_EQ(qxTables.Count(), 3u);
  // DBType "1" is a person set, "2" a unit set and "3" neither.
  EXPECT_TRUE(qxTables.FindByID("a01")->IsPersonSet());
  EXPECT_TRUE(qxTables.FindByName("单位基本情况")->IsUnitSet());
  EXPECT_FALSE(qxTables[2]->IsPersonSet());
  EXPECT_FALSE(qxTables[2]->IsUnitSet());
}

TEST(CatalogueStatements, FlagsChooseTheRows) {
  // With every flag set there is no where clause at all.
  EXPECT_EQ(catalogue_sql::LoadFieldsStatement(true, true, true, true),
            "Select SetItems.SetID, ItemID, ItemName, ItemType, CodeID, ItemLen, "
            "ItemDecimal,DispWidth from SetItems left join SetTable on "
            "SetItems.SetID=SetTable.SetID  order by setitems.setid, SetItems.Selected desc, "
            "setitems.itemorder ,setitems.itemid");
  // Unbuilt items treat a null Selected as unbuilt, and person sets only adds DBType='1'.
  EXPECT_EQ(catalogue_sql::LoadFieldsStatement(false, true, true, false),
            "Select SetItems.SetID, ItemID, ItemName, ItemType, CodeID, ItemLen, "
            "ItemDecimal,DispWidth from SetItems left join SetTable on "
            "SetItems.SetID=SetTable.SetID  where (SetItems.Selected<>'1' or SetItems.Selected "
            "is null) and DBType='1' order by setitems.setid, SetItems.Selected desc, "
            "setitems.itemorder ,setitems.itemid");
  // Without a selection state, or without a set kind, no statement is produced.
  EXPECT_FALSE(catalogue_sql::LoadFieldsStatement(false, false, true, true));
  EXPECT_FALSE(catalogue_sql::LoadFieldsStatement(true, false, false, false));

  struct Case {
    bool selected, notSelected, person, unit;
    const char* sql;
  };
  // The set statement always carries "where 1=1", so each condition is appended with "and".
  const Case cases[] = {
      {true, true, true, true,
       "select SetID,SetName,DBType from SetTable where 1=1 order by SetID"},
      {true, false, true, false,
       "select SetID,SetName,DBType from SetTable where 1=1 and Selected='1' and DBType='1' "
       "order by SetID"},
      {false, true, false, true,
       "select SetID,SetName,DBType from SetTable where 1=1 and IsNull(Selected,'')<>'1' and "
       "DBType='2' order by SetID"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(catalogue_sql::LoadTablesStatement(c.selected, c.notSelected, c.person, c.unit),
              c.sql);
  EXPECT_FALSE(catalogue_sql::LoadTablesStatement(false, false, true, true));
  EXPECT_FALSE(catalogue_sql::LoadTablesStatement(true, true, false, false));

  // Each code is quoted, and an inner single quote is doubled: O'X becomes 'O''X'.
  EXPECT_EQ(catalogue_sql::CheckItemIDsStatement({"A0101", "O'X"}),
            "Select SetName,SetID,ItemName,ItemID, Selected from View_SM_SetItems  where ItemID "
            "in ('A0101','O''X') order by SetID,ItemID");
}

class CatalogueDbTest : public SuiteDbFixture {
 protected:
  TvoOtherFun& Fun() { return FunManger().OtherFun; }

  // Read in binary so the report's line ends are compared byte for byte.
  std::string ReadReport() {
    std::ifstream in(PublicVar().GetViewDir() + "ItemErr.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Keeps only the paths of OpenInViewer events, in the order they were recorded.
  std::vector<std::string> ViewerCalls() {
    std::vector<std::string> paths;
    for (const auto& e : host_->Events())
      if (e.kind == HeadlessUiHost::Event::Kind::OpenInViewer) paths.push_back(e.text);
    return paths;
  }
};

TEST_F(CatalogueDbTest, LoadsEveryItemAndSetWithAllFlags) {
  TvoFields fields;
  Fun().LoadFields(fields, true, true, true, true);
  // Per set, built items first in item order; sets of any kind, also K01 without a SetTable row.
  EXPECT_EQ(ItemIDs(fields),
            "A0101,A0107,A0111,A0105,A0199,A0405,A0410,A0499,B0110,B0505,C0101,K0101");
  const TvoField* pay = fields.FindByID("A0105");
  ASSERT_NE(pay, nullptr);
  EXPECT_EQ(pay->SetID, "A01");
  EXPECT_EQ(pay->ItemName, "工资");
  EXPECT_EQ(pay->ItemType, "N");
  EXPECT_EQ(pay->ItemLen, 8);
  EXPECT_EQ(pay->ItemDecimal, 2);
  EXPECT_EQ(pay->DispWidth, 10);
  EXPECT_EQ(fields.FindByID("A0107")->CodeID, "AX");
  // A depth of zero means every busy mark taken while loading was released.
  EXPECT_EQ(host_->BusyDepth(), 0);

  TvoTables tables;
  // This row disappears because LoadTables empties the list before loading.
  tables.Add("X01", "left over");
  Fun().LoadTables(tables, true, true, true, true);
  ASSERT_EQ(tables.Count(), 5);
  EXPECT_EQ(tables.Items(0)->SetID, "A01");
  EXPECT_EQ(tables.Items(0)->SetName, "人员基本情况");
  EXPECT_EQ(tables.Items(4)->SetID, "C01");
  EXPECT_EQ(tables.Items(4)->DBType, "3");
  EXPECT_EQ(tables.GetUnitSetIDs(), (std::vector<std::string>{"B01", "B05"}));
}

TEST_F(CatalogueDbTest, PartialFlags) {
  TvoFields fields;
  // Built items of person sets only: A0199, which is unbuilt, and the B, C and K sets are all left
  // out.
  Fun().LoadFields(fields, true, false, true, false);
  EXPECT_EQ(ItemIDs(fields), "A0101,A0107,A0111,A0105,A0405,A0410,A0499");
  // Unbuilt items of any set kind leave only A0199, replacing the earlier list.
  Fun().LoadFields(fields, false, true, true, true);
  EXPECT_EQ(ItemIDs(fields), "A0199");
  // No selection state asked for: the list stays as it was.
  Fun().LoadFields(fields, false, false, true, true);
  EXPECT_EQ(ItemIDs(fields), "A0199");

  TvoTables tables;
  // Built person sets are A01 and A04.
  Fun().LoadTables(tables, true, false, true, false);
  ASSERT_EQ(tables.Count(), 2);
  EXPECT_EQ(tables.Items(1)->SetID, "A04");
  // The same flags empty the set list.
  Fun().LoadTables(tables, false, false, true, true);
  EXPECT_EQ(tables.Count(), 0);
}

TEST_F(CatalogueDbTest, ItemCheckPassesWithoutAReport) {
  std::vector<std::string> ids{"A0101", "A0405", "B0505"};
  EXPECT_TRUE(Fun().CheckItemIDs(ids, false));
  // With returnNotBuilt and nothing unbuilt, the vector is emptied.
  EXPECT_TRUE(Fun().CheckItemIDs(ids, true));
  EXPECT_TRUE(ids.empty());  // nothing unbuilt to hand back
  std::vector<std::string> none;
  // An empty code list passes the check.
  EXPECT_TRUE(Fun().CheckItemIDs(none, false));
  EXPECT_FALSE(std::filesystem::exists(PublicVar().GetViewDir() + "ItemErr.txt"));
  EXPECT_TRUE(ViewerCalls().empty());
}

TEST_F(CatalogueDbTest, ItemCheckReportsMissingDuplicatedQuotedAndUnbuiltCodes) {
  // C0101 is held by two sets: two rows for one code must not stand in for the missing code.
  Exec("INSERT INTO SetItems VALUES ('K01','C0101','职位名称二','S',NULL,50,0,12,'1',2)");
  // Z0001 is reported once: its repeat as "z0001" is not listed again, and neither is the repeated
  // A0101. The quoted codes are reported as plain text. Unbuilt lines read "set name(set) item
  // name(code)".
  std::vector<std::string> ids{"A0101",   "C0101",          "Z0001", "A0101",
                               "O'Brien", "X') OR ('1'='1", "A0199", "z0001"};
  EXPECT_FALSE(Fun().CheckItemIDs(ids, false));
  EXPECT_EQ(ids.size(), 8u);  // untouched without ReturnNotBuilt
  EXPECT_EQ(ReadReport(),
            "以下指标不存在\n"
            "************************\n"
            "Z0001\n"
            "O'Brien\n"
            "X') OR ('1'='1\n"
            "以下指标未建库\n"
            "************************\n"
            "人员基本情况(A01)  未建指标(A0199)\n"
            "职位(C01)  职位名称(C0101)\n");
  // The viewer is asked once, with the report's path.
  EXPECT_EQ(ViewerCalls(), (std::vector<std::string>{PublicVar().GetViewDir() + "ItemErr.txt"}));

  std::vector<std::string> rowCountFake{"C0101", "NOPE1"};
  // C0101 has two rows and NOPE1 none. NOPE1 is still reported, and only the unbuilt C0101 is
  // handed back. The report holds this call's lines alone.
  EXPECT_FALSE(Fun().CheckItemIDs(rowCountFake, true));
  EXPECT_EQ(rowCountFake, (std::vector<std::string>{"C0101"}));
  EXPECT_EQ(ReadReport(),
            "以下指标不存在\n************************\nNOPE1\n"
            "以下指标未建库\n************************\n职位(C01)  职位名称(C0101)\n");
}

// No viewer could be started on the report: its lines are shown in a message instead, a long
// report cut with where the whole file is.
TEST_F(CatalogueDbTest, ItemCheckShowsTheReportWhenNoViewerStarts) {
  host_->SetViewerResult(false);
  std::vector<std::string> ids{"A0101", "Z0001"};
  EXPECT_FALSE(Fun().CheckItemIDs(ids, false));
  ASSERT_EQ(host_->Messages().size(), 1u);
  // A short report is shown whole, matching the file text.
  EXPECT_EQ(host_->Messages()[0].text, "以下指标不存在\n************************\nZ0001\n");

  std::vector<std::string> many;
  // Forty missing codes, Z1000 to Z1039, make a report of 2 heading lines plus 40 codes, that is
  // 42 lines. The message keeps the first 30 lines, so it ends at Z1027, followed by the line
  // count and the file path.
  for (int i = 0; i < 40; ++i) many.push_back("Z" + std::to_string(1000 + i));
  EXPECT_FALSE(Fun().CheckItemIDs(many, false));
  ASSERT_EQ(host_->Messages().size(), 2u);
  const std::string text = host_->Messages()[1].text;
  EXPECT_NE(text.find("Z1027\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Z1028"), std::string::npos) << text;
  EXPECT_NE(text.find("共 42 行，全文见 " + PublicVar().GetViewDir() + "ItemErr.txt"),
            std::string::npos)
      << text;
}

TEST_F(CatalogueDbTest, ItemCheckHandsBackTheUnbuiltCodes) {
  std::vector<std::string> ids{"A0101", "A0199", "C0101"};
  EXPECT_FALSE(Fun().CheckItemIDs(ids, true));
  // The built A0101 is dropped, and the unbuilt codes keep their input order.
  EXPECT_EQ(ids, (std::vector<std::string>{"A0199", "C0101"}));
  EXPECT_EQ(ReadReport(),
            "以下指标未建库\n************************\n"
            "人员基本情况(A01)  未建指标(A0199)\n职位(C01)  职位名称(C0101)\n");
}

TEST_F(CatalogueDbTest, DatabaseErrorsReachTheCaller) {
  // Removing the view and SetTable makes each loader's statement fail.
  Exec("DROP VIEW View_SM_SetItems; DROP TABLE SetTable");
  std::vector<std::string> ids{"A0101"};
  // The database error reaches the caller instead of becoming a false result.
  EXPECT_THROW(Fun().CheckItemIDs(ids, false), db::DbError);
  TvoTables tables;
  EXPECT_THROW(Fun().LoadTables(tables, true, true, true, true), db::DbError);
  TvoFields fields;
  EXPECT_THROW(Fun().LoadFields(fields, true, true, true, true), db::DbError);
  EXPECT_EQ(host_->BusyDepth(), 0);  // the hourglass goes whatever happens
}

}  // namespace
}  // namespace tolvaren
