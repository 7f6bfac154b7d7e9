#include <gtest/gtest.h>

#include <functional>

#include "platform/db/dialect/Session.h"
#include "platform/db/suite/HistoryProcedures.h"
#include "platform/db/suite/HistoryReadApart.h"
#include "platform/db/suite/tests/SuiteFixture.h"

namespace tolvaren::db::suite {
namespace {

using Rows = std::map<std::string, std::string>;

class HistoryProceduresTest : public SuiteFixture {
 protected:
  // sp_GetItemHistoryEx2 on A04 for the persons of PT, into the table "Item".
  static constexpr const char* kPersonTable = "A01.PersonID IN (Select PersonID From PT)";

  Rows Ex2(const std::string& set, const std::string& expression, const std::string& mode, int n,
           int m, const std::string& condition = "", int descending = 0,
           const std::string& persons = kPersonTable) {
    Call("sp_GetItemHistoryEx2", {set, expression, mode, n, m, "tester_PC01_", persons, "Item",
                                  condition, "", descending, 0});
    return Table("Item");
  }
};

TEST_F(HistoryProceduresTest, PicksByModeInDispOrderWithTiesInStorageOrder) {
  struct Case {
    const char* mode;
    int n, m, descending;
    Rows expected;
  };
  const Case cases[] = {
      {"ASCN", 1, 0, 0, {{"P1", "高中"}, {"P2", "大专"}}},
      {"ascn", 0, 0, 0, {{"P1", "高中\n本科\n本科二\n硕士"}, {"P2", "大专"}}},
      {"ASCN", 2, 0, 1, {{"P1", "本科\n高中"}, {"P2", "大专"}}},
      {"ASCN", -1, 0, 0, {}},
      {"DescN", 2, 0, 0, {{"P1", "硕士\n本科二"}, {"P2", "大专"}}},
      {"DescN", 2, 0, 1, {{"P1", "本科二\n硕士"}, {"P2", "大专"}}},
      {"ASCPosN", 2, 0, 0, {{"P1", "本科"}}},
      {"ASCPosN", 5, 0, 0, {}},
      {"ASCPosN", 0, 0, 0, {}},
      {"DescPosN", 2, 0, 0, {{"P1", "本科二"}}},
      {"DescPosN", 1, 0, 1, {{"P1", "硕士"}, {"P2", "大专"}}},
      {"AscFromNToN", 2, 3, 0, {{"P1", "本科\n本科二"}}},
      {"AscFromNToN", 0, 1, 0, {{"P1", "高中"}, {"P2", "大专"}}},
      {"AscFromNToN", 3, 2, 0, {}},
      {"DescFromNToN", 1, 2, 0, {{"P1", "硕士\n本科二"}, {"P2", "大专"}}},
      {"DescFromNToN", 3, 9, 1, {{"P1", "高中\n本科"}}},
      {"AscFromNToN", 2, 2, 0, {{"P1", "本科"}}},
      {"DescFromNToN", 1, 1, 0, {{"P1", "硕士"}, {"P2", "大专"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Ex2("A04", "A0405", c.mode, c.n, c.m, "", c.descending), c.expected)
        << c.mode << " " << c.n << " " << c.m << " desc " << c.descending;
  }
  // A PersonID that differs only in case and trailing blanks is the same person, as keys
  // compare on the server: one row, its records counted together.
  Db().Execute("INSERT INTO A04 VALUES ('p1 ', 4, '博士后', NULL)");
  EXPECT_EQ(Ex2("A04", "A0405", "DescN", 2, 0), (Rows{{"p1 ", "博士后\n硕士"}, {"P2", "大专"}}));
}

// Calls one after another share their reading of the records; whatever changes in between,
// each call gives what a fresh connection gives.
TEST_F(HistoryProceduresTest, ACallAfterAChangeSeesTheChange) {
  Db().SetWorkTables({"WPT", "Item", "Other"});
  Db().Execute("SELECT PersonID INTO WPT FROM PT");
  auto ex2 = [](SqliteConnection& db, const char* mode, const char* expression) {
    const Routine* routine = db.Routines().Find("sp_GetItemHistoryEx2");
    (*routine)(db, {"A04", expression, mode, 2, 0, "p_",
                    "A01.PersonID IN (Select PersonID From WPT)", "Item", "", "", 0, 0});
    std::map<std::string, std::string> rows;
    for (const auto& row : QueryAll(db, "SELECT * FROM Item").rows)
      rows[row.at(0).AsText()] = row.at(1).AsText();
    return rows;
  };
  const std::filesystem::path file = Db().File();
  struct Case {
    const char* change;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"nothing", [] {}},
      {"a record added", [&] { Db().Execute("INSERT INTO A04 VALUES ('P2', 9, '博士', NULL)"); }},
      {"a record moved",
       [&] { Db().Execute("UPDATE A04 SET DispOrder = 0 WHERE A0405 = '硕士'"); }},
      {"a record deleted", [&] { Db().Execute("DELETE FROM A04 WHERE A0405 = '高中'"); }},
      {"a person left", [&] { Db().Execute("DELETE FROM WPT WHERE PersonID = 'P1'"); }},
      {"the person table made anew",
       [&] {
         Db().Execute("DROP TABLE WPT");
         Db().Execute("CREATE TABLE WPT (PersonID VARCHAR(10))");
       }},
      {"a person came", [&] { Db().Execute("INSERT INTO WPT VALUES ('P4')"); }},
      {"the person table dropped by the routine",
       [&] {
         Call("sp_CheckDropTable", {"WPT"});
         Db().Execute("SELECT PersonID INTO WPT FROM PT WHERE PersonID <> 'P2'");
       }},
      {"another work table dropped",
       [&] {
         Db().Execute("SELECT 1 AS X INTO Other");
         Call("sp_CheckDropTable", {"Other"});
       }},
      {"a record added by another connection",
       [&] {
         SqliteConnection other(file);
         other.Execute("INSERT INTO A04 VALUES ('P1', 0, '小学', NULL)");
       }},
      {"the session opened anew",
       [&] {
         Db().Close();
         Db().SetWorkTables({"WPT", "Item", "Other"});
         Db().Execute("CREATE TABLE WPT (PersonID VARCHAR(10))");
         Db().Execute("INSERT INTO WPT VALUES ('P2')");
       }},
  };
  for (const Case& c : cases) {
    ex2(Db(), "DescN", "A0405");
    c.run();
    for (const char* mode : {"ASCPosN", "DescN"}) {
      for (const char* expression : {"A0405", "A0101 + A0405"}) {
        // The fresh connection sees the session's person table as a table of the database.
        const auto got = ex2(Db(), mode, expression);
        SqliteConnection fresh(file);
        fresh.Execute("DROP TABLE IF EXISTS WPT");
        fresh.Execute("CREATE TABLE WPT (PersonID VARCHAR(10))");
        for (const auto& row : QueryAll(Db(), "SELECT PersonID FROM WPT").rows)
          fresh.Execute("INSERT INTO WPT VALUES (:p)", {row.at(0)});
        EXPECT_EQ(got, ex2(fresh, mode, expression))
            << c.change << ", " << mode << " " << expression;
        fresh.Execute("DROP TABLE WPT");
      }
    }
  }
}

TEST_F(HistoryProceduresTest, ConditionAndExpressionSeeTheRecordAndItsPerson) {
  // W on the record, before the pick.
  EXPECT_EQ(Ex2("A04", "A0405", "DescPosN", 1, 0, "A0405 <> '硕士'"),
            (Rows{{"P1", "本科二"}, {"P2", "大专"}}));
  // W on an A01 item, bare and qualified, and on the set qualified by its id.
  EXPECT_EQ(Ex2("A04", "A0405", "ASCN", 1, 0, "A0101 = '李四'"), (Rows{{"P2", "大专"}}));
  EXPECT_EQ(Ex2("A04", "A0405", "ASCN", 1, 0, "A01.A0107 = '1' AND A04.DispOrder > 2"),
            (Rows{{"P1", "硕士"}}));
  // Bare PersonID and DispOrder are the set's; A01's columns are visible too.
  EXPECT_EQ(Ex2("A04", "PersonID", "DescPosN", 1, 0), (Rows{{"P1", "P1"}, {"P2", "P2"}}));
  EXPECT_EQ(Ex2("A04", "B0001", "ASCN", 0, 0), (Rows{{"P1", "U1\nU1\nU1\nU1"}, {"P2", "U1"}}));
  const auto typed = QueryAll(Db(), "SELECT ExprItem FROM Item WHERE PersonID = 'P2'");
  EXPECT_EQ(typed.rows.at(0).at(0), DbValue("U1"));
}

TEST_F(HistoryProceduresTest, SingleValuesKeepTheirTypeAndJoinedOnesAreText) {
  Ex2("A04", "DispOrder", "DescPosN", 1, 0);
  auto rows = QueryAll(Db(), "SELECT PersonID, ExprItem FROM Item ORDER BY PersonID").rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1], DbValue(3));
  EXPECT_EQ(rows[1][1], DbValue(5));

