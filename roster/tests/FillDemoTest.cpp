// The fill end to end: every sample roster filled from a small fixed demo database, each cell
// compared with a value the test computes itself from the suite's tables.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "demo/DemoDatabase.h"
#include "foundation/session/WideString.h"
#include "foundation/texts/StringVar.h"
#include "foundation/words/NumToChinese.h"
#include "include/Tolvaren.h"
#include "platform/sheet/TF1Book6.h"
#include "report/book/F1BookReport.h"
#include "roster/fill/FillEngine.h"
#include "roster/model/MemoryItems.h"
#include "roster/model/RosterBuilder.h"
#include "roster/model/RosterStore.h"
#include "roster/model/SampleRosters.h"
#include "roster/session/RosterSession.h"
#include "roster/tests/FillDemoFixture.h"
#include "roster/tests/RosterTestDb.h"
#include "roster/wizard/WizardLaunch.h"

namespace tolvaren {
namespace {

using testing::FailingConnection;
using testing::HistoryColumn;
using testing::kPersonListColumns;

class FillDemoTest : public testing::FillDemoFixture {
 protected:
  // In each history set the latest record of `blurred` carries its PersonID lower-cased and with
  // trailing blanks, and every record of `evenOrder` the same DispOrder.
  void BlurHistoryRecords(const std::string& blurred, const std::string& evenOrder) {
    for (const char* set : {"A04", "A05", "A06"}) {
      sqlite_->Execute(std::string("UPDATE ") + set + " SET PersonID = LOWER(PersonID) + '  ' " +
                       "WHERE PersonID = '" + blurred +
                       "' AND DispOrder = (SELECT MAX(DispOrder) " + "FROM " + set +
                       " WHERE PersonID = '" + blurred + "')");
      sqlite_->Execute(std::string("UPDATE ") + set + " SET DispOrder = 1 WHERE PersonID = '" +
                       evenOrder + "'");
    }
  }
};

// A cell item's condition: the records whose column contains the text.
std::string LikeCondition(const char* column, const char* text) {
  TvoStringVar var;
  var.SetInt64("SearchType", 0);
  var.SetInt64("CondRowCount", 1);
  var.SetStr("Field0", column);
  var.SetStr("Compare0", "like");
  var.SetStr("Value0", text);
  var.SetInt64("Flag0", 0);
  var.SetStr("Relative0", "and");
  return var.GetText();
}

TEST_F(FillDemoTest, PersonListForEveryPersonWhenTheSourceIsEmpty) {
  // The order of the roster's sort fields needs names that differ within a unit.
  ASSERT_EQ(Column("SELECT COUNT(DISTINCT B0001 + A0101) FROM A01"),
            std::vector<std::string>{std::to_string(kPersons)});
  auto session = Session();
  EXPECT_TRUE(session->HasGetItemHistoryEx2());
  ASSERT_EQ(session->OpenAndRefresh(RosterID("人员名单"), ""), RefreshResult::Filled);
  TF1Book6& sheet = session->F1Book();
  const auto persons = Persons("B0001, A0101");
  ASSERT_EQ(persons.size(), static_cast<std::size_t>(kPersons));
  EXPECT_EQ(sheet.Text(1, 1), "人员名单");
  EXPECT_EQ(sheet.Text(2, 6), "身份证号");
  for (int i = 0; i < kPersons; ++i) EXPECT_EQ(sheet.Text(3 + i, 1), std::to_string(i + 1));
  ExpectHistoryRows(sheet, 3, persons, kPersonListColumns);
  EXPECT_EQ(sheet.Text(3 + kPersons, 1), "制表日期：");
  EXPECT_EQ(sheet.MaxRow(), 3 + kPersons);
  EXPECT_EQ(sheet.MaxCol(), 6);
  EXPECT_EQ(sheet.FixedRows(), 2);
  for (const auto& m : ui_->Messages()) ADD_FAILURE() << m.caption << ": " << m.text;
  // The work tables are gone.
  EXPECT_THROW(Query("SELECT COUNT(*) FROM " + TRosterFill::PersonTableName()), Error);
}

// Through sp_GetItemHistoryEx2 and, on a server without it, through sp_GetItemHistoryEx, which
// has no descending flag: the picked records keep their order there. The embedded store reads
// the items a set at a time in process, with the same results.
TEST_F(FillDemoTest, HistoryModesForAPersonList) {
  const std::vector<std::string> chosen = {"00000009", "00000002", "00000005", "nobody"};
  std::string text;
  for (const auto& id : chosen) text += (text.empty() ? "'" : ",'") + id + "'";
  for (const bool ex2 : {true, false})
    for (const bool inProcess : {false, true}) {
      SCOPED_TRACE(ex2 ? "sp_GetItemHistoryEx2" : "sp_GetItemHistoryEx");
      SCOPED_TRACE(inProcess ? "in process" : "through the procedure");
      connection_->HideStore(!inProcess);
      if (!ex2) sqlite_->Routines().Remove("sp_GetItemHistoryEx2");
      auto session = Session();
      EXPECT_EQ(session->HasGetItemHistoryEx2(), ex2);
      connection_->FailAt(0);
      ASSERT_EQ(session->OpenAndRefresh(RosterID("学历与职务变动情况"), text),
                RefreshResult::Filled);
      const auto persons = Persons("PClassID, B0001, B0002, DispOrder",
                                   "PersonID IN ('00000009','00000002','00000005')");
      ASSERT_EQ(persons.size(), 3u);
      const std::map<int, HistoryColumn> columns = {
          {2, {"A01", "A0101", nullptr, kHisFirstN, 1, 1}},
          {3, {"A04", "A0405", "AM", kHisLastN, 1, 1}},
          {4, {"A04", "A0405", "AM", kHisFirstN, 1, 1}},
          {5, {"A05", "A0505", nullptr, kHisFirstN, 2, 1}},
          {6, {"A05", "A0505", nullptr, kHisFirstPosN, 2, 1}},
          {7, {"A05", "A0505", nullptr, kHisFirstFromNToN, 1, 3}},
          {8, {"A05", "A0505", nullptr, kHisLastFromNToN, 2, 3, ex2}},
          {9, {"A04", "A0415", nullptr, kHisLastN, 1, 1, false, "A0415", "大学"}},
          {10, {"A06", "A0605", nullptr, kHisLastPosN, 2, 1}},
      };
      TF1Book6& sheet = session->F1Book();
      ExpectHistoryRows(sheet, 3, persons, columns);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(sheet.Text(3 + i, 1), std::to_string(i + 1));
      EXPECT_EQ(sheet.Text(6, 1), "说明：学历与职务按记录顺序排列");
      EXPECT_EQ(sheet.MaxRow(), 6);
      int calls = 0;
      for (const auto& sql : connection_->Log())
        calls +=
            sql.rfind(ex2 ? "Exec sp_GetItemHistoryEx2 " : "Exec sp_GetItemHistoryEx ", 0) == 0;
      EXPECT_EQ(calls, inProcess ? 0 : 9);
    }
}

TEST_F(FillDemoTest, SalaryRosterExpressionsTotalsMoneyWordsAndParameters) {
  auto session = Session();
  ASSERT_EQ(session->OpenAndRefresh(RosterID("工资统计表"), ""), RefreshResult::Filled);
  TF1Book6& sheet = session->F1Book();
  const auto persons = Persons("PClassID, B0001, B0002, DispOrder");
  const int n = static_cast<int>(persons.size());
  ExpectHistoryRows(sheet, 3, persons,
                    {{2, {"A01", "A0101", nullptr, kHisFirstN, 1, 1}},
                     {3, {"A06", "A0605", nullptr, kHisLastN, 1, 1}},
                     {5, {"A01", "A0105", nullptr, kHisFirstN, 1, 1}}});
  std::vector<double> salary, yearly;
  for (const auto& person : persons) {
    const auto latest =
        Query("SELECT A0605 FROM A06 WHERE PersonID = '" + person + "' ORDER BY DispOrder DESC");
    salary.push_back(latest.rows.front()[0].AsFloat());
    yearly.push_back(salary.back() * 12);
  }
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(sheet.Text(3 + i, 1), std::to_string(i + 1));
    EXPECT_NEAR(sheet.Number(3 + i, 4), yearly[i], 1e-6) << persons[i];
  }
  auto sum = [](const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s;
  };
  const int totals = 3 + n;
  struct Total {
    int row;
    std::function<double(const std::vector<double>&)> value;
  };
  const Total kTotals[] = {
      {totals, sum},
      {totals + 1, [&](const std::vector<double>& v) { return sum(v) / v.size(); }},
      {totals + 2,
       [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }},
      {totals + 3,
       [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }},
  };
  for (const Total& t : kTotals) {
    EXPECT_NEAR(sheet.Number(t.row, 3), t.value(salary), 1e-6) << t.row;
    EXPECT_NEAR(sheet.Number(t.row, 4), t.value(yearly), 1e-6) << t.row;
  }
  EXPECT_EQ(sheet.FormulaText(totals, 3), "=Sum(C3:C" + std::to_string(2 + n) + ")");
  EXPECT_EQ(sheet.Text(totals + 4, 3), std::to_string(n));
  EXPECT_EQ(sheet.FormulaText(totals + 4, 3), "");
  std::string words;
  NumToChinese(true, true, words, sum(salary));
  EXPECT_EQ(sheet.Text(totals + 5, 3), words);
  EXPECT_EQ(sheet.Text(1, 1), "江城市人事局工资统计表");
  EXPECT_EQ(sheet.Text(totals + 6, 1), "制表人：王明");
  EXPECT_EQ(sheet.MaxRow(), totals + 6);
}

TEST_F(FillDemoTest, ThirtyColumnRosterEveryCell) {
  struct Source {
    const char* table;
    const char* column;
    const char* codeID;
  };
  // The columns of the sample in order, from column 2.
  const std::map<std::string, Source> items = {
      {"[基本情况.姓名]", {"A01", "A0101", nullptr}},
      {"[基本情况.性别]", {"A01", "A0107", "AX"}},
      {"[基本情况.出生日期]", {"A01", "A0111", nullptr}},
      {"[基本情况.身份证号]", {"A01", "A0177", nullptr}},
      {"[基本情况.工龄]", {"A01", "A0105", nullptr}},
      {"[基本情况.单位]", {"A01", "B0001", "UN"}},
      {"[基本情况.部门]", {"A01", "B0002", "BM"}},
      {"[学历.学历]", {"A04", "A0405", "AM"}},
      {"[学历.毕业日期]", {"A04", "A0410", nullptr}},
      {"[学历.毕业学校]", {"A04", "A0415", nullptr}},
      {"[职务.职务名称]", {"A05", "A0505", nullptr}},
      {"[职务.任职日期]", {"A05", "A0510", nullptr}},
      {"[职务.职务级别]", {"A05", "A0515", "ZJ"}},
      {"[工资.工资额]", {"A06", "A0605", nullptr}},
      {"[工资.执行日期]", {"A06", "A0610", nullptr}},
      {"[工资.薪级]", {"A06", "A0615", nullptr}},
  };
  auto session = Session();
  ASSERT_EQ(session->OpenAndRefresh(RosterID("人员信息总表（30列）"), ""), RefreshResult::Filled);
  TF1Book6& sheet = session->F1Book();
  // The columns as the stored definition has them.
  std::map<int, HistoryColumn> columns;
  for (const auto& item : session->Info().Items) {
    const auto* history = dynamic_cast<const TMCConditionItem*>(item.get());
    if (!history) continue;
    const Source& s = items.at(history->FieldExpr);
    columns[item->Col] = {s.table,
                          s.column,
                          s.codeID,
                          history->HisType,
                          history->HisPosValue,
                          history->HisPosValue2,
                          history->IsDescOrder};
  }
  ASSERT_EQ(columns.size(), 29u);
  const auto persons = Persons("PClassID, B0001, B0002, DispOrder");
  ExpectHistoryRows(sheet, 3, persons, columns);
  EXPECT_EQ(sheet.Text(3 + kPersons, 2), std::to_string(kPersons));
  EXPECT_EQ(sheet.MaxCol(), 30);
}

// Several items of one set under different picks, conditions and orders, an exact repeat, an
// item of another set and an expression between them: reading a set once for many items must
// never give one item another's value.
TEST_F(FillDemoTest, ItemsOfOneSetUnderDifferentPicksKeepTheirOwnValues) {
  struct Item {
    const char* expr;
    HistoryColumn column;
  };
  const std::map<int, Item> items = {
      {2, {"[职务.职务名称]", {"A05", "A0505", nullptr, kHisLastN, 1, 1}}},
      {3, {"[职务.职务名称]", {"A05", "A0505", nullptr, kHisLastN, 1, 1, false, "A0505", "科"}}},
      {4, {"[职务.职务名称]", {"A05", "A0505", nullptr, kHisLastN, 1, 1, false, "A0505", "长"}}},
      {5, {"[职务.职务级别]", {"A05", "A0515", "ZJ", kHisLastN, 1, 1, false, "A0505", "科"}}},
      {6, {"[职务.职务名称]", {"A05", "A0505", nullptr, kHisFirstN, 2, 1}}},
      {7, {"[职务.职务名称]", {"A05", "A0505", nullptr, kHisFirstN, 2, 1, true}}},
      {8, {"[职务.任职日期]", {"A05", "A0510", nullptr, kHisLastPosN, 2, 1}}},
      {10,
       {"[职务.职务名称]", {"A05", "A0505", nullptr, kHisLastPosN, 2, 1, false, "A0505", "科"}}},
      {11,
       {"[职务.职务名称]",
        {"A05", "A0505", nullptr, kHisFirstFromNToN, 1, 3, false, "A0505", "长"}}},
      {12, {"[职务.职务名称]", {"A05", "A0505", nullptr, kHisLastN, 1, 1}}},
      {13, {"[学历.学历]", {"A04", "A0405", "AM", kHisFirstN, 1, 1}}},
      {14, {"[职务.职务名称]", {"A05", "A0505", nullptr, kHisFirstPosN, 2, 1}}},
      {15, {"[职务.职务名称]", {"A05", "A0505", nullptr, kHisLastFromNToN, 1, 2, true}}},
  };
  TF1Book6 layout;
  RosterBuilder builder(layout);
  builder.Public(true).Layout(1, 3, 5, 7, 8, 15);
  for (const auto& [col, item] : items) {
    const HistoryColumn& c = item.column;
    builder.History(6, col, item.expr, c.hisType, c.pos, c.pos2,
                    c.conditionColumn ? LikeCondition(c.conditionColumn, c.conditionText) : "",
                    c.desc);
  }
  builder.Expression(6, 9, "[工资.工资额]*12");
  TMCExInfo& info = builder.Info();
  ASSERT_TRUE(SaveRoster(info, "01", "同一子集的多种取法", true, 0, kNewRosterID));
  ui_->Clear();  // what storing said

  auto session = Session();
  ASSERT_EQ(session->OpenAndRefresh(info.MCID, ""), RefreshResult::Filled);
  TF1Book6& sheet = session->F1Book();
  const auto persons = Persons("PClassID, B0001, B0002, DispOrder");
  std::map<int, HistoryColumn> columns;
  for (const auto& [col, item] : items) columns[col] = item.column;
  ExpectHistoryRows(sheet, 3, persons, columns);
  for (std::size_t i = 0; i < persons.size(); ++i) {
    const auto latest = Query("SELECT A0605 FROM A06 WHERE PersonID = '" + persons[i] +
                              "' ORDER BY DispOrder DESC");
    EXPECT_NEAR(sheet.Number(3 + static_cast<int>(i), 9), latest.rows.front()[0].AsFloat() * 12,
                1e-6)
        << persons[i];
  }
  // The picks differ somewhere, or the test would not tell them apart.
  std::set<std::string> distinct;
  for (int col : {2, 3, 4, 6, 7, 10, 11, 14, 15}) {
    std::string whole;
    for (std::size_t i = 0; i < persons.size(); ++i)
      whole += sheet.Text(3 + static_cast<int>(i), col) + "|";
    distinct.insert(whole);
  }
  EXPECT_EQ(distinct.size(), 9u);
  for (const auto& m : ui_->Messages()) ADD_FAILURE() << m.caption << ": " << m.text;
}

// One item as a history cell, as a calculated cell and as the sort key gives each person one
// value, read in process or through the routine: where two records share the largest DispOrder
// (the larger value stored first) and where a person's only record has no DispOrder.
TEST_F(FillDemoTest, AnItemShownThreeWaysGivesEachPersonOneValue) {
  const std::vector<std::string> ids = Persons("PersonID");
  ASSERT_GE(ids.size(), 3u);
  const std::string latest = "(SELECT MAX(DispOrder) FROM A06 WHERE PersonID = '" + ids[0] + "')";
  sqlite_->Execute(
      "INSERT INTO A06 SELECT PersonID, DispOrder, 98765.43, A0610, A0615 FROM A06 "
      "WHERE PersonID = '" +
      ids[0] + "' AND DispOrder = " + latest);
  sqlite_->Execute(
      "INSERT INTO A06 SELECT PersonID, DispOrder, 100, A0610, A0615 FROM A06 "
      "WHERE A0605 = 98765.43");
  sqlite_->Execute("DELETE FROM A06 WHERE PersonID = '" + ids[1] + "' AND DispOrder > 1");
  sqlite_->Execute("UPDATE A06 SET DispOrder = NULL, A0605 = 4321.05 WHERE PersonID = '" + ids[1] +
                   "'");
  ASSERT_EQ(Column("SELECT COUNT(*) FROM A06 WHERE PersonID = '" + ids[0] +
                   "' AND DispOrder = " + latest),
            std::vector<std::string>{"3"});

  TF1Book6 layout;
  RosterBuilder builder(layout);
  builder.Public(true).Layout(1, 3, 5, 7, 8, 4).SortFields(SortFieldsText({"A0605"}, {"DESC"}));
  builder.History(6, 2, "[基本情况.身份证号]", kHisFirstN);
  builder.History(6, 3, "[工资.工资额]", kHisLastN);
  builder.Expression(6, 4, "[工资.工资额]");
  TMCExInfo& info = builder.Info();
  ASSERT_TRUE(SaveRoster(info, "01", "一项三取", true, 0, kNewRosterID));
  ui_->Clear();

  std::map<std::string, std::string> idOfNumber;  // 身份证号 -> PersonID
  for (const auto& row : Query("SELECT A0177, PersonID FROM A01").rows)
    idOfNumber[row[0].AsText()] = row[1].AsText();
  for (const bool inProcess : {true, false}) {
    SCOPED_TRACE(inProcess ? "in process" : "through the routine");
    connection_->HideStore(!inProcess);
    auto session = Session();
    ASSERT_EQ(session->OpenAndRefresh(info.MCID, ""), RefreshResult::Filled);
    TF1Book6& sheet = session->F1Book();
    ASSERT_EQ(sheet.MaxRow(), 3 + kPersons);
    std::map<std::string, double> shown;
    for (int row = 3; row < 3 + kPersons; ++row) {
      const std::string person = idOfNumber[sheet.Text(row, 2)];
      EXPECT_EQ(sheet.Number(row, 3), sheet.Number(row, 4)) << person;
      if (row > 3) EXPECT_LE(sheet.Number(row, 4), sheet.Number(row - 1, 4)) << person;
      shown[person] = sheet.Number(row, 4);
      if (person == ids[1]) EXPECT_EQ(sheet.Text(row, 3), "") << person;
    }
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(kPersons));
    EXPECT_EQ(shown[ids[0]], 98765.43);
    EXPECT_EQ(shown[ids[1]], 0);
  }
  for (const auto& m : ui_->Messages()) ADD_FAILURE() << m.caption << ": " << m.text;
}

