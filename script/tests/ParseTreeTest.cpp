/*
 * Tests the script parser by parsing scripts and checking the results. Most cases render the tree
 * with ParseTreeText and compare the text with an expected string. Other cases walk the nodes and
 * check their kinds, line numbers, and parent and sibling links. The error cases compare the
 * raised message, line and token against strings built with the test-support helpers ErrorOf and
 * Raised. Further cases check that a failed parse clears the tree, that nesting depth is bounded,
 * and that very long inputs parse without deep recursion.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/lang/HRException.h"
#include "script/lang/HRParseTree.h"
#include "script/lang/HRTreeText.h"
#include "script/tests/ScriptTestSupport.h"

namespace tolvaren {
namespace {

using testing::ErrorOf;
using testing::Raised;

// Parses into a fresh tree and renders its root, so a parse error leaves this function as an
// exception and the render is never reached.
std::string TreeOf(std::string_view script) {
  THRParseTree tree;
  tree.Parse(script);
  return ParseTreeText(tree.Root());
}

// In the rendered form, two or more statements appear bracketed and joined by "; ", while a single
// statement stands bare. A Case without a selector shows "-", and its When nodes are marked {F}
// instead of {T}. Chinese keywords give the same trees as English ones.
TEST(HRParseTree, StatementForms) {
  struct Case {
    const char* script;
    const char* tree;
  };
  const Case cases[] = {
      {"x := 1", "Assign(ID{x} Integer{1})"},
      {"[A01.A0101] := \"张三\"", "Assign(Field{[A01.A0101]} String{\"张三\"})"},
      {"查询条件 := [A01.A0107] = \"男\"",
       "Assign(SearchResult{查询条件} EQ(Field{[A01.A0107]} String{\"男\"}))"},
      {"x := 1 y := 2", "[Assign(ID{x} Integer{1}); Assign(ID{y} Integer{2})]"},
      {"IF a > 1 Then x := 1 Endif", "IF(GT(ID{a} Integer{1}) Assign(ID{x} Integer{1}))"},
      {"IF a Then x := 1 y := 2 Else z := 3 Endif",
       "IF(ID{a} [Assign(ID{x} Integer{1}); Assign(ID{y} Integer{2})] Assign(ID{z} Integer{3}))"},
      {"如果 a 那么 x := 1 否则 x := 2 结束",
       "IF(ID{a} Assign(ID{x} Integer{1}) Assign(ID{x} Integer{2}))"},
      {"IF a Then IF b Then x := 1 Endif Endif", "IF(ID{a} IF(ID{b} Assign(ID{x} Integer{1})))"},
      {"Case x When 1 Then y := 1 When 2 Then y := 2 z := 0 Else y := 3 EndCase",
       "Case(ID{x} [When{T}(Integer{1} Assign(ID{y} Integer{1})); "
       "When{T}(Integer{2} [Assign(ID{y} Integer{2}); Assign(ID{z} Integer{0})])] "
       "Assign(ID{y} Integer{3}))"},
      {"Case When a > 1 Then y := 1 EndCase",
       "Case(- When{F}(GT(ID{a} Integer{1}) Assign(ID{y} Integer{1})))"},
      {"判断 符合 a 那么 y := 1 否则 y := 2 判断结束",
       "Case(- When{F}(ID{a} Assign(ID{y} Integer{1})) Assign(ID{y} Integer{2}))"},
      {"Exec(\"update \" + x)", "Exec:tString(Add(String{\"update \"} ID{x}))"},
      {"执行(BatAddRecord(\"A04\"))", "Exec:tString(Func{BatAddRecord}:ID(String{\"A04\"}))"},
      {"Declare x String", "Declare{x}:tString"},
      {"Declare x Date", "Declare{x}:tDate"},
      {"Declare x Boolean", "Declare{x}:tBoolean"},
      {"declare x integer", "Declare{x}:tInteger"},
      {"变量 名称 数字", "Declare{名称}:tFloat"},
      {"Declare a Integer\nDeclare b Float\na := 1 // note\n{ block }b := a",
       "[Declare{a}:tInteger; Declare{b}:tFloat; Assign(ID{a} Integer{1}); "
       "Assign(ID{b} ID{a})]"},
  };
  // The first check reports the parse error text on its own, so a failing case shows its message
  // and not only a mismatched tree.
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { TreeOf(c.script); }), "(no error)") << c.script;
    EXPECT_EQ(TreeOf(c.script), c.tree) << c.script;
  }
}

// Operators of one level nest to the right, levels bind as listed, brackets stay in the tree.
TEST(HRParseTree, ExpressionForms) {
  // For example, "a - b - c" becomes Sub(a Sub(b c)). And and Or share one level, so the first of
  // them is outermost. Not binds looser than a comparison: in "Not a = 1 And b" it wraps EQ, and
  // And stays on top. A minus sign before a number folds into the literal, so "-$1F" gives
  // Integer{-31}.
  struct Case {
    const char* expression;
    const char* tree;
  };
  const Case cases[] = {
      {"a - b - c", "Sub(ID{a} Sub(ID{b} ID{c}))"},
      {"(a - b) - c", "Sub(OpenRound(Sub(ID{a} ID{b})) ID{c})"},
      {"a And b Or c", "And(ID{a} OR(ID{b} ID{c}))"},
      {"a Or b And c", "OR(ID{a} And(ID{b} ID{c}))"},
      {"a 并且 b 或者 c", "And(ID{a} OR(ID{b} ID{c}))"},
      {"a + b * c", "Add(ID{a} Mul(ID{b} ID{c}))"},
      {"a * b + c", "Add(Mul(ID{a} ID{b}) ID{c})"},
      {"a % b / c * d", "Mod(ID{a} Div(ID{b} Mul(ID{c} ID{d})))"},
      {"a < b < c", "LT(ID{a} LT(ID{b} ID{c}))"},
      {"a + 1 = b * 2", "EQ(Add(ID{a} Integer{1}) Mul(ID{b} Integer{2}))"},
      {"a <> b", "NE(ID{a} ID{b})"},
      {"a <= b", "LE(ID{a} ID{b})"},
      {"a >= b", "GE(ID{a} ID{b})"},
      {"Not a = 1 And b", "And(Not(EQ(ID{a} Integer{1})) ID{b})"},
      {"Not Not a", "Not(Not(ID{a}))"},
      {"a And Not b", "And(ID{a} Not(ID{b}))"},
      {"a IS Null", "IS(ID{a} Null{Null})"},
      {"a IS Not Null", "IS(ID{a} NotNull{Not Null})"},
      {"a 是 非 空值", "IS(ID{a} NotNull{Not Null})"},
      {"a Like \"%x%\"", "Like(ID{a} String{\"%x%\"})"},
      {"a 包含 \"x\"", "Like(ID{a} String{\"x\"})"},
      {"f()", "Func{f}:ID"},
      {"f(a, b)", "Func{f}:ID([ID{a}; ID{b}])"},
      {"取年([A01.A0111]) + 1", "Add(Func{取年}:ID(Field{[A01.A0111]}) Integer{1})"},
      {"f(g(a), (b))", "Func{f}:ID([Func{g}:ID(ID{a}); OpenRound(ID{b})])"},
      {"True", "True{True}"},
      {"假", "False{假}"},
      {"a = -1", "EQ(ID{a} Integer{-1})"},
      {"-$1F", "Integer{-31}"},
      {"1.5", "Float{1.5}"},
      {"#2002-10-01#", "Date{'20021001'}"},
      {"\"a\"\"b\"", "String{\"a\"\"b\"}"},
      {"((a))", "OpenRound(OpenRound(ID{a}))"},
  };
  // Each expression becomes the right side of "x := ", so every expected tree is wrapped in the
  // same Assign.
  for (const auto& c : cases) {
    std::string tree;
    EXPECT_EQ(ErrorOf([&] { tree = TreeOf(std::string("x := ") + c.expression); }), "(no error)")
        << c.expression;
    EXPECT_EQ(tree, std::string("Assign(ID{x} ") + c.tree + ")") << c.expression;
  }
}

TEST(HRParseTree, NodeFieldsLinesAndParents) {
  THRParseTree tree;
  tree.Parse(
      "x := a +\n"
      "  f(b, 1)\n"
      "IF c Then\n"
      "  y := 2\n"
      "Endif");
  const HRParseNodePtr& assign = tree.Root();
  ASSERT_TRUE(assign);
  EXPECT_EQ(assign->GetKind(), ttAssign);
  EXPECT_EQ(assign->GetLine(), 1);
  EXPECT_FALSE(assign->GetParent());

  const HRParseNodePtr& target = assign->GetChild(0);
  EXPECT_EQ(target->GetKind(), ttID);
  EXPECT_EQ(target->GetDataType(), ttEOF);  // a target has no data type
  EXPECT_EQ(target->GetParent(), assign);

  const HRParseNodePtr& add = assign->GetChild(1);
  EXPECT_EQ(add->GetKind(), ttAdd);
  EXPECT_EQ(add->GetLine(), 1);
  EXPECT_EQ(add->GetChild(0)->GetDataType(), ttID);  // a variable read is typed ttID
  const HRParseNodePtr& call = add->GetChild(1);
  EXPECT_EQ(call->GetKind(), ttFunc);
  EXPECT_EQ(call->GetLine(), 2);
  EXPECT_EQ(call->GetParent(), add);
  // Call arguments form a sibling chain under child 0, which is why child 1 of the call is empty.
  const HRParseNodePtr& second = call->GetChild(0)->GetSibling();
  EXPECT_EQ(second->GetText(), "1");
  EXPECT_EQ(second->GetParent(), call);  // siblings share the parent of their list
  EXPECT_FALSE(call->GetChild(1));

  const HRParseNodePtr& ifNode = assign->GetSibling();
  EXPECT_EQ(ifNode->GetKind(), ttIF);
  EXPECT_EQ(ifNode->GetLine(), 3);
  EXPECT_FALSE(ifNode->GetParent());
  EXPECT_EQ(ifNode->GetChild(1)->GetLine(), 4);
  EXPECT_EQ(ifNode->GetChild(1)->GetParent(), ifNode);
  EXPECT_FALSE(ifNode->GetSibling());
}

// The When branches are chained as siblings in child 1 of the Case, each pointing back to the
// Case, and each body's parent is its When.
TEST(HRParseTree, WhenBranchesHaveTheCaseAsParent) {
  THRParseTree tree;
  tree.Parse("Case x When 1 Then y := 1 When 2 Then y := 2 EndCase");
  const HRParseNodePtr& caseNode = tree.Root();
  for (auto when = caseNode->GetChild(1); when; when = when->GetSibling()) {
    EXPECT_EQ(when->GetParent(), caseNode);
    EXPECT_EQ(when->GetChild(1)->GetParent(), when);
  }
}

// A node held past the tree's destruction keeps its own subtree, and its parent link reads empty
// once the parent is released.
TEST(HRParseTree, NodesOutliveTheTree) {
  HRParseNodePtr kept;
  {
    THRParseTree tree;
    tree.Parse("x := a + 1");
    kept = tree.Root()->GetChild(1);
  }
  EXPECT_EQ(kept->GetKind(), ttAdd);
  EXPECT_EQ(kept->GetChild(0)->GetText(), "a");
  EXPECT_FALSE(kept->GetParent());  // the assignment is gone; the link does not dangle
}

// Every syntax error with its line; only errors raised through ExpectToken name the token.
TEST(HRParseTree, Errors) {
  struct Case {
    const char* script;
    std::string message;
    int line;
    const char* token;
  };
  const std::string invalid = "缺少操作符或操作符无效";
  const std::string wrongStatement = "程序语句错误";
  const Case cases[] = {
      {"", invalid, 1, ""},
      {"// only a comment", invalid, 1, ""},
      {"{ a\n comment }\n", invalid, 3, ""},
      {"IF x Then Endif", invalid, 1, ""},
      {"x := 1\nEndif", wrongStatement, 2, ""},
      {"x := 1 Else", wrongStatement, 1, ""},
      {"x := 1 Then", wrongStatement, 1, ""},
      {"x := 1 When", wrongStatement, 1, ""},
      {"x := 1 EndCase", wrongStatement, 1, ""},
      {"x := f(a,,b)", invalid, 1, ""},
      {"x := f(a b)", invalid, 1, "b"},
      {"x := f(a", invalid, 1, ""},
      {"x = 1", invalid, 1, "="},
      {"f(x)", invalid, 1, "("},
      {"1 := x", invalid, 1, ""},
      {"\n(x) := 1", invalid, 2, ""},
      {"x := 查询条件", invalid, 1, ""},
      {"x := a = Not b", invalid, 1, ""},
      {"x := -y", invalid, 1, ""},
      {"x := a +", invalid, 1, ""},
      {"x := (1\n\n", invalid, 3, ""},
      {"x := 1 )", invalid, 1, ""},
      {"IF x > 1\n y := 1 Endif", "缺少语句 Then ", 2, "y"},
      {"IF x Then y := 1", "缺少语句 Endif ", 1, ""},
      {"IF x Then y := 1 Else Endif", invalid, 1, ""},
      {"Case x\n y := 1 EndCase", "缺少语句 When ", 2, ""},
      {"Case When 1 Then x := 1", "缺少语句 EndCase ", 1, ""},
      {"Case When 1 x := 1 EndCase", "缺少语句 Then ", 1, "x"},
      {"Declare 1 Integer", invalid, 1, ""},
      {"Declare x Text",
       "Text 是无效的数据类型\r\n\r\n 可用数据类型有 String, Integer, Float, Date, Boolean", 1, ""},
      {"Declare x\n",
       " 是无效的数据类型\r\n\r\n 可用数据类型有 String, Integer, Float, Date, Boolean", 2, ""},
      {"Exec \"a\"", invalid, 1, "\"a\""},
      {"Exec(\"a\"", invalid, 1, ""},
      {"Exec(\"a\", \"b\")", invalid, 1, ","},
      {"x := 1;", invalid, 1, ""},  // the lexer's fault comes first
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { TreeOf(c.script); }), Raised(c.message, c.line, c.token)) << c.script;
  }
}

// A failed parse also drops the root of the earlier successful parse, so no stale tree can be read
// afterwards.
TEST(HRParseTree, FailedParseLeavesNoTree) {
  THRParseTree tree;
  tree.Parse("x := 1");
  EXPECT_THROW(tree.Parse("x := 1 y :="), THRException);
  EXPECT_FALSE(tree.Root());
}

// Builds long or deeply nested inputs; a count of zero or less gives an empty string.
std::string Repeat(std::string_view piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// The deepest tree has kMaxNesting levels: the assignment, the nested nodes and a leaf.
TEST(HRParseTree, NestingIsBounded) {
  // Worked count for the bracket case: Assign, max-2 OpenRound nodes and the leaf make max levels,
  // so one more bracket fails. Each Case When pair costs two levels, which is why that case uses
  // max/2.
  const int max = THRParseTree::kMaxNesting;
  const std::string tooDeep = Raised("程序嵌套层数不能超过 " + std::to_string(max) + " 层", 1);
  struct Case {
    std::string okay;
    std::string deeper;
  };
  const Case cases[] = {
      {"x := " + Repeat("(", max - 2) + "1" + Repeat(")", max - 2),
       "x := " + Repeat("(", max - 1) + "1" + Repeat(")", max - 1)},
      {"x := 1" + Repeat(" + 1", max - 2), "x := 1" + Repeat(" + 1", max - 1)},
      {"x := 1" + Repeat(" Or 1", max - 2), "x := 1" + Repeat(" Or 1", max - 1)},
      {"x := " + Repeat("Not ", max - 2) + "a", "x := " + Repeat("Not ", max - 1) + "a"},
      {"x := " + Repeat("f(", max - 2) + Repeat(")", max - 2),
       "x := " + Repeat("f(1,", max - 1) + "1" + Repeat(")", max - 1)},
      {Repeat("IF a Then ", max - 2) + "x := 1" + Repeat(" Endif", max - 2),
       Repeat("IF a Then ", max - 1) + "x := 1" + Repeat(" Endif", max - 1)},
      {Repeat("Case When a Then ", max / 2 - 1) + "x := 1" + Repeat(" EndCase", max / 2 - 1),
       Repeat("Case When a Then ", max / 2) + "x := 1" + Repeat(" EndCase", max / 2)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { TreeOf(c.okay); }), "(no error)") << c.okay.substr(0, 40);
    EXPECT_EQ(ErrorOf([&] { TreeOf(c.deeper); }), tooDeep) << c.deeper.substr(0, 40);
  }
  // Far beyond the limit the parser stops before its own recursion gets deep.
  EXPECT_EQ(ErrorOf([] { TreeOf("x := " + Repeat("(", 1000000)); }), tooDeep);
  EXPECT_EQ(ErrorOf([] { TreeOf(Repeat("IF a Then ", 1000000)); }), tooDeep);
  EXPECT_EQ(ErrorOf([] { TreeOf(Repeat("Case When a Then ", 1000000)); }), tooDeep);
}

// Long statement lists and operator chains are read, linked and freed with loops.
TEST(HRParseTree, LongListsNeedNoRecursion) {
  // There are 200000 top-level statements, counted by following the sibling chain in a loop.
  const int count = 200000;
  THRParseTree tree;
  tree.Parse(Repeat("x := 1\n", count));
  int n = 0;
  for (auto node = tree.Root(); node; node = node->GetSibling()) ++n;
  EXPECT_EQ(n, count);
  // The call has 200001 arguments, and the first of them must still have the call as its parent.
  tree.Parse("x := f(" + Repeat("1,", count) + "1)");
  EXPECT_EQ(tree.Root()->GetChild(1)->GetChild(0)->GetParent(), tree.Root()->GetChild(1));
  // A chain of 200000 Nots is far past the nesting limit, so it must raise THRException instead of
  // recursing.
  EXPECT_THROW(tree.Parse("x := " + Repeat("Not ", count) + "Null"), THRException);
}

}  // namespace
}  // namespace tolvaren