  Ex2("A04", "DispOrder", "ASCN", 0, 0);
  rows = QueryAll(Db(), "SELECT PersonID, ExprItem FROM Item ORDER BY PersonID").rows;
  EXPECT_EQ(rows[0][1], DbValue("1\n2\n2\n3"));
  EXPECT_EQ(rows[1][1], DbValue("5"));  // the column is text once any value is joined
}

// Reading several items in one pass gives, row for row and value for value, what each item's
// call leaves in its work table: picks of every mode, values that the work table's column
// turns into floats or texts, a person whose records carry PersonIDs that differ in case and
// blanks, conditions, the person filter and items that need the persons' columns.
TEST_F(HistoryProceduresTest, ReadingItemsInOnePassGivesWhatEachCallsWorkTableHolds) {
  Db().Execute("INSERT INTO A04 VALUES ('p1 ', 4, '博士后', NULL)");
  Db().Execute("INSERT INTO A04 VALUES ('P3', 1, NULL, NULL)");
  struct Item {
    const char* expression;
    const char* mode;
    int n, m, descending;
  };
  const Item items[] = {
      {"A0405", "ASCN", 1, 0, 0},
      {"A0405", "DescN", 0, 0, 1},
      {"A0405", "DescPosN", 1, 0, 0},
      {"A0405", "AscFromNToN", 2, 3, 1},
      {"A0405", "DescFromNToN", 2, 9, 0},
      {"A0405", "ASCN", -1, 0, 0},
      {"DispOrder", "DescPosN", 2, 0, 0},
      // An integer beside floats is a float; a float beside joined values is text.
      {"CASE WHEN DispOrder = 1 THEN 1234567890123456789 ELSE DispOrder + 0.5 END", "ASCN", 0, 0,
       0},
      {"DispOrder + 0.1 + 0.2", "ASCN", 2, 0, 0},
      {"NULL", "ASCN", 1, 0, 0},
      {"A0101 + A0405", "DescN", 2, 0, 0},
      {"PersonID", "DescN", 1, 0, 0},
  };
  // Persons that are many, everybody, and few against A01's (found by searching for each).
  Db().Execute("INSERT INTO A01 VALUES ('P5','01','U2','01',5,'钱七','1')");
  const char* filters[] = {kPersonTable, "", "A01.A0101 = '张三'"};
  const char* conditions[] = {"", "A0405 <> '硕士'", "A0107 = '1'"};
  for (const char* filter : filters)
    for (const char* condition : conditions) {
      SCOPED_TRACE(std::string(filter) + " / " + condition);
      std::vector<HistoryItemRequest> requests;
      std::vector<std::vector<std::pair<std::string, DbValue>>> tables;
      for (const Item& item : items) {
        requests.push_back(
            {item.expression, PickOfMode("test", item.mode, item.n, item.m), item.descending != 0});
        Ex2("A04", item.expression, item.mode, item.n, item.m, condition, item.descending, filter);
        auto& table = tables.emplace_back();
        for (auto& row : QueryAll(Db(), "SELECT PersonID, ExprItem FROM Item").rows)
          table.emplace_back(row.at(0).AsText(), row.at(1));
      }
      const auto read = ReadItemsInOnePass(Db(), {"A04", filter, condition}, requests,
                                           SelectPersons(Db(), filter));
      ASSERT_TRUE(read.has_value());
      ASSERT_EQ(read->size(), std::size(items));
      int rows = 0;
      for (std::size_t i = 0; i < std::size(items); ++i) {
        const HistoryItemValues& values = (*read)[i];
        std::vector<std::pair<std::string, DbValue>> table;
        for (const auto& row : values.rows) {
          std::string id = values.persons->ids.at(row.person);
          for (const auto& [person, last] : values.persons->lastIds)
            if (values.namedByLast && person == row.person) id = last;
          table.emplace_back(id, row.value);
        }
        EXPECT_EQ(table, tables[i]) << items[i].expression << " " << items[i].mode;
        rows += static_cast<int>(table.size());
      }
      EXPECT_GT(rows, 5);
    }

  // An aggregate sums every record up into one row, which the call refuses as well.
  const std::vector<HistoryItemRequest> sum = {{"Max(DispOrder)", HistoryPick{}, false}};
  EXPECT_THROW(ReadItemsInOnePass(Db(), {"A04", "", ""}, sum, SelectPersons(Db(), "")), DbError);
  EXPECT_THROW(Ex2("A04", "Max(DispOrder)", "ASCN", 0, 0), DbError);
  // An expression that fails on a record no pick takes fails the pass, not the call: the
  // caller then reads the items by their calls.
  const std::vector<HistoryItemRequest> text = {
      {"CASE WHEN DispOrder = 2 THEN 'x' ELSE 0.5 END", HistoryPick{true, 1, 1}, false}};
  EXPECT_THROW(ReadItemsInOnePass(Db(), {"A04", "", ""}, text, SelectPersons(Db(), "")), DbError);
  EXPECT_NO_THROW(Ex2("A04", text[0].expression, "DescPosN", 1, 0));
  // Unit sets are read per call.
  EXPECT_FALSE(ReadItemsInOnePass(Db(), {"B05", "", ""}, sum, SelectPersons(Db(), "")).has_value());
}

// A set read on a connection of its own gives what the connection itself reads; it is not read
// apart where the connection has a table of its own that the texts name, or a transaction
// under way.
TEST_F(HistoryProceduresTest, ASetReadApartReadsWhatTheConnectionReads) {
  Db().Execute("INSERT INTO A04 VALUES ('p1 ', 4, '博士后', NULL)");
  const std::vector<HistoryItemRequest> items = {
      {"A0405", HistoryPick{true, 1, 1}, false},
      {"A0101 + A0405", HistoryPick{}, true},
  };
  const HistorySource source{"A04", kPersonTable, "A0405 <> '大专'"};
  const SelectedPersons selected = SelectPersons(Db(), kPersonTable);
  ASSERT_NE(selected, nullptr);
  const std::vector<std::string_view> texts = {"A04", "A0405", "A0101 + A0405", "A01"};
  ASSERT_TRUE(ReadsAlikeOnOwnConnection(Db(), texts));
  const auto apart = ReadItemsInOnePassApart(Db().File(), source, items, selected, 60);
  const auto here = ReadItemsInOnePass(Db(), source, items, selected);
  ASSERT_TRUE(apart && here);
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto rows = [](const HistoryItemValues& v) {
      std::vector<std::pair<std::string, DbValue>> out;
      for (const auto& row : v.rows) out.emplace_back(v.persons->ids.at(row.person), row.value);
      return out;
    };
    EXPECT_EQ(rows((*apart)[i]), rows((*here)[i])) << items[i].expression;
    EXPECT_FALSE(rows((*here)[i]).empty());
  }