// On the embedded store the history items are read a set at a time in process; every cell of
// every sample roster is what each item's own procedure call and the read of its work table
// give. The data has what the reading must get right: a person's records under PersonIDs that
// differ in trailing blanks (one person, named by the latest record where a pick is from the
// latest), missing values that make integers of floats, equal DispOrders, and a failing pass
// that leaves its items to their own calls.
TEST_F(FillDemoTest, ReadingASetAtATimeFillsWhatEachItemsCallFills) {
  const std::vector<std::string> persons = Persons("PersonID");
  ASSERT_GE(persons.size(), 6u);
  BlurHistoryRecords(persons[1], persons[2]);
  sqlite_->Execute("UPDATE A06 SET A0605 = NULL WHERE PersonID IN ('" + persons[3] + "', '" +
                   persons[4] + "')");
  sqlite_->Execute("UPDATE A05 SET A0505 = NULL WHERE PersonID = '" + persons[5] + "'");

  auto fill = [&](const char* roster, bool inProcess, int failAt) {
    connection_->HideStore(!inProcess);
    connection_->FailAt(failAt);
    auto session = Session();
    EXPECT_EQ(session->OpenAndRefresh(RosterID(roster), ""), RefreshResult::Filled)
        << ::testing::PrintToString(ui_->Messages().size());
    return session;
  };
  for (const auto& sample : SampleRosters()) {
    SCOPED_TRACE(sample.name);
    const auto byCalls = fill(sample.name, false, 0);
    // The first pass over a set fails once: its items are read by their own calls.
    const auto log = connection_->Log();
    int pass = 0;
    fill(sample.name, true, 0);
    for (std::size_t i = 0; i < connection_->Log().size() && !pass; ++i)
      if (connection_->Log()[i].find("[HisStoreOrder]") != std::string::npos)
        pass = static_cast<int>(i) + 1;
    ASSERT_GT(pass, 0) << "no set was read in process";
    for (const int failAt : {0, pass}) {
      SCOPED_TRACE(failAt ? "a failed pass" : "every pass");
      const auto inProcess = fill(sample.name, true, failAt);
      // Falling back to the calls says why.
      if (failAt)
        EXPECT_NE(ReadLog().find("each item is read alone: injected failure"), std::string::npos);
      TF1Book6& expected = byCalls->F1Book();
      TF1Book6& sheet = inProcess->F1Book();
      ASSERT_EQ(sheet.MaxRow(), expected.MaxRow());
      ASSERT_EQ(sheet.MaxCol(), expected.MaxCol());
      int values = 0;
      for (int row = 1; row <= expected.MaxRow(); ++row)
        for (int col = 1; col <= expected.MaxCol(); ++col) {
          values += !expected.Text(row, col).empty();
          EXPECT_EQ(sheet.Text(row, col), expected.Text(row, col)) << row << ", " << col;
          EXPECT_EQ(sheet.Number(row, col), expected.Number(row, col)) << row << ", " << col;
        }
      EXPECT_GT(values, expected.MaxRow());
    }
  }
  EXPECT_TRUE(ui_->Messages().empty()) << ui_->Messages().front().text;
}

