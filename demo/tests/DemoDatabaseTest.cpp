/*
 * Exercises BuildDemoDatabase end to end through a fixture that gives each test a fresh temporary
 * directory named after the test and removes it afterwards. Each test builds one or more databases
 * with fixed options, opens them with SqliteConnection, and checks them with SQL counts and row
 * contents. The checks cover: determinism per seed, links between persons, units and code tables,
 * identity number structure, agreement between the catalogue and the real tables, the demo
 * operator's rights tables, and rights table naming. Further tests check that the target file is
 * replaced only by a whole database, including on a full disk or after a killed build, and that
 * sample rosters never touch the user's home.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "demo/DemoDatabase.h"
#include "foundation/seams/SysInfo.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/suite/SuiteObjects.h"
#include "platform/files/tests/SizeLimit.h"

namespace tolvaren::db {
namespace {

class DemoDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removing the directory first clears what an earlier run left if it died before TearDown.
    // Naming it after the test keeps tests from sharing files.
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("tolvaren-demo-") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  DemoOptions Options(std::int64_t persons, std::uint64_t seed) {
    DemoOptions options;
    options.persons = persons;
    options.seed = seed;
    // A fixed workstation name makes the rights table names predictable: the hyphen is filtered
    // out, giving "Priv_demo_PC01_SM_EG".
    options.computerName = "PC-01";
    return options;
  }
  // Every row of the persons and their histories, as one text.
  static std::string Content(Connection& db) {
    std::string text;
    // CodeItem is included because the UN code table is built from the generated units, so it too
    // depends on the seed. With no ORDER BY, equal texts also mean equal row order.
    for (const char* table : {"A01", "A04", "A05", "A06", "B01", "B05", "CodeItem"}) {
      for (const auto& row : QueryAll(db, std::string("SELECT * FROM ") + table).rows) {
        for (const auto& v : row) text += v.AsText() + "|";
        text += "\n";
      }
    }
    return text;
  }
  std::int64_t Count(Connection& db, const std::string& sql) {
    // at() throws when the query returns no rows. A boolean expression such as "COUNT(DISTINCT
    // A0101) > 500" comes back as 1 or 0.
    return QueryAll(db, sql).rows.at(0).at(0).AsInteger();
  }

  std::filesystem::path dir_;
};

TEST_F(DemoDatabaseTest, SameSeedSameDatabaseOtherSeedOtherPersons) {
  // Two builds share seed 42 and must match, while seed 43 must change the persons.
  BuildDemoDatabase(dir_ / "a.db", Options(300, 42));
  BuildDemoDatabase(dir_ / "b.db", Options(300, 42));
  BuildDemoDatabase(dir_ / "c.db", Options(300, 43));
  SqliteConnection a(dir_ / "a.db"), b(dir_ / "b.db"), c(dir_ / "c.db");
  EXPECT_EQ(Content(a), Content(b));
  EXPECT_NE(Content(a), Content(c));
}

TEST_F(DemoDatabaseTest, PersonsAreCompleteAndPlausible) {
  const auto summary = BuildDemoDatabase(dir_ / "demo.db", Options(1000, 7));
  SqliteConnection db(dir_ / "demo.db");
  EXPECT_EQ(summary.persons, 1000);
  // With 1000 persons there are 5 units, whereas with 0 persons there are 3 (see the last test),
  // so the unit count depends on the person count.
  EXPECT_EQ(summary.units, 5);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM A01"), 1000);
  EXPECT_EQ(Count(db, "SELECT COUNT(DISTINCT A0101) > 500 FROM A01"), 1);
  // Every person has a unit, a department, a class and at least one record in each history.
  EXPECT_EQ(Count(db,
                  "SELECT COUNT(*) FROM A01 WHERE B0001 NOT IN (SELECT UnitID FROM B01) OR "
                  "B0002 NOT IN (SELECT ItemID FROM CodeItem WHERE CodeID = 'BM') OR "
                  "PClassID NOT IN (SELECT PClassID FROM PersonClass)"),
            0);
  for (const char* set : {"A04", "A05", "A06"}) {
    EXPECT_EQ(Count(db, std::string("SELECT COUNT(*) FROM A01 WHERE PersonID NOT IN (SELECT "
                                    "PersonID FROM ") +
                            set + ")"),
              0)
        << set;
  }
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM B01 WHERE UnitID NOT IN (SELECT UnitID FROM B05)"), 0);
  // historyRecords counts only the four history tables, not A01 or B01.
  EXPECT_EQ(summary.historyRecords,
            Count(db,
                  "SELECT (SELECT COUNT(*) FROM A04) + (SELECT COUNT(*) FROM A05) + (SELECT "
                  "COUNT(*) FROM A06) + (SELECT COUNT(*) FROM B05)"));

  // Identity numbers: 18 characters holding the birth date, the sex and a valid check digit.
  static constexpr int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  for (const auto& row : QueryAll(db, "SELECT A0177, A0111, A0107 FROM A01").rows) {
    const std::string id = row[0].AsText();
    ASSERT_EQ(id.size(), 18u);
    ASSERT_TRUE(row[0].IsText());
    std::string birth = row[1].AsText();
    // The date reads back as text with dashes, so "1985-03-12" becomes "19850312" to compare with
    // characters 6 to 13 of the id.
    birth.erase(std::remove(birth.begin(), birth.end(), '-'), birth.end());
    EXPECT_EQ(id.substr(6, 8), birth) << id;
    // The 17th character is odd exactly when the sex code A0107 is "1".
    EXPECT_EQ((id[16] - '0') % 2 == 1, row[2].AsText() == "1") << id;
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += (id[i] - '0') * kWeights[i];
    EXPECT_EQ(id[17], "10X98765432"[sum % 11]) << id;
  }
}

TEST_F(DemoDatabaseTest, CatalogueDescribesTheTablesThatExist) {
  BuildDemoDatabase(dir_ / "demo.db", Options(50, 1));
  SqliteConnection db(dir_ / "demo.db");
  // Every item of a built set is a column of its table; unbuilt sets have no table.
  for (const auto& row :
       QueryAll(db,
                "SELECT i.SetID, i.ItemID, t.Selected FROM SetItems i JOIN SetTable t ON "
                "i.SetID = t.SetID")
           .rows) {
    // Selecting the item's column from its set's table throws DbError when the table does not
    // exist, which must happen only for sets marked "0", such as A09.
    const std::string sql = "SELECT " + row[1].AsText() + " FROM " + row[0].AsText();
    if (row[2].AsText() == "1") {
      EXPECT_NO_THROW(QueryAll(db, sql)) << sql;
    } else {
      EXPECT_THROW(QueryAll(db, sql), DbError) << sql;
    }
  }
  // Code items point at code tables that exist.
  EXPECT_EQ(Count(db,
                  "SELECT COUNT(*) FROM SetItems WHERE ItemType = 'C' AND CodeID NOT IN "
                  "(SELECT CodeID FROM CodeItem)"),
            0);
  // The view joins set names in: the A04 set has three items, so its name matches three rows.
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM View_SM_SetItems WHERE SetName = '学历'"), 3);
  // These tables take no persons but must exist so that the roster and sort features can query
  // them.
  for (const char* table : {"Pub_MCExInfo", "Pub_MCEXCondition", "Pub_MCExParam", "P_Sort"}) {
    EXPECT_NO_THROW(QueryAll(db, std::string("SELECT * FROM ") + table)) << table;
  }
}

TEST_F(DemoDatabaseTest, TheDemoOperatorSeesPartOfThePersonsAndNoSalaries) {
  const auto summary = BuildDemoDatabase(dir_ / "demo.db", Options(1000, 3));
  EXPECT_EQ(summary.rightsTable, "Priv_demo_PC01_SM_EG");
  SqliteConnection db(dir_ / "demo.db");
  const auto rights = QueryAll(db, "SELECT * FROM Priv_demo_PC01_SM_EG");
  // The operator gets exactly one rights row. Column 2 must not mention the salary set A06, and
  // column 8 lists the three units 0001 to 0003.
  ASSERT_EQ(rights.rows.size(), 1u);
  EXPECT_EQ(rights.rows[0][0], DbValue(0));
  EXPECT_EQ(rights.rows[0][1], DbValue("206010,206020,206040,206050"));
  EXPECT_EQ(rights.rows[0][2].AsText().find("A06"), std::string::npos);
  EXPECT_EQ(rights.rows[0][8], DbValue("0001,0002,0003"));
  const auto visible = Count(db, "SELECT COUNT(*) FROM Priv_demo_PC01_SM_PS");
  // With seed 3, 600 of the 1000 persons are visible. The join count equalling that number shows
  // that no visible person lies outside the three permitted units.
  EXPECT_EQ(visible, 600);
  EXPECT_EQ(Count(db,
                  "SELECT COUNT(*) FROM Priv_demo_PC01_SM_PS p JOIN A01 a ON a.PersonID = "
                  "p.PersonID WHERE a.B0001 IN ('0001','0002','0003')"),
            visible);
}

TEST_F(DemoDatabaseTest, RightsTableNamesKeepOnlyWhatTheModuleKeeps) {
  // The filter drops '-', '.' and the space but keeps Chinese characters. An empty computer name
  // leaves a double underscore because the suffix starts with one.
  EXPECT_EQ(RightsTableName("demo", "PC-01.lan", "_SM_EG"), "Priv_demo_PC01lan_SM_EG");
  EXPECT_EQ(RightsTableName("王 芳", "", "_SM_PS"), "Priv_王芳__SM_PS");
}

TEST_F(DemoDatabaseTest, ReplacesAnOldFileAndRunsTheSuiteRoutines) {
  { std::ofstream(dir_ / "demo.db") << "not a database"; }
  BuildDemoDatabase(dir_ / "demo.db", Options(200, 5));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "demo.db.part"));
  SqliteConnection db(dir_ / "demo.db");
  // The suite routines are installed on the opened file, then sp_GetItemHistoryEx2 is looked up
  // and called. It must write one row per person into Item.
  InstallSuiteObjects(db);
  (*db.Routines().Find("sp_GetItemHistoryEx2"))(
      db, {"A06", "A0605", "DescPosN", 1, 0, "p_", "A01.PersonID IN (SELECT PersonID FROM A01)",
           "Item", "", "", 0, 0});
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM Item"), 200);
  EXPECT_EQ(Count(db,
                  "SELECT COUNT(*) FROM Item i JOIN A06 s ON s.PersonID = i.PersonID AND "
                  "s.A0605 > i.ExprItem"),
            0);  // salaries only rise, so the latest is the largest
  // For seed 5, the first person's unit code resolves through the UN code table to one fixed unit
  // name.
  EXPECT_EQ(QueryAll(db,
                     "SELECT QX_CodeItemIDToName('UN', B0001) FROM A01 WHERE PersonID = "
                     "'00000001'")
                .rows[0][0],
            DbValue("东城区教育局"));
}

// Built on a disk that fills up at one point or another: the previous file stays and nothing is
// left beside it, or the database is whole.
TEST_F(DemoDatabaseTest, OnAFullDiskTheBuildIsWholeOrFailsKeepingThePreviousFile) {
  // A reference built with the same options gives the only content a finished build may have,
  // because the same options give the same database.
  BuildDemoDatabase(dir_ / "reference.db", Options(200, 9));
  std::string whole;
  {
    SqliteConnection reference(dir_ / "reference.db");
    whole = Content(reference);
  }
  files::testing::ExpectWholeOrPrevious(
      dir_, "demo.db", {4096, 65536, 262144, 1048576, 268435456},
      [&](const std::filesystem::path& target) {
        BuildDemoDatabase(target, Options(200, 9));
        return true;
      },
      [&](const std::filesystem::path& file) {
        SqliteConnection db(file);
        return Content(db);
      },
      whole);
}

// Storing a roster passes its layout through fixed-name workbooks in the home's Temp folder;
// a build keeps them in a folder of its own, so builds running at once never share them.
TEST_F(DemoDatabaseTest, SampleRostersAreStoredWithoutTouchingTheUsersHome) {
  // The home is pointed inside the test directory, and the previous SysInfo is restored right
  // after the build.
  auto info = std::make_shared<FixedSysInfo>();
  info->home = dir_ / "home";
  const auto previous = SetCurrentSysInfo(info);
  const auto summary = BuildDemoDatabase(dir_ / "demo.db", Options(10, 1));
  SetCurrentSysInfo(previous);
  EXPECT_EQ(summary.sampleRosters, 4);
  // The home folder is never created, and nothing but demo.db remains in the directory, so the
  // build's own working folder was removed.
  EXPECT_FALSE(std::filesystem::exists(info->home));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);  // demo.db only
  SqliteConnection db(dir_ / "demo.db");
  EXPECT_EQ(QueryAll(db, "SELECT COUNT(*) FROM Pub_MCExInfo").rows[0][0].AsInteger(), 4);
}

// A build killed while it stores the sample rosters leaves its temporary database with what it
// made beside it (a journal, the folder of its own home); the next build sweeps them all.
TEST_F(DemoDatabaseTest, WhatAKilledBuildLeftGoesWithTheNextBuild) {
  // names lists every entry of the test directory by file name.
  const auto names = [&] {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      found.insert(entry.path().filename().string());
    return found;
  };
  // An entry ending in ".tmp.home" appears while the build stores its sample rosters. The size
  // check keeps compare within the name.
  const auto inSampleRosters = [&] {
    for (const std::string& name : names())
      if (name.size() > 9 && name.compare(name.size() - 9, 9, ".tmp.home") == 0) return true;
    return false;
  };
  // The build runs in a child process so it can be killed partway. The child's _exit keeps it from
  // returning into the test and running TearDown, which would delete the directory.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    BuildDemoDatabase(dir_ / "demo.db", Options(50, 1));
    ::_exit(0);
  }
  bool caught = false;
  // The loop polls each millisecond until the home folder shows up or the child ends by itself, in
  // which case waitpid with WNOHANG returns non-zero.
  while (!(caught = inSampleRosters()) && ::waitpid(child, nullptr, WNOHANG) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (caught) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  ASSERT_TRUE(caught) << "the build ended before its sample rosters could be seen";
  ASSERT_GE(names().size(), 2u);  // the temporary database and the home beside it

  // A build with different options must sweep up the killed build's temporary database, journal
  // and home, leaving only demo.db.
  BuildDemoDatabase(dir_ / "demo.db", Options(10, 1));
  EXPECT_EQ(names(), std::set<std::string>{"demo.db"});
}

TEST_F(DemoDatabaseTest, NoPersonsStillGivesACompleteDatabase) {
  const auto summary = BuildDemoDatabase(dir_ / "demo.db", Options(0, 1));
  EXPECT_EQ(summary.persons, 0);
  SqliteConnection db(dir_ / "demo.db");
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM A01"), 0);
  // Even with zero persons the units, code tables and catalogue are still built, while a negative
  // count is refused with DbError.
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM B01"), 3);
  EXPECT_THROW(BuildDemoDatabase(dir_ / "x.db", Options(-1, 1)), DbError);
}

}  // namespace
}  // namespace tolvaren::db
