#include <gtest/gtest.h>

#include "foundation/catalogue/VoFields.h"
#include "foundation/join/CreateJoinSQL.h"
#include "foundation/tests/SuiteDbFixture.h"
#include "foundation/utils/Function.h"

namespace tolvaren {
namespace {

void Add(TvoFields& fields, const char* setID, const char* itemID, const char* type = "S") {
  TvoField* field = fields.AddNew();
  field->SetID = setID;
  field->ItemID = itemID;
  field->ItemType = type;
}

std::string LatestPerson(const std::string& set, const std::string& cols, const std::string& tie) {
  return " LEFT JOIN (SELECT a.PersonID" + cols + " FROM (SELECT PersonID" + cols +
         ",ROW_NUMBER() OVER (PARTITION BY PersonID ORDER BY [DispOrder] DESC" + tie +
         ") AS LatestNo FROM " + set +
         " WHERE [DispOrder] IS NOT NULL) AS a WHERE a.LatestNo=1) AS " + set +
         " on A01.PersonID=" + set + ".PersonID ";
}

TEST(JoinText, ShapesOfTheFromClause) {
  const std::vector<std::string> noUnits;
  TvoFields none;
  EXPECT_EQ(CreateJoinSQL(none, noUnits, true, none), " FROM A01 ");

  TvoFields personOnly;
  Add(personOnly, "A01", "A0101");
  Add(personOnly, "a01", "A0107");
  EXPECT_EQ(CreateJoinSQL(personOnly, noUnits, true, personOnly), " FROM A01 ");

  // One further set: no parentheses. Ties go by all the catalogue's items of the set, in code
  // order, the memo item left out, whichever items are joined.
  TvoFields catalogue;
  Add(catalogue, "A01", "A0101");
  Add(catalogue, "A04", "A0499", "m");
  Add(catalogue, "A04", "A0410", "D");
  Add(catalogue, "A04", "A0415");
  Add(catalogue, "A04", "A0405");
  TvoFields oneSet;
  Add(oneSet, "A01", "A0101");
  Add(oneSet, "A04", "A0415");
  Add(oneSet, "A04", "A0499", "m");
  EXPECT_EQ(CreateJoinSQL(oneSet, noUnits, true, catalogue),
            " FROM A01 " +
                LatestPerson("A04", ",A0415,A0499", ",[A0405] DESC,[A0410] DESC,[A0415] DESC"));
  EXPECT_EQ(CreateJoinSQL(oneSet, noUnits, false, catalogue),
            " FROM A01  LEFT JOIN A04 ON A01.PersonID=A04.PersonID ");

  // Three further sets, sorted: "((" before A01 and ")" after the first two joins. B01 in the
  // unit list in lower case still gets the fixed join; B05 is a unit history set; A04 outside
  // the unit list is a person set.
  TvoFields three;
  Add(three, "B05", "B0505", "N");
  Add(three, "b01", "B0110");
  Add(three, "A04", "A0405");
  Add(three, "A01", "A0101");
  const std::vector<std::string> units{"b01", "B05"};
  EXPECT_EQ(CreateJoinSQL(three, units, true, three),
            " FROM ((A01 " + LatestPerson("A04", ",A0405", ",[A0405] DESC") +
                ") LEFT JOIN B01 ON A01.B0001=B01.UnitID )"
                " LEFT JOIN (SELECT a.UnitID,B0505 FROM (SELECT UnitID,B0505,ROW_NUMBER() OVER "
                "(PARTITION BY UnitID ORDER BY [DispOrder] DESC,[B0505] DESC) AS LatestNo FROM B05 "
                "WHERE [DispOrder] IS NOT NULL) AS a WHERE a.LatestNo=1) AS B05 on "
                "A01.B0001=B05.UnitID ");
  EXPECT_EQ(CreateJoinSQL(three, units, false, three),
            " FROM ((A01  LEFT JOIN A04 ON A01.PersonID=A04.PersonID ) LEFT JOIN B01 ON "
            "A01.B0001=B01.UnitID ) LEFT JOIN B05 on A01.B0001=B05.UnitID ");
  // B01 not named a unit set is joined as a person history set.
  TvoFields b01Only;
  Add(b01Only, "B01", "B0110");
  EXPECT_EQ(CreateJoinSQL(b01Only, noUnits, false, b01Only),
            " FROM A01  LEFT JOIN B01 ON A01.PersonID=B01.PersonID ");
}

TEST(JoinText, CodesThatAreNoPlainNamesAreBracketed) {
  TvoFields odd;
  Add(odd, "A0]4", "A04 05");
  EXPECT_EQ(CreateJoinSQL(odd, {}, false, odd),
            " FROM A01  LEFT JOIN [A0]]4] ON A01.PersonID=[A0]]4].PersonID ");
  EXPECT_EQ(CreateJoinSQL(odd, {}, true, odd),
            " FROM A01 " + LatestPerson("[A0]]4]", ",[A04 05]", ",[A04 05] DESC"));
  for (const char* plain : {"A0405", "_x1", "b01"}) EXPECT_EQ(SqlName(plain), plain);
  for (const char* quoted : {"1A", "", "A;B", "张三"}) EXPECT_EQ(SqlName(quoted)[0], '[');
}

class JoinDbTest : public SuiteDbFixture {
 protected:
  void SetUp() override {
    SuiteDbFixture::SetUp();
    FunManger().OtherFun.LoadFields(fields_, true, true, true, true);
    FunManger().OtherFun.LoadTables(tables_, true, true, true, true);
  }
  std::vector<std::string> Run(const std::string& select, const std::vector<std::string>& ids,
                               bool latestOnly) {
    const std::string from = CreateJoinSQLByIDs(ids, fields_, tables_.GetUnitSetIDs(), latestOnly);
    return Rows(select + from + "ORDER BY A01.PersonID");
  }
  TvoFields fields_;
  TvoTables tables_;
};

TEST_F(JoinDbTest, LatestRecordsOnePerPersonAndUnit) {
  const auto rows =
      Run("SELECT A01.PersonID, A01.A0101, A04.A0405, A04.A0410, A04.A0499, B01.B0110, B05.B0505",
          {"A0101", "B0505", "a0405", "A0410", "A0499", "B0110", "NOSUCH"}, true);
  // P1: DispOrder 3 ties between 本科 and 硕士; the larger value wins, all its items with it.
  // P4: an exact duplicate gives one row. P3 has no record; P4 has no unit.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "P1|张三|硕士|1995-07-01|c|总部|12",
                      "P2|李四|大专|1993-07-01|-|总部|12",
                      "P3|王五|-|-|-|分部|5",
                      "P4|赵六|博士|2001-07-01|d|-|-",
                  }));
}