// An item that picks nothing (a position of 0, a range from after its end, a position beyond
// every record) right after another item of its set and condition: its cells stay empty, in
// process, through the procedure and in the data-file export, and the item before it keeps its
// values.
TEST_F(FillDemoTest, APickOfNothingAfterAnItemOfItsGroupLeavesItsCellsEmpty) {
  struct Item {
    const char* expr;
    HistoryColumn column;
    bool picksNothing;
  };
  const std::map<int, Item> items = {
      {2, {"[基本情况.姓名]", {"A01", "A0101", nullptr, kHisFirstN, 1, 1}, false}},
      {3, {"[基本情况.姓名]", {"A01", "A0101", nullptr, kHisFirstPosN, 0, 1}, true}},
      {4, {"[职务.职务名称]", {"A05", "A0505", nullptr, kHisLastN, 1, 1}, false}},
      {5, {"[职务.职务名称]", {"A05", "A0505", nullptr, kHisFirstFromNToN, 3, 2}, true}},
      {6, {"[职务.职务名称]", {"A05", "A0505", nullptr, kHisLastPosN, 0, 1}, true}},
      {7, {"[学历.学历]", {"A04", "A0405", "AM", kHisFirstN, 1, 1}, false}},
      {8, {"[学历.学历]", {"A04", "A0405", "AM", kHisLastFromNToN, 5, 1}, true}},
      {9, {"[学历.学历]", {"A04", "A0405", "AM", kHisFirstPosN, 99, 1}, true}},
      {10, {"[学历.学历]", {"A04", "A0405", "AM", kHisFirstFromNToN, 50, 60}, true}},
  };
  TF1Book6 layout;
  RosterBuilder builder(layout);
  builder.Public(true).Layout(1, 3, 5, 7, 8, 10);
  for (const auto& [col, item] : items) {
    const HistoryColumn& c = item.column;
    builder.History(6, col, item.expr, c.hisType, c.pos, c.pos2);
  }
  TMCExInfo& info = builder.Info();
  ASSERT_TRUE(SaveRoster(info, "01", "取不到记录的项", true, 0, kNewRosterID));
  ui_->Clear();
  const auto persons = Persons("PClassID, B0001, B0002, DispOrder");
  std::map<int, HistoryColumn> columns;
  for (const auto& [col, item] : items)
    if (!item.picksNothing) columns[col] = item.column;
  // The cells as the window shows them, checked against the tables.
  std::vector<std::string> shown;
  auto cellsOf = [&](TF1Book6& sheet) {
    std::vector<std::string> cells;
    for (int i = 0; i < kPersons; ++i)
      for (const auto& [col, item] : items) cells.push_back(sheet.Text(3 + i, col));
    return cells;
  };
  for (const bool inProcess : {true, false}) {
    SCOPED_TRACE(inProcess ? "in process" : "through the procedure");
    connection_->HideStore(!inProcess);
    auto session = Session();
    ASSERT_EQ(session->OpenAndRefresh(info.MCID, ""), RefreshResult::Filled);
    TF1Book6& sheet = session->F1Book();
    ASSERT_EQ(sheet.MaxRow(), 3 + kPersons);
    ExpectHistoryRows(sheet, 3, persons, columns);
    int filled = 0;
    for (int i = 0; i < kPersons; ++i)
      for (const auto& [col, item] : items) {
        if (item.picksNothing)
          EXPECT_EQ(sheet.Text(3 + i, col), "") << i << ", " << col;
        else
          filled += !sheet.Text(3 + i, col).empty();
      }
    EXPECT_GT(filled, 2 * kPersons);
    shown = cellsOf(sheet);
  }
  for (const auto& m : ui_->Messages()) ADD_FAILURE() << m.caption << ": " << m.text;

  // The data-file export, on a connection of its own as the host makes it.
  call_->Close();
  TTolvarenParam record{};
  record.CommParam.ServerName = wide::Allocate("sqlite:");
  record.CommParam.DatabaseName = wide::Allocate("DPK");
  record.CommParam.UserName = wide::Allocate(demoOperator_);
  record.PersonSource = wide::Allocate("");
  record.MCID = info.MCID;
  int32_t maxRow = -1, maxCol = -1, fixedRows = -1;
  TolvarenWideString fileName = nullptr;
  ShowRefreshDataForm2(&record, &maxRow, &maxCol, &fixedRows, &fileName);
  const std::string dataFile = wide::Read(fileName);
  TolvarenFreeString(fileName);
  for (auto* text : {record.CommParam.ServerName, record.CommParam.DatabaseName,
                     record.CommParam.UserName, record.PersonSource})
    wide::Free(text);
  EXPECT_EQ(maxRow, 3 + kPersons);
  TF1Book6 exported;
  ASSERT_NO_THROW(exported.Read(dataFile));
  EXPECT_EQ(cellsOf(exported), shown);
}

