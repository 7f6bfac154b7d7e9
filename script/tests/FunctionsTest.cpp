/*
 * Checks the built-in function catalogue that FunctionList returns, and the SQL each function's
 * translator writes. TypeLetter and Signature turn a catalogue row into a short type string, so
 * one table can pin every name, description and signature at once. The lookup tests cover
 * case-insensitive names, exact descriptions and which rows have no translator. A separate
 * THRFunctionList instance exercises the registration rules. kSqlCases drives TranslatorSql, which
 * also requires every translated function to appear in it, except OperationDate, whose output
 * depends on the clock and is tested under ClientClock with a fixed time and zone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/seams/SysInfo.h"
#include "platform/Error.h"
#include "script/lang/HRException.h"
#include "script/lang/HRFuncDefine.h"
#include "script/lang/HRFunctionList.h"
#include "script/tests/ScriptTestSupport.h"
#include "testsupport/CallScope.h"

namespace tolvaren {
namespace {

using testing::ErrorOf;
using testing::Raised;

// Maps the token types used in signatures to short codes: ttField is "It" and ttIgnore is "*". Any
// other type falls back to its TokenTypeName, so an unexpected type still shows up readably in a
// failed comparison.
std::string_view TypeLetter(THRTokenType type) {
  switch (type) {
    case ttString:
      return "S";
    case ttInteger:
      return "I";
    case ttFloat:
      return "F";
    case ttDate:
      return "D";
    case ttBoolean:
      return "B";
    case ttField:
      return "It";
    case ttIgnore:
      return "*";
    default:
      return TokenTypeName(type);
  }
}

// "S,I,I:S": the parameter types, then the result type or "#" and the argument it comes from.
std::string Signature(const THRFunctionItem& item) {
  std::string out;
  for (std::size_t i = 0; i < item.ParamTypes.size(); ++i) {
    if (i > 0) out += ",";
    out += TypeLetter(item.ParamTypes[i]);
  }
  out += ":";
  // A result tied to an argument prints "#" and that argument's index instead of a type letter, so
  // Get gives "It,I,I:#0" and SelectEx gives "It,*,B,S:#1".
  if (item.HasResultParam()) {
    out += "#" + std::to_string(item.ResultFromParam);
  } else {
    out += TypeLetter(item.ResultType);
  }
  return out;
}

// Every function with its Chinese name and its types.
TEST(HRFunctions, CatalogueRows) {
  struct Row {
    const char* name;
    const char* description;
    const char* signature;
  };
  // Rows with an empty description are compared against an empty Description. The table has to
  // name every function, because the count check below compares its size with the list.
  const Row rows[] = {
      {"Trim", "删左右空格", "S:S"},
      {"LTrim", "删左空格", "S:S"},
      {"RTrim", "去右空格", "S:S"},
      {"SubStr", "取子串", "S,I,I:S"},
      {"LeftStr", "取左串", "S,I:S"},
      {"RightStr", "取右串", "S,I:S"},
      {"Char", "字符", "I:S"},
      {"FindStr", "寻找字符串", "S,S:I"},
      {"FindStrEx", "高级查找字符串", "S,S,I:I"},
      {"LenStr", "取字符数", "S:I"},
      {"DataLength", "取字节数", "S:I"},
      {"LowerStr", "到小写", "S:S"},
      {"UpperStr", "到大写", "S:S"},
      {"ReplaceStr", "替换字符串", "S,S,S:S"},
      {"RepeatStr", "复制字符串", "S,I:S"},
      {"ReverseStr", "颠倒字符串", "S:S"},
      {"DeleteStr", "删除字符串", "S,I,I:S"},
      {"InsertStr", "插入字符串", "S,I,S:S"},
      {"StuffStr", "删除再插入字符串", "S,I,I,S:S"},
      {"BeginStr", "前导字符串", "S,I,S:S"},
      {"EndStr", "后导字符串", "S,I,S:S"},
      {"Str", "数字转字符", "F:S"},
      {"StrEx", "高级数字转字符", "F,I,I:S"},
      {"IIF", "判断数字", "B,F,F:F"},
      {"IIFDate", "判断日期", "B,D,D:D"},
      {"IIFStr", "判断字符", "B,S,S:S"},
      {"StrToFloat", "字符转数字", "S:F"},
      {"StrToDate", "字符转日期", "S:D"},
      {"StrToInt", "字符转整数", "S:I"},
      {"DateToStr", "日期转字符", "D:S"},
      {"IntToStr", "整数转字符", "I:S"},
      {"FloatToStr", "数字转字符", "F:S"},
      {"CodeToName", "代码转名称", "S,S:S"},
      {"NameToCode", "名称转代码", "S,S:S"},
      {"GetCodeID", "取代码类", "It:S"},
      {"GetItemType", "取指标类型", "It:S"},
      {"GetItemLen", "取指标长度", "It:I"},
      {"GetItemDecimal", "取指标小数位数", "It:I"},
      {"Int", "取整", "F:I"},
      {"Round", "四舍五入", "F:I"},
      {"RoundEx", "高级四舍五入", "F,I:F"},
      {"RoundSQ", "三舍七入", "F:F"},
      {"RoundYuan", "逢分进元", "F:I"},
      {"RoundJiao", "逢分进角", "F:F"},
      {"GetMax", "取较大数字", "F,F:F"},
      {"GetMaxDate", "取较大日期", "D,D:D"},
      {"GetMin", "取较小数字", "F,F:F"},
      {"GetMinDate", "取较小日期", "D,D:D"},
      {"Random", "取随机数", ":F"},
      {"ABS", "取绝对值", "F:F"},
      {"ACOS", "", "F:F"},
      {"ASIN", "", "F:F"},
      {"ATAN", "", "F:F"},
      {"COS", "", "F:F"},
      {"COT", "", "F:F"},
      {"DEGREES", "", "F:F"},
      {"LOG", "", "F:F"},
      {"LOG10", "", "F:F"},
      {"RADIANS", "", "F:F"},
      {"SIGN", "", "F:F"},
      {"SIN", "", "F:F"},
      {"SQUARE", "", "F:F"},
      {"SQRT", "", "F:F"},
      {"TAN", "", "F:F"},
      {"ATN2", "", "F,F:F"},
      {"EXP", "取指数值", "F:F"},
      {"PI", "", ":F"},
      {"POWER", "", "F,F:F"},
      {"IsNumeric", "是否数字", "S:I"},
      {"IsDate", "是否日期", "S:I"},
      {"GetDate", "取今天", ":D"},
      {"Day", "取日", "D:I"},
      {"Month", "取月", "D:I"},
      {"Year", "取年", "D:I"},
      {"DateAdd", "添加日期", "S,I,D:D"},
      {"DateDiff", "比较日期", "S,D,D:I"},
      {"DatePart", "取部分日期", "S,D:I"},
      {"Age", "取年龄", "D:I"},
      {"AgeMonth", "取到月年龄", "D:I"},
      {"AgeWork", "取工龄", "D:I"},
      {"OperationDate", "取业务日期", ":D"},
      {"SysField", "", "S:S"},
      {"PersonClass", "取人员库指标", ":S"},
      {"Get", "取记录", "It,I,I:#0"},
      {"GetEx", "高级取记录", "It,I,I,B:#0"},
      {"Select", "统计记录", "It,B,S:#0"},
      {"SelectEx", "高级统计记录", "It,*,B,S:#1"},
      {"SelectCount", "统计记录数", "It,B:I"},
      {"Sum", "统计数据和", "F,B:F"},
      {"SumCurr", "统计当前数据和", "F,B:F"},
      {"Avg", "统计数据平均值", "F,B:F"},
      {"AvgCurr", "统计当前数据平均值", "F,B:F"},
      {"Min", "统计数据最小值", "F,B:F"},
      {"MinCurr", "统计当前数据最小值", "F,B:F"},
      {"Max", "统计数据最大值", "F,B:F"},
      {"MaxCurr", "统计当前数据最大值", "F,B:F"},
      {"Count", "统计数据总数", "It,B:I"},
      {"CountCurr", "统计当前数据总数", "It,B:I"},
      {"Where", "符合条件", "B:B"},
      {"BatAddRecord", "批量追加", "S:S"},
      {"BatCopyRecord", "批量复制", "S:S"},
      {"EnsureTableData", "确保表格有数据", "S:S"},
      {"CurrentPerson", "当前人员", ":S"},
      {"ChangePersonDB", "改变人员库", "S:S"},
      {"DataTableName", "数据表名称", ":S"},

  };
  const THRFunctionList& list = FunctionList();
  // Comparing counts catches a function added to the catalogue without a row here, which the
  // per-row Find alone would never see.
  EXPECT_EQ(list.Count(), std::size(rows));
  for (const Row& row : rows) {
    const THRFunctionItem* item = list.Find(row.name);
    // ASSERT rather than EXPECT, because item is dereferenced on the next lines.
    ASSERT_NE(item, nullptr) << row.name;
    EXPECT_EQ(item->Name, row.name);
    EXPECT_EQ(item->Description, row.description) << row.name;
    EXPECT_EQ(Signature(*item), row.signature) << row.name;
    // ParamCount is stored apart from ParamTypes, so each row is checked for the two to agree.
    EXPECT_EQ(item->ParamCount, static_cast<int>(item->ParamTypes.size())) << row.name;
  }
}

TEST(HRFunctions, LookupByNameAndDescription) {
  const THRFunctionList& list = FunctionList();
  // Names without case, descriptions exactly.
  for (const char* word : {"Year", "year", "YEAR", "取年"}) {
    ASSERT_NE(list.Find(word), nullptr) << word;
    EXPECT_EQ(list.Find(word)->Name, "Year") << word;
  }
  // A trailing space or an extra letter defeats the match: descriptions compare byte for byte, and
  // names compare whole, not by prefix.
  EXPECT_EQ(list.Find("取年 "), nullptr);
  EXPECT_EQ(list.Find("Yearx"), nullptr);
  EXPECT_EQ(list.Find(""), nullptr);  // rows without description do not answer an empty word
  // A missing name is reported by IndexOfFunction as -1 rather than raised.
  EXPECT_EQ(list.IndexOfFunction("nothing"), -1);
  // Two rows share "数字转字符": the first in name order answers.
  EXPECT_EQ(list.Find("数字转字符")->Name, "FloatToStr");
  // Record lookups keep the default result type; an argument gives the real one.
  EXPECT_EQ(list.Find("Get")->ResultType, tttString);
  EXPECT_EQ(list.Find("SelectEx")->ResultType, tttString);
  // -1 in ResultFromParam means no argument decides the result, so HasResultParam is false and
  // Signature prints Year's own type letter ("D:I").
  EXPECT_EQ(list.Find("Year")->ResultFromParam, -1);
  // The generator writes the SQL of exactly these.
  std::set<std::string> generated;
  // An empty Translator marks a function whose SQL the generator writes itself. The set must match
  // exactly, so giving one of these a translator, or removing one from another function, fails
  // here.
  for (std::size_t i = 0; i < list.Count(); ++i)
    if (!list.Items(i).Translator) generated.insert(list.Items(i).Name);
  const std::set<std::string> expected = {"Get",
                                          "GetEx",
                                          "Select",
                                          "SelectEx",
                                          "SelectCount",
                                          "Sum",
                                          "SumCurr",
                                          "Avg",
                                          "AvgCurr",
                                          "Min",
                                          "MinCurr",
                                          "Max",
                                          "MaxCurr",
                                          "Count",
                                          "CountCurr",
                                          "Where",
                                          "BatAddRecord",
                                          "BatCopyRecord",
                                          "EnsureTableData",
                                          "CurrentPerson",
                                          "ChangePersonDB",
                                          "DataTableName"};
  EXPECT_EQ(generated, expected);
}

TEST(HRFunctionList, Registration) {
  THRFunctionList list;
  // Add and AddOrFind reject any name that is not an identifier: a Chinese word, a leading digit
  // or an empty string. Each raises FunctionNameInvalid with line -1.
  EXPECT_EQ(ErrorOf([&] { list.Add("取年", 1, ttInteger); }),
            Raised(HRErrorMessage(HRError::FunctionNameInvalid, {"取年"}), -1));
  EXPECT_EQ(ErrorOf([&] { list.AddOrFind("1st", 0); }),
            Raised(HRErrorMessage(HRError::FunctionNameInvalid, {"1st"}), -1));
  EXPECT_EQ(ErrorOf([&] { list.AddOrFind("", 0); }),
            Raised(HRErrorMessage(HRError::FunctionNameInvalid, {""}), -1));
  // Failed registrations leave no row behind.
  EXPECT_EQ(list.Count(), 0u);

  THRFunctionItem& first = list.Add("Zeta", 2, ttFloat);
  first.Description = "泽塔";
  first.ParamTypes = {ttFloat, ttFloat};
  first.ResultFromParam = 1;
  list.Add("alpha", 0, ttDate);
  ASSERT_EQ(list.Count(), 2u);
  // Name order ignores case: "alpha" sorts before "Zeta" even though 'Z' (90) comes before 'a'
  // (97) in byte order.
  EXPECT_EQ(list.Items(0).Name, "alpha");  // kept in name order
  // The same name in another case reuses the row: name, count and result type are reset,
  // the parameter list is cut to the new count, the rest stays.
  THRFunctionItem& again = list.AddOrFind("ZETA", 1);
  // The address check shows that AddOrFind hands back the row already in the list, not a new one.
  EXPECT_EQ(&again, &first);
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(again.Name, "ZETA");
  EXPECT_EQ(again.ParamCount, 1);
  EXPECT_EQ(again.ParamTypes, std::vector<THRTokenType>{ttFloat});
  EXPECT_EQ(again.ResultType, tttString);
  EXPECT_EQ(again.Description, "泽塔");
  EXPECT_EQ(again.ResultFromParam, 1);
  // The kept description still finds the reused row, now named "ZETA".
  EXPECT_EQ(list.Find("泽塔"), &again);
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
}

// One translator call: the function as named in the catalogue, the arguments as already rendered
// SQL fragments, and the exact expected SQL, leading and trailing spaces included.
struct SqlCase {
  const char* function;
  std::vector<std::string> args;
  const char* sql;
};

// Every translator with sample arguments as the generator renders them.
const SqlCase kSqlCases[] = {
    {"Trim", {"'a b'"}, " LTrim(RTrim('a b')) "},
    {"LTrim", {"s"}, " LTrim(s) "},
    {"RTrim", {"s"}, " RTrim(s) "},
    {"SubStr", {"s", "1", "2"}, " SubString(s,1,2) "},
    {"LeftStr", {"s", "2"}, " Left(s,2) "},
    {"RightStr", {"s", "2"}, " Right(s,2) "},
    {"Char", {"65"}, " Char(65) "},
    {"FindStr", {"'b'", "s"}, " CHARINDEX('b',s) "},
    {"FindStrEx", {"'b'", "s", "2"}, " CHARINDEX('b',s,2) "},
    {"LenStr", {"s"}, " Len(s) "},
    {"DataLength", {"s"}, " DataLength(s) "},
    {"LowerStr", {"s"}, " Lower(s) "},
    {"UpperStr", {"s"}, " Upper(s) "},
    {"ReplaceStr", {"s", "'a'", "'b'"}, " Replace(s,'a','b') "},
    {"RepeatStr", {"'-'", "3"}, " Replicate('-',3) "},
    {"ReverseStr", {"s"}, " Reverse(s) "},
    {"DeleteStr", {"s", "2", "3"}, " Stuff(s,2,3,'') "},
    {"InsertStr", {"s", "2", "'ab'"}, " Stuff(s,2,0,'ab')"},
    {"StuffStr", {"s", "2", "3", "'ab'"}, " Stuff(s,2,3,'ab') "},
    {"BeginStr",
     {"s", "5", "'0'"},
     " (CASE WHEN Len(s)<5 then Right(REPLICATE('0',5)+s,5) ELSE Right(s, 5) END) "},
    // Compound arguments next to an operator go in brackets.
    {"BeginStr",
     {"A01.A0101 + 'x'", "n - 1", "'0'"},
     " (CASE WHEN Len(A01.A0101 + 'x')<(n - 1) then Right(REPLICATE('0',n - 1)+(A01.A0101 + "
     "'x'),n - 1) ELSE Right(A01.A0101 + 'x', n - 1) END) "},
    {"EndStr",
     {"s", "5", "' '"},
     " (CASE WHEN Len(s)<5 then Left(s+REPLICATE(' ',5),5) ELSE Left(s, 5) END) "},
    {"EndStr",
     {" LTrim(s) ", "PRE_n", "'*'"},
     " (CASE WHEN Len( LTrim(s) )<PRE_n then Left( LTrim(s) +REPLICATE('*',PRE_n),PRE_n) ELSE "
     "Left( LTrim(s) , PRE_n) END) "},
    {"Str", {"f"}, " Convert(varchar(50),f) "},
    {"StrEx", {"f", "10", "2"}, " Str(f,10,2) "},
    {"IIF", {"x > 1", "1", "2.5"}, " Case When x > 1 Then 1 Else 2.5 End "},
    {"IIFDate", {"1=1", "'2002-10-01'", "d"}, " Case When 1=1 Then '2002-10-01' Else d End "},
    {"IIFStr", {"PRE_b = 1", "'是'", "'否'"}, " Case When PRE_b = 1 Then '是' Else '否' End "},
    {"StrToFloat", {"s"}, " Convert(Float, s,102) "},
    {"StrToDate", {"s"}, " Convert(DateTime, s,102) "},
    {"StrToInt", {"s"}, " Convert(Integer, s, 102) "},
    {"DateToStr", {"d"}, " Convert(varchar(50), d, 102) "},
    {"IntToStr", {"i"}, " Convert(varchar(50), Convert(Int,i,102), 102) "},
    {"FloatToStr", {"f"}, " Convert(varchar(50), f) "},
    {"CodeToName", {"'AX'", "A01.A0107"}, " Dbo.QX_CodeItemIDToName('AX',A01.A0107) "},
    {"NameToCode", {"'AX'", "'男'"}, " Dbo.QX_CodeItemNameToID('AX','男') "},
    {"GetCodeID", {"[A01.A0107]"}, " Dbo.QX_GetCodeID('[A01.A0107]') "},
    {"GetItemType", {"[A01.A0107]"}, " Dbo.QX_GetItemType('[A01.A0107]') "},
    {"GetItemLen", {"[A01.A0101]"}, " Dbo.QX_GetItemLen('[A01.A0101]') "},
    {"GetItemDecimal", {"[A01.A0114]"}, " Dbo.QX_GetItemDecimal('[A01.A0114]') "},
    {"GetItemDecimal", {"[A01.O'K]"}, " Dbo.QX_GetItemDecimal('[A01.O''K]') "},
    {"Int", {"f"}, " FLOOR(f) "},
    // The nudge takes the argument's sign: Round(-2.5) is -3 as Round(2.5) is 3.
    {"Round", {"f"}, " Round((f)+SIGN(f)*0.00000000000005,0) "},
    {"Round", {"a - b"}, " Round((a - b)+SIGN(a - b)*0.00000000000005,0) "},
    {"RoundEx", {"f", "2"}, " Round((f)+SIGN(f)*0.00000000000005,2) "},
    {"RoundSQ",
     {"f"},
     "Case When ABS(f- Convert(Int,f,102))<0.3 Then  Convert(Int,f,102) When ABS(f- "
     "Convert(Int,f,102)) >=0.7 then  Convert(Int,f,102)+SIGN(f)  Else  "
     "Convert(Int,f,102)+SIGN(f)*0.5 End "},
    {"RoundSQ",
     {"a * b"},
     "Case When ABS((a * b)- Convert(Int,a * b,102))<0.3 Then  Convert(Int,a * b,102) When "
     "ABS((a * b)- Convert(Int,a * b,102)) >=0.7 then  Convert(Int,a * b,102)+SIGN(a * b)  Else  "
     "Convert(Int,a * b,102)+SIGN(a * b)*0.5 End "},
    {"RoundYuan",
     {"f"},
     "Case When ABS(f- Convert(Int,f,102))>=0.01 Then  Convert(Int,f,102)+SIGN(f)  Else  "
     "Convert(Int,f,102) End "},
    {"RoundJiao", {"f"}, " SIGN(f)*CEILING(Convert(Int, ABS(f)*100,102)/10.0)/10.0 "},
    {"GetMax", {"a", "b"}, " Case When a>b Then a Else b End "},
    {"GetMax", {"x - 1", "Round(y)"}, " Case When (x - 1)>Round(y) Then x - 1 Else Round(y) End "},
    {"GetMaxDate",
     {"d", "'2002-10-01'"},
     " Case When d>'2002-10-01' Then d Else '2002-10-01' End "},
    {"GetMin", {"a", "-1"}, " Case When a>(-1) Then -1 Else a End "},
    {"GetMinDate", {"d", "e"}, " Case When d>e Then e Else d End "},
    {"Random", {}, " Rand() "},
    {"ABS", {"f"}, " ABS(f) "},
    {"ACOS", {"f"}, " ACOS(f) "},
    {"ASIN", {"f"}, " ASIN(f) "},
    {"ATAN", {"f"}, " ATAN(f) "},
    {"COS", {"f"}, " COS(f) "},
    {"COT", {"f"}, " COT(f) "},
    {"DEGREES", {"f"}, " DEGREES(f) "},
    {"LOG", {"f"}, " LOG(f) "},
    {"LOG10", {"f"}, " LOG10(f) "},
    {"RADIANS", {"f"}, " RADIANS(f) "},
    {"SIGN", {"f"}, " SIGN(f) "},
    {"SIN", {"f"}, " SIN(f) "},
    {"SQUARE", {"f"}, " SQUARE(f) "},
    {"SQRT", {"f"}, " SQRT(f) "},
    {"TAN", {"f"}, " TAN(f) "},
    {"ATN2", {"y", "x"}, " ATN2(y,x) "},
    {"EXP", {"f"}, " EXP(f) "},
    {"PI", {}, " PI() "},
    {"POWER", {"f", "2"}, " POWER(f,2) "},
    {"IsNumeric", {"s"}, " IsNumeric(s) "},
    {"IsDate", {"s"}, " IsDate(s) "},
    {"GetDate", {}, " GetDate() "},
    {"Day", {"d"}, " IsNull(Day(d),0) "},
    {"Month", {"d"}, " IsNull(Month(d),0) "},
    {"Year", {"d"}, " IsNull(Year(d),0) "},
    {"Age",
     {"d"},
     " IsNull(Convert(Int,((Year(GetDate())-Year(d))*10000.0+(Month(GetDate())-Month(d))*100.0+"
     "Day(GetDate())-Day(d))/10000.0,102),0) "},
    {"AgeMonth",
     {"d"},
     " IsNull(Convert(Int,((Year(GetDate())-Year(d))*100.0+Month(GetDate())-Month(d))/100.0,102),"
     "0) "},
    {"AgeWork", {"d"}, " IsNull(Year(GetDate())-Year(d)+1,0) "},
    {"SysField", {"'A01.A0101 + ''x'''"}, " A01.A0101 + 'x' "},
    {"SysField", {"PRE_s"}, " PRE_s "},
    {"SysField", {"'A01.' + 'A0101'"}, " 'A01.' + 'A0101' "},
    {"PersonClass", {}, " A01.PClassID "},
    // Date units; the unit arrives as a quoted literal.
    {"DateAdd", {"'年'", "1", "d"}, " DateAdd(Year,1,d) "},
    {"DateAdd", {"'月'", "-2", "d"}, " DateAdd(Month,-2,d) "},
    {"DateAdd", {"'日'", "3", "d"}, " DateAdd(Day,3,d) "},
    {"DateAdd", {"'季'", "1", "d"}, " DateAdd(quarter,1,d) "},
    {"DateAdd", {"'周'", "1", "d"}, " DateAdd(Week,1,d) "},
    {"DateAdd", {"'天'", "1", "d"}, " DateAdd(dayofyear,1,d) "},
    {"DateAdd", {"' 季 '", "1", "d"}, " DateAdd(quarter,1,d) "},
    // Units DateAdd does not know give the date itself, never an error.
    {"DateAdd", {"'到月年'", "1", "d"}, " d "},
    {"DateAdd", {"'星期'", "1", "d"}, " d "},
    {"DateAdd", {"'Year'", "1", "d"}, " d "},
    {"DateAdd", {"PRE_u", "1", "d"}, " d "},
    {"DateDiff", {"'年'", "b", "c"}, " IsNull(DateDiff(Year,b,c),0) "},
    {"DateDiff", {"'月'", "b", "c"}, " IsNull(DateDiff(Month,b,c),0) "},
    {"DateDiff", {"'日'", "b", "c"}, " IsNull(DateDiff(Day,b,c),0) "},
    {"DateDiff", {"'季'", "b", "c"}, " IsNull(DateDiff(quarter,b,c),0) "},
    {"DateDiff", {"'周'", "b", "c"}, " IsNull(DateDiff(Week,b,c),0) "},
    {"DateDiff", {"'天'", "b", "c"}, " IsNull(DateDiff(dayofyear,b,c),0) "},
    {"DateDiff",
     {"'到月年'", "b", "c"},
     " IsNull(Convert(Int,((-Year(b)+Year(c))*100.0+-Month(b)+Month(c))/100.0,102),0) "},
    {"DateDiff",
     {"'到日年'", "b", "c"},
     " IsNull(Convert(Int,((-Year(b)+Year(c))*10000.0+(-Month(b)+Month(c))*100.0+-day(b)+day(c))"
     "/10000.0,102),0) "},
    {"DateDiff", {"'星期'", "b", "c"}, " 0 "},
    {"DateDiff", {"'x'", "b", "c"}, " 0 "},
    {"DatePart", {"'年'", "b"}, " IsNull(DatePart(Year,b),0) "},
    {"DatePart", {"'月'", "b"}, " IsNull(DatePart(Month,b),0) "},
    {"DatePart", {"'日'", "b"}, " IsNull(DatePart(Day,b),0) "},
    {"DatePart", {"'季'", "b"}, " IsNull(DatePart(quarter,b),0) "},
    {"DatePart", {"'周'", "b"}, " IsNull(DatePart(Week,b),0) "},
    {"DatePart", {"'天'", "b"}, " IsNull(DatePart(dayofyear,b),0) "},
    {"DatePart",
     {"'星期'", "b"},
     " IsNull(Case DatePart(Weekday,b)-1 When 0 Then 7 Else DatePart(Weekday,b)-1 End,0) "},
    {"DatePart", {"'到日年'", "b"}, " 0 "},
    {"DatePart", {"''", "b"}, " 0 "},
};

// Runs every kSqlCases row through its translator, and the expected texts fix each formula
// exactly. For example, RoundSQ sends 2.2 to 2, 2.8 to 3 and 2.5 to 2.5, because ABS(f -
// Convert(Int,f)) is 0.2, 0.8 and 0.5 against the 0.3 and 0.7 bounds.
TEST(HRFunctions, TranslatorSql) {
  const THRFunctionList& list = FunctionList();
  std::set<std::string> covered;
  for (const SqlCase& c : kSqlCases) {
    const THRFunctionItem* item = list.Find(c.function);
    ASSERT_NE(item, nullptr) << c.function;
    // ASSERT stops at a row that has no translator, because calling Translate on such a row
    // throws, as the Get case in TranslateChecksItsInput shows.
    ASSERT_TRUE(item->Translator) << c.function;
    // Arguments are spliced in as given. In Age, whole years come from packed date differences:
    // born 1990-06-15 with today 2003-01-09 gives 13*10000 - 5*100 - 6 = 129494, then /10000 =
    // 12.9494, which Convert(Int) truncates to 12. RoundJiao rounds up to the next tenth: 1.23
    // gives 123, then 12.3, CEILING 13, and finally 1.3.
    EXPECT_EQ(item->Translate(c.args), c.sql) << c.function;
    // Coverage is keyed by the catalogue's Name, not by the spelling used in the case.
    covered.insert(item->Name);
  }
  // Every function with a translator is in the table; OperationDate needs a fixed clock (below).
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const THRFunctionItem& item = list.Items(i);
    if (item.Translator && item.Name != "OperationDate")
      EXPECT_TRUE(covered.count(item.Name)) << item.Name;
  }
}

// Translate checks the argument count before building any SQL: Round given no arguments raises
// ParamCount naming the expected count 1, with line -1. Get has no translator, so calling
// Translate on it throws Error instead of returning text.
TEST(HRFunctions, TranslateChecksItsInput) {
  const THRFunctionList& list = FunctionList();
  EXPECT_EQ(ErrorOf([&] { list.Find("Round")->Translate({}); }),
            Raised(HRErrorMessage(HRError::ParamCount, {"Round", "1"}), -1));
  EXPECT_THROW(list.Find("Get")->Translate({"[A01.A0101]", "1", "1"}), Error);
}

// Reduces a date unit argument to its bare text. Values of at most two code page 936 bytes, such
// as '', ' and 年, come back unchanged. Longer ones lose their first and last character whatever
// those are, and are then trimmed, which is why PRE_u becomes RE_ and matches no unit in DateAdd.
TEST(HRFunctions, DateUnitText) {
  EXPECT_EQ(DateUnitText("'年'"), "年");
  EXPECT_EQ(DateUnitText("' 到日年  '"), "到日年");
  EXPECT_EQ(DateUnitText("年"), "年");  // two bytes in code page 936: taken as it is
  EXPECT_EQ(DateUnitText("''"), "''");
  EXPECT_EQ(DateUnitText("'"), "'");
  EXPECT_EQ(DateUnitText(""), "");
  EXPECT_EQ(DateUnitText("PRE_u"), "RE_");
  EXPECT_EQ(DateUnitText("'季"), "");
}

// Sets the clock and the time zone for one test.
class ClientClock {
 public:
  // The FixedSysInfo answers the current time while the CallScope lives. Any existing TZ is saved,
  // TZ is set to UTC0, and tzset makes the C library reread it before any local-time conversion.
  explicit ClientClock(std::chrono::system_clock::time_point now) {
    auto info = std::make_shared<FixedSysInfo>();
    info->now = now;
    call_ = std::make_unique<testsupport::CallScope>(info, nullptr);
    if (const char* tz = std::getenv("TZ")) zone_ = tz;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  // Releases the call scope first, then puts TZ back as it was, unsetting it when it had no value.
  // tzset runs again so that later tests see the original zone.
  ~ClientClock() {
    call_.reset();
    if (zone_) {
      setenv("TZ", zone_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // A copy would run the restoring destructor a second time.
  ClientClock(const ClientClock&) = delete;
  ClientClock& operator=(const ClientClock&) = delete;

 private:
  std::unique_ptr<testsupport::CallScope> call_;
  // Empty when TZ was unset, so the destructor unsets TZ rather than setting it to an empty
  // string.
  std::optional<std::string> zone_;
};

TEST(HRFunctions, OperationDateIsTheClientsDate) {
  using namespace std::chrono;
  // 23:59 UTC is one minute before midnight, so the expected date holds only when the date is read
  // in the UTC0 zone set by ClientClock. The result is a quoted yyyy-mm-dd literal.
  ClientClock clock(sys_days{year{2003} / 1 / 9} + hours{23} + minutes{59});
  EXPECT_EQ(FunctionList().Find("取业务日期")->Translate({}), "'2003-01-09'");
}

}  // namespace
}  // namespace tolvaren
