#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/catalogue/VoFields.h"
#include "foundation/texts/StringVar.h"
#include "foundation/utils/Function.h"
#include "roster/sql/ConditionError.h"
#include "roster/sql/SearchCond.h"
#include "roster/tests/PersonTableFixture.h"

namespace tolvaren {
namespace {

struct Row {
  std::string field;
  std::string compare;
  std::string value;
  int flag = 0;
  std::string relative;  // empty: not written (reads "and")
};

// A condition text as the search dialogs write it.
std::string ConditionText(const std::vector<Row>& rows, int searchType = 0,
                          const std::string& filterExpr = "") {
  TvoStringVar text;
  text.SetInt64("SearchType", searchType);
  if (!filterExpr.empty()) text.SetStr("FilterExpr", filterExpr);
  text.SetInt64("CondRowCount", static_cast<std::int64_t>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string n = std::to_string(i);
    text.SetStr("Field" + n, rows[i].field);
    text.SetStr("Compare" + n, rows[i].compare);
    text.SetStr("Value" + n, rows[i].value);
    text.SetInt64("Flag" + n, rows[i].flag);
    if (!rows[i].relative.empty()) text.SetStr("Relative" + n, rows[i].relative);
  }
  return text.GetText();
}

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

// One row in expression mode: its predicate and the persons it selects.
struct Form {
  Row row;
  const char* sql;
  const char* persons;
  bool dialect;  // runs only with the server's meaning (functions, dates, '' against numbers)
};

const Form kForms[] = {
    {{"A0105", "<", "100"}, "(A0105 < 100 OR A0105 is null)", "P3,P4", false},
    {{"A0105", "<", ""}, "(1=2)", "", false},
    {{"A0105", ">=", "900"}, "(A0105 >= 900)", "P1,P2", false},
    {{"A0105", "=", " 1.5e3 "}, "(A0105 = 1.5e3)", "", false},
    {{"A0105", ">=", ""}, "(A0105 is null OR A0105 >= '')", "P1,P2,P3,P4,P5,P6", true},
    {{"A0101", "=", "李四"}, "(A0101 = '李四')", "P2", false},
    {{"A0101", "like", "三"}, "(A0101 like '%三%')", "P1", false},
    {{"A0101", " like ", "王%"}, "(A0101  like  '王%')", "P3", false},
    {{"A0101", "=", "O'Brien"}, "(A0101 = 'O''Brien')", "P5", false},
    {{"A0101", ">", ""}, "(A0101 > '')", "P1,P2,P3,P4,P5,P6", false},
    {{"A0101", "<=", "李四"}, "(A0101 <= '李四' OR A0101 is null)", "P2,P5", true},
    {{"A0107", "=", "1"}, "(A0107 = '1')", "P1,P3,P6", false},
    {{"A0107", "=", "女"}, "(dbo.QX_CodeItemIDToName('AX',A0107) = '女')", "P2,P4", true},
    {{"A0107", "<>", "1"}, "(A0107 <> '1' OR A0107 is null)", "P2,P4,P5", false},
    {{"A0107", "<>", ""}, "(A0107 is not null AND A0107 <> '')", "P1,P2,P3,P4,P6", false},
    {{"A0107", "=", ""}, "(A0107 is null OR A0107 = '')", "P5", false},
    {{"A0107", "<", ""}, "(1=2)", "", false},
    {{"A0111", ">=", "2002-10"},
     "((((Year(A0111)=2002 and Month(A0111)>=10) or (Year(A0111)>2002))))",
     "P4",
     true},
    {{"A0111", "<", "2002-10"},
     "((((Year(A0111)=2002 and Month(A0111)<10) or (Year(A0111)<2002)) or (A0111 is null)))",
     "P1,P2,P3,P5,P6",
     true},
    {{"A0111", "=", "1980-10"}, "(((Year(A0111)=1980 and Month(A0111)=10)))", "P3", true},
    {{"A0111", "<", "1975-12"},
     "((((Year(A0111)=1975 and Month(A0111)<12) or (Year(A0111)<1975)) or (A0111 is null)))",
     "P1,P2,P5",
     true},
    {{"A0111", "<>", "2002-10"},
     "((((Year(A0111)=2002 and Month(A0111)<>10) or (Year(A0111)<>2002) or A0111 is null) or "
     "(A0111 is null)))",
     "P1,P2,P3,P5,P6",
     true},
    {{"A0111", "<", "1975"}, "(((Year(A0111)<1975) or (A0111 is null)))", "P1,P5", true},
    {{"A0111", "like", "2002"}, "(((Year(A0111)=2002)))", "P4,P6", true},
    {{"A0111", "=", "????-10"}, "(((Month(A0111)=10)))", "P3,P4", true},
    {{"A0111", "=", "????-??-30"}, "(((Day(A0111)=30)))", "P6", true},
    {{"A0111", "<>", "????-10-06"},
     "((((Month(A0111)=10 and Day(A0111)<>06) or Month(A0111)<>10 or A0111 is null) or "
     "(A0111 is null)))",
     "P1,P2,P4,P5,P6",
     true},
    {{"A0111", ">=", "????-10-06"},
     "((((Month(A0111)=10 and Day(A0111)>=06) or Month(A0111)>10)))",
     "P3,P4",
     true},
    {{"A0111", "=", "????-01-02"}, "(((Month(A0111)=01 and Day(A0111)=02)))", "P1", true},
    {{"A0111", ">=", "1980-10-06"}, "(((A0111>='1980-10-06')))", "P3,P4,P6", false},
    {{"A0111", ">", "数字开始日期"}, "((A0111>'2002-10-01'))", "P4", false},
    {{"A0111", "<", "数字截止日期"},
     "((A0111<'2002-10-01' or (A0111 is null)))",
     "P1,P2,P3,P5,P6",
     false},
    {{"A0111", ">=", "30", 8}, "(((Year(GetDate())-Year(A0111)>=30)))", "P1", true},
    {{"A0111", "=", "28", 9}, "(((Year(GetDate())-Year(A0111)+1=28)))", "P2", true},
    {{"A0111", ">=", "22", 10},
     "(((FLOOR((Year(GetDate())*12+Month(GetDate())-Month(A0111) - Year(A0111)*12)/12.0)>=22)))",
     "P1,P2,P3",
     true},
    {{"A0111", "=", "当年"}, "(((Year(A0111)=Year(GetDate()))))", "P4,P6", true},
    {{"A0111", "=", "当月"},
     "(((Year(A0111)=Year(GetDate()) and month(A0111)=month(GetDate()))))",
     "P4",
     true},
    {{"A0405", "=", "本科"}, "(A0405 = '本科')", "P1,P3", false},
    {{"B0110", "=", "总部"}, "(B0110 = '总部')", "P1,P2,P5,P6", false},
};

class ConditionSqlTest : public PersonDbFixture {
 protected:
  void SetUp() override {
    PersonDbFixture::SetUp();
    FunManger().OtherFun.LoadFields(fields_, true, true, true, true);
  }