// Three roads to a history cell give one answer: the fill reading in process, the fill through
// each item's procedure call, and the procedure call followed by the read-back join of the
// person table with the item table. The table has every pick mode, conditions, person sources
// of everybody, a list and a list of one, records whose PersonIDs differ in case and trailing
// blanks from their person's, a person whose own PersonID ends in a blank, and equal
// DispOrders.
TEST_F(FillDemoTest, InProcessThroughTheProcedureAndByTheReadBackJoinTheCellsAgree) {
  struct Item {
    const char* expr;
    std::uint8_t hisType;
    int pos, pos2;
    bool desc;
    const char* conditionColumn;
    const char* conditionText;
  };
  const Item items[] = {
      {"[职务.职务名称]", kHisFirstN, 1, 1, false, nullptr, nullptr},
      {"[职务.职务名称]", kHisLastN, 2, 1, true, nullptr, nullptr},
      {"[职务.职务名称]", kHisFirstPosN, 2, 1, false, nullptr, nullptr},
      {"[职务.职务名称]", kHisLastPosN, 1, 1, false, "A0505", "科"},
      {"[职务.职务名称]", kHisFirstFromNToN, 1, 3, true, nullptr, nullptr},
      {"[职务.职务名称]", kHisLastFromNToN, 2, 3, false, "A0505", "长"},
      {"[职务.职务名称]", kHisFirstPosN, 0, 1, false, nullptr, nullptr},
      {"[学历.学历]", kHisLastN, 1, 1, false, nullptr, nullptr},
      {"[学历.学历]", kHisFirstN, 0, 1, true, nullptr, nullptr},
      {"[工资.工资额]", kHisLastPosN, 2, 1, false, nullptr, nullptr},
      {"[基本情况.姓名]", kHisFirstN, 1, 1, false, nullptr, nullptr},
  };
  const int kItems = static_cast<int>(std::size(items));
  TF1Book6 layout;
  RosterBuilder builder(layout);
  builder.Public(true).Layout(1, 3, 5, 7, 8, kItems + 1);
  for (int i = 0; i < kItems; ++i) {
    const Item& item = items[i];
    builder.History(
        6, i + 2, item.expr, item.hisType, item.pos, item.pos2,
        item.conditionColumn ? LikeCondition(item.conditionColumn, item.conditionText) : "",
        item.desc);
  }
  TMCExInfo& info = builder.Info();
  ASSERT_TRUE(SaveRoster(info, "01", "三条路", true, 0, kNewRosterID));
  ui_->Clear();

  const std::vector<std::string> ids = Persons("PersonID");
  BlurHistoryRecords(ids[1], ids[2]);
  // A person whose own PersonID ends in a blank, its records without it.
  const std::string blank = ids[3] + " ";
  sqlite_->Execute("UPDATE A01 SET PersonID = '" + blank + "' WHERE PersonID = '" + ids[3] + "'");

  const char* order = "PClassID, B0001, B0002, DispOrder";
  struct Source {
    std::string text;
    std::string where;
  };
  const Source sources[] = {
      {"", "1=1"},
      {"'" + ids[1] + "','" + blank + "','" + ids[5] + "','nobody'",
       "PersonID IN ('" + ids[1] + "','" + blank + "','" + ids[5] + "')"},
      {"'" + blank + "'", "PersonID = '" + blank + "'"},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE("persons " + source.text);
    const std::vector<std::string> persons = Persons(order, source.where);
    auto fill = [&](bool inProcess) {
      connection_->HideStore(!inProcess);
      connection_->FailAt(0);
      auto session = Session();
      EXPECT_EQ(session->OpenAndRefresh(info.MCID, source.text), RefreshResult::Filled);
      return session;
    };
    const auto inProcess = fill(true);
    const auto byCalls = fill(false);
    std::vector<std::string> calls;
    for (const auto& sql : connection_->Log())
      if (sql.rfind("Exec sp_GetItemHistoryEx2 ", 0) == 0) calls.push_back(sql);
    ASSERT_EQ(calls.size(), std::size(items));

    // The procedure and the read-back join, over a person table in the fill's order.
    const std::string personTable = TRosterFill::PersonTableName();
    const std::string itemTable = TRosterFill::ItemTableName();
    sqlite_->Execute("CREATE TABLE " + personTable + " (PersonID VARCHAR(20), DispOrder INT)");
    for (std::size_t i = 0; i < persons.size(); ++i)
      sqlite_->Execute("INSERT INTO " + personTable + " VALUES ('" + persons[i] + "', " +
                       std::to_string(i) + ")");
    int values = 0;
    for (int k = 0; k < kItems; ++k) {
      SCOPED_TRACE(calls[k]);
      sqlite_->Execute(calls[k]);
      const auto joined =
          Query("Select t2.ExprItem From " + personTable + " t1 Left Join " + itemTable +
                " t2 On t1.PersonID=t2.PersonID  Order by t1.DispOrder");
      ASSERT_EQ(joined.rows.size(), persons.size());
      for (std::size_t i = 0; i < persons.size(); ++i) {
        const int row = 3 + static_cast<int>(i), col = k + 2;
        const std::string cell = AsEntered(CellText(joined.rows[i].at(0)));
        values += !cell.empty();
        EXPECT_EQ(inProcess->F1Book().Text(row, col), cell) << persons[i];
        EXPECT_EQ(byCalls->F1Book().Text(row, col), cell) << persons[i];
      }
      sqlite_->Execute("DROP TABLE " + itemTable);
    }
    sqlite_->Execute("DROP TABLE " + personTable);
    EXPECT_GT(values, static_cast<int>(persons.size()) * 2);
    // The person whose PersonID ends in a blank has values.
    const auto at = std::find(persons.begin(), persons.end(), blank) - persons.begin();
    ASSERT_LT(at, static_cast<long>(persons.size()));
    EXPECT_FALSE(inProcess->F1Book().Text(3 + static_cast<int>(at), 2).empty());
  }
  for (const auto& m : ui_->Messages()) ADD_FAILURE() << m.caption << ": " << m.text;
}

