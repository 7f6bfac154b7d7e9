/*
 * Runs generated script SQL against the embedded suite database and compares what it leaves behind
 * with queries written directly in the tests. Run builds the statement list through
 * THRScriptSearch and executes it in order. Found then reads the result table R, and Variable
 * reads one column of the per-person variable table, which Run keeps only when asked. SetUp must
 * install the suite objects and copy the loaded catalogue into fields_ and tables_ before any Run,
 * because the search reads them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/catalogue/QXFields.h"
#include "foundation/catalogue/VoFields.h"
#include "foundation/tests/SuiteDbFixture.h"
#include "foundation/utils/Function.h"
#include "platform/db/suite/SuiteObjects.h"
#include "script/gen/HRScript.h"

namespace tolvaren {
namespace {

using List = std::vector<std::string>;

// Scripts run on the embedded database over the small suite fixture (persons P1 to P4; P1 has
// two A04 records tied on the largest DispOrder, P4 two equal ones). Every result is compared
// with a query written directly in the test.
class ScriptRunTest : public SuiteDbFixture {
 protected:
  void SetUp() override {
    SuiteDbFixture::SetUp();
    db::InstallSuiteObjects(*db_);
    // Clearing P4's A0111 gives the branch test a person whose date conditions are NULL. P4 then
    // lands in the Else parts of both the IF and the Case.
    Exec("UPDATE A01 SET A0111 = NULL WHERE PersonID = 'P4'");
    TvoFields fields;
    TvoTables tables;
    // The catalogue is loaded with all four flags set, then converted into the QX forms that
    // THRScriptSearch takes.
    FunManger().OtherFun.LoadFields(fields, true, true, true, true);
    FunManger().OtherFun.LoadTables(tables, true, true, true, true);
    CopyToQXFields(fields, fields_);
    CopyToQXTables(tables, tables_);
  }

  // Runs a script; with keepVariables the variable table stays for the test to read.
  void Run(const std::string& script, bool keepVariables = false) {
    THRScriptSearch search(script, fields_, tables_);
    search.LoginName = "tester";
    search.PersonTable = "A01";
    search.SetResultTableName("R");
    List statements;
    search.GetSearchSQL(statements);
    // The last generated statement is the closing DROP TABLE of the variable table. Dropping it
    // from the list keeps the table for Variable to read.
    if (keepVariables) statements.pop_back();
    for (const auto& sql : statements) db_->Execute(sql);
  }
  // One column of the variable table, by person.
  List Variable(const std::string& name) {
    // Rows yields each row as its columns joined by "|", so each entry reads as "PersonID|value".
    return Rows("SELECT PersonID, PRE_" + name +
                " FROM [Script_PC01_tester_VarTbl] ORDER BY PersonID");
  }
  List Found() { return Rows("SELECT PersonID FROM R ORDER BY PersonID"); }

  TQXFields fields_;
  TQXTables tables_;
};

TEST_F(ScriptRunTest, SearchConditionsOverThePersonAndAHistorySet) {
  // The latest A04 record counts once per person: of P1's tied records the larger value.
  const std::string latest =
      "SELECT PersonID, MAX(A0405) AS A0405 FROM A04 a WHERE DispOrder = (SELECT MAX(DispOrder) "
      "FROM A04 b WHERE a.PersonID = b.PersonID) GROUP BY PersonID";
  Run("查询条件 := [A01.A0107] = \"2\" Or [学历.学历] = \"硕士\" Or [学历.学历] = \"本科\"");
  // The comparison query joins each person to one latest A04 row, so P1's tie on DispOrder cannot
  // count P1 twice.
  EXPECT_EQ(Found(), Rows("SELECT p.PersonID FROM A01 p LEFT JOIN (" + latest +
                          ") e ON p.PersonID = e.PersonID WHERE p.A0107 = '2' OR e.A0405 IN "
                          "('硕士','本科') ORDER BY p.PersonID"));
  // The fixed list makes sure the comparison query did not match an empty result by accident.
  EXPECT_EQ(Found(), (List{"P1", "P2", "P4"}));
  // Each Run rebuilds R. No person's latest A04.A0405 holds this value, so R ends up empty.
  Run("查询条件 := [A04.A0405] = \"本科\"");
  EXPECT_TRUE(Found().empty());
  // Only the script's result is left behind.
  EXPECT_THROW(Rows("SELECT * FROM [Script_PC01_tester_VarTbl]"), db::DbError);
}

TEST_F(ScriptRunTest, BranchesTakeThePersonsWhoseConditionIsNull) {
  Run("Declare s String\nIF [A01.A0111] > #1974-01-01# Then s := \"young\" Else s := \"old\" "
      "Endif\nDeclare i Integer\nCase When [A01.A0111] < #1972-01-01# Then i := 1 When "
      "[A01.A0111] < #1980-01-01# Then i := 2 Else i := 3 EndCase\n"
      "查询条件 := s = \"old\" And i = 3 Or i = 2",
      true);
  EXPECT_EQ(Variable("s"), Rows("SELECT PersonID, CASE WHEN A0111 > '1974-01-01' THEN 'young' "
                                "ELSE 'old' END FROM A01 ORDER BY PersonID"));
  EXPECT_EQ(Variable("s"), (List{"P1|old", "P2|young", "P3|young", "P4|old"}));
  // P1 matches both Whens: the later one wins.
  EXPECT_EQ(Variable("i"), (List{"P1|2", "P2|2", "P3|3", "P4|3"}));
  // Traced: P1 has old and 2, and P2 has young and 2, so both pass on i = 2. P3 has young and 3
  // and fails. P4 has old and 3 and passes on the first part of the Or.
  EXPECT_EQ(Found(), (List{"P1", "P2", "P4"}));
}

TEST_F(ScriptRunTest, LookupsAggregatesAndWhere) {
  Run("Declare first String\nDeclare n Integer\nDeclare total Float\nDeclare head Boolean\n"
      "Declare rest Float\nDeclare latest String\n"
      "first := Get([A04.A0405], 1, 1)\nn := SelectCount([A04.A0405], True)\n"
      "latest := Select([A04.A0405], [A04.A0405] <> \"高中\", \"Last\")\n"
      "total := Sum([A01.A0105], [A01.A0107] = \"1\")\nhead := Where([B01.B0110] = \"总部\")\n"
      "rest := [A01.A0105] % 7",
      true);
  // P3 has no A04 record, so the lookup leaves the variable at its initial empty text.
  EXPECT_EQ(Variable("first"), (List{"P1|高中", "P2|大专", "P3|", "P4|博士"}));
  EXPECT_EQ(Variable("n"),
            Rows("SELECT p.PersonID, COUNT(a.PersonID) FROM A01 p LEFT JOIN A04 a ON "
                 "p.PersonID = a.PersonID GROUP BY p.PersonID ORDER BY p.PersonID"));
  // Index 2 is P3 in PersonID order. With no history, Select leaves the empty initial value.
  EXPECT_EQ(Variable("latest")[2], "P3|");
  EXPECT_EQ(Variable("latest")[1], "P2|大专");
  const List sum = Rows("SELECT SUM(A0105) FROM A01 WHERE A0107 = '1'");
  // Each row's person is two characters plus "|", so substr(3) leaves the value. The Sum does not
  // depend on the person, so every row carries the same total.
  for (const auto& row : Variable("total")) EXPECT_EQ(row.substr(3), sum.at(0));
  EXPECT_EQ(Variable("head"),
            Rows("SELECT p.PersonID, CASE WHEN u.B0110 = '总部' THEN 1 ELSE 0 END FROM A01 p LEFT "
                 "JOIN B01 u ON p.B0001 = u.UnitID ORDER BY p.PersonID"));
  // The float remainder is x - 7*FLOOR(x/7). For P1, 1200.5 gives 1200.5 - 7*171 = 3.5. For P2,
  // 900 gives 4; for P3, 800 gives 2; for P4, 700 gives 0.
  EXPECT_EQ(Variable("rest"), (List{"P1|3.5", "P2|4", "P3|2", "P4|0"}));
}

TEST_F(ScriptRunTest, AssignmentsAndBatchFunctionsChangeTheirPersons) {
  // Persons whose A0107 is "2" have A0101 cleared and get one new A04 record. Every other person
  // has A0105 raised by 1.
  Run("IF [A01.A0107] = \"2\" Then [A01.A0101] := \"\" Else [A01.A0105] := [A01.A0105] + 1 "
      "Endif\nIF [A01.A0107] = \"2\" Then Exec(BatAddRecord(\"A04\")) Endif");
  // The cleared names of P2 and P4 show as "-". P1 and P3 show their A0105 values plus one.
  EXPECT_EQ(Rows("SELECT PersonID, A0101, A0105 FROM A01 ORDER BY PersonID"),
            (List{"P1|张三|1201.5", "P2|-|900", "P3|王五|801", "P4|-|700"}));
  // P3 still has no A04 row and so does not appear in the grouped result.
  EXPECT_EQ(Rows("SELECT PersonID, MAX(DispOrder), COUNT(*) FROM A04 GROUP BY PersonID ORDER BY "
                 "PersonID"),
            (List{"P1|3|3", "P2|6|2", "P4|3|3"}));
}

}  // namespace
}  // namespace tolvaren
