/*
 * Tests the analysis stage over the fixture catalogue. Each script is parsed by THRParseTree and
 * handed to THRAnalyze together with the catalogue's fields and tables, then analysed and
 * type-checked. Results are compared as text: errors go through ErrorOf and Raised with the
 * expected message and source line, and accepted statements go through ParseTreeText of the typed
 * tree. Case tables cover error messages, typing of operands and statements, item references and
 * catalogue functions. Further tests cover whole scripts, runs without a catalogue, and very long
 * or deeply nested input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/catalogue/QXFields.h"
#include "script/lang/HRAnalyze.h"
#include "script/lang/HRException.h"
#include "script/lang/HRParseTree.h"
#include "script/lang/HRTreeText.h"
#include "script/tests/ScriptTestSupport.h"

namespace tolvaren {
namespace {

using testing::ErrorOf;
using testing::Raised;

// A parsed script and its analysis over the fixture catalogue.
struct Analysed {
  // analyze is bound to tree in the initializer, which works because tree is declared before
  // analyze. The script is parsed before the catalogue is attached, so a parse fault raises out of
  // this constructor before any analysis runs.
  explicit Analysed(const std::string& script) : analyze(tree) {
    tree.Parse(script);
    analyze.SetFields(&catalogue.fields);
    analyze.SetTables(&catalogue.tables);
  }
  // Analyze on its own already reports missing sets and items, as WithoutCatalogue shows; Run then
  // adds the type check.
  void Run() {
    analyze.Analyze();
    analyze.CheckTypes();
  }
  // The last top-level statement with its types.
  std::string LastStatement() const {
    // Follows the siblings to the last statement, so the declarations in front of it are left out
    // of the text.
    HRParseNodePtr node = tree.Root();
    while (node->GetSibling()) node = node->GetSibling();
    return ParseTreeText(node);
  }

  testing::ScriptCatalogue catalogue;
  THRParseTree tree;
  THRAnalyze analyze;
};

// The script is both built and run inside ErrorOf, so parse faults are captured as well as
// analysis faults.
std::string AnalysisError(const std::string& script) {
  return ErrorOf([&] { Analysed(script).Run(); });
}

TEST(HRAnalyze, Errors) {
  // Each case gives the expected error, the arguments of its message and the script line that
  // Raised must report.
  struct Case {
    const char* script;
    HRError id;
    std::vector<std::string> args;
    int line;
  };
  const Case cases[] = {
      {"Declare x Integer\nx := Year()", HRError::ParamCount, {"Year", "1"}, 2},
      // Written by its description, named by its catalogue name.
      {"Declare x Integer\n\nx := 取年(#2002-10-01#, 1)", HRError::ParamCount, {"Year", "1"}, 3},
      // The count is checked also where the result type comes from an argument.
      {"Declare s String\ns := Get([A01.A0101], 1)", HRError::ParamCount, {"Get", "3"}, 2},
      {"Declare x Integer\nx := \"a\" + 1", HRError::TypeMismatch, {}, 2},
      {"Declare x Integer\nx := Year(\"2002-10-01\")", HRError::TypeMismatch, {}, 2},
      {"Declare x Integer\nIF x IS 1 Then x := 1 Endif", HRError::IsNeedsNull, {}, 2},
      {"IF 1 = 1 Then\n  查询条件 := 1 = 1\nEndif", HRError::SearchInCondition, {}, 2},
      {"Case When 1 = 1 Then\n  查询条件 := 1 = 1\nEndCase", HRError::SearchInCondition, {}, 2},
      {"查询条件 := 1 = 1\n查询条件 := 2 = 2", HRError::SearchTwice, {}, 2},
      // Item assignments are refused before the condition too.
      {"[A01.A0101] := \"x\"\n查询条件 := 1 = 1", HRError::SearchWithItemAssign, {}, 1},
      {"查询条件 := 1 = 1\n\n[A01.姓名] := \"x\"", HRError::SearchWithItemAssign, {}, 3},
      {"Declare x Integer\nDeclare X Float", HRError::VariableRedefined, {"X"}, 2},
      {"x := 1", HRError::VariableUndefined, {"x"}, 1},
      {"Declare y Integer\ny := x", HRError::VariableUndefined, {"x"}, 2},
      {"x := 1\nDeclare x Integer", HRError::VariableUndefined, {"x"}, 1},
      {"Declare x Integer\nx := Foo(1)", HRError::FunctionMissing, {"Foo"}, 2},
      {"Declare x Integer\nx := 取岁(1)", HRError::FunctionMissing, {"取岁"}, 2},
      {"Declare s String\ns := [人员.姓名]", HRError::ItemSetMissing, {"人员"}, 2},
      {"Declare s String\ns := [人员基本情况.名字]", HRError::ItemMissing, {"名字"}, 2},
      // An item of another set is not found through this one.
      {"Declare s String\ns := [B01.A0101]", HRError::ItemMissing, {"A0101"}, 2},
      // A reference without a set or an item names itself.
      {"Declare s String\ns := [姓名]", HRError::ItemSetMissing, {"姓名"}, 2},
      {"Declare s String\ns := [A01.]", HRError::ItemMissing, {"A01."}, 2},
      {"Declare s String\ns := [.A0101]", HRError::ItemSetMissing, {".A0101"}, 2},
  };
  // With no arguments the message is the bare error text; otherwise HRErrorMessage fills in one or
  // two arguments, the most any case uses.
  for (const Case& c : cases) {
    std::string message(HRErrorText(c.id));
    if (!c.args.empty()) {
      message = c.args.size() == 1 ? HRErrorMessage(c.id, {c.args[0]})
                                   : HRErrorMessage(c.id, {c.args[0], c.args[1]});
    }
    // The script is streamed on failure so the failing case can be found.
    EXPECT_EQ(AnalysisError(c.script), Raised(message, c.line)) << c.script;
  }
}

const char* const kDeclarations =
    "Declare i Integer Declare f Float Declare s String Declare d Date Declare b Boolean\n";

// Operand and statement rules: what is accepted and which type results.
TEST(HRAnalyze, TypesOfExpressionsAndStatements) {
  struct Case {
    const char* statement;
    const char* typed;  // the statement's tree with data types, or "mismatch"
  };
  // The cases pin these rules. Integer mixes with Date, where Date wins, and with Float, where
  // Float wins. String allows only + with String. Comparisons give Boolean, but Booleans cannot be
  // compared with =. Integer widens to Float on assignment but not back. Null assigns to any type
  // except Boolean. A Float selector takes Integer labels, while Integer, String and Boolean
  // selectors refuse these labels. When nodes carry T under a selector and F in the searched form.
  const Case cases[] = {
      {"d := i + d", "Assign(ID{d}:Date Add:Date(ID{i}:Integer ID{d}:Date))"},
      {"f := i * f", "Assign(ID{f}:Float Mul:Float(ID{i}:Integer ID{f}:Float))"},
      {"i := i % 2 - 1",
       "Assign(ID{i}:Integer Sub:Integer(Mod:Integer(ID{i}:Integer Integer{2}) Integer{1}))"},
      {"s := s + \"x\"", "Assign(ID{s}:String Add:String(ID{s}:String String{\"x\"}))"},
      {"s := s + 1", "mismatch"},
      {"s := s - \"x\"", "mismatch"},
      {"b := s = \"x\"", "Assign(ID{b}:Boolean EQ:Boolean(ID{s}:String String{\"x\"}))"},
      {"b := i < d", "Assign(ID{b}:Boolean LT:Boolean(ID{i}:Integer ID{d}:Date))"},
      {"b := b = True", "mismatch"},
      {"b := s = 1", "mismatch"},
      {"b := s Like \"张%\"", "Assign(ID{b}:Boolean Like:Boolean(ID{s}:String String{\"张%\"}))"},
      {"b := i Like 1", "mismatch"},
      {"b := d IS Null", "Assign(ID{b}:Boolean IS:Boolean(ID{d}:Date Null{Null}))"},
      {"b := b And Not (i > 1)",
       "Assign(ID{b}:Boolean And:Boolean(ID{b}:Boolean Not:Boolean(OpenRound:Boolean(GT:Boolean("
       "ID{i}:Integer Integer{1})))))"},
      {"b := i Or b", "mismatch"},
      {"b := Not i", "mismatch"},
      {"f := i", "Assign(ID{f}:Float ID{i}:Integer)"},
      {"i := f", "mismatch"},
      {"d := s", "mismatch"},
      {"i := Null", "Assign(ID{i}:Integer Null{Null})"},
      {"b := Null", "mismatch"},
      {"s := Not Null", "mismatch"},
      {"查询条件 := b", "Assign(SearchResult{查询条件} ID{b}:Boolean)"},
      {"查询条件 := i", "mismatch"},
      {"IF b Then i := 1 Else i := 2 Endif",
       "IF(ID{b}:Boolean Assign(ID{i}:Integer Integer{1}) Assign(ID{i}:Integer Integer{2}))"},
      {"IF i Then i := 1 Endif", "mismatch"},
      {"Case f When 1 Then i := 1 When 2.5 Then i := 2 EndCase",
       "Case(ID{f}:Float [When{T}(Integer{1} Assign(ID{i}:Integer Integer{1})); When{T}(Float{2.5} "
       "Assign(ID{i}:Integer Integer{2}))])"},
      {"Case i When 2.5 Then i := 2 EndCase", "mismatch"},
      {"Case s When 1 Then i := 2 EndCase", "mismatch"},
      {"Case b When True Then i := 2 EndCase", "mismatch"},
      {"Case When i > 1 Then i := 1 EndCase",
       "Case(- When{F}(GT:Boolean(ID{i}:Integer Integer{1}) Assign(ID{i}:Integer Integer{1})))"},
      {"Case When i Then i := 1 EndCase", "mismatch"},
      {"Exec(\"update A01 set A0101 = \" + s)",
       "Exec:tString(Add:String(String{\"update A01 set A0101 = \"} ID{s}:String))"},
      {"Exec(1)", "mismatch"},
      // Function arguments: Integer passes for Float, an item parameter wants a reference.
      {"f := RoundEx(i, 2)",
       "Assign(ID{f}:Float Func{RoundEx}:Float([ID{i}:Integer; Integer{2}]))"},
      {"i := Round(d)", "mismatch"},
      {"i := IntToStr(f)", "mismatch"},
      {"s := GetCodeID([A01.性别])",
       "Assign(ID{s}:String Func{GetCodeID}:String(Field{[A01.A0107]}"
       ":String))"},
      {"s := GetCodeID(s)", "mismatch"},
      {"s := SysField(\"A01.A0101\")",
       "Assign(ID{s}:String Func{SysField}:String(String{\"A01.A0101\"}))"},
      {"d := OperationDate()", "Assign(ID{d}:Date Func{OperationDate}:Date)"},
  };
  for (const Case& c : cases) {
    const std::string script = std::string(kDeclarations) + c.statement;
    Analysed a(script);
    // Run is wrapped rather than the constructor, so that the tree built in a can still be printed
    // afterwards.
    const std::string error = ErrorOf([&] { a.Run(); });
    if (std::string(c.typed) == "mismatch") {
      EXPECT_EQ(error, Raised(HRErrorText(HRError::TypeMismatch), 2)) << c.statement;
    } else {
      EXPECT_EQ(error, "(no error)") << c.statement;
      EXPECT_EQ(a.LastStatement(), c.typed) << c.statement;
    }
  }
}

// Item references by names or codes, the catalogue's functions and the record lookups that take
// their type from an argument.
TEST(HRAnalyze, ItemsAndFunctionsOverTheCatalogue) {
  struct Case {
    const char* statement;
    const char* typed;
  };
  // References resolve by set name or code and by item name or code, codes without case, and
  // always print as "[set code.item code]". 取年 and year both reach Year, and 取记录 reaches Get, so
  // functions resolve by description or by name. Get and Select take their type from the item in
  // their first argument, and date literals print as '20000101'.
  const Case cases[] = {
      {"s := [人员基本情况.姓名]", "Assign(ID{s}:String Field{[A01.A0101]}:String)"},
      {"s := [A01.姓名]", "Assign(ID{s}:String Field{[A01.A0101]}:String)"},
      {"s := [人员基本情况.a0101]", "Assign(ID{s}:String Field{[A01.A0101]}:String)"},
      {"s := [a01.A0107]", "Assign(ID{s}:String Field{[A01.A0107]}:String)"},  // code item
      {"s := [A01.备注]", "Assign(ID{s}:String Field{[A01.A0120]}:String)"},   // memo item
      {"f := [A01.工资]", "Assign(ID{f}:Float Field{[A01.A0114]}:Float)"},
      {"i := [A01.工龄]", "Assign(ID{i}:Integer Field{[A01.A0115]}:Integer)"},
      {"d := [学历信息.毕业日期]", "Assign(ID{d}:Date Field{[A04.A0410]}:Date)"},
      {"i := [单位基本情况.编制人数]", "Assign(ID{i}:Integer Field{[B01.B0115]}:Integer)"},
      {"[A01.工龄] := i", "Assign(Field{[A01.A0115]}:Integer ID{i}:Integer)"},
      {"[A01.出生日期] := Null", "Assign(Field{[A01.A0111]}:Date Null{Null})"},
      {"i := 取年([A01.出生日期]) + year(d)",
       "Assign(ID{i}:Integer Add:Integer(Func{Year}:Integer(Field{[A01.A0111]}:Date) "
       "Func{Year}:Integer(ID{d}:Date)))"},
      {"d := DateAdd(\"季\", 1, [A01.A0111])",
       "Assign(ID{d}:Date Func{DateAdd}:Date([String{\"季\"}; Integer{1}; "
       "Field{[A01.A0111]}:Date]))"},
      {"f := Get([A01.工资], 1, 1)",
       "Assign(ID{f}:Float Func{Get}:Float([Field{[A01.A0114]}:Float; Integer{1}; Integer{1}]))"},
      {"d := 取记录([A04.毕业日期], 2, 2)",
       "Assign(ID{d}:Date Func{Get}:Date([Field{[A04.A0410]}:Date; Integer{2}; Integer{2}]))"},
      {"s := Select([A04.学历], [A04.A0410] > #2000-01-01#, \"Last\")",
       "Assign(ID{s}:String Func{Select}:String([Field{[A04.A0405]}:String; GT:Boolean(Field{"
       "[A04.A0410]}:Date Date{'20000101'}); String{\"Last\"}]))"},
      // SelectEx takes its type from its second argument.
      {"i := SelectEx([A04.学历], i, True, \"Count\")",
       "Assign(ID{i}:Integer Func{SelectEx}:Integer([Field{[A04.A0405]}:String; ID{i}:Integer; "
       "True{True}:Boolean; String{\"Count\"}]))"},
      {"f := Sum([A01.A0114], [A01.性别] = \"1\")",
       "Assign(ID{f}:Float Func{Sum}:Float([Field{[A01.A0114]}:Float; EQ:Boolean(Field{[A01.A0107]}"
       ":String String{\"1\"})]))"},
      {"i := Count([A04.学历], True)",
       "Assign(ID{i}:Integer Func{Count}:Integer([Field{[A04.A0405]}:String; "
       "True{True}:Boolean]))"},
      {"b := 符合条件([单位基本情况.单位名称] Like \"%局\")",
       "Assign(ID{b}:Boolean Func{Where}:Boolean(Like:Boolean(Field{[B01.B0110]}:String "
       "String{\"%局\"})))"},
      {"Exec(BatAddRecord(\"A04\"))", "Exec:tString(Func{BatAddRecord}:String(String{\"A04\"}))"},
  };
  for (const Case& c : cases) {
    Analysed a(std::string(kDeclarations) + c.statement);
    // Each statement must pass and must print exactly as expected.
    EXPECT_EQ(ErrorOf([&] { a.Run(); }), "(no error)") << c.statement;
    EXPECT_EQ(a.LastStatement(), c.typed) << c.statement;
  }
}

// A person condition and an item script as users write them.
TEST(HRAnalyze, TypedScripts) {
  {
    Analysed a(
        "// 男性, 三十岁以上\n"
        "查询条件 := [人员基本情况.性别] = \"1\" 并且 取年龄([人员基本情况.出生日期]) >= 30");
    ASSERT_EQ(ErrorOf([&] { a.Run(); }), "(no error)");
    EXPECT_TRUE(a.analyze.HasSearchCondition());
    EXPECT_EQ(a.LastStatement(),
              "Assign(SearchResult{查询条件} And:Boolean(EQ:Boolean(Field{[A01.A0107]}:String "
              "String{\"1\"}) GE:Boolean(Func{Age}:Integer(Field{[A01.A0111]}:Date) "
              "Integer{30})))");
    // The 查询条件 target is no declared variable, so the script declares nothing.
    EXPECT_EQ(a.analyze.DeclareList().Count(), 0u);
  }
  // Keywords mix both tables and any case (变量 … 整数, declare … boolean), and later uses spell the
  // names in other cases, such as name and NAME for Name.
  Analysed a(
      "变量 年龄 整数\n"
      "Declare 工资 Float\n"
      "Declare Name String\n"
      "declare bonus boolean\n"
      "年龄 := Year(GetDate()) - Year([A01.出生日期])\n"
      "工资 := [A01.A0114] * 1.1 + 年龄\n"
      "name := Trim([人员基本情况.姓名]) + \"(\" + [单位基本情况.单位名称] + \")\"\n"
      "bonus := [学历信息.学历] Is Not Null Or 工资 > 1000\n"
      "IF bonus Then\n"
      "  [A01.工龄] := Round(工资)\n"
      "Else\n"
      "  [A01.姓名] := Null\n"
      "Endif\n"
      "Case [A01.A0107]\n"
      "  When \"1\" Then NAME := \"男\"\n"
      "  Else name := 名称转代码(\"AX\", name)\n"
      "EndCase\n"
      "Exec(\"update A01 set A0101 = '\" + name + \"'\")\n");
  ASSERT_EQ(ErrorOf([&] { a.Run(); }), "(no error)");
  EXPECT_FALSE(a.analyze.HasSearchCondition());
  // The whole tree is searched for typed fragments. The + chain nests to the right, giving
  // Add(Trim, Add("(", Add(item, ")"))). "Is Not Null" becomes IS over NotNull, and 名称转代码 resolves
  // to NameToCode.
  const std::string text = ParseTreeText(a.tree.Root());
  for (const char* part : {
           "Assign(ID{年龄}:Integer Sub:Integer(Func{Year}:Integer(Func{GetDate}:Date) "
           "Func{Year}:Integer(Field{[A01.A0111]}:Date)))",
           "Assign(ID{工资}:Float Add:Float(Mul:Float(Field{[A01.A0114]}:Float Float{1.1}) "
           "ID{年龄}:Integer))",
           "Assign(ID{name}:String Add:String(Func{Trim}:String(Field{[A01.A0101]}:String) "
           "Add:String(String{\"(\"} Add:String(Field{[B01.B0110]}:String String{\")\"})))",
           "OR:Boolean(IS:Boolean(Field{[A04.A0405]}:String NotNull{Not Null}) "
           "GT:Boolean(ID{工资}:Float Integer{1000}))",
           "IF(ID{bonus}:Boolean Assign(Field{[A01.A0115]}:Integer Func{Round}:Integer("
           "ID{工资}:Float)) Assign(Field{[A01.A0101]}:String Null{Null}))",
           "Func{NameToCode}:String([String{\"AX\"}; ID{name}:String])",
       }) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  // Variables in name order without case, with their types and lines.
  const THRDeclareList& vars = a.analyze.DeclareList();
  ASSERT_EQ(vars.Count(), 4u);
  const struct {
    const char* name;
    THRTokenType type;
    int line;
  } expected[] = {
      {"bonus", ttBoolean, 4}, {"Name", ttString, 3}, {"工资", ttFloat, 2}, {"年龄", ttInteger, 1}};
  for (std::size_t i = 0; i < vars.Count(); ++i) {
    EXPECT_EQ(vars.Names(i), expected[i].name);
    EXPECT_EQ(vars.Items(i).DataType, expected[i].type) << expected[i].name;
    EXPECT_EQ(vars.Items(i).Line, expected[i].line) << expected[i].name;
  }
  // Lookup ignores case but needs the whole name, so the prefix "nam" gives -1.
  EXPECT_GE(vars.IndexOf("NAME"), 0);
  EXPECT_EQ(vars.IndexOf("nam"), -1);
}

// A missing catalogue makes every reference unknown; a second run starts afresh.
TEST(HRAnalyze, WithoutCatalogue) {
  THRParseTree tree;
  tree.Parse("Declare s String\ns := [A01.A0101]");
  THRAnalyze analyze(tree);
  // Without tables the set A01 is unknown. With tables but no fields the item A0101 is unknown.
  // With both, the analysis passes.
  EXPECT_EQ(ErrorOf([&] { analyze.Analyze(); }),
            Raised(HRErrorMessage(HRError::ItemSetMissing, {"A01"}), 2));
  testing::ScriptCatalogue catalogue;
  analyze.SetTables(&catalogue.tables);
  EXPECT_EQ(ErrorOf([&] { analyze.Analyze(); }),
            Raised(HRErrorMessage(HRError::ItemMissing, {"A0101"}), 2));
  analyze.SetFields(&catalogue.fields);
  EXPECT_EQ(ErrorOf([&] { analyze.Analyze(); }), "(no error)");
  // A second Analyze on the same tree passes again and still holds one declaration, not two, so
  // each run starts from an empty list.
  EXPECT_EQ(ErrorOf([&] { analyze.Analyze(); }), "(no error)");
  EXPECT_EQ(analyze.DeclareList().Count(), 1u);
}

// Long statement and argument lists and the deepest nesting the parser accepts.
TEST(HRAnalyze, LongListsAndDeepNesting) {
  std::string script = "Declare i Integer\n";
  // 100000 statements in one sibling list; the walks loop over siblings, so the length costs no
  // stack.
  for (int n = 0; n < 100000; ++n) script += "i := i + 1\n";
  {
    Analysed a(script);
    EXPECT_EQ(ErrorOf([&] { a.Run(); }), "(no error)");
  }
  std::string call = "Declare f Float\nf := Sum(1";
  // Sum(1 followed by 100000 more arguments gives 100001 in all, and the count check reports the
  // expected 2.
  for (int n = 0; n < 100000; ++n) call += ",1";
  EXPECT_EQ(AnalysisError(call + ")"),
            Raised(HRErrorMessage(HRError::ParamCount, {"Sum", "2"}), 2));

  // Each bracket stays in the tree as a ttOpenRound node, so this nesting sits just under
  // kMaxNesting once the Assign and the literal are added.
  const int depth = THRParseTree::kMaxNesting - 3;
  std::string deep =
      "Declare i Integer\ni := " + std::string(depth, '(') + "1" + std::string(depth, ')');
  Analysed a(deep);
  ASSERT_EQ(ErrorOf([&] { a.Run(); }), "(no error)");
  // Root is the Declare and its sibling is the assignment. Child 1 is the outermost bracket, whose
  // Integer type must rise from the literal through every level.
  EXPECT_EQ(a.tree.Root()->GetSibling()->GetChild(1)->GetDataType(), ttInteger);
}

}  // namespace
}  // namespace tolvaren