TEST_F(FillDemoTest, NoPersonsKeepTheLayoutsTotalsAndPutFooterParametersAfterTheHeader) {
  auto session = Session();
  const int mcid = RosterID("工资统计表");
  session->OpenRoster(mcid);
  const std::string layoutTotal = session->F1BookBack().Text(8, 3);
  ASSERT_FALSE(layoutTotal.empty());
  ASSERT_EQ(session->OpenAndRefresh(mcid, "'nobody'"), RefreshResult::Filled);
  TF1Book6& sheet = session->F1Book();
  EXPECT_EQ(sheet.Text(1, 1), "江城市人事局工资统计表");
  EXPECT_EQ(sheet.Text(2, 3), "工资额");
  EXPECT_EQ(sheet.Text(3, 2), "合计");
  EXPECT_EQ(sheet.Text(3, 3), layoutTotal);
  EXPECT_EQ(sheet.Text(9, 1), "制表人：王明");
  EXPECT_EQ(sheet.MaxRow(), 9);
}

// A text parameter of any length in a merged footer widens the columns under it only while the
// roster's columns fit the width of its page: the columns, and so the pages, do not grow with
// the text.
TEST_F(FillDemoTest, ALongParameterInAMergedAreaWidensItsColumnsOnlyToThePage) {
  const int mcid = RosterID("工资统计表");
  const std::string setup =
      Query("SELECT PrintSetup FROM Pub_MCExInfo WHERE MCID = " + std::to_string(mcid))
          .rows.at(0)[0]
          .AsText();
  const int page = TvoF1BookReport::PrintableWidthOf(setup);
  // In 0.1 mm, each column rounded on its own as print lays them out.
  auto sheetWidth = [](TF1Book6& sheet) {
    int width = 0;
    for (int c = 1; c <= sheet.MaxCol(); ++c) width += std::lrint(sheet.ColWidth(c) * 254.0 / 1440);
    return width;
  };
  std::string name;
  for (int i = 0; i < 2100; ++i) name += "王";
  struct Case {
    const char* name;
    std::string value;
    bool cut;  // the text is wider than the page
  };
  const Case cases[] = {{"a short text fits", "王明", false}, {"2,100 characters", name, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sqlite_->Execute("UPDATE Pub_MCExParam SET PValue = :V WHERE PName = '制表人'",
                     {db::DbValue(c.value)});
    auto session = Session();
    ASSERT_EQ(session->OpenAndRefresh(mcid, "'nobody'"), RefreshResult::Filled);
    TF1Book6& sheet = session->F1Book();
    ASSERT_EQ(sheet.Text(9, 1), "制表人：" + c.value);
    EXPECT_LE(sheetWidth(sheet), page);
    if (c.cut) EXPECT_GE(sheetWidth(sheet), page - sheet.MaxCol());
  }
}

TEST_F(FillDemoTest, APersonWithTwoValuesOrNoneShiftsNobody) {
  connection_->HideStore(true);
  // An item table with two rows for the first person and none for the second.
  const auto persons = Persons("B0001, A0101");
  sqlite_->Routines().Add(
      "sp_GetItemHistoryEx2", [&](db::Connection& c, const std::vector<db::DbValue>& args) {
        const std::string table = args[7].AsText();
        c.Execute("Create Table " + table + " (PersonID varchar(10), ExprItem varchar(20))");
        c.Execute("Insert Into " + table + " Values ('" + persons[0] + "', 'first-a')");
        c.Execute("Insert Into " + table + " Values ('" + persons[0] + "', 'first-b')");
        // Ids padded with blanks are the same persons, as keys compare on the server.
        for (std::size_t i = 2; i < persons.size(); ++i)
          c.Execute("Insert Into " + table + " Values ('" + persons[i] + (i % 2 ? "   " : "") +
                    "', 'v" + std::to_string(i) + "')");
      });
  auto session = Session();
  ASSERT_EQ(session->OpenAndRefresh(RosterID("人员名单"), ""), RefreshResult::Filled);
  TF1Book6& sheet = session->F1Book();
  EXPECT_EQ(sheet.Text(3, 2), "first-a");
  EXPECT_EQ(sheet.Text(4, 2), "");
  for (std::size_t i = 2; i < persons.size(); ++i)
    EXPECT_EQ(sheet.Text(3 + static_cast<int>(i), 2), "v" + std::to_string(i));
  EXPECT_EQ(sheet.Text(3 + kPersons, 1), "制表日期：");
}

TEST_F(FillDemoTest, AStatementFailingMidFillIsReportedAndTheSheetKeepsWhatWasFilled) {
  connection_->HideStore(true);
  const int mcid = RosterID("人员名单");
  connection_->FailAt(0);
  {
    auto session = Session();
    ASSERT_EQ(session->OpenAndRefresh(mcid, ""), RefreshResult::Filled);
  }
  // The statement of the birth date's item; the items before it are filled, those after not.
  const auto log = connection_->Log();
  auto statementOf = [&](const std::string& column) {
    for (std::size_t i = 0; i < log.size(); ++i)
      if (log[i].find("sp_GetItemHistoryEx2") != std::string::npos &&
          log[i].find(column) != std::string::npos)
        return static_cast<int>(i) + 1;
    return 0;
  };
  const int failAt = statementOf("A0111");
  ASSERT_GT(failAt, 0);
  ui_->Clear();
  connection_->FailAt(failAt);
  auto session = Session();
  EXPECT_EQ(session->OpenAndRefresh(mcid, ""), RefreshResult::Failed);
  const auto messages = ui_->Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "警告");
  EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
  EXPECT_EQ(messages[0].text.rfind("刷新失败\n", 0), 0u) << messages[0].text;
  EXPECT_NE(messages[0].text.find("injected failure"), std::string::npos);
  TF1Book6& sheet = session->F1Book();
  const auto persons = Persons("B0001, A0101");
  const std::map<int, const char*> codes = {
      {2, "A0101"}, {3, "A0107"}, {4, "A0111"}, {5, "B0001"}, {6, "A0177"}};
  int filled = 0;
  for (const auto& [col, code] : codes) {
    const bool before = statementOf(code) < failAt;
    filled += before;
    for (int i = 0; i < kPersons; ++i) {
      EXPECT_EQ(sheet.Text(3 + i, col), before ? Expected(kPersonListColumns.at(col), persons[i])
                                               : session->F1BookBack().Text(6, col))
          << "column " << col << ", person " << i;
    }
  }
  EXPECT_GT(filled, 0);
  EXPECT_THROW(Query("SELECT COUNT(*) FROM " + TRosterFill::PersonTableName()), Error);
}

