/*
 * Exercises the suite's record procedures against the fixture database: sp_CheckDropTable dropping
 * tables by plain, temporary, bracketed or schema-qualified name; sp_NoWantTraceMe as an
 * argument-free no-op; and sp_QXBatProcessRecord adding, copying or ensuring records for the
 * persons or units a query selects. Each test starts from the fixture's seeded tables, invokes
 * routines through Call and reads results back as text rows through Records. The batch tests chain
 * calls, so each expectation depends on the rows the earlier calls left.
 */
#include <gtest/gtest.h>

#include "platform/db/dialect/Session.h"
#include "platform/db/suite/tests/SuiteFixture.h"

namespace tolvaren::db::suite {
namespace {

class RecordProceduresTest : public SuiteFixture {
 protected:
  // Flattens each row into one "|"-joined string with "-" for NULL, so a row ('P1', 4, NULL, NULL)
  // compares as "P1|4|-|-".
  std::vector<std::string> Records(const std::string& sql) {
    std::vector<std::string> out;
    for (const auto& row : QueryAll(Db(), sql).rows) {
      std::string line;
      for (const auto& v : row) line += (line.empty() ? "" : "|") + (v.IsNull() ? "-" : v.AsText());
      out.push_back(line);
    }
    return out;
  }
  bool Exists(const std::string& table) { return Db().Dialect().TableExists(table); }
};

TEST_F(RecordProceduresTest, CheckDropTableDropsWhatExistsAndIsSilentOtherwise) {
  for (const char* create : {"CREATE TABLE T1 (a INT)", "CREATE TABLE [#Tmp] (a INT)",
                             "CREATE TABLE Script_x (a INT)"}) {
    Db().Execute(create);
  }
  // The schema prefix and brackets in "dbo.[Script_x]" must still resolve to Script_x, and the two
  // absent names must pass without raising.
  for (const char* name : {"T1", "#Tmp", "dbo.[Script_x]", "Absent", "[#Absent]"}) {
    Call("sp_CheckDropTable", {name});
  }
  for (const char* name : {"T1", "#Tmp", "Script_x", "A01"}) {
    // Only A01 was never named, so it alone is expected to remain.
    EXPECT_EQ(Exists(name), std::string(name) == "A01") << name;
  }
  // A name cannot smuggle a second statement in: it either names no table or is refused.
  try {
    Call("sp_CheckDropTable", {"A01]; DROP TABLE [A04"});
  } catch (const DbError&) {
  }
  // Both tables named inside the string must survive whether the call threw or not.
  EXPECT_TRUE(Exists("A01"));
  EXPECT_TRUE(Exists("A04"));
  EXPECT_THROW(Call("sp_CheckDropTable", {" "}), DbError);
  EXPECT_THROW(Call("sp_CheckDropTable", {}), DbError);
}

TEST_F(RecordProceduresTest, NoWantTraceMeDoesNothing) {
  EXPECT_NO_THROW(Call("sp_NoWantTraceMe", {}));
  EXPECT_THROW(Call("sp_NoWantTraceMe", {1}), DbError);
}

TEST_F(RecordProceduresTest, BatchAddsCopiesAndEnsuresPersonRecords) {
  const std::string persons = "SELECT PersonID FROM PT WHERE PersonID <> 'P2'";  // P1, P3
  const std::string a04 = "SELECT PersonID, DispOrder, A0405, A0410 FROM A04 ";

  // Kind 1 appends an empty record after each person's highest DispOrder: P1 (max 3) gets 4, and
  // P3 (no records) gets 1.
  Call("sp_QXBatProcessRecord", {"A04", persons, 1});
  EXPECT_EQ(Records(a04 + "WHERE DispOrder IN (4, 1) AND A0405 IS NULL ORDER BY PersonID"),
            (std::vector<std::string>{"P1|4|-|-", "P3|1|-|-"}));

  // The current record of P1 is now the empty one of DispOrder 4; P2's tie goes to the later.
  Db().Execute("INSERT INTO A04 VALUES ('P2', 5, '大专二', '1996-07-01')");
  // Kind 2 copies each current record to max+1: P1's empty 4 becomes an empty 5, P2's later 大专二
  // row becomes 6, and P3's 1 becomes 2.
  Call("sp_QXBatProcessRecord", {"A04", "SELECT PersonID FROM PT", 2});
  EXPECT_EQ(
      Records(a04 + "WHERE DispOrder >= 5 OR PersonID = 'P3' ORDER BY PersonID, DispOrder, A0410"),
      (std::vector<std::string>{"P1|5|-|-", "P2|5|大专|1993-07-01", "P2|5|大专二|1996-07-01",
                                "P2|6|大专二|1996-07-01", "P3|1|-|-", "P3|2|-|-"}));

  Db().Execute("DELETE FROM A04 WHERE PersonID = 'P3'");
  // Kind 3 adds a record only where none exists: P3 gets DispOrder 1 and P1 keeps its 6 rows,
  // while P4, outside PT, keeps its single row.
  Call("sp_QXBatProcessRecord", {"A04", "SELECT PersonID FROM PT", 3});
  EXPECT_EQ(Records("SELECT PersonID, COUNT(*), MAX(DispOrder) FROM A04 GROUP BY PersonID"),
            (std::vector<std::string>{"P1|6|5", "P2|3|6", "P3|1|1", "P4|1|1"}));
}

TEST_F(RecordProceduresTest, BatchOnUnitSetsActsOnceForEachUnitOfThePersons) {
  // P1 and P2 both belong to U1, yet U1 gains one record (DispOrder 3), not two.
  Call("sp_QXBatProcessRecord", {"B05", "SELECT PersonID FROM A01 WHERE B0001 = 'U1'", 1});
  EXPECT_EQ(Records("SELECT UnitID, COUNT(*), MAX(DispOrder) FROM B05 GROUP BY UnitID"),
            (std::vector<std::string>{"U1|3|3", "U2|1|1"}));
  // The four persons map to U1 and U2, so U1's empty record 3 is copied to 4 and U2's record 1
  // (value 5) to 2.
  Call("sp_QXBatProcessRecord", {"B05", "SELECT PersonID FROM A01", 2});
  EXPECT_EQ(Records("SELECT UnitID, DispOrder, B0505 FROM B05 WHERE DispOrder >= 2 "
                    "ORDER BY UnitID, DispOrder"),
            (std::vector<std::string>{"U1|2|12", "U1|3|-", "U1|4|-", "U2|2|5"}));
}

TEST_F(RecordProceduresTest, BatchRefusesWhatItCannotDoAndChangesNothing) {
  const auto before = Records("SELECT * FROM A04 ORDER BY PersonID, DispOrder, A0405");
  struct Case {
    std::vector<DbValue> args;
    const char* message;
  };
  const Case cases[] = {
      {{"A01", "SELECT PersonID FROM PT", 1}, "one record per person"},
      {{"B01", "SELECT PersonID FROM PT", 2}, "one record per person"},
      {{"A04", "SELECT PersonID FROM PT", 4}, "kind must be 1, 2 or 3"},
      {{"A04", "", 1}, "person query is empty"},
      {{"A04", "SELECT Nothing FROM PT", 1}, "Nothing"},
      {{"A99", "SELECT PersonID FROM PT", 1}, "A99"},
      {{"PT", "SELECT PersonID FROM PT", 1}, "DispOrder"},
  };
  for (const auto& c : cases) {
    try {
      Call("sp_QXBatProcessRecord", c.args);
      // Reaching this line means the call returned, but each case must throw a DbError whose text
      // contains its fragment.
      ADD_FAILURE() << "accepted; expected " << c.message;
    } catch (const DbError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Kind 3 is accepted on A01, where kinds 1 and 2 are refused.
  EXPECT_NO_THROW(Call("sp_QXBatProcessRecord", {"A01", "SELECT PersonID FROM PT", 3}));
  EXPECT_EQ(Records("SELECT * FROM A04 ORDER BY PersonID, DispOrder, A0405"), before);
}

}  // namespace
}  // namespace tolvaren::db::suite