  Db().ExecuteNativeSqlite("CREATE TEMP TABLE A0101 (x INT)");
  EXPECT_FALSE(ReadsAlikeOnOwnConnection(Db(), texts));
  EXPECT_TRUE(ReadsAlikeOnOwnConnection(Db(), {"A04", "A0405"}));
  Db().BeginTransaction();
  EXPECT_FALSE(ReadsAlikeOnOwnConnection(Db(), {"A04", "A0405"}));
  Db().Rollback();
}

TEST_F(HistoryProceduresTest, UnitSetsReachPersonsThroughTheirUnitAndA01HasOneRecord) {
  EXPECT_EQ(Ex2("B05", "B0505", "DescPosN", 1, 0), (Rows{{"P1", "12"}, {"P2", "12"}, {"P3", "5"}}));
  EXPECT_EQ(Ex2("B05", "B0505", "ASCN", 0, 0, "A0101 <> '李四'", 1),
            (Rows{{"P1", "12\n10"}, {"P3", "5"}}));
  EXPECT_EQ(Ex2("A01", "A0101", "ASCN", 0, 0),
            (Rows{{"P1", "张三"}, {"P2", "李四"}, {"P3", "王五"}}));
  EXPECT_EQ(Ex2("a01", "A0101", "ASCPosN", 2, 0), Rows{});
}