// The work tables of a fill are its connection's own: nothing reaches the database file, so a
// crash during a fill cannot touch what was saved.
TEST_F(FillDemoTest, AFillWritesNothingIntoTheDatabaseFile) {
  const int mcid = RosterID("工资统计表");  // history and expression items
  db::SqliteConnection other(info_->home / "data" / "DPK.db");
  auto dataVersion = [&] {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(other.Handle(), "PRAGMA data_version", -1, &stmt, nullptr);
    const auto version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return version;
  };
  const auto before = dataVersion();
  auto session = Session();
  ASSERT_EQ(session->OpenAndRefresh(mcid, ""), RefreshResult::Filled);
  EXPECT_EQ(dataVersion(), before);
  EXPECT_EQ(session->F1Book().Text(3, 1), "1");
  EXPECT_THROW(Query("SELECT COUNT(*) FROM " + TRosterFill::PersonTableName()), Error);
}

TEST_F(FillDemoTest, AnItemThatIsNotBuiltStopsTheRefreshBeforeAnything) {
  sqlite_->Execute("UPDATE SetItems SET Selected = '0' WHERE ItemID = 'A0177'");
  auto session = Session();
  EXPECT_EQ(session->OpenAndRefresh(RosterID("人员名单"), ""), RefreshResult::Stopped);
  EXPECT_EQ(session->F1Book().MaxRow(), 8);
  EXPECT_TRUE(std::filesystem::exists(info_->home / "View" / "ItemErr.txt"));
}

