/*
 * Checks the helpers around the script language: HRError messages with their token and line, the
 * catalogue of error texts, identifier rules, numeric type promotion, boolean text, splitting of
 * item references, and the aggregate function names. Each test calls a free function directly and
 * compares its output with fixed text.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "script/lang/HRException.h"
#include "script/lang/HRUtils.h"
#include "script/tests/ScriptTestSupport.h"

namespace tolvaren {
namespace {

using testing::ErrorOf;

TEST(HRException, MessageCarriesTokenAndLine) {
  // The message is the text, then a full-width colon and the token when one is given, then a blank
  // line and the line number. Without a token, no colon appears, and the text's own trailing space
  // is kept.
  EXPECT_EQ(ErrorOf([] { RaiseHRError(3, "缺少语句 Then ", "x"); }),
            "缺少语句 Then ：x\r\n\r\n位于第 3 行");
  EXPECT_EQ(ErrorOf([] { RaiseHRError(-1, "程序语句错误"); }), "程序语句错误\r\n\r\n位于第 -1 行");
}

// Every id has its text; the formatted ones take their arguments in order.
TEST(HRException, ErrorTexts) {
  std::set<int> ids;
  for (HRError id : kHRErrors) {
    EXPECT_FALSE(HRErrorText(id).empty()) << static_cast<int>(id);
    EXPECT_TRUE(ids.insert(static_cast<int>(id)).second);
  }
  // kHRErrors must hold exactly 28 distinct ids, each with a non-empty text, so adding an id means
  // updating this count.
  EXPECT_EQ(ids.size(), 28u);
  struct Case {
    HRError id;
    std::initializer_list<std::string_view> args;
    const char* message;
  };
  const Case cases[] = {
      {HRError::ParamCount, {"Sum", "2"}, "函数 Sum 的参数个数不正确，应该为 2 个参数"},
      {HRError::ExecCallSyntax,
       {"BatAddRecord", "BatAddRecord"},
       "函数 BatAddRecord 只支持 Exec(BatAddRecord(\"A04\")) 语法"},
      {HRError::MissingStatement, {"When"}, "缺少语句 When "},
      {HRError::ItemMissing, {"姓名"}, "指标 姓名 不存在"},
      {HRError::TypeInvalid,
       {"Text"},
       "Text 是无效的数据类型\r\n\r\n 可用数据类型有 String, Integer, Float, Date, Boolean"},
      {HRError::HexInvalid, {}, "$ 是无效的16进制数"},
  };
  for (const auto& c : cases) EXPECT_EQ(HRErrorMessage(c.id, c.args), c.message);
  EXPECT_EQ(HRErrorText(HRError::TypeMismatch), "数据类型不匹配");
}

TEST(HRUtils, Identifiers) {
  // Identifiers are ASCII letters, digits and underscores, not starting with a digit. Any other
  // character, including a Chinese one, disqualifies the whole word.
  for (const char* s : {"a", "_", "Year", "_a1", "A_b_9"}) EXPECT_TRUE(IsIdentifier(s)) << s;
  for (const char* s : {"", "1a", "a-b", "a b", "取年", "a年", "$a"})
    EXPECT_FALSE(IsIdentifier(s)) << s;
}

TEST(HRUtils, NumericResultAndBooleans) {
  // A Date operand wins over either number type, and Float wins over Integer.
  EXPECT_EQ(NumericResultType(ttInteger, ttDate), ttDate);
  EXPECT_EQ(NumericResultType(ttFloat, ttDate), ttDate);
  EXPECT_EQ(NumericResultType(ttInteger, ttFloat), ttFloat);
  EXPECT_EQ(NumericResultType(ttInteger, ttInteger), ttInteger);
  EXPECT_EQ(BoolToText(true), "T");
  EXPECT_EQ(BoolToText(false), "F");
  // Reading back accepts the lowercase t, but not "1" or "True".
  EXPECT_TRUE(TextToBool("t"));
  EXPECT_FALSE(TextToBool("1"));
  EXPECT_FALSE(TextToBool("True"));
}

TEST(HRUtils, FieldReferenceParts) {
  struct Case {
    const char* ref;
    const char* set;
    const char* item;
    const char* text;
  };
  const Case cases[] = {
      {"[A01.A0101]", "A01", "A0101", "A01.A0101"},
      {"A01.A0101", "A01", "A0101", "A01.A0101"},
      {"[人员.姓名]", "人员", "姓名", "人员.姓名"},
      {"[A.B.C]", "A", "B.C", "A.B.C"},
      {"[A0101]", "", "A0101", "A0101"},
      {"A0101", "", "A0101", "A0101"},
      {"[倉]", "", "倉", "倉"},
  };
  // The set part ends at the first dot, so [A.B.C] keeps B.C as the item. The brackets are
  // optional, and a reference without a dot has an empty set part.
  for (const auto& c : cases) {
    EXPECT_EQ(FieldSetPart(c.ref), c.set) << c.ref;
    EXPECT_EQ(FieldItemPart(c.ref), c.item) << c.ref;
    EXPECT_EQ(FieldRefText(c.ref), c.text) << c.ref;
  }
}

TEST(HRUtils, Aggregates) {
  for (const char* name : {"sum", "SUMCurr", "avg", "AvgCurr", "MIN", "mincurr", "Max", "MaxCurr",
                           "count", "CountCurr"})
    EXPECT_TRUE(IsAggregateName(name)) << name;
  for (const char* name : {"Summe", "Curr", "Get", ""}) EXPECT_FALSE(IsAggregateName(name)) << name;

  // IsCurrAggregate needs a Curr ending after at least one other character, so xcurr passes and
  // Curr alone does not.
  EXPECT_TRUE(IsCurrAggregate("SumCurr"));
  EXPECT_TRUE(IsCurrAggregate("xcurr"));
  EXPECT_FALSE(IsCurrAggregate("Curr"));
  EXPECT_FALSE(IsCurrAggregate("Sum"));

  // Returns the canonical spelling with Curr removed, and raises for any other name, including one
  // with a doubled suffix.
  EXPECT_EQ(AggregateBaseName("SUM"), "Sum");
  EXPECT_EQ(AggregateBaseName("sumcurr"), "Sum");
  EXPECT_EQ(AggregateBaseName("CountCurr"), "Count");
  EXPECT_EQ(AggregateBaseName("min"), "Min");
  EXPECT_EQ(ErrorOf([] { AggregateBaseName("Get"); }), "Invalid Function Get");
  EXPECT_EQ(ErrorOf([] { AggregateBaseName("SumCurrCurr"); }), "Invalid Function SumCurrCurr");
}

}  // namespace
}  // namespace tolvaren
