/*
 * Tests how operator rights are found and read. PrivilegeTableName builds a rights table name from
 * the user and computer names, keeping letters, digits and code-page-936 characters as whole
 * characters. The RightsTest fixture creates, in the suite database, a user's rights table
 * (_SM_EG, whose first row holds the admin flag and the right lists) and their persons table
 * (_SM_PS). LoadPrivilege then fills the object that Privilege() returns, and FreePrivilege clears
 * it. The cases show that SA accounts and IsAdmin rows get every right, while missing tables or
 * columns give no rights and throw nothing.
 */
#include <gtest/gtest.h>

#include "foundation/rights/Privilege.h"
#include "foundation/tests/SuiteDbFixture.h"
#include "platform/text/Cp936.h"

namespace tolvaren {
namespace {

TEST(RightsTableNames, FilteredByWholeCharacters) {
  // 丂 is 0x81 0x40 in code page 936: a byte filter would keep 0x81 and drop the "@" byte.
  ASSERT_EQ(cp936::Encode(U'丂'), 0x8140);
  struct Case {
    const char* user;
    const char* computer;
    const char* table;
  };
  // Filtering works on whole decoded characters: ASCII punctuation, blanks, quotes and brackets
  // go, and so do characters outside code page 936 and broken bytes.
  const Case cases[] = {
      {"张三", "PC-01", "Priv_张三_PC01_SM_EG"},
      {"o'b r;--", "PC01", "Priv_obr_PC01_SM_EG"},
      {"丂@x", "PC01", "Priv_丂x_PC01_SM_EG"},
      {"€uro", "PC01", "Priv_€uro_PC01_SM_EG"},  // 0x80 in code page 936: kept
      {"한국", "PC01", "Priv__PC01_SM_EG"},      // not in code page 936: dropped
      {"user", "", "Priv_user__SM_EG"},
      {"a]b\"c", "x\xff y", "Priv_abc_xy_SM_EG"},  // a broken byte is dropped too
  };
  for (const auto& c : cases)
    EXPECT_EQ(PrivilegeTableName(c.user, c.computer, "_SM_EG"), c.table) << c.user;
}

class RightsTest : public SuiteDbFixture {
 protected:
  void TearDown() override {
    // Freeing the loaded rights first means no test starts with the rights that an earlier test
    // loaded.
    FreePrivilege();
    SuiteDbFixture::TearDown();
  }
  // The two rights tables of an operator on this computer (PC01); rightsRow is the VALUES list
  // of the rights table's one row, or empty for none.
  void MakeRights(const std::string& user, const std::string& rightsRow,
                  const std::string& persons) {
    // The quoted name Priv_<user>_PC01_SM_EG matches PrivilegeTableName for computer PC01, and the
    // quotes let Chinese user names through.
    Exec("CREATE TABLE \"Priv_" + user +
         "_PC01_SM_EG\" (IsAdmin INTEGER, FuncIDs TEXT, TblSelect TEXT, TblUpdate TEXT, "
         "TblInsert TEXT, TblDelete TEXT, ItemSelect TEXT, ItemUpdate TEXT, Organizations TEXT, "
         "PersonClass TEXT)");
    if (!rightsRow.empty())
      Exec("INSERT INTO \"Priv_" + user + "_PC01_SM_EG\" VALUES " + rightsRow);
    // The text "none" skips the persons table; otherwise each character c adds person P<c>, so
    // "13" adds P1 and P3.
    if (persons != "none") {
      Exec("CREATE TABLE \"Priv_" + user + "_PC01_SM_PS\" (PersonID VARCHAR(10))");
      for (char p : persons)
        Exec("INSERT INTO \"Priv_" + user + "_PC01_SM_PS\" VALUES ('P" + std::string(1, p) + "')");
    }
  }
};

TEST_F(RightsTest, OperatorsAndTheirRights) {
  MakeRights("boss", "(1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)", "");
  MakeRights("clerk",
             "(0, '206010,206040', 'A01, a04', 'A01', '', '', '\"A0101\",a0405 A0410', 'A0101', "
             "'U1', '01,\"02\"')",
             "13");
  // Only the first row counts.
  Exec("INSERT INTO Priv_clerk_PC01_SM_EG (IsAdmin, FuncIDs) VALUES (1, '206030')");
  // The rights table exists but has no row, and the one person is P2.
  MakeRights("empty", "", "2");
  MakeRights("张三", "(0, '206030', 'B01', NULL, NULL, NULL, 'A0107', NULL, NULL, '03')", "4");
  MakeRights("nopersons", "(0, '206010', 'A04', NULL, NULL, NULL, NULL, NULL, NULL, '01')", "none");
  // A rights table without the ItemSelect column.
  Exec(
      "CREATE TABLE Priv_partial_PC01_SM_EG (IsAdmin INTEGER, FuncIDs TEXT, TblSelect TEXT); "
      "INSERT INTO Priv_partial_PC01_SM_EG VALUES (0, '206010', 'A04'); "
      "CREATE TABLE Priv_partial_PC01_SM_PS (PersonID VARCHAR(10))");

  struct Case {
    const char* user;
    bool read;
    bool admin;
    bool create, remove, save;  // 206010, 206030, 206040
    bool setA04, setB01;        // CanSelectTable
    bool itemA0101, itemA0410, itemA0107;
    bool class02, class03;
    const char* persons;  // seen through PersonFilter
  };
  // SA in any case needs no tables. The clerk's lists show blanks trimmed, case ignored and quoted
  // items read, so "a0101" matches "A0101" and "02" matches "\"02\"". A missing persons table or
  // column makes the read fail, and the person filter then lets no one through.
  const Case cases[] = {
      {"SA", true, true, true, true, true, true, true, true, true, true, true, true, "P1P2P3P4"},
      {"sa", true, true, true, true, true, true, true, true, true, true, true, true, "P1P2P3P4"},
      {"boss", true, true, true, true, true, true, true, true, true, true, true, true, "P1P2P3P4"},
      {"clerk", true, false, true, false, true, true, false, true, true, false, true, false,
       "P1P3"},
      {"empty", true, false, false, false, false, false, false, false, false, false, false, false,
       "P2"},
      {"张三", true, false, false, true, false, false, true, false, false, true, false, true, "P4"},
      // No rights tables at all, no persons table, a rights table missing a column: no rights,
      // and nothing thrown.
      {"nobody", false, false, false, false, false, false, false, false, false, false, false, false,
       ""},
      {"nopersons", false, false, false, false, false, false, false, false, false, false, false,
       false, ""},
      {"partial", false, false, false, false, false, false, false, false, false, false, false,
       false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    bool read = false;
    ASSERT_NO_THROW(read = LoadPrivilege(*db_, c.user));
    // The busy indicator must be back at depth 0 after every load, including the failed ones.
    EXPECT_EQ(host_->BusyDepth(), 0);
    const TPrivilegeCustom* p = Privilege();
    // Privilege() returns an object even after a failed load, holding no rights.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(p->IsAdmin, c.admin);
    EXPECT_EQ(p->HasFunc(kFuncNewRoster), c.create);
    EXPECT_EQ(p->HasFunc(kFuncDeleteRoster), c.remove);
    EXPECT_EQ(p->HasFunc(kFuncSaveRoster), c.save);
    EXPECT_EQ(p->CanSelectTable("A04"), c.setA04);
    EXPECT_EQ(p->CanSelectTable("B01"), c.setB01);
    EXPECT_EQ(p->CanSelectItem("a0101"), c.itemA0101);
    EXPECT_EQ(p->CanSelectItem("A0410"), c.itemA0410);
    EXPECT_EQ(p->CanSelectItem("A0107"), c.itemA0107);
    EXPECT_EQ(p->CanSeePersonClass("02"), c.class02);
    EXPECT_EQ(p->CanSeePersonClass("03"), c.class03);
    std::string seen;
    // PersonFilter returns an SQL condition on the given column, so the test can splice it into
    // its own WHERE clause.
    for (const auto& row : Rows("SELECT PersonID FROM A01 WHERE " +
                                p->PersonFilter("A01.PersonID") + " ORDER BY PersonID"))
      seen += row;
    EXPECT_EQ(seen, c.persons);
  }
}

TEST_F(RightsTest, ListsAndFilterText) {
  MakeRights("clerk", "(0, '206010,206040', 'A01, a04', NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
             "1");
  ASSERT_TRUE(LoadPrivilege(*db_, "clerk"));
  const TPrivilegeCustom& p = *Privilege();
  EXPECT_EQ(p.EGTable, "Priv_clerk_PC01_SM_EG");
  EXPECT_EQ(p.PSTable, "Priv_clerk_PC01_SM_PS");
  // TblSelect keeps each item's own spelling and drops the blank after the comma.
  EXPECT_EQ(p.TblSelect, (std::vector<std::string>{"A01", "a04"}));
  EXPECT_EQ(p.PersonFilter("PersonID"), "PersonID IN (SELECT PersonID FROM Priv_clerk_PC01_SM_PS)");

  ASSERT_TRUE(LoadPrivilege(*db_, "Sa"));
  // For an admin the filter is "1=1", which passes every row.
  EXPECT_EQ(Privilege()->PersonFilter("PersonID"), "1=1");
  FreePrivilege();
  // After FreePrivilege, Privilege() is null.
  EXPECT_EQ(Privilege(), nullptr);
}

}  // namespace
}  // namespace tolvaren