  // The persons a condition text selects, in id order.
  std::string Persons(const std::string& text, bool searchHistory = false) {
    return Join(Ids(ConditionTextToPersonSQL(text, fields_, true, searchHistory) +
                    " ORDER BY A01.PersonID"));
  }

  TvoFields fields_;
};

TEST_F(ConditionSqlTest, EachFormGivesItsSqlText) {
  for (const auto& form : kForms) {
    TSearchCond cond(fields_, MakeDateTime(2002, 10, 1));
    cond.LoadConditionText(ConditionText({form.row}, 1, "1"));
    EXPECT_EQ(cond.ConditionRowToSQL(1), form.sql)
        << form.row.field << " " << form.row.compare << " " << form.row.value;
  }
}

TEST_F(ConditionSqlTest, FormsSelectTheirPersons) {
  for (const auto& form : kForms) {
    if (form.dialect) continue;
    EXPECT_EQ(Persons(ConditionText({form.row}, 1, "1")), form.persons) << form.sql;
  }
}

TEST_F(ConditionSqlTest, FormsNeedingTheServersMeaningSelectTheirPersons) {
  for (const auto& form : kForms) {
    if (!form.dialect) continue;
    EXPECT_EQ(Persons(ConditionText({form.row}, 1, "1")), form.persons) << form.sql;
  }
}

TEST_F(ConditionSqlTest, ExpressionCombinesRowsByNumber) {
  const std::vector<Row> rows = {
      {"A0105", ">=", "900"}, {"A0101", "=", "王五"}, {"A0107", "=", "2"}};
  const std::string r1 = "(A0105 >= 900)", r2 = "(A0101 = '王五')", r3 = "(A0107 = '2')";
  struct Case {
    const char* expr;
    std::string where;
    const char* persons;
  };
  const Case cases[] = {
      {"1且(2或3)", "( " + r1 + "  and ( " + r2 + "  or  " + r3 + " ))", "P2"},
      {"1或2", "( " + r1 + "  or  " + r2 + " )", "P1,P2,P3"},
      // Words and rows that do not exist are dropped; the blanks around tokens are not part of
      // them.
      {" 2 或 x 或 7 或 3 ", "( " + r2 + "  or  or  or  " + r3 + " )", ""},
      {"(1)", "(( " + r1 + " ))", "P1,P2"},
  };
  for (const auto& c : cases) {
    const std::string text = ConditionText(rows, 1, c.expr);
    EXPECT_EQ(ConditionTextToWhere(text, fields_), c.where) << c.expr;
    if (std::string(c.persons).size()) EXPECT_EQ(Persons(text), c.persons) << c.expr;
  }
  // A full-width bracket is no separator: the token "（1" goes with row 1, leaving no row at all.
  EXPECT_THROW(ConditionTextToWhere(ConditionText(rows, 1, "（1"), fields_), ConditionError);
  EXPECT_THROW(ConditionTextToWhere(ConditionText(rows, 1, ""), fields_), ConditionError);
}

TEST_F(ConditionSqlTest, SequentialRowsJoinByTheirConnectives) {
  const std::vector<Row> rows = {{"A0105", ">=", "900", 0, "or"},
                                 {"A0101", "=", "王五", 0, "or"},
                                 {"A0107", "=", "女"}};  // code name: compared as stored
  const std::string text = ConditionText(rows);
  EXPECT_EQ(ConditionTextToWhere(text, fields_),
            "( (A0105 >= 900)  or (A0101 = '王五')  and (A0107 = '女') )");
  EXPECT_EQ(Persons(ConditionText({rows[0], rows[1]})), "P1,P2,P3");
  EXPECT_EQ(Persons(text), "P1,P2");  // "and" binds first: 女 is no stored code

  // An item missing from the catalogue leaves a lone blank, and its connective stays.
  EXPECT_EQ(
      ConditionTextToWhere(ConditionText({{"X9999", "=", "1"}, {"A0101", "=", "a"}}), fields_),
      "(  and (A0101 = 'a') )");
}

TEST_F(ConditionSqlTest, EmptyConditionsSelectEveryone) {
  for (const std::string text : {std::string(), std::string("  "), ConditionText({})}) {
    EXPECT_EQ(ConditionTextToWhere(text, fields_), "");
    const std::string sql = ConditionTextToPersonSQL(text, fields_, true, false);
    EXPECT_EQ(sql, "select A01.PersonID  FROM A01  where 1=1");
    EXPECT_EQ(Ids(sql).size(), 6u);
  }
  EXPECT_EQ(ConditionTextToWhere(ConditionText({}, 1), fields_), "");
  EXPECT_EQ(ConditionTextToPersonSQL("", fields_, false, false),
            "select A01.*  FROM A01  where 1=1");
}

TEST_F(ConditionSqlTest, PersonStatementJoinsTheItemsSetsLatestOrWhole) {
  const std::string text = ConditionText({{"A0405", "=", "高中"}, {"B0110", "=", "总部"}});
  const std::string latest = ConditionTextToPersonSQL(text, fields_, true, false);
  EXPECT_EQ(latest.rfind("select A01.PersonID  FROM (A01  LEFT JOIN ", 0), 0u) << latest;
  EXPECT_NE(latest.find(" LEFT JOIN B01 ON A01.B0001=B01.UnitID "), std::string::npos);
  EXPECT_EQ(latest.substr(latest.find(" where ")),
            " where ( (A0405 = '高中')  and (B0110 = '总部') )");
  EXPECT_EQ(Persons(text), "");          // P1's latest record is 本科
  EXPECT_EQ(Persons(text, true), "P1");  // the whole history holds 高中
  EXPECT_EQ(UnitSetIDs(), (std::vector<std::string>{"B01"}));
}

TEST_F(ConditionSqlTest, UserTextsNeverLeaveTheirLiterals) {
  const std::string hostile = "x'; DROP TABLE A01; --";
  struct Case {
    Row row;
    const char* sql;
  };
  const Case quoted[] = {
      {{"A0101", "=", hostile}, "(A0101 = 'x''; DROP TABLE A01; --')"},
      {{"A0101", "like", hostile}, "(A0101 like '%x''; DROP TABLE A01; --%')"},
      {{"A0101", " like ", "/* '' */"}, "(A0101  like  '/* '''' */')"},
      {{"A0107", "<>", "女'--"},
       "(dbo.QX_CodeItemIDToName('AX',A0107) <> '女''--' OR A0107 is null)"},
  };
  for (const auto& c : quoted) {
    TSearchCond cond(fields_);
    cond.LoadConditionText(ConditionText({c.row}, 1, "1"));
    EXPECT_EQ(cond.ConditionRowToSQL(1), c.sql);
  }
  EXPECT_EQ(Persons(ConditionText({{"A0101", "=", hostile}}, 1, "1")), "");

  const std::vector<Row> refused = {
      {"A0105", "=", "1; DROP TABLE A01"},
      {"A0105", "<", "1 --"},
      {"A0105", "=", "0x10"},
      {"A0105", "=", "1/*"},
      {"A0101", "= 1 OR 1=1 --", "a"},
      {"A0101", "=;", "a"},
      {"A0101", "", "a"},
      {"A0107", "in", ""},
      {"A0111", "=", "2002-10'--"},
      {"A0111", "=", "2002-13"},
      {"A0111", ">=", "30 or 1=1", 8},
      {"A0111", "=", "20021001"},
      {"A0111", "=", "1980-10-06' or '1'='1"},
  };
  for (const auto& row : refused) {
    EXPECT_THROW(ConditionTextToWhere(ConditionText({row}, 1, "1"), fields_), ConditionError)
        << row.compare << " " << row.value;
    EXPECT_THROW(ConditionTextToWhere(ConditionText({row}), fields_), ConditionError)
        << row.compare << " " << row.value;
  }
  // Connectives come from the known two; the first row's is never used.
  const Row bad = {"A0101", "=", "a", 0, "or 1=1; --"};
  EXPECT_NO_THROW(ConditionTextToWhere(ConditionText({bad}), fields_));
  EXPECT_THROW(ConditionTextToWhere(ConditionText({{"A0101", "=", "b"}, bad}), fields_),
               ConditionError);
  EXPECT_EQ(ConditionTextToWhere(
                ConditionText({{"A0101", "=", "b"}, {"A0101", "=", "c", 0, " OR "}}), fields_),
            "( (A0101 = 'b')  or (A0101 = 'c') )");
  // An item code that is no catalogue code never reaches the statement.
  EXPECT_EQ(ConditionTextToWhere(ConditionText({{"A0101;--", "=", "a"}}, 1, "1"), fields_), "(  )");
  // The tables are all still there.
  EXPECT_EQ(Ids("SELECT COUNT(*) FROM A01"), (std::vector<std::string>{"6"}));
}

TEST_F(ConditionSqlTest, TextsThatCouldNotBeStoredAreRefused) {
  // "<~" inside a value: the text would read differently from what the dialog meant.
  const std::string text =
      "<~searchtype=~0~><~condrowcount=~1~><~field0=~A0101~><~compare0=~=~>"
      "<~value0=~a<~x~>";
  EXPECT_NE(CheckStoredText(text, "查询条件"), "");
  // Also behind a stray "<~" that looks like the start of a parameter.
  std::string stray = text;
  stray.insert(stray.find("<~value0"), "<~x~>");
  EXPECT_NE(CheckStoredText(stray, "查询条件"), "");
  // And inside a damaged parameter whose key comes again after it: Compare0 reads "=", Value0
  // reads "x<~y<~compare0=~=".
  EXPECT_THROW(ConditionTextToWhere("<~searchtype=~0~><~condrowcount=~1~><~field0=~A0101~>"
                                    "<~compare0=~=<~value0=~x<~y<~compare0=~=~>",
                                    fields_),
               ConditionError);
  EXPECT_EQ(CheckStoredText(ConditionText({{"A0101", "=", "a~b<c>"}}), "查询条件"), "");
  try {
    ConditionTextToWhere(text, fields_);
    FAIL() << "no error";
  } catch (const ConditionError& error) {
    EXPECT_NE(std::string(error.what()).find("<~ 或 ~>"), std::string::npos) << error.what();
  }
  TvoStringVar huge;
  huge.SetInt64("CondRowCount", 2000000000);
  EXPECT_THROW(ConditionTextToWhere(huge.GetText(), fields_), ConditionError);
}

TEST_F(ConditionSqlTest, ConditionFieldIDsAreSortedOnce) {
  std::vector<std::string> list = {"B0110"};
  GetConditionFieldIDs(
      ConditionText(
          {{"a0101", "=", "1"}, {" ", "=", "1"}, {"A0105", "=", "1"}, {"A0101", "=", "2"}}),
      list, false);
  EXPECT_EQ(list, (std::vector<std::string>{"A0101", "A0105", "B0110"}));
  GetConditionFieldIDs(ConditionText({{"A0405", "=", "1"}}), list, true);
  EXPECT_EQ(list, (std::vector<std::string>{"A0405"}));
}

TEST_F(ConditionSqlTest, StartAndEndDatesAreTodayFromTheSessionClock) {
  TSearchCond cond(fields_);
  EXPECT_EQ(DateToStr(cond.StartDate), "2002-10-01");
  EXPECT_EQ(DateToStr(cond.EndDate), "2002-10-01");
  // A date form the dialogs never write is refused rather than left as "()".
  EXPECT_THROW(cond.DateConditionToSQL(*fields_.FindByID("A0111"), "=", "soon", 0), ConditionError);
  EXPECT_EQ(cond.DateConditionToSQL(*fields_.FindByID("A0101"), "=", "2002", 0), "");
}

}  // namespace
}  // namespace tolvaren