TEST_F(HistoryProceduresTest, ExWithoutTheFlagAndReplacingAnOldItemTable) {
  Db().Execute("CREATE TABLE Item (Other INT)");
  Call("sp_GetItemHistoryEx", {"A04", "A0405", "DescN", 2, 0, "p_", "1=1", "[Item]", "", "", 0});
  EXPECT_EQ(Table("Item"), (Rows{{"P1", "硕士\n本科二"}, {"P2", "大专"}, {"P4", "博士"}}));
  // Without a filter every person counts, and a record of no person never does.
  Db().Execute("INSERT INTO A04 VALUES ('P9', 1, '无主', NULL)");
  Call("sp_GetItemHistoryEx", {"A04", "A0405", "DescPosN", 1, 0, "p_", " ", "Item", "", "", 0});
  EXPECT_EQ(Table("Item"), (Rows{{"P1", "硕士"}, {"P2", "大专"}, {"P4", "博士"}}));
}

TEST_F(HistoryProceduresTest, GetItemHistoryTakesTheNthFromFirstOrLatest) {
  const std::string filter = "A01.PersonID IN (Select PersonID From PT)";
  Call("sp_GetItemHistory", {"A04", "A0405", 1, 2, filter, "[Script_T_Spc_Get_1]", "", 0, 0});
  EXPECT_EQ(Table("Script_T_Spc_Get_1"), (Rows{{"P1", "本科"}}));
  const auto columns = QueryAll(Db(), "SELECT * FROM Script_T_Spc_Get_1").columns;
  EXPECT_EQ(columns, (std::vector<std::string>{"PersonID", "A0405"}));

  Call("sp_GetItemHistory", {"A04", "A0405", 2, 1, filter, "H", "", 0, 0});
  EXPECT_EQ(Table("H"), (Rows{{"P1", "硕士"}, {"P2", "大专"}}));
  Call("sp_GetItemHistory", {"A04", "A0405", 2, 1, filter, "H", "A0405 LIKE '本%'", 0, 0});
  EXPECT_EQ(Table("H"), (Rows{{"P1", "本科二"}}));
}

