/*
 * Runs the catalogue loaders, the latest-record join and the operator rights against a generated
 * demo database. BuildDatabase is overridden so the fixture builds a demo file of kPersons
 * persons. SetUp then loads every item and every set once the base setup has run. TearDown frees
 * any rights a test loaded before the base teardown.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "demo/DemoDatabase.h"
#include "foundation/catalogue/VoFields.h"
#include "foundation/join/CreateJoinSQL.h"
#include "foundation/rights/Privilege.h"
#include "foundation/tests/SuiteDbFixture.h"
#include "foundation/utils/Function.h"

namespace tolvaren {
namespace {

// Also the number of rows the join must return, one per person.
constexpr int kPersons = 120;

// The catalogue, the join and the rights over the demo suite database.
class DemoDbTest : public SuiteDbFixture {
 protected:
  void BuildDatabase(const std::filesystem::path& file) override {
    db::DemoOptions options;
    options.persons = kPersons;
    options.computerName = info_->computer;
    db::BuildDemoDatabase(file, options);
  }
  void SetUp() override {
    SuiteDbFixture::SetUp();
    FunManger().OtherFun.LoadFields(fields_, true, true, true, true);
    FunManger().OtherFun.LoadTables(tables_, true, true, true, true);
  }
  void TearDown() override {
    // Releases the rights a test loaded before the fixture's own teardown runs.
    FreePrivilege();
    SuiteDbFixture::TearDown();
  }

  // Key -> value of a two-column query.
  std::map<std::string, std::string> Map(const std::string& sql) {
    std::map<std::string, std::string> values;
    for (const auto& row : db::QueryAll(*db_, sql).rows)
      values[row.at(0).AsText()] = row.at(1).IsNull() ? "-" : row.at(1).AsText();
    return values;
  }

  TvoFields fields_;
  TvoTables tables_;
};

TEST_F(DemoDbTest, CatalogueAndItemCheck) {
  // Seven sets are loaded; of these, B01 and B05 are unit sets.
  EXPECT_EQ(tables_.Count(), 7);
  EXPECT_EQ(tables_.GetUnitSetIDs(), (std::vector<std::string>{"B01", "B05"}));
  ASSERT_NE(fields_.FindByID("a0405"), nullptr);
  EXPECT_EQ(fields_.FindByID("A0405")->CodeID, "AM");
  EXPECT_EQ(fields_.GetSetIDs(),
            (std::vector<std::string>{"A01", "A04", "A05", "A06", "A09", "B01", "B05"}));

  std::vector<std::string> ids{"A0101", "A0905", "A0405"};
  // A0101 and A0405 are built while A0905 is not, so the check fails and only A0905 is handed
  // back.
  EXPECT_FALSE(FunManger().OtherFun.CheckItemIDs(ids, true));
  EXPECT_EQ(ids, (std::vector<std::string>{"A0905"}));  // in the catalogue, never built
}

TEST_F(DemoDbTest, LatestRecordsWithTies) {
  // The first ten persons get a second record on their largest DispOrder, with a larger code.
  Exec(
      "INSERT INTO A04 SELECT a.PersonID, a.DispOrder, '99', a.A0410, a.A0415 FROM A04 a "
      "WHERE a.PersonID <= '00000010' AND a.DispOrder = (SELECT MAX(b.DispOrder) FROM A04 b "
      "WHERE b.PersonID = a.PersonID)");
  // Persons up to 00000010 are left out here because their latest DispOrder now has two records.
  auto latest =
      Map("SELECT a.PersonID, a.A0405 FROM A04 a WHERE a.PersonID > '00000010' AND a.DispOrder = "
          "(SELECT MAX(b.DispOrder) FROM A04 b WHERE b.PersonID = a.PersonID)");
  const auto staffing =
      Map("SELECT a.UnitID, a.B0505 FROM B05 a WHERE a.DispOrder = (SELECT MAX(b.DispOrder) FROM "
          "B05 b WHERE b.UnitID = a.UnitID)");

  // Joins person sets A01, A04 and A05 and unit sets B01 and B05, taking only the latest record of
  // each history set.
  const std::string from = CreateJoinSQLByIDs({"A0101", "A0405", "A0505", "B0110", "B0505"},
                                              fields_, tables_.GetUnitSetIDs(), true);
  const auto rows = db::QueryAll(*db_,
                                 "SELECT A01.PersonID, A04.A0405, A01.B0001, B05.B0505, "
                                 "B01.B0110, A05.A0505" +
                                     from + "ORDER BY A01.PersonID")
                        .rows;
  // The ties must not multiply rows: exactly one row per person.
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kPersons));
  std::set<std::string> persons;
  for (const auto& row : rows) {
    const std::string id = row[0].AsText();
    persons.insert(id);
    // For the first ten persons the added '99' record ties on DispOrder and wins as the larger
    // code.
    const std::string expected = id <= "00000010" ? "99" : latest.at(id);
    EXPECT_EQ(row[1].AsText(), expected) << id;
    // The B05 value must be the unit's latest staffing figure, reached through the person's B0001.
    EXPECT_EQ(row[3].AsText(), staffing.at(row[2].AsText())) << id;
    EXPECT_FALSE(row[4].IsNull()) << id;
    EXPECT_FALSE(row[5].IsNull()) << id;
  }
  EXPECT_EQ(persons.size(), static_cast<std::size_t>(kPersons));
}

TEST_F(DemoDbTest, TheDemoOperatorsRights) {
  // Loads the rights of the demo operator.
  ASSERT_TRUE(LoadPrivilege(*db_, "demo"));
  const TPrivilegeCustom& p = *Privilege();
  EXPECT_FALSE(p.IsAdmin);
  EXPECT_TRUE(p.HasFunc(kFuncNewRoster));
  EXPECT_TRUE(p.HasFunc(kFuncTextParams));
  EXPECT_FALSE(p.HasFunc(kFuncDeleteRoster));
  EXPECT_FALSE(p.HasFunc(kFuncReceiveRosters));
  EXPECT_TRUE(p.CanSelectTable("a04"));
  EXPECT_FALSE(p.CanSelectTable("A06"));
  EXPECT_TRUE(p.CanSelectItem("B0110"));
  EXPECT_FALSE(p.CanSelectItem("A0605"));
  EXPECT_TRUE(p.CanSeePersonClass("02"));
  EXPECT_FALSE(p.CanSeePersonClass("03"));
  // The persons passing PersonFilter must be exactly as many as the rows of PSTable, and more than
  // none.
  const int seen =
      DMConn().GetSQLInteger("SELECT COUNT(*) FROM A01 WHERE " + p.PersonFilter("A01.PersonID"));
  EXPECT_EQ(seen, DMConn().GetSQLInteger("SELECT COUNT(*) FROM " + p.PSTable));
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace tolvaren
