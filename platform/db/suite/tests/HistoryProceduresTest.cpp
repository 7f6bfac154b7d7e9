#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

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

TEST_F(HistoryProceduresTest, PicksByModeInRecordOrder) {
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

// Records sharing a DispOrder stand by the values of the set's items in code order (here A0405
// alone), whichever item is read and whatever the storage order; a record without a DispOrder
// is never picked, and copying the current record takes the one the picks take as latest.
TEST_F(HistoryProceduresTest, TiesGoByValueAndARecordWithoutAnOrderIsNeverPicked) {
  Db().Execute(
      "INSERT INTO A04 VALUES ('P2',5,'博士','2001-07-01'), ('P3',NULL,'博士','2009-07-01'), "
      "('P4',NULL,'博士后','2009-07-01')");
  const std::string everybody = "1=1";
  EXPECT_EQ(Ex2("A04", "A0405", "DescPosN", 1, 0, "", 0, everybody),
            (Rows{{"P1", "硕士"}, {"P2", "大专"}, {"P4", "博士"}}));
  EXPECT_EQ(Ex2("A04", "A0410", "DescPosN", 1, 0, "", 0, everybody),
            (Rows{{"P1", "1999-07-01"}, {"P2", "1993-07-01"}, {"P4", "2001-07-01"}}));
  EXPECT_EQ(Ex2("A04", "A0405", "ASCN", 0, 0, "", 0, everybody),
            (Rows{{"P1", "高中\n本科\n本科二\n硕士"}, {"P2", "博士\n大专"}, {"P4", "博士"}}));

  Call("sp_QXBatProcessRecord", {"A04", "SELECT PersonID FROM A01 WHERE PersonID <> 'P1'", 2});
  std::vector<std::string> copies;
  for (const auto& row :
       QueryAll(Db(),
                "SELECT PersonID, DispOrder, A0405 FROM A04 WHERE DispOrder = "
                "(SELECT MAX(DispOrder) FROM A04 b WHERE b.PersonID = A04.PersonID) "
                "AND PersonID <> 'P1' ORDER BY PersonID, A0405")
           .rows)
    copies.push_back(row[0].AsText() + "|" + row[1].AsText() + "|" + row[2].AsText());
  EXPECT_EQ(copies, (std::vector<std::string>{"P2|6|大专", "P4|2|博士"}));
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

// The history reader against each person's records read one person at a time and picked here:
// picks of every mode, values that the work table's column turns into floats or texts, a
// person whose records carry PersonIDs that differ in case and blanks (named by the first
// record, or by the latest for a pick from the latest), conditions, person filters of many and
// of few persons, and items that need the persons' columns. The routine's work table holds
// what the reader gives, value for value and type for type.
TEST_F(HistoryProceduresTest, TheReaderPicksWhatEachPersonsRecordsGive) {
  Db().Execute("INSERT INTO A04 VALUES ('p1 ', 4, '博士后', '2005-07-01')");
  Db().Execute("INSERT INTO A04 VALUES ('P3', 1, NULL, '1990-01-01')");
  Db().Execute("INSERT INTO A01 VALUES ('P5','01','U2','01',5,'钱七','1')");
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
      {"A0405", "ASCPosN", 0, 0, 0},
      {"A0405", "AscFromNToN", 3, 2, 0},
      {"A0405", "DescPosN", 9, 0, 0},
      {"DispOrder", "DescPosN", 2, 0, 0},
      // An integer beside floats is a float; a float beside joined values is text.
      {"CASE WHEN DispOrder = 1 THEN 1234567890123456789 ELSE DispOrder + 0.5 END", "ASCN", 0, 0,
       0},
      {"DispOrder + 0.1 + 0.2", "ASCN", 2, 0, 0},
      {"NULL", "ASCN", 1, 0, 0},
      {"A0101 + A0405", "DescN", 2, 0, 0},
      {"PersonID", "DescN", 1, 0, 0},
      {"PersonID", "ASCN", 1, 0, 0},
  };
  // A value as text, numbers by their value whatever column type holds them.
  auto text = [](const DbValue& v) -> std::string {
    if (v.IsNull()) return "<NULL>";
    const std::string t = v.AsText();
    char* end = nullptr;
    const double number = std::strtod(t.c_str(), &end);
    if (t.empty() || *end != '\0' || t.find('\n') != std::string::npos) return t;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", number);
    return buffer;
  };
  // The records of one person (in the fixture no two records of a person tie on DispOrder
  // and A0410 both), picked by positions as the modes define them.
  auto expected = [&](const Item& item, const std::string& filter, const std::string& condition) {
    Rows rows;
    const auto pick = PickOf(*ModeNamed(item.mode), item.n, item.m);
    const std::string persons = filter.empty() ? "1=1" : filter;
    for (const auto& person : QueryAll(Db(), "SELECT PersonID FROM A01 WHERE " + persons).rows) {
      std::vector<std::pair<std::string, DbValue>> records;  // PersonID text, value
      for (auto& r : QueryAll(Db(),
                              "SELECT A04.PersonID, (" + std::string(item.expression) +
                                  ") FROM A04 INNER JOIN (SELECT PersonID AS PK, A0101, A0107, "
                                  "B0001 FROM A01) AS A01 ON A01.PK = A04.PersonID WHERE "
                                  "A04.PersonID = :p" +
                                  (condition.empty() ? "" : " AND (" + condition + ")") +
                                  " ORDER BY A04.DispOrder, A04.A0410",
                              {person.at(0)})
                         .rows)
        records.emplace_back(r.at(0).AsText(), r.at(1));
      if (!pick || records.empty()) continue;
      if (pick->descending) std::reverse(records.begin(), records.end());
      std::vector<DbValue> picked;
      for (std::int64_t p = pick->first;
           p <= std::min<std::int64_t>(pick->last.value_or(records.size()), records.size()); ++p)
        picked.push_back(records[p - 1].second);
      if (picked.empty()) continue;
      if (item.descending) std::reverse(picked.begin(), picked.end());
      // One value keeps its own; several join as texts, a NULL as an empty line.
      std::string joined = text(picked.front());
      if (picked.size() > 1) {
        joined.clear();
        for (std::size_t i = 0; i < picked.size(); ++i)
          joined += (i ? "\n" : "") + picked[i].AsText();
      }
      rows[records.front().first] = joined;
    }
    return rows;
  };
  const char* filters[] = {kPersonTable, "", "A01.A0101 = '张三'"};
  const char* conditions[] = {"", "A0405 <> '硕士'", "A0107 = '1'"};
  for (const char* filter : filters)
    for (const char* condition : conditions) {
      SCOPED_TRACE(std::string(filter) + " / " + condition);
      std::vector<HistoryItemRequest> requests;
      for (const Item& item : items)
        requests.push_back(
            {item.expression, PickOf(*ModeNamed(item.mode), item.n, item.m), item.descending != 0});
      auto read =
          ReadHistoryItems(Db(), {"A04", filter, condition}, requests, SelectPersons(Db(), filter));
      ASSERT_EQ(read.size(), std::size(items));
      int rows = 0;
      for (std::size_t i = 0; i < std::size(items); ++i) {
        const Item& item = items[i];
        SCOPED_TRACE(std::string(item.expression) + " " + item.mode + " " + std::to_string(item.n) +
                     " " + std::to_string(item.m));
        const auto got = WorkTableRows(std::move(read[i]));
        Rows gotText;
        for (const auto& row : got) gotText[row.personId] = text(row.value);
        EXPECT_EQ(gotText, expected(item, filter, condition));
        rows += static_cast<int>(got.size());
        // The routine is the reader and a work table.
        Ex2("A04", item.expression, item.mode, item.n, item.m, condition, item.descending, filter);
        std::vector<std::pair<std::string, DbValue>> table, reader;
        for (auto& row : QueryAll(Db(), "SELECT PersonID, ExprItem FROM Item").rows)
          table.emplace_back(row.at(0).AsText(), row.at(1));
        for (const auto& row : got) reader.emplace_back(row.personId, row.value);
        EXPECT_EQ(table, reader);
      }
      EXPECT_GT(rows, 5);
    }

  // An aggregate sums every record up into one row, which the call refuses as well.
  const std::vector<HistoryItemRequest> sum = {{"Max(DispOrder)", HistoryPick{}, false}};
  EXPECT_THROW(ReadHistoryItems(Db(), {"A04", "", ""}, sum, SelectPersons(Db(), "")), DbError);
  EXPECT_THROW(Ex2("A04", "Max(DispOrder)", "ASCN", 0, 0), DbError);
  // Unit sets are read by the same reader.
  const std::vector<HistoryItemRequest> unit = {{"B0505", HistoryPick{true, 1, 1}, false}};
  const auto units = ReadHistoryItems(Db(), {"B05", "", ""}, unit, SelectPersons(Db(), ""));
  EXPECT_EQ(units.at(0).rows.size(), 5u);
}

// A set read apart gives what the connection itself reads; it is not read apart where the
// connection has a table of its own that the texts name, or a transaction under way, or where
// its persons were not selected beforehand.
TEST_F(HistoryProceduresTest, ASetReadApartReadsWhatTheConnectionReads) {
  Db().Execute("INSERT INTO A04 VALUES ('p1 ', 4, '博士后', NULL)");
  const std::vector<HistoryItemRequest> items = {
      {"A0405", HistoryPick{true, 1, 1}, false},
      {"A0101 + A0405", HistoryPick{}, true},
  };
  const HistorySource source{"A04", kPersonTable, "A0405 <> '大专'"};
  const SelectedPersons selected = SelectPersons(Db(), kPersonTable);
  ASSERT_NE(selected, nullptr);
  std::vector<HistoryItemValues> apart;
  auto read = HistoryReadApart::Start(Db(), source, items, selected, 60,
                                      [&](std::vector<HistoryItemValues>& v) { apart = v; });
  ASSERT_NE(read, nullptr);
  read->Wait();
  const auto here = ReadHistoryItems(Db(), source, items, selected);
  ASSERT_EQ(apart.size(), here.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(WorkTableRows(apart[i]), WorkTableRows(here[i])) << items[i].expression;
    EXPECT_FALSE(here[i].rows.empty());
  }

  EXPECT_EQ(HistoryReadApart::Start(Db(), source, items, nullptr, 60, {}), nullptr);
  Db().ExecuteNativeSqlite("CREATE TEMP TABLE A0101 (x INT)");
  EXPECT_EQ(HistoryReadApart::Start(Db(), source, items, selected, 60, {}), nullptr);
  EXPECT_TRUE(ReadsAlikeOnOwnConnection(Db(), {"A04", "A0405"}));
  Db().BeginTransaction();
  EXPECT_FALSE(ReadsAlikeOnOwnConnection(Db(), {"A04", "A0405"}));
  Db().Rollback();
}

// A read apart that its owner lets go of stops at once: its statement is interrupted rather
// than run to its end.
TEST_F(HistoryProceduresTest, ALetGoReadApartStopsItsStatement) {
  // An expression that takes minutes on every record.
  const std::string slow =
      "(SELECT COUNT(*) FROM A04 a, A04 b, A04 c, A04 d, A04 e, A04 f, A04 g, A04 h, A04 i)";
  for (int i = 0; i < 4; ++i) Db().Execute("INSERT INTO A04 SELECT * FROM A04");
  const std::vector<HistoryItemRequest> items = {{slow, HistoryPick{}, false}};
  // Were it not stopped, the test would wait for the statement and time out.
  bool finished = false;
  {
    auto read = HistoryReadApart::Start(Db(), {"A04", "", ""}, items, SelectPersons(Db(), ""), 1200,
                                        [&](std::vector<HistoryItemValues>&) { finished = true; });
    ASSERT_NE(read, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_FALSE(finished);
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

// The script's history functions name the person by the set's PersonID in their filter. Their
// work grows with the records: twice the persons with as many records each, in a person table
// of all of them (walked beside the set) or of a tenth (found by the filter), take about twice
// the statements' steps, where a filter looked at again for each record took four times.
TEST_F(HistoryProceduresTest, ScriptCallsGrowWithTheRecordsNotWithPersonsTimesRecords) {
  sqlite3* handle = Db().Handle();
  std::int64_t steps = 0;
  sqlite3_progress_handler(
      handle, 100, [](void* n) { return ++*static_cast<std::int64_t*>(n), 0; }, &steps);
  Db().Execute("CREATE INDEX IX_A04 ON A04 (PersonID, DispOrder)");
  int persons = 0;
  // Persons up to `total`, three records each; the person table holds every `every`-th.
  auto grow = [&](int total, int every) {
    Db().BeginTransaction();
    for (; persons < total; ++persons) {
      const std::string id = "'Q" + std::to_string(100000 + persons) + "'";
      Db().Execute("INSERT INTO A01 (PersonID, A0101) VALUES (" + id + ", 'x')");
      Db().Execute("INSERT INTO A04 VALUES (" + id + ",1,'一',NULL), (" + id + ",2,'二',NULL), (" +
                   id + ",3,'三',NULL)");
      if (persons % every == 0) Db().Execute("INSERT INTO PT VALUES (" + id + ")");
    }
    Db().Commit();
  };
  struct Case {
    const char* kind;
    int every;
  };
  const Case cases[] = {{"Last", 1}, {"Count", 1}, {"LastN", 1}, {"Last", 10}, {"Count", 10}};
  for (const auto& c : cases) {
    std::int64_t cost[2];
    for (int size = 0; size < 2; ++size) {
      grow(400 * (size + 1), c.every);
      steps = 0;
      Call("sp_SelectItemHistoryEx", {"A04", "A0405", c.kind, 1,
                                      "A04.PersonID IN (Select "
                                      "PersonID From PT)",
                                      "H", "A0405 <> '二'", "PT", "", 0});
      cost[size] = steps;
      const auto rows = Table("H");
      // P1 and P2 of the person table have records too.
      ASSERT_EQ(rows.size(), static_cast<std::size_t>(400 * (size + 1) / c.every + 2)) << c.kind;
      EXPECT_EQ(rows.at("Q100000"), std::string(c.kind) == "Count" ? "2" : "三") << c.kind;
    }
    EXPECT_LT(cost[1], 3 * cost[0])
        << c.kind << " every " << c.every << ": " << cost[0] << " -> " << cost[1] << " steps";
    persons = 0;
    for (const char* table : {"A01", "A04", "PT"})
      Db().Execute(std::string("DELETE FROM ") + table + " WHERE PersonID LIKE 'Q%'");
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