TEST_F(HistoryProceduresTest, SelectItemHistoryExByKind) {
  struct Case {
    const char* set;
    const char* item;
    const char* kind;
    int n;
    const char* condition;
    const char* value;
    Rows expected;
  };
  const Case cases[] = {
      {"A04", "A0405", "First", 0, "", "", {{"P1", "高中"}, {"P2", "大专"}}},
      {"A04", "A0405", "LAST", 0, "", "", {{"P1", "硕士"}, {"P2", "大专"}}},
      {"A04", "A0405", "Last", 0, "A04.A0405 <> '硕士'", "", {{"P1", "本科二"}, {"P2", "大专"}}},
      {"A04", "A0405", "FirstN", 3, "", "", {{"P1", "本科二"}}},
      {"A04", "A0405", "LastN", 4, "", "", {{"P1", "高中"}}},
      {"A04", "A0405", "LastN", 0, "", "", {}},
      {"A04", "A0405", "Count", 0, "", "", {{"P1", "4"}, {"P2", "1"}}},
      {"A04", "A0405", "Count", 0, "A01.A0101 = '张三'", "", {{"P1", "4"}}},
      // records, not values: a NULL value is still a record
      {"A04", "A0405", "Count", 0, "", "NULLIF(A04.A0405, '高中')", {{"P1", "4"}, {"P2", "1"}}},
      {"A04", "A0405", "Max", 0, "", "DispOrder", {{"P1", "3"}, {"P2", "5"}}},
      {"A04", "A0405", "Min", 0, "", "", {{"P1", "本科"}, {"P2", "大专"}}},
      {"A04", "A0405", "Sum", 0, "DispOrder < 3", "DispOrder", {{"P1", "5"}}},
      {"B05", "B0505", "Sum", 0, "", "", {{"P1", "22"}, {"P2", "22"}, {"P3", "5"}}},
      {"B05", "B0505", "Avg", 0, "", "", {{"P1", "11"}, {"P2", "11"}, {"P3", "5"}}},
      {"A01", "A0101", "First", 0, "", "", {{"P1", "张三"}, {"P2", "李四"}, {"P3", "王五"}}},
  };
  for (const auto& c : cases) {
    const std::string filter = std::string(c.set) + ".PersonID IN (Select PersonID From PT)";
    Call("sp_SelectItemHistoryEx",
         {c.set, c.item, c.kind, c.n, filter, "[H]", c.condition, "PT", c.value, 0});
    EXPECT_EQ(Table("H"), c.expected) << c.set << " " << c.kind << " " << c.condition;
    EXPECT_EQ(QueryAll(Db(), "SELECT * FROM H").columns[1], c.item);
  }
}