// An item that only the roster's sort order names is reported as the sort order's: the sheet
// shows it nowhere.
TEST_F(FillDemoTest, TheItemCheckSaysThatTheSortOrderNamesAMissingItem) {
  sqlite_->Execute("UPDATE Pub_MCExInfo SET SortFields = '" +
                   SortFieldsText({"A0101", "A0199"}, {"ASC", "DESC"}) +
                   "' WHERE MCName = '人员名单'");
  auto session = Session();
  EXPECT_EQ(session->OpenAndRefresh(RosterID("人员名单"), ""), RefreshResult::Stopped);
  std::ifstream in(info_->home / "View" / "ItemErr.txt");
  const std::string report((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(report.find("以下指标不存在\n************************\nA0199  "
                        "（花名册的人员顺序使用此指标，可在设计器的“名册属性”中修改人员顺序）\n"),
            std::string::npos)
      << report;
}

// Stored definitions are read as found: a damaged one stops the refresh with its reason,
// promptly, instead of filling a wrong roster or walking a row count for minutes.
TEST_F(FillDemoTest, ADamagedStoredDefinitionStopsTheRefreshWithItsReason) {
  struct Case {
    const char* column;
    const char* stored;
    RefreshResult result;
    const char* reason;
  } cases[] = {
      {"SortFields", "<~condrowcount=~2000000000~>", RefreshResult::Stopped,
       "排序条件的行数 2000000000"},
      {"BandSetup", "", RefreshResult::Failed, "花名册的标志行已损坏"},
      {"BandSetup", "BandHeaderTopRow=5,BandDataTopRow=3", RefreshResult::Failed,
       "花名册的标志行已损坏"},
  };
  const std::string where = " WHERE MCID = " + std::to_string(RosterID("人员名单"));
  for (const Case& c : cases) {
    const std::string column = c.column;
    const db::DbValue kept =
        Query("SELECT " + column + " FROM Pub_MCExInfo" + where).rows.at(0).at(0);
    sqlite_->Execute("UPDATE Pub_MCExInfo SET " + column + " = :Damaged" + where,
                     {db::DbValue(std::string(c.stored))});
    ui_->Clear();
    {
      auto session = Session();
      EXPECT_EQ(session->OpenAndRefresh(RosterID("人员名单"), ""), c.result)
          << column << " " << c.stored;
    }
    const auto messages = ui_->Messages();
    sqlite_->Execute("UPDATE Pub_MCExInfo SET " + column + " = :Kept" + where, {kept});
    ASSERT_EQ(messages.size(), 1u) << column << " " << c.stored;
    EXPECT_EQ(messages[0].text.rfind("刷新失败\n", 0), 0u) << messages[0].text;
    EXPECT_NE(messages[0].text.find(c.reason), std::string::npos) << messages[0].text;
  }
}

TEST_F(FillDemoTest, SavedDataIsWhatOpeningShowsNext) {
  auto session = Session();
  session->SetListCondition("MCName = N'人员名单'");
  ASSERT_EQ(session->RosterList().size(), 1u);
  const int mcid = session->CurrentMCID();
  ASSERT_EQ(session->RefreshWithSource("'00000001','00000002'"), RefreshResult::Filled);
  ASSERT_TRUE(session->Save());
  auto reopened = Session();
  reopened->OpenRoster(mcid);
  EXPECT_EQ(reopened->F1Book().MaxRow(), 5);
  for (int row = 1; row <= 5; ++row)
    for (int col = 1; col <= 6; ++col)
      EXPECT_EQ(reopened->F1Book().Text(row, col), session->F1Book().Text(row, col));
}

TEST_F(FillDemoTest, ASheetIsNeverSavedOverAnotherRoster) {
  auto session = Session();
  session->SetListCondition("1=1");
  ASSERT_GE(session->RosterList().size(), 2u);
  const int opened = session->CurrentMCID();
  ASSERT_EQ(session->RefreshWithSource("'00000001'"), RefreshResult::Filled);
  // The opened roster is deleted meanwhile; the reloaded list selects another one.
  sqlite_->Execute("DELETE FROM Pub_MCExInfo WHERE MCID = " + std::to_string(opened));
  session->LoadRosterList(false);
  const int other = session->CurrentMCID();
  ASSERT_NE(other, opened);
  const auto before =
      Column("SELECT DataRange FROM Pub_MCExInfo WHERE MCID = " + std::to_string(other));
  EXPECT_FALSE(session->Save());
  EXPECT_EQ(Column("SELECT DataRange FROM Pub_MCExInfo WHERE MCID = " + std::to_string(other)),
            before);
}

TEST_F(FillDemoTest, TheRosterListKeepsTheHostsConditionInsideItsBrackets) {
  auto session = Session();
  session->SetListCondition("1=1");
  EXPECT_EQ(session->RosterList().size(), SampleRosters().size());
  // The history roster is private to its owner "demo".
  Pub().UserName = "other";
  session->SetListCondition("1=0 OR 1=1");
  EXPECT_EQ(session->RosterList().size(), SampleRosters().size() - 1);
  SetModuleMode(ModuleMode::PX);
  session->SetListCondition("1=0 OR 1=1");
  EXPECT_TRUE(session->RosterList().empty());
  EXPECT_EQ(session->CurrentMCID(), -1);
  SetModuleMode(ModuleMode::Roster);
  Pub().UserName = "o'brien";
  session->SetListCondition("1=1");
  EXPECT_EQ(session->RosterList().size(), SampleRosters().size() - 1);
}

TEST_F(FillDemoTest, ChosenRosterIDsKeepOnlyIntegers) {
  auto session = Session();
  session->SetChooseMCIDs("3,x,5");
  EXPECT_EQ(session->ChooseMCIDs(), "3,5");
  session->SetChooseMCIDs("");
  EXPECT_EQ(session->ChooseMCIDs(), "");
}

// What a reader script of the sheet tests (platform/sheet/tests) prints about a file.
std::vector<std::string> ReaderFacts(const char* reader, const std::filesystem::path& file) {
  const char* root = std::getenv("TOLVAREN_SOURCE_DIR");
  const std::string command = std::string("/usr/bin/python3 '") + (root ? root : ".") +
                              "/platform/sheet/tests/" + reader + "' '" + file.string() + "' 2>&1";
  std::vector<std::string> lines;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return lines;
  std::string all;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe.get())) all += buffer;
  std::istringstream in(all);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each sample roster filled for every person as the data-file exports fill it, kept as the host
// keeps it: the data file read back and written as Excel and as HTML beside it.
class ExportedFilesTest : public FillDemoTest {
 protected:
  // The Excel file of the roster; the HTML file has the same name with ".html".
  std::filesystem::path ExportedFiles(const std::string& roster) {
    auto session = Session();
    EXPECT_EQ(session->OpenAndRefresh(RosterID(roster), ""), RefreshResult::Filled) << roster;
    const auto dataFile = info_->home / (roster + ".vts");
    session->F1Book().Write(dataFile.string(), kFileWorkbook);
    TF1Book6 sheet;
    sheet.Read(dataFile.string());
    auto excel = dataFile, html = dataFile;
    excel.replace_extension(".xlsx");
    sheet.Write(excel.string(), kFileExcel);
    sheet.Write(html.replace_extension(".html").string(), kFileHtml);
    return excel;
  }
};

TEST_F(ExportedFilesTest, ReadAsTheWindowShowsThem) {
  if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-openpyxl is not installed (scripts/install-deps installs it)";
  struct Case {
    const char* roster;
    std::vector<std::string> money;  // columns of amounts
    std::vector<std::string> dates;  // columns of dates
    bool multiLine;                  // some values have several lines
  };
  const Case cases[] = {
      {"人员名单", {}, {"D"}, false},
      {"学历与职务变动情况", {"J"}, {}, true},
      {"工资统计表", {"C", "D"}, {}, false},
      {"人员信息总表（30列）", {"X", "AA", "AB"}, {"D", "J", "M", "P", "S", "U", "Y", "AC"}, true},
  };
  for (const Case& c : cases) {
    const auto excel = ExportedFiles(c.roster);
    std::map<std::string, std::string> value, numfmt, align;
    std::set<std::string> shrunk;
    std::map<int, double> height;
    for (const auto& line : ReaderFacts("read_xlsx.py", excel)) {
      std::istringstream in(line);
      std::string fact, where, rest;
      in >> fact >> where;
      std::getline(in, rest);
      if (!rest.empty()) rest.erase(0, 1);
      if (fact == "value") value[where] = rest;
      if (fact == "numfmt") numfmt[where] = rest;
      if (fact == "align") align[where] = rest;
      if (fact == "shrink") shrunk.insert(where);
      if (fact == "height") height[std::atoi(where.c_str())] = std::atof(rest.c_str());
    }
    ASSERT_FALSE(value.empty()) << c.roster;
    // Values of several lines wrap in rows high enough for their lines; lines of numbers (the
    // salaries of a history range) are shrunk to fit instead, which a wrap would defeat.
    int multiLine = 0;
    for (const auto& [cell, v] : value) {
      int lines = 1;
      for (auto at = v.find("\\n"); at != std::string::npos; at = v.find("\\n", at + 2)) ++lines;
      if (lines == 1) continue;
      ++multiLine;
      const int row = std::atoi(cell.c_str() + cell.find_first_of("0123456789"));
      const bool numbers = v.find_first_not_of("s 0123456789.\\n") == std::string::npos;
      EXPECT_EQ(shrunk.count(cell) == 1, numbers) << c.roster << " " << cell << ": " << v;
      EXPECT_EQ(align[cell].ends_with(" wrap"), !numbers)
          << c.roster << " " << cell << ": " << align[cell];
      EXPECT_GE(height[row], 10.0 * lines) << c.roster << " " << cell << ": " << v;
    }
    EXPECT_EQ(multiLine > 0, c.multiLine) << c.roster;
    // Amounts are numbers shown with two decimals, dates are dates.
    for (int row = 3; row < 3 + kPersons; ++row) {
      for (const auto& col : c.money) {
        const std::string cell = col + std::to_string(row);
        if (!value.count(cell)) continue;
        EXPECT_EQ(value[cell].substr(0, 2), "n ") << c.roster << " " << cell;
        EXPECT_EQ(numfmt[cell], "0.00") << c.roster << " " << cell;
      }
      for (const auto& col : c.dates) {
        const std::string cell = col + std::to_string(row);
        if (!value.count(cell)) continue;
        EXPECT_EQ(value[cell].substr(0, 2), "d ") << c.roster << " " << cell << ": " << value[cell];
        EXPECT_EQ(numfmt[cell], "yyyy-mm-dd") << c.roster << " " << cell;
      }
    }
    // The HTML parses cleanly and is titled with the roster's name.
    auto html = excel;
    const auto facts = ReaderFacts("read_html.py", html.replace_extension(".html"));
    for (const auto& line : facts)
      EXPECT_FALSE(line.starts_with("error") || line.starts_with("Traceback"))
          << c.roster << ": " << line;
    EXPECT_NE(std::find(facts.begin(), facts.end(), std::string("title ") + c.roster), facts.end())
        << c.roster;
  }
}

TEST_F(ExportedFilesTest, ExcelFilesConvertInLibreOffice) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "LibreOffice is not installed (soffice is not on the PATH); the Excel files "
                    "are checked with openpyxl only";
  const auto out = info_->home / "csv";
  for (const char* roster : {"学历与职务变动情况", "人员信息总表（30列）"}) {
    const auto excel = ExportedFiles(roster);
    // A profile of its own, so that runs side by side never share one.
    const std::string command = "soffice -env:UserInstallation=file://" +
                                (info_->home / "office").string() +
                                " --headless --convert-to csv --outdir '" + out.string() + "' '" +
                                excel.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << roster;
    auto csv = out / excel.filename();
    EXPECT_GT(std::filesystem::file_size(csv.replace_extension(".csv")), 0u) << roster;
  }
}