TEST_F(JoinDbTest, TieGoesToTheLargerValueOfTheFirstItem) {
  // Equal first items: the second item decides, whatever the storage order.
  Exec(
      "INSERT INTO A04 VALUES ('P3',7,'本科','2003-07-01','x'), ('P3',7,'本科','2004-07-01','y'),"
      " ('P3',7,'本科','2002-07-01','z'), ('P2',6,NULL,'1999-01-01',NULL),"
      " ('P2',6,'中专','1990-01-01',NULL)");
  EXPECT_EQ(Run("SELECT A01.PersonID, A04.A0405, A04.A0410", {"A0405", "A0410"}, true),
            (std::vector<std::string>{"P1|硕士|1995-07-01", "P2|中专|1990-01-01",
                                      "P3|本科|2004-07-01", "P4|博士|2001-07-01"}));
}

// The latest record does not depend on which items of the set a statement joins, and a
// record without a DispOrder is never the latest.
TEST_F(JoinDbTest, TheLatestRecordIsOneWhateverIsJoined) {
  Exec(
      "INSERT INTO A04 VALUES ('P3',7,'本科','2004-07-01','x'), ('P3',7,'硕士','2003-07-01','y'),"
      " ('P2',NULL,'博士','2010-01-01',NULL)");
  Exec("UPDATE A04 SET DispOrder = NULL WHERE PersonID = 'P4'");
  EXPECT_EQ(Run("SELECT A01.PersonID, A04.A0405, A04.A0410", {"A0405", "A0410"}, true),
            (std::vector<std::string>{"P1|硕士|1995-07-01", "P2|大专|1993-07-01",
                                      "P3|硕士|2003-07-01", "P4|-|-"}));
  EXPECT_EQ(Run("SELECT A01.PersonID, A04.A0410", {"A0410"}, true),
            (std::vector<std::string>{"P1|1995-07-01", "P2|1993-07-01", "P3|2003-07-01", "P4|-"}));
}

TEST_F(JoinDbTest, WholeHistoryWithoutLatestOnly) {
  const auto rows =
      Run("SELECT A01.PersonID, A04.A0405, B01.B0110", {"A0405", "B0110", "A0101"}, false);
  EXPECT_EQ(rows.size(), 7u);  // P1 three records, P2 one, P3 none (one row), P4 two
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "P4|博士|-"), 2);
}

}  // namespace
}  // namespace tolvaren