TEST_F(HistoryProceduresTest, RefusesBadCallsWithClearErrors) {
  struct Case {
    const char* routine;
    std::vector<DbValue> args;
    const char* message;
  };
  const std::string f = "1=1";
  const Case cases[] = {
      {"sp_GetItemHistoryEx2",
       {"A04", "A0405", "Sideways", 1, 0, "", f, "I", "", "", 0, 0},
       "unknown history mode"},
      {"sp_GetItemHistoryEx2",
       {"A04", "A0405", "ASCN", 1, 0, "", f, "I", "", "", 0},
       "takes 12 arguments"},
      {"sp_GetItemHistoryEx2",
       {"A04", " ", "ASCN", 1, 0, "", f, "I", "", "", 0, 0},
       "expression is empty"},
      {"sp_GetItemHistoryEx2",
       {"A04", "A0405", "ASCN", 1, 0, "", f, "", "", "", 0, 0},
       "table name is empty"},
      {"sp_GetItemHistoryEx2",
       {"A04", "A0405", "ASCN", "x", 0, "", f, "I", "", "", 0, 0},
       "not a valid integer"},
      {"sp_GetItemHistoryEx2", {"A77", "A0405", "ASCN", 1, 0, "", f, "I", "", "", 0, 0}, "A77"},
      {"sp_GetItemHistoryEx2",
       {"PT", "PersonID", "ASCN", 1, 0, "", f, "I", "", "", 0, 0},
       "DispOrder"},
      {"sp_GetItemHistoryEx2",
       {"CodeItem", "ItemID", "ASCN", 1, 0, "", f, "I", "", "", 0, 0},
       "neither PersonID nor UnitID"},
      {"sp_GetItemHistory", {"A04", "A0405", 3, 1, f, "H", "", 0, 0}, "direction must be 1 or 2"},
      {"sp_SelectItemHistoryEx",
       {"A04", "A0405", "Median", 0, f, "H", "", "PT", "", 0},
       "unknown kind"},
      {"sp_SelectItemHistoryEx",
       {"A04", "", "First", 0, f, "H", "", "PT", "", 0},
       "item code is empty"},
      {"sp_GetItemHistoryEx2",
       {"A04", "A0405", "ASCN", 1, 0, "", f, "I", "NoSuchItem = 1", "", 0, 0},
       "no such column"},
      {"sp_GetItemHistoryEx2",
       {"A04", "A0405", "ASCN", 1, 0, "", f, "I", "rowid > 1", "", 0, 0},
       "Invalid column name 'rowid'"},
  };
  for (const auto& c : cases) {
    try {
      Call(c.routine, c.args);
      ADD_FAILURE() << c.routine << " accepted a bad call; expected " << c.message;
    } catch (const DbError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.routine << ": " << e.what();
    }
  }
  // The view that gives the storage order goes with the call, also with a failed one.
  EXPECT_FALSE(Db().Dialect().TableExists("#tv_StorageOrder"));
}

}  // namespace
}  // namespace tolvaren::db::suite
