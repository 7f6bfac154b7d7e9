#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "foundation/seams/SysInfo.h"
#include "foundation/tests/SuiteDbFixture.h"
#include "platform/db/dialect/DateTime.h"
#include "platform/db/dialect/Session.h"
#include "platform/db/dialect/Values.h"
#include "script/calc/VoStringCalc.h"
#include "testsupport/CallScope.h"

namespace tolvaren {
namespace {

std::string Calc(std::string_view expression) {
  TvoStringCalc calc;
  return calc.Calculate(expression);
}

std::string ErrorOf(std::string_view expression) {
  try {
    Calc(expression);
  } catch (const CalcError& e) {
    return e.what();
  }
  return "(no error)";
}

struct Case {
  const char* formula;
  const char* sql;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(Calc(c.formula), c.sql) << c.formula;
}

TEST(Calc, EveryBuiltInFunctionGivesItsSqlText) {
  ExpectCases({
      {"Year(A0107)", "Year(A0107)"},
      {"Year()", "Year(GetDate())"},
      {"Month(d)", "Month(d)"},
      {"Month()", "Month(GetDate())"},
      {"Day(d)", "Day(d)"},
      {"Day()", "Day(GetDate())"},
      {"ToDay()", "GetDate()"},
      {"ToDay(x,y)", "GetDate()"},
      {"Years(a,b)",
       "CONVERT(INT,Year(a)+Month(a)*0.01+Day(a)*0.0001-Year(b)-Month(b)*0.01-Day(b)*0.0001 ,102)"},
      {"Months(a,b)", "DateDiff(mm,a,b)"},
      {"Days(a,b)", "DateDiff(dd,a,b)"},
      {"Age(d)",
       "CONVERT(INT,Year(GetDate())+Month(GetDate())*0.01+Day(GetDate())*0.0001-Year(d)-Month(d)"
       "*0.01-Day(d)*0.0001 ,102)"},
      {"WorkAge(d)", "Year(GetDate())-Year(d)+1"},
      {"DateAdd(年,1,d)", "DateAdd(Year,1,d)"},
      {"DateAdd( 季 ,2,d)", "DateAdd(quarter,2,d)"},
      {"DateAdd(月,-3,d)", "DateAdd(Month,-3,d)"},
      {"DateAdd(日,n,d)", "DateAdd(Day,n,d)"},
      {"DateDiff(月,a,b)", "DateDIFF(Month,a,b)"},
      {"DateDiff( wk ,a,b)", "DateDIFF(wk,a,b)"},
      {"Len(a)", "Len(a)"},
      {"Str(x)", "Convert(varchar(50),x)"},
      {"Str(x,10)", "Convert(varchar(50),x)"},
      {"Str(x,10,2)", "LTrim(RTrim(Str(x,10,2)))"},
      {"Lower(a)", "Lower(a)"},
      {"Upper(a)", "Upper(a)"},
      {"LTrim(a)", "LTrim(a)"},
      {"RTrim(a)", "RTrim(a)"},
      {"Trim(a)", "LTRim(RTrim(a))"},
      {"Left(a,2)", "Left(a,2)"},
      {"Right(a,2)", "Right(a,2)"},
      {"SubStr(a,2,3)", "SubString(a,2,3)"},
      {"Replace(a,'x','y')", "Replace(a,'x','y')"},
      {"PreStr(A0101,5,0)",
       "(CASE WHEN Len(IsNull(A0101,''))<=5 then Left('00000',5-Len(IsNull(A0101,'') ))"
       "+isnull(A0101 ,'') ELSE Right(A0101, 5) END)"},
      {"PreStr(a,0,x)",
       "(CASE WHEN Len(IsNull(a,''))<=0 then Left('',0-Len(IsNull(a,'') ))+isnull(a ,'') "
       "ELSE Right(a, 0) END)"},
      {"Int(x)", "CONVERT(INT,x,102)"},
      {"Round(x,2)", "Round(x,2)"},
      {"Mod(x+1,3)", "(x+1)-(3)*FLOOR((x+1)/(3))"},
      {"IIF(a>1,'y','n')", "(CASE WHEN a>1 THEN 'y' ELSE 'n' END)"},
      {"Convert(x,Int)", "CONVERT(Int,x,102)"},
      // Dates (a bare date item, a date call) keep style 102; numbers go without it.
      {"Convert(x, string)", "CONVERT(VarChar(150),x,102)"},
      {"Convert(ToDay(),String)", "CONVERT(VarChar(150),GetDate(),102)"},
      {"Convert(DateAdd(年,1,d),String)", "CONVERT(VarChar(150),DateAdd(Year,1,d),102)"},
      {"Convert(IsNull(A0105,0),String)", "CONVERT(VarChar(150),IsNull(A0105,0))"},
      {"Convert(x*12,String)", "CONVERT(VarChar(150),x*12)"},
      {"Convert(6145.4,String)", "CONVERT(VarChar(150),6145.4)"},
      {"Convert(x,DATE)", "CONVERT(DateTime,x,102)"},
      {"Convert(x,Number)", "CONVERT(Float,x,102)"},
      {"FenToYuan(x)",
       "(CASE WHEN (x)>CONVERT(INT,x,102) THEN CONVERT(INT,x,102)+1 ELSE CONVERT(INT,x,102) END)"},
      {"JiaoToYuan(x)",
       "(CASE WHEN (x)>=CONVERT(int,x,102)+0.1 THEN CONVERT(INT,x,102)+1 "
       "ELSE CONVERT(INT,x,102) END)"},
      {"IF(a=1)'x' ElseIf(a=2)'y' ELSE 'z' END",
       " CASE WHEN a=1 THEN 'x'  WHEN a=2 THEN 'y' ELSE 'z' END"},
      {"Distinct(A0101)",
       "(A01.PersonID in (select Personid from A01 where A0101 in (select A0101 from A01 "
       "group by A0101 having count(*)=1)))"},
      {"Distinct( a01.A0101 )",
       "(A01.PersonID in (select Personid from A01 where A0101 in (select A0101 from A01 "
       "group by A0101 having count(*)=1)))"},
      {"Distinct(A04.A0405)",
       "(A01.PersonID in (Select A04.PersonID from A01,A04 where A01.PersonId=A04.PersonID and "
       "A04.DispOrder=(Select Max(DispOrder) from A04 U where A04.PersonID=U.PersonID) and "
       "A04.A0405 in (Select A0405 from A01,A04 where A01.PersonId=A04.PersonID and "
       "A04.DispOrder=(Select Max(DispOrder) from A04 U where A04.PersonID=U.PersonID ) "
       "group by A04.A0405 having Count(*)=1)) )"},
      {"CodeIDToName('AX',A0107)", "dbo.QX_CodeItemIDToName('AX',A0107)"},
      {"CodeToName('AX',A0107)", "dbo.QX_CodeItemIDToName('AX',A0107)"},
  });
}

// The texts above, run: a rewrite that keeps the value passes, a wrong value fails. The
// boundaries are where a translation goes wrong (a day short of a whole year, quarter ends,
// the sign of a modulo, a fen or a jiao over a whole yuan).
class CalcOnDatabase : public SuiteDbFixture {};

TEST_F(CalcOnDatabase, BuiltInFunctionsGiveTheServersValues) {
  db_->Dialect().SetClock([] { return *db::dialect::ParseDate("2002-10-01 10:00:00"); });
  struct Value {
    const char* formula;
    const char* value;
  };
  const Value cases[] = {
      {"Year('2002-10-05')", "2002"},
      {"Month()", "10"},
      {"Years('2002-06-14','1970-06-15')", "31"},
      {"Years('2002-06-15','1970-06-15')", "32"},
      {"Age('1970-10-01')", "32"},
      {"Age('1970-10-02')", "31"},
      {"WorkAge('1990-12-31')", "13"},
      {"Months('2002-01-31','2002-03-01')", "2"},
      {"Days('2002-02-27','2002-03-01')", "2"},
      {"DateAdd(月,-3,'2002-05-31')", "2002-02-28"},
      {"DateAdd(季,1,'2002-11-30')", "2003-02-28"},
      {"DateDiff(季,'2002-03-31','2002-04-01')", "1"},
      {"DateDiff(季,'2002-01-01','2002-03-31')", "0"},
      {"Str(12.5)", "12.5"},
      {"Str(3.14159,10,2)", "3.14"},
      {"Trim('  a  ')", "a"},
      {"SubStr('abcdef',2,3)", "bcd"},
      {"PreStr('12',5,0)", "00012"},
      {"PreStr('1234567',5,0)", "34567"},
      {"Int(12.7)", "12"},
      {"Int(-12.7)", "-12"},
      {"Mod(7,3)", "1"},
      {"Mod(-7,3)", "-1"},  // integers divide toward zero on the server
      {"Mod(7.5,2)", "1.5"},
      {"IIF(2>1,'y','n')", "y"},
      {"IF(2=1)'x' ElseIf(2=2)'y' ELSE 'z' END", "y"},
      {"FenToYuan(12.01)", "13"},
      {"FenToYuan(12)", "12"},
      {"JiaoToYuan(12.05)", "12"},
      {"JiaoToYuan(12.1)", "13"},
      {"Convert('12',Int)+1", "13"},
  };
  for (const Value& c : cases) {
    const std::string sql = "SELECT " + Calc(c.formula);
    db::DbValue value;
    try {
      const auto rows = db::QueryAll(*db_, sql).rows;
      ASSERT_EQ(rows.size(), 1u) << sql;
      value = rows[0][0];
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.formula << ": " << e.what() << "\n" << sql;
      continue;
    }
    // Numbers by value (12 and 12.0 are one), texts as they stand ("00012" is no 12).
    const auto expected = db::dialect::TextToFloat(c.value);
    if ((value.IsInteger() || value.IsFloat()) && expected) {
      EXPECT_DOUBLE_EQ(value.AsFloat(), *expected) << c.formula << "\n" << sql;
    } else {
      EXPECT_EQ(value.IsNull() ? "NULL" : value.AsText(), c.value) << c.formula << "\n" << sql;
    }
  }
}

// The client's business date, in the desktop's time zone, never a placeholder.
TEST(Calc, OperationDateIsTheClientDate) {
  const char* oldZone = std::getenv("TZ");
  const std::optional<std::string> savedZone =
      oldZone ? std::optional<std::string>(oldZone) : std::nullopt;
  setenv("TZ", "UTC-8", 1);  // eight hours east of UTC
  tzset();
  auto info = std::make_shared<FixedSysInfo>();
  info->now = std::chrono::sys_days{std::chrono::year{2002} / 10 / 1} + std::chrono::hours{17};
  {
    const testsupport::CallScope call(info, nullptr);
    EXPECT_EQ(Calc("OperationDate()"), "'2002-10-02'");
    EXPECT_EQ(Calc("A0105<OperationDate(x)"), "A0105<'2002-10-02'");
  }
  if (savedZone) {
    setenv("TZ", savedZone->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(Calc, RecognitionAndArgumentSplitting) {
  ExpectCases({
      // Without case, emitted in the table's spelling.
      {"year(A0107)", "Year(A0107)"},
      {"CONVERT(x,int)", "CONVERT(Int,x,102)"},
      // A blank before "(" is no call.
      {"Year (d)", "Year (d)"},
      // The longest name wins, with no word boundary before it.
      {"Days(a,b)+Day(c)", "DateDiff(dd,a,b)+Day(c)"},
      {"MyDays(a,b)", "MyDateDiff(dd,a,b)"},
      {"IIF(IF(x)1 END=1,2,3)", "(CASE WHEN  CASE WHEN x THEN 1 END=1 THEN 2 ELSE 3 END)"},
      // Inside out.
      {"Left(Trim(a),2)", "Left(LTRim(RTrim(a)),2)"},
      {"Mod(Mod(a,b),c)", "((a)-(b)*FLOOR((a)/(b)))-(c)*FLOOR(((a)-(b)*FLOOR((a)/(b)))/(c))"},
      // A comma in a quoted literal splits: Replace sees a, "'", "'" (and a fourth it ignores).
      {"Replace(a,',','')", "Replace(a,',')"},
      // A missing closing bracket takes the rest.
      {"Len(a+b", "Len(a+b)"},
      // Leading blanks go, blanks before a comma stay, trailing blanks of the last go.
      {"Left( a , 2 )", "Left(a ,2)"},
      {"Year( )", "Year(GetDate())"},
      {"Left(\r\n\ta,\t2\r\n)", "Left(a,2)"},  // line breaks and tabs trim as blanks
      // A trailing comma stays in the one argument; two commas make an empty one.
      {"Len(a,)", "Len(a,)"},
      {"SubStr(a,,3)", "SubString(a,,3)"},
      // Brackets nest inside arguments.
      {"Left((a,b),1)", "Left((a,b),1)"},
      // Everything else is copied as it stands, Chinese text included.
      {"'年龄：'+Str(x)+'岁' // Year", "'年龄：'+Convert(varchar(50),x)+'岁' // Year"},
      {"", ""},
  });
}

TEST(Calc, FaultsRaise) {
  EXPECT_EQ(ErrorOf("DateAdd(周,1,d)"), "DateAdd 函数 参数错误");
  EXPECT_EQ(ErrorOf("Convert(x,bool)"), "Convert 函数 格式错误");
  EXPECT_EQ(ErrorOf("PreStr(a,1001,0)"), "PreStr 函数 长度不能超过 1000");
  EXPECT_THROW(Calc("PreStr(a,1001,0)"), CalcLimitError);
  // Age names its date three times: twenty nested calls would expand to gigabytes.
  std::string nested = "d";
  for (int i = 0; i < 20; ++i) {
    nested = "Age(" + nested + ")";
    if (i == 4) EXPECT_NO_THROW(Calc(nested)) << nested;
  }
  EXPECT_THROW(Calc(nested), CalcLimitError);
  EXPECT_EQ(ErrorOf(nested), "公式展开后超过 1048576 个字符");
  EXPECT_NE(Calc("PreStr(a,1000,0)").find("Left('" + std::string(1000, '0') + "',1000-"),
            std::string::npos);
  EXPECT_NE(ErrorOf("PreStr(a,five,0)"), "(no error)");
  EXPECT_NE(ErrorOf("PreStr(a,5 ,0)"), "(no error)");  // the blank before the comma stays
  // A translator that reads an argument the call did not supply.
  for (const char* formula : {"Left(a)", "Years(a)", "IIF(a,b)", "Str()", "Len()", "Mod(a)"}) {
    EXPECT_NE(ErrorOf(formula), "(no error)") << formula;
  }
  // Deep nesting is refused, not a stack overflow.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "Len(";
  EXPECT_NE(ErrorOf(deep), "(no error)");
}

// Any text expands or raises CalcError; nothing else escapes and nothing hangs.
TEST(Calc, RandomTextsExpandOrRaise) {
  const char* pieces[] = {"Year(",    "Mod(", "PreStr(", "Distinct(", "IF(",  "Str(",
                          "DateAdd(", "(",    ")",       ",",         " ",    "a",
                          "A04.",     "'",    "3",       "年",        "\r\n", "Days"};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = random() % 24; i > 0; --i) text += pieces[pick(random)];
    try {
      Calc(text);
    } catch (const CalcError&) {
    }
  }
}

TEST(Calc, FunctionCollection) {
  TvoStringCalc calc;
  TFunction& twice = calc.Functions.Add();
  twice.SetName("Twice");
  twice.OnCalculate = [](TvoStringCalc&, const CalcOperands& operands, std::string& value) {
    value = operands.at(0) + "*2";
  };
  calc.Functions.Add().SetName("Nothing");  // no handler: the number 0
  TFunction& year = calc.Functions.Add();
  year.SetName("YEAR");  // overrides the built-in Year
  year.OnCalculate = [](TvoStringCalc&, const CalcOperands& operands, std::string& value) {
    value = "DatePart(yy," + operands.at(0) + ")";
  };
  EXPECT_EQ(calc.Calculate("twice(Len(a))+Nothing()"), "Len(a)*2+0");
  EXPECT_EQ(calc.Calculate("Year(d)+Month(d)"), "DatePart(yy,d)+Month(d)");

  // Names are unique without case; the failed rename keeps the old name.
  EXPECT_THROW(calc.Functions.Items(1).SetName("TWICE"), CalcError);
  EXPECT_EQ(calc.Functions.Items(1).Name(), "Nothing");
  EXPECT_NO_THROW(twice.SetName("twice"));

  try {
    calc.CallFunction("Missing", {});
    ADD_FAILURE() << "no error";
  } catch (const CalcError& e) {
    EXPECT_STREQ(e.what(), "");
  }

  calc.Functions.DefaultCalculate = false;
  EXPECT_EQ(calc.Calculate("Len(a)+twice(b)+Year(c)"), "Len(a)+b*2+DatePart(yy,c)");
  EXPECT_THROW(calc.CallFunction("Len", {"a"}), CalcError);
}

TEST(Calc, BuiltInNamesAreTheTableInOrder) {
  const auto names = TvoStringCalc::BuiltInNames();
  ASSERT_EQ(names.size(), 36u);
  EXPECT_EQ(names.front(), "Year");
  EXPECT_EQ(names.back(), "CodeToName");
  // Each is recognised as a call: translated, or refused by its translator.
  TvoStringCalc calc;
  for (std::string_view name : names) {
    // Written in lower case, so that even a call kept as it stands comes back changed.
    std::string call = std::string(name) + "(a,b,c)";
    for (char& ch : call) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    try {
      EXPECT_NE(calc.Calculate(call), call);
    } catch (const CalcError&) {
    }
  }
}

}  // namespace
}  // namespace tolvaren