// A row break set in the window at the fifth person and panes frozen at B3 hold in the Excel
// file as LibreOffice prints it: its first page ends with the fourth person.
TEST_F(ExportedFilesTest, PageBreaksSetInTheWindowHoldInTheExcelFile) {
  if (std::system("command -v soffice >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1") !=
      0)
    GTEST_SKIP() << "LibreOffice or poppler-utils is not installed (scripts/install-deps installs "
                    "them)";
  auto session = Session();
  ASSERT_EQ(session->OpenAndRefresh(RosterID("人员名单"), ""), RefreshResult::Filled);
  TF1Book6& sheet = session->F1Book();
  constexpr int kFirstPerson = 3;  // the list's first data row
  sheet.SetRowPageBreak(kFirstPerson + 4);
  sheet.SetFixedRows(2);
  sheet.SetFixedCols(1);
  const std::string fourth = sheet.Text(kFirstPerson + 3, 2),
                    fifth = sheet.Text(kFirstPerson + 4, 2);
  ASSERT_FALSE(fourth.empty());
  ASSERT_FALSE(fifth.empty());
  const auto excel = info_->home / "breaks.xlsx";
  sheet.Write(excel.string(), kFileExcel);
  const auto out = info_->home / "pdf";
  const std::string convert = "soffice -env:UserInstallation=file://" +
                              (info_->home / "office").string() +
                              " --headless --convert-to pdf --outdir '" + out.string() + "' '" +
                              excel.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  auto page = [&](int n) {
    const auto text = info_->home / ("page" + std::to_string(n) + ".txt");
    const std::string command = "pdftotext -f " + std::to_string(n) + " -l " + std::to_string(n) +
                                " '" + (out / "breaks.pdf").string() + "' '" + text.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(text);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string first = page(1), second = page(2);
  EXPECT_NE(first.find(fourth), std::string::npos) << first;
  EXPECT_EQ(first.find(fifth), std::string::npos) << first;
  EXPECT_NE(second.find(fifth), std::string::npos) << second;
  const auto facts = ReaderFacts("read_xlsx.py", excel);
  EXPECT_NE(std::find(facts.begin(), facts.end(), "freeze B3"), facts.end())
      << ::testing::PrintToString(facts);
}

TEST_F(FillDemoTest, AnOrInTheHostsConditionCannotListRostersTheIdsLeaveOut) {
  const int chosen = RosterID("人员名单");
  EXPECT_EQ(HostListCondition("", ""), "1=1");
  EXPECT_EQ(HostListCondition("1=0 OR 1=1", ""), "1=0 OR 1=1");
  auto session = Session();
  session->SetListCondition(HostListCondition("1=0 OR 1=1", std::to_string(chosen)));
  ASSERT_EQ(session->RosterList().size(), 1u);
  EXPECT_EQ(session->CurrentMCID(), chosen);
}

// A stored layout that cannot be read: the list stays whole, the roster is named with the
// reason, nothing of it is shown or saved, and the other rosters open.
TEST_F(FillDemoTest, ARosterWhoseLayoutCannotBeReadIsNamedAndTheOthersStayReachable) {
  const struct {
    const char* what;
    db::Blob bytes;
  } cases[] = {
      {"damaged", db::Blob{'V', 'T', 'S', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"foreign", db::Blob{'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0}},
      {"empty", db::Blob{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto first = Session();
    first->SetListCondition("1=1");
    ASSERT_GE(first->RosterList().size(), 2u);
    const TRosterListEntry broken = first->RosterList().front();
    const TRosterListEntry other = first->RosterList().at(1);
    sqlite_->Execute(
        "UPDATE Pub_MCExInfo SET Range = :Range WHERE MCID = " + std::to_string(broken.MCID),
        {db::DbValue(c.bytes)});
    ui_->Clear();
    auto session = Session();
    ASSERT_NO_THROW(session->SetListCondition("1=1"));
    EXPECT_EQ(session->RosterList().size(), first->RosterList().size());
    EXPECT_EQ(session->CurrentMCID(), broken.MCID);
    const auto messages = ui_->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("“" + broken.MCName + "”"), std::string::npos)
        << messages[0].text;
    EXPECT_EQ(session->Info().MCID, -1);
    EXPECT_EQ(session->F1Book().Text(1, 1), "");
    EXPECT_FALSE(session->Save());
    EXPECT_EQ(session->RefreshWithSource("'00000001'"), RefreshResult::Stopped);

    session->SelectRoster(other.MCID);
    EXPECT_TRUE(session->OpenRosterOrReport(other.MCID));
    EXPECT_EQ(session->RefreshWithSource("'00000001'"), RefreshResult::Filled);
    // The sample back for the next case.
    sqlite_->Execute(
        "UPDATE Pub_MCExInfo SET Range = :Range WHERE MCID = " + std::to_string(broken.MCID),
        {db::DbValue(
            Query("SELECT Range FROM Pub_MCExInfo WHERE MCID = " + std::to_string(other.MCID))
                .rows.at(0)
                .at(0))});
  }
}

// A roster of the list that is gone from the database by the time it is opened is refused and
// said, not shown with the definition of the roster open before it.
TEST_F(FillDemoTest, ARosterGoneFromTheDatabaseIsNotOpened) {
  auto session = Session();
  session->SetListCondition("1=1");
  ASSERT_GE(session->RosterList().size(), 2u);
  const TRosterListEntry open = session->RosterList().front();
  const TRosterListEntry gone = session->RosterList().at(1);
  ASSERT_EQ(session->Info().MCID, open.MCID);
  sqlite_->Execute("DELETE FROM Pub_MCExInfo WHERE MCID = " + std::to_string(gone.MCID));
  ui_->Clear();
  session->SelectRoster(gone.MCID);
  EXPECT_FALSE(session->OpenRosterOrReport(gone.MCID));
  EXPECT_EQ(session->Info().MCID, -1);
  const auto messages = ui_->Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].text.find("“" + gone.MCName + "”"), std::string::npos) << messages[0].text;
  EXPECT_EQ(session->RefreshWithSource("'00000001'"), RefreshResult::Stopped);
}

TEST_F(FillDemoTest, ARosterIdThatDoesNotExistFillsNothing) {
  for (const int mcid : {999, -1}) {
    auto session = Session();
    EXPECT_EQ(session->OpenAndRefresh(mcid, ""), RefreshResult::Stopped) << mcid;
    EXPECT_EQ(session->F1Book().Text(1, 1), "");
    const std::string log = ReadLog();
    EXPECT_NE(log.find("roster " + std::to_string(mcid) + " does not exist"), std::string::npos)
        << log;
  }
}

// Building the person table decides whom the roster lists: a failed statement there stops the
// fill with the error instead of handing over a roster of nobody.
TEST_F(FillDemoTest, AFailedPersonTableStatementStopsTheFill) {
  const int mcid = RosterID("人员名单");
  connection_->FailAt(0);
  {
    auto session = Session();
    ASSERT_EQ(session->OpenAndRefresh(mcid, ""), RefreshResult::Filled);
  }
  const auto log = connection_->Log();
  const auto insert = std::find_if(log.begin(), log.end(), [](const std::string& sql) {
    return sql.find("Insert Into " + TRosterFill::PersonTableName()) != std::string::npos;
  });
  ASSERT_NE(insert, log.end());
  ui_->Clear();
  connection_->FailAt(static_cast<int>(insert - log.begin()) + 1);
  auto session = Session();
  EXPECT_EQ(session->OpenAndRefresh(mcid, ""), RefreshResult::Failed);
  const auto messages = ui_->Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text.rfind("刷新失败\n人员表未能建立：数据库不能执行", 0), 0u)
      << messages[0].text;
  // The server's own text is for the log, not for the operator.
  EXPECT_EQ(messages[0].text.find("injected failure"), std::string::npos) << messages[0].text;
  EXPECT_NE(ReadLog().find("injected failure"), std::string::npos);
}

// The automatic refresh fills only the roster it was started with, or the current one when it
// was started with none; never another.
TEST_F(FillDemoTest, TheAutomaticRefreshFillsNothingWithoutItsRoster) {
  const struct {
    const char* what;
    const char* listCondition;
    int startMCID;
    const char* personSource;
  } cases[] = {
      {"start roster not listed, host text", "1=1", 999, "'00000001'"},
      {"start roster not listed, stored source", "1=1", 999, ""},
      {"empty list, host text", "1=0", -1, "'00000001'"},
      {"empty list, stored source", "1=0", -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto session = Session();
    session->SetListCondition(c.listCondition);
    session->AutoRefresh = true;
    session->StartMCID = c.startMCID;
    session->PersonSourceText = c.personSource;
    connection_->FailAt(0);
    EXPECT_EQ(session->RunAutoRefresh(), RefreshResult::Stopped);
    for (const auto& sql : connection_->Log())
      EXPECT_EQ(sql.find(TRosterFill::PersonTableName()), std::string::npos) << sql;
  }
}

}  // namespace
}  // namespace tolvaren
