/*
 * Tests TPersonTable, which turns a person source (classes, picked ids, a condition or script, a
 * sort text) into the SQL that fills a person table numbered by DispOrder. The first tests compare
 * the generated statement lists as text. The later ones run builds on the embedded database from
 * DemoPersonFixture and read the table back. The fixture gives each test a result table name and a
 * '#' temp name for picked ids, and helpers to make a source, list statements and read the table
 * in order. Failed builds are checked through the host's message list and by the result table not
 * existing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/session/PublicVars.h"
#include "foundation/texts/StringVar.h"
#include "roster/session/PersonScript.h"
#include "roster/session/PersonTable.h"
#include "roster/session/RosterCatalogue.h"
#include "roster/sql/ConditionError.h"
#include "roster/tests/PersonTableFixture.h"
#include "script/lang/HRException.h"

namespace tolvaren {
namespace {

using List = std::vector<std::string>;

// Writes a sort text with the keys the builder reads: CondRowCount, then FieldID<i>, and
// SortWay<i> only when a direction is given. An empty direction leaves it to the builder, which
// writes ASC in ConditionAndSortStatements.
std::string SortText(const std::vector<std::pair<std::string, std::string>>& items) {
  TvoStringVar text;
  text.SetInt64("CondRowCount", static_cast<std::int64_t>(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) {
    text.SetStr("FieldID" + std::to_string(i), items[i].first);
    if (!items[i].second.empty()) text.SetStr("SortWay" + std::to_string(i), items[i].second);
  }
  return text.GetText();
}

// A single-row search condition in the Field0/Compare0/Value0 layout, with the value as raw text;
// the builder quotes it.
std::string OneRowCondition(const std::string& field, const std::string& compare,
                            const std::string& value) {
  TvoStringVar text;
  text.SetInt64("CondRowCount", 1);
  text.SetStr("Field0", field);
  text.SetStr("Compare0", compare);
  text.SetStr("Value0", value);
  return text.GetText();
}

// Used to check batch sizes (n quoted ids carry n-1 commas) and that generated SQL keeps its
// parentheses balanced.
std::size_t Count(const std::string& text, char c) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

// Only single-quoted literals separated by commas pass, with spaces and line breaks allowed around
// them. An empty text gives an empty list, but a lone space is refused.
TEST(ParsePersonIDList, TakesOnlyCommaListsOfStringLiterals) {
  struct Case {
    const char* text;
    List ids;
  };
  // A doubled quote inside a literal becomes one quote, '' is an empty id, and a comma inside
  // quotes belongs to the id.
  const Case good[] = {
      {"", {}},
      {"'00000001'", {"00000001"}},
      {" '1' ,'2',\r\n'3' ", {"1", "2", "3"}},
      {"'O''Brien',''", {"O'Brien", ""}},
      {"'a,b'", {"a,b"}},
  };
  for (const auto& c : good) EXPECT_EQ(ParsePersonIDList(c.text), c.ids) << c.text;
  // Bare numbers, dangling or missing commas, unclosed quotes, double quotes, trailing comments, N
  // prefixes, parentheses and semicolons must each raise ConditionError rather than reach SQL.
  for (const char* bad : {" ", "1,2", "'1',", ",'1'", "'1' '2'", "'1", "'1'); DROP TABLE A01; --",
                          "\"1\"", "'1'--", "N'1'", "('1')", "'1';'2'"})
    EXPECT_THROW(ParsePersonIDList(bad), ConditionError) << bad;
}

class PersonTableTest : public DemoPersonFixture {
 protected:
  void SetUp() override {
    DemoPersonFixture::SetUp();
    // The '#' prefix makes the picked-id table a temp table. Both names are derived from
    // PublicVar, so they match what the builder writes into its statements.
    table_ = PublicVar().GetTempTableName() + "VUVExRefresh";
    picked_ = "#" + PublicVar().GetTempTableName1() + "VUVExRefreshPIDs";
  }

  // Only PersonClass is set; every flag, the condition and the picked ids keep their defaults.
  TTolvarenRefreshParam Source(List classes) {
    TTolvarenRefreshParam param;
    param.PersonClass = std::move(classes);
    return param;
  }
  // Builds a fresh TPersonTable per call, so the sort text applies to this call only and nothing
  // is run against the database.
  List Statements(const TTolvarenRefreshParam& param, const std::string& sort = "") {
    return TPersonTable(catalogue_, sort).PersonTableStatements(table_, param);
  }
  // The person table in its order, after checking that DispOrder numbers it from 1.
  List Table() {
    const auto rows =
        db::QueryAll(*db_, "SELECT PersonID, DispOrder FROM " + table_ + " ORDER BY DispOrder");
    List ids;
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
      // DispOrder must run 1, 2, 3… in the read order, as the IDENTITY (1, 1) column in the
      // expected Create Table gives when rows go in through one insert.
      EXPECT_EQ(rows.rows[i].at(1).AsInteger(), static_cast<std::int64_t>(i + 1));
      ids.push_back(rows.rows[i].at(0).AsText());
    }
    return ids;
  }
  // Any DbError from the count query counts as a missing table.
  bool TableExists(const std::string& name) {
    try {
      db::QueryAll(*db_, "SELECT COUNT(*) FROM " + name);
      return true;
    } catch (const db::DbError&) {
      return false;
    }
  }
  // Prefix shared by every statement that fills the person table; the tests append the expected
  // FROM, WHERE and ORDER BY to it.
  std::string Head() const { return "Insert Into " + table_ + " (PersonID) select A01.PersonID "; }

  TRosterCatalogue catalogue_;
  std::string table_;
  std::string picked_;
};

// The default order is the unit order B0001, B0002, then DispOrder of A01. The class comes first
// only when IsVisibleOrder and IsOrderByPClass are both set.
TEST_F(PersonTableTest, ClassesInUnitOrderStatements) {
  auto param = Source({"01", "02"});
  const List start = {
      "Exec sp_CheckDropTable '" + table_ + "'",
      "Create Table " + table_ + " (PersonID varchar(10), DispOrder Int IDENTITY (1, 1) NOT Null)"};
  // The double space after 1=1 is part of the generated text; the comparison is exact.
  const std::string where = "From A01 where PClassID In ('01','02') AND 1=1  ORDER BY ";
  List expected = start;
  expected.push_back(Head() + where + "A01.B0001, A01.B0002, A01.DispOrder");
  EXPECT_EQ(Statements(param), expected);

  param.IsOrderByPClass = true;  // ignored while the order box is not offered
  EXPECT_EQ(Statements(param), expected);
  // With both flags set, A01.PClassID leads the ORDER BY.
  param.IsVisibleOrder = true;
  expected.back() = Head() + where + " A01.PClassID, A01.B0001, A01.B0002, A01.DispOrder";
  EXPECT_EQ(Statements(param), expected);

  // No class: nobody, rather than a statement the server rejects.
  EXPECT_NE(Statements(Source({})).back().find("where PClassID In ('') AND"), std::string::npos);
}

// For 250 picked ids the list has 9 statements: drop and create of the table (0-1), drop and
// create of the picked table (2-3), three inserts (4-6), the person insert (7) and a final drop
// (8).
TEST_F(PersonTableTest, PickedIdsGoInHundreds) {
  auto param = Source({"01"});
  for (int i = 1; i <= 250; ++i) param.PersonIDs.push_back(std::to_string(100000 + i));
  const List statements = Statements(param);
  ASSERT_EQ(statements.size(), 9u);
  EXPECT_EQ(statements[2], "Exec sp_CheckDropTable '" + picked_ + "'");
  EXPECT_EQ(statements[3], "Create Table " + picked_ + " (PersonID varchar(10))");
  const std::string insert =
      "Insert Into " + picked_ + " Select PersonID From A01 Where PersonID In (";
  // Inserts hold at most 100 ids each, so 250 splits into 100, 100 and 50, which is 99, 99 and 49
  // commas.
  const std::size_t sizes[] = {100, 100, 50};
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(statements[4 + s].rfind(insert, 0), 0u);
    EXPECT_EQ(Count(statements[4 + s], ','), sizes[s] - 1);
  }
  // From the end of the list towards its start.
  EXPECT_EQ(statements[4].substr(insert.size(), 17), "'100250','100249'");
  EXPECT_EQ(statements[6].substr(statements[6].size() - 9), "'100001')");
  // The picked table only narrows the class filter; order stays the unit order.
  EXPECT_EQ(statements[7], Head() +
                               "From A01 where PClassID In ('01') AND 1=1  AND A01.PersonID in "
                               "(Select PersonID from " +
                               picked_ + ") ORDER BY A01.B0001, A01.B0002, A01.DispOrder");
  // The picked table is dropped again once the person table is filled.
  EXPECT_EQ(statements[8], "Exec sp_CheckDropTable '" + picked_ + "'");
}

// A stored condition becomes a subquery aliased T999 inside IN, with the quote in x'y doubled.
TEST_F(PersonTableTest, ConditionAndSortStatements) {
  auto param = Source({"01"});
  param.Condition = OneRowCondition("A0101", "=", "x'y");
  EXPECT_EQ(Statements(param).back(),
            Head() +
                "From A01 where PClassID In ('01') AND 1=1  AND A01.PersonID IN (Select "
                "T999.PersonID From (select A01.PersonID  FROM A01  where ( (A0101 = 'x''y') )) AS "
                "T999) ORDER BY A01.B0001, A01.B0002, A01.DispOrder");
  param.IsSearchHis = true;  // every record of a history set
  param.Condition = OneRowCondition("A0405", "=", "11");
  // A condition on A0405 brings in A04 through a LEFT JOIN on PersonID.
  EXPECT_NE(Statements(param).back().find("LEFT JOIN A04 ON A01.PersonID=A04.PersonID"),
            std::string::npos);

  param.Condition.clear();
  // The direction defaults to ASC. The field ' a0405 ' is trimmed but keeps its case, unknown
  // X9999 is kept, the blank row is dropped, and A0101 may appear twice with its own direction.
  const std::string sort =
      SortText({{"A0101", ""}, {" a0405 ", "desc"}, {"X9999", "ASC"}, {"", ""}, {"A0101", "DESC"}});
  const std::string last = Statements(param, sort).back();
  EXPECT_EQ(last.substr(last.find(" where ")),
            " where PClassID In ('01') AND 1=1 ORDER BY A0101 ASC,a0405 desc,X9999 ASC,A0101 DESC");
  EXPECT_EQ(last.rfind(Head() + " FROM A01  LEFT JOIN ", 0), 0u) << last;  // A04 joined, X9999 not
  // Whatever joins and subqueries the sort adds, the statement stays balanced.
  EXPECT_EQ(Count(last, '('), Count(last, ')'));

  // With both class-order flags set, PClassID comes before the sort items.
  param.IsVisibleOrder = param.IsOrderByPClass = true;
  const std::string byClass = Statements(param, SortText({{"A0107", "ASC"}})).back();
  EXPECT_EQ(byClass,
            Head() + " FROM A01  where PClassID In ('01') AND 1=1 ORDER BY  PClassID,A0107 ASC");
  // No sort item at all: the standard order, joined over the name's set.
  EXPECT_EQ(
      Statements(param, SortText({})).back(),
      Head() +
          " FROM A01  where PClassID In ('01') AND 1=1 ORDER BY  PClassID,B0001,B0002,DispOrder");
}

// Class ids and picked ids keep their quotes doubled inside literals, and an unknown sort field is
// written in brackets. With one picked id, statement 4 is the picked insert and 5 the person
// insert.
TEST_F(PersonTableTest, UserTextsStayLiterals) {
  auto param = Source({"01') OR 1=1 --"});
  param.PersonIDs = {"x'; DROP TABLE A01; --"};
  const List statements = Statements(param, SortText({{"A0101; DROP TABLE A01", ""}}));
  EXPECT_NE(statements[4].find("In ('x''; DROP TABLE A01; --')"), std::string::npos);
  EXPECT_NE(statements[5].find("PClassID In ('01'') OR 1=1 --')"), std::string::npos);
  EXPECT_NE(statements[5].find("ORDER BY [A0101; DROP TABLE A01] ASC"), std::string::npos);

  // A sort direction or a condition that is not what the dialogs write stops the build with a
  // message; nothing is run.
  for (const auto& [condition, sort] : std::vector<std::pair<std::string, std::string>>{
           {"", SortText({{"A0101", "ASC; DROP TABLE A01"}})},
           {OneRowCondition("A0105", "=", "1 OR 1=1"), ""},
           {OneRowCondition("A0101", "= '' OR 1=1 --", "a"), ""},
           {"<~condrowcount=~1~><~field0=~A0101~><~compare0=~=~><~value0=~a<~b~>", ""},
           {"", "<~condrowcount=~1~><~fieldid0=~A0101<~sortway0=~ASC~>"},
           {"<~searchtype=~1~><~filterexpr=~1\xff~>", ""}}) {
    // Clears earlier messages so each case is checked for exactly one message of its own.
    host_->Clear();
    auto source = Source({"01"});
    source.Condition = condition;
    // The build returns false before any statement runs, so the person table is never created.
    EXPECT_FALSE(TPersonTable(catalogue_, sort).BuildPersonTable(table_, source))
        << condition << sort;
    ASSERT_EQ(host_->Messages().size(), 1u) << condition << sort;
    EXPECT_EQ(host_->Messages()[0].caption, "提示");
    EXPECT_FALSE(TableExists(table_));
  }
}

// TextTableStatements takes the host's id list as text, rewrites it without spaces, and orders
// class first. An empty list selects everyone through 1=1.
TEST_F(PersonTableTest, HostTextStatements) {
  TPersonTable builder(catalogue_, "");
  EXPECT_EQ(builder.TextTableStatements(table_, "'00000001', '0''2'").back(),
            Head() +
                "From A01 Where A01.PersonID IN ('00000001','0''2') Order by A01.PClassID, "
                "A01.B0001, A01.B0002, A01.DispOrder");
  EXPECT_EQ(
      builder.TextTableStatements(table_, "").back(),
      Head() + "From A01 Where 1=1 Order by A01.PClassID, A01.B0001, A01.B0002, A01.DispOrder");
  // A sort text replaces the whole order, class included, and the FROM is written in the sort
  // form.
  TPersonTable sorted(catalogue_, SortText({{"A0101", "DESC"}}));
  EXPECT_EQ(sorted.TextTableStatements(table_, "").back(),
            Head() + " FROM A01  Where 1=1 Order by A0101 DESC");
  EXPECT_EQ(sorted.TextTableStatements(table_, "'1'").back(),
            Head() + " FROM A01  Where A01.PersonID IN ('1')Order by A0101 DESC");
  // A sort text with no items falls back to the unit order, written without the A01. prefix.
  EXPECT_EQ(TPersonTable(catalogue_, SortText({})).TextTableStatements(table_, "").back(),
            Head() + " FROM A01  Where 1=1 Order by B0001,B0002,DispOrder");

  // A list that ParsePersonIDList refuses stops the build with one message about the person list,
  // and no table is made.
  EXPECT_FALSE(builder.BuildPersonTableFromText(table_, "'1'); DROP TABLE A01; --"));
  ASSERT_EQ(host_->Messages().size(), 1u);
  EXPECT_NE(host_->Messages()[0].text.find("人员列表"), std::string::npos);
  EXPECT_FALSE(TableExists(table_));
}

// With IsHighSearch the condition is a script run by the script engine; its matches land in a
// HighS_ table that the person insert reads.
TEST_F(PersonTableTest, ScriptConditionsRunThroughTheScriptEngine) {
  auto param = Source({"01", "03"});
  param.IsHighSearch = true;
  TPersonTable builder(catalogue_, "");
  const std::string result = "HighS_" + PublicVar().GetTempTableName() + "VUVExRefreshS";

  // A script without 查询条件 would select nobody: refused, nothing built.
  param.Condition = "Declare i Integer\ni := 1";
  EXPECT_FALSE(builder.BuildPersonTable(table_, param));
  ASSERT_EQ(host_->Messages().size(), 1u);
  EXPECT_EQ(host_->Messages()[0].text, kScriptWithoutSearch);
  EXPECT_FALSE(TableExists(table_));

  param.Condition = "查询条件 := [A01.A0107] = \"2\" And [A01.A0111] Is Not Null";
  const List statements = builder.PersonTableStatements(table_, param);
  // The result table is dropped before the script fills it.
  EXPECT_EQ(statements[2], "EXEC sp_CheckDropTable '" + result + "'");
  EXPECT_NE(
      std::find(statements.begin(), statements.end(), "EXEC sp_CheckDropTable '" + result + "'"),
      statements.end());
  // The next-to-last statement is the person insert, limited to the result table; the last
  // statement drops it.
  EXPECT_NE(statements.at(statements.size() - 2)
                .find(" AND A01.PersonID IN (SELECT PersonID FROM " + result + ")"),
            std::string::npos);
  EXPECT_EQ(statements.back(), "Exec sp_CheckDropTable '" + result + "'");

  // The script build selects the same persons as the equivalent plain SQL, and leaves no result
  // table behind.
  EXPECT_TRUE(builder.BuildPersonTable(table_, param));
  EXPECT_EQ(Table(), Ids("SELECT PersonID FROM A01 WHERE PClassID IN ('01','03') AND A0107 = '2' "
                         "AND A0111 IS NOT NULL ORDER BY B0001, B0002, DispOrder"));
  EXPECT_FALSE(Table().empty());
  EXPECT_FALSE(TableExists(result));

  // For a script, items it uses are appended after the existing ones (B0110 stays first); a true
  // last argument replaces the list.
  List items{"B0110"};
  builder.CollectConditionItemIDs(param.Condition, true, items, false);
  EXPECT_EQ(items, (List{"B0110", "A0107", "A0111"}));
  builder.CollectConditionItemIDs("  ", true, items, true);  // a blank script uses nothing
  EXPECT_TRUE(items.empty());
}

TEST_F(PersonTableTest, ConditionItemsOfASearchText) {
  TPersonTable builder(catalogue_, "");
  List items = {"B0110", "A0101"};
  // For a search text the merged list comes back in case-insensitive order, keeping each id's case
  // (a0107 stays lower case).
  builder.CollectConditionItemIDs(OneRowCondition("a0107", "=", "1"), false, items, false);
  EXPECT_EQ(items, (List{"A0101", "a0107", "B0110"}));
  builder.CollectConditionItemIDs(OneRowCondition("A0405", "=", "1"), false, items, true);
  EXPECT_EQ(items, (List{"A0405"}));
}

// Fields() returns the same object on every call and holds items that are not built yet. The QX
// lists have as many entries as the originals.
TEST_F(PersonTableTest, CatalogueObjectsAreBuiltOnceAndCopied) {
  TvoFields& fields = catalogue_.Fields();
  EXPECT_EQ(&fields, &catalogue_.Fields());
  ASSERT_NE(fields.FindByID("A0905"), nullptr);  // unbuilt items too
  EXPECT_EQ(catalogue_.QXFields().Count(), static_cast<std::size_t>(fields.Count()));
  EXPECT_EQ(catalogue_.QXTables().Count(), static_cast<std::size_t>(catalogue_.Tables().Count()));
  EXPECT_EQ(catalogue_.Tables().GetUnitSetIDs(), (List{"B01", "B05"}));
}

// ---- Built on the embedded database ----

TEST_F(PersonTableTest, ClassesInUnitOrder) {
  // Run for real, the class build matches plain SQL ordered by unit order.
  ASSERT_TRUE(TPersonTable(catalogue_, "").BuildPersonTable(table_, Source({"01", "03"})));
  EXPECT_EQ(Table(), Ids("SELECT PersonID FROM A01 WHERE PClassID IN ('01','03') ORDER BY B0001, "
                         "B0002, DispOrder"));
}

// 250 picked ids plus a duplicate and an unknown id: each picked person of the chosen classes
// appears once, in unit order.
TEST_F(PersonTableTest, PickedPersonsOfTheChosenClassesOnce) {
  auto param = Source({"01", "02"});
  const List all = Ids("SELECT PersonID FROM A01 ORDER BY PersonID");
  for (std::size_t i = 0; i < 250; ++i) param.PersonIDs.push_back(all[i]);
  param.PersonIDs.push_back(all[3]);      // picked twice
  param.PersonIDs.push_back("99999999");  // no such person
  ASSERT_TRUE(TPersonTable(catalogue_, "").BuildPersonTable(table_, param));
  const std::set<std::string> picked(all.begin(), all.begin() + 250);
  List expected;
  for (const auto& id : Ids("SELECT PersonID FROM A01 WHERE PClassID IN ('01','02') ORDER BY "
                            "B0001, B0002, DispOrder"))
    if (picked.contains(id)) expected.push_back(id);
  // More than 150 matches means the result depends on more than one batch of 100.
  EXPECT_GT(expected.size(), 150u);
  EXPECT_EQ(Table(), expected);
  EXPECT_FALSE(TableExists(picked_));
}

TEST_F(PersonTableTest, StoredConditionAndSortOrder) {
  auto param = Source({"01", "02"});
  param.Condition = OneRowCondition("A0107", "=", "1");
  ASSERT_TRUE(
      TPersonTable(catalogue_, SortText({{"A0177", "DESC"}})).BuildPersonTable(table_, param));
  EXPECT_EQ(Table(), Ids("SELECT PersonID FROM A01 WHERE PClassID IN ('01','02') AND A0107 = '1' "
                         "ORDER BY A0177 DESC"));
  // A history item sorts by the latest record.
  param.Condition = OneRowCondition("A0405", "=", "11");  // 研究生 as the latest education
  ASSERT_TRUE(TPersonTable(catalogue_, SortText({{"A0405", ""}})).BuildPersonTable(table_, param));
  const List table = Table();
  EXPECT_FALSE(table.empty());
  // Several history records per person must not repeat anyone in the table.
  EXPECT_EQ(std::set<std::string>(table.begin(), table.end()).size(), table.size());
}

// After LoadPrivilege for demo, the build keeps exactly the operator's visible persons, fewer than
// all persons_. binary_search needs VisiblePersons sorted.
TEST_F(PersonTableTest, RightsLimitTheOperatorsPersons) {
  ASSERT_TRUE(LoadPrivilege(*db_, "demo"));
  ASSERT_TRUE(TPersonTable(catalogue_, "").BuildPersonTable(table_, Source({"01", "02", "03"})));
  const List visible = VisiblePersons();
  const List table = Table();
  EXPECT_FALSE(table.empty());
  EXPECT_LT(table.size(), static_cast<std::size_t>(persons_));
  for (const auto& id : table)
    EXPECT_TRUE(std::binary_search(visible.begin(), visible.end(), id)) << id;
  EXPECT_EQ(table.size(), visible.size());
}

// A host list is taken as given, not limited by rights. The unknown 'x' adds nobody, and the
// result is reordered class first.
TEST_F(PersonTableTest, HostTextFillsExactlyItsPersons) {
  ASSERT_TRUE(LoadPrivilege(*db_, "demo"));
  const List all = Ids("SELECT PersonID FROM A01 ORDER BY PersonID");
  TPersonTable builder(catalogue_, "");
  // The last person is in a unit the demo operator does not see: the host's list is not filtered.
  ASSERT_TRUE(
      builder.BuildPersonTableFromText(table_, "'" + all.back() + "','" + all[0] + "','x'"));
  EXPECT_EQ(Table(), Ids("SELECT PersonID FROM A01 WHERE PersonID IN ('" + all.back() + "','" +
                         all[0] + "') ORDER BY PClassID, B0001, B0002, DispOrder"));
  // An empty source: every person, class first.
  ASSERT_TRUE(builder.BuildPersonTableFromText(table_, ""));
  EXPECT_EQ(Table(), Ids("SELECT PersonID FROM A01 ORDER BY PClassID, B0001, B0002, DispOrder"));
}

}  // namespace
}  // namespace tolvaren
