/*
 * Checks the exact SQL text the script generator produces, with no database involved. It covers
 * join shapes, the preamble that builds the per-person variable table, assignments of each target,
 * branches, history lookups and aggregates, batch functions, errors, naming and the ini length
 * setting. Most tests parse a script through THRScriptSearch over a small in-memory catalogue and
 * compare the statement list with strings built from V, CVR, J and H. SetUp installs a CallScope
 * over a FixedSysInfo whose computer name feeds the user tag, and TearDown releases it. The
 * default names therefore carry PC01 and the login tester.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/seams/SysInfo.h"
#include "script/gen/HRCreateJoinSQL.h"
#include "script/gen/HRSQLGen.h"
#include "script/gen/HRScript.h"
#include "script/lang/HRAnalyze.h"
#include "script/lang/HRException.h"
#include "script/lang/HRParseTree.h"
#include "script/tests/ScriptTestSupport.h"
#include "testsupport/CallScope.h"

namespace tolvaren {
namespace {

using testing::ErrorOf;
using testing::Raised;
using List = std::vector<std::string>;

// The variable table is named from the user tag, computer then login: PC01 and tester give
// Script_PC01_tester_VarTbl.
const std::string V = "[Script_PC01_tester_VarTbl]";
// The "#" makes this a temporary table for each assignment's computed values. The preamble looks
// it up in tempdb before dropping it.
const std::string CVR = "[#Script_PC01_tester_CVR]";
// J is the FROM clause of an assignment that must keep the variable table's rows: the variable
// table LEFT JOINed to A01 on PersonID.
const std::string J = " FROM " + V + "  LEFT JOIN A01 ON " + V + ".PersonID=A01.PersonID";
// An assignment that reads no variable, while nothing has changed data, reads A01 alone.
const std::string FromA01 = " FROM A01";

// H names the work table that a history lookup fills for one temporary column, such as
// Script_PC01_tester_Spc_Get_1.
std::string H(const std::string& column) {
  return "[Script_PC01_tester_" + column + "]";
}

// The statements of a script over the small catalogue, for the operator "tester" on "PC01".
class ScriptSQLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    info_ = std::make_shared<FixedSysInfo>();
    call_ = std::make_unique<testsupport::CallScope>(info_, nullptr);
  }
  void TearDown() override { call_.reset(); }

  // The result table is set to R, and the person table is A01 unless a test builds its own search.
  List Statements(const std::string& script, const std::string& login = "tester") {
    THRScriptSearch search(script, catalogue_.fields, catalogue_.tables);
    search.LoginName = login;
    search.PersonTable = "A01";
    search.SetResultTableName("R");
    List list;
    search.GetSearchSQL(list);
    return list;
  }
  // The statements between the preamble and the closing DROP TABLE.
  List Body(const std::string& script) {
    List all = Statements(script);
    std::size_t start = 0;
    while (start < all.size() && all[start].rfind("if exists", 0) != 0) ++start;
    // Every generated list closes by dropping the variable table, and Body leaves that statement
    // out as well.
    EXPECT_EQ(all.back(), "DROP TABLE " + V);
    return List(all.begin() + static_cast<std::ptrdiff_t>(start + 1), all.end() - 1);
  }

  testing::ScriptCatalogue catalogue_;
  std::shared_ptr<FixedSysInfo> info_;
  std::unique_ptr<testsupport::CallScope> call_;
};

TEST_F(ScriptSQLTest, JoinShapes) {
  catalogue_.AddTable("b05", "编制", "2");
  catalogue_.AddTable("X01", "自定义", "-1");
  catalogue_.AddField("b05", "B0505", "编制数", "N", 0);
  catalogue_.AddField("X01", "X0101", "自定义项", "S", 0);
  catalogue_.AddField("A09", "A0901", "无集", "S", 0);
  catalogue_.tables.FindByID("B01")->SetID = "b01";  // the fixed join holds without case
  const TQXFields& f = catalogue_.fields;
  const TQXTables& t = catalogue_.tables;
  // For each person, one A04 row is numbered 1: the largest DispOrder, with ties broken by each
  // used item in descending order. Rows whose DispOrder is NULL never take part.
  const std::string latestA04 =
      "(SELECT a.PersonID,A0405,A0410 FROM (SELECT PersonID,A0405,A0410,ROW_NUMBER() OVER "
      "(PARTITION BY PersonID ORDER BY [DispOrder] DESC,[A0405] DESC,[A0410] DESC) AS LatestNo "
      "FROM A04 WHERE [DispOrder] IS NOT NULL) AS a WHERE a.LatestNo=1) AS A04";
  struct Case {
    List refs;
    std::string nested;
    std::string comma;
  };
  // Each case gives the nested LEFT JOIN form built from person table P and the comma form with
  // its WHERE conditions. References to one set in three spellings yield one join. History sets go
  // through the latest-row subquery. B01 and b05 join on A01.B0001=UnitID, and X01 joins on
  // CustomPersonID with no latest-row subquery.
  const Case cases[] = {
      {{"A0101", "[A01.A0101]", "A01.A0107"},
       " FROM P  LEFT JOIN A01 ON P.PersonID=A01.PersonID",
       " FROM A01 WHERE 1=1"},
      {{"[A04.A0410]", "A0405", "A04.A0405", "B0110"},
       " FROM ((P  LEFT JOIN A01 ON P.PersonID=A01.PersonID)  LEFT JOIN " + latestA04 +
           " on A01.PersonID=A04.PersonID ) LEFT JOIN B01 ON A01.B0001=B01.UnitID ",
       " FROM A01,A04,B01 WHERE 1=1 AND A04.DispOrder=(SELECT MAX(b.DispOrder) FROM A04 AS b "
       "WHERE A04.PersonID=b.PersonID) AND A01.PersonID=A04.PersonID  AND "
       "A01.B0001=B01.UnitID "},
      {{"B0505", "X0101", "A0901"},
       " FROM (((P  LEFT JOIN A01 ON P.PersonID=A01.PersonID)  LEFT JOIN (SELECT a.PersonID,A0901 "
       "FROM (SELECT PersonID,A0901,ROW_NUMBER() OVER (PARTITION BY PersonID ORDER BY [DispOrder] "
       "DESC,[A0901] DESC) AS LatestNo FROM A09 WHERE [DispOrder] IS NOT NULL) AS a WHERE "
       "a.LatestNo=1) AS A09 on "
       "A01.PersonID=A09.PersonID ) LEFT JOIN (SELECT a.UnitID,B0505 FROM (SELECT "
       "UnitID,B0505,ROW_NUMBER() OVER (PARTITION BY UnitID ORDER BY [DispOrder] DESC,[B0505] "
       "DESC) AS LatestNo FROM b05 WHERE [DispOrder] IS NOT NULL) AS a WHERE a.LatestNo=1) AS b05 "
       "on A01.B0001=b05.UnitID ) LEFT "
       "JOIN X01 ON A01.PersonID=X01.CustomPersonID ",
       " FROM A01,A09,b05,X01 WHERE 1=1 AND A09.DispOrder=(SELECT MAX(b.DispOrder) FROM A09 AS "
       "b WHERE A09.PersonID=b.PersonID) AND A01.PersonID=A09.PersonID  AND "
       "b05.DispOrder=(SELECT MAX(b.DispOrder) FROM b05 AS b WHERE b05.UnitID=b.UnitID) AND "
       "A01.B0001=b05.UnitID  AND A01.PersonID=X01.CustomPersonID "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CreateScriptJoinSQL(f, t, "P", c.refs), c.nested);
    List codes;
    // The comma form takes bare item codes, so each reference is reduced by ItemCodeOfRef first.
    for (const auto& ref : c.refs) codes.push_back(ItemCodeOfRef(ref));
    EXPECT_EQ(BuildWhereJoinSQL(codes, f, t), c.comma);
  }
  const THRCreateJoinSQL join(f, t, "P", {"[A04.A0405]", "A0405", "A0101"});
  // "[A04.A0405]" and "A0405" count as one item. The IDs come back in the order shown, not the
  // order given.
  EXPECT_EQ(join.ItemIDs(), (List{"A0101", "A0405"}));
  EXPECT_EQ(join.UsedFields().Count(), 2u);
}

TEST_F(ScriptSQLTest, PreambleVariablesAndTheItemAssignment) {
  // The login sa yields the opening sp_NoWantTraceMe statement seen in the first expected entry.
  const List all = Statements(
      "Declare s String\nDeclare i Integer\nDeclare f Float\nDeclare d Date\nDeclare b Boolean\n"
      "[人员基本情况.姓名] := \"张\"",
      "sa");
  const std::string v = "[Script_PC01_sa_VarTbl]";
  const std::string cvr = "[#Script_PC01_sa_CVR]";
  // The variable columns appear sorted by name (b, d, f, i, s), not in declaration order. Text
  // variables take VARCHAR(200), and the initial UPDATE sets every type except Date.
  EXPECT_EQ(all,
            (List{
                "EXEC sp_NoWantTraceMe",
                "EXEC sp_CheckDropTable '" + v + "'",
                "CREATE TABLE " + v +
                    " (PersonID VARCHAR(10),PRE_b BIT,PRE_d DateTime,PRE_f FLOAT,PRE_i "
                    "INT,PRE_s VARCHAR(200))",
                "CREATE UNIQUE INDEX [I_PC01_sa_Index] ON " + v + " (PersonID)",
                "INSERT INTO " + v + " (PersonID) SELECT PersonID FROM A01",
                "UPDATE " + v + " SET PRE_b=0,PRE_f=0.0,PRE_i=0,PRE_s=''",
                "if exists (select * from Tempdb.dbo.sysobjects where "
                "id=object_id(N'tempdb.." +
                    cvr + "'))  drop table " + cvr,
                "Select A01.PersonID,A01.B0001,('张') AS CalcValue INTO " + cvr + " " + FromA01,
                "UPDATE A01 SET A01.A0101=CalcValue  FROM " + cvr + " WHERE 1=1 AND " + cvr +
                    ".PersonID=A01.PersonID",
                "Drop Table " + cvr,
                "DROP TABLE " + v,
            }));
  // Any other login has no trace opt-out; Date variables alone get no initial values.
  const List dates = Statements("Declare d Date\nd := #2002-10-01#");
  EXPECT_EQ(dates.front(), "EXEC sp_CheckDropTable '" + V + "'");
  // No statement may start by initialising PRE_d.
  for (const auto& sql : dates)
    EXPECT_EQ(sql.rfind("UPDATE " + V + " SET PRE_d", 0), std::string::npos);
}

TEST_F(ScriptSQLTest, AssignmentsOfEachTarget) {
  struct Case {
    std::string script;
    List body;
  };
  // Each case gives the statements between the preamble and the final DROP TABLE.
  const Case cases[] = {
      // "" clears a stored item; a variable keeps an empty text.
      {"[A04.A0405] := \"\"",
       {"Select A01.PersonID,A01.B0001,(NULL) AS CalcValue INTO " + CVR + " " + FromA01,
        "UPDATE A04 SET A04.A0405=CalcValue  FROM " + CVR +
            ",A04 WHERE 1=1 AND A04.DispOrder=(SELECT MAX(b.DispOrder) FROM A04 AS b WHERE "
            "A04.PersonID=b.PersonID) AND " +
            CVR + ".PersonID=A04.PersonID ",
        "Drop Table " + CVR}},
      {"Declare s String\ns := \"\"",
       {"SELECT A01.PersonID, ('') AS CalcValue INTO " + CVR + " " + FromA01,
        "Update " + V + " Set [PRE_s]=CalcValue From " + CVR + " Where " + CVR + ".PersonID=" + V +
            ".PersonID",
        "Drop Table " + CVR}},
      {"Declare b Boolean\nb := [A01.A0114] > 100 And [A01.A0111] Is Null",
       {"SELECT A01.PersonID, (CASE WHEN ISNULL(A01.A0114,0.0) > 100 AND A01.A0111 IS  NULL  "
        "THEN 1 ELSE 0 END) AS CalcValue INTO " +
            CVR + " " + FromA01,
        "Update " + V + " Set [PRE_b]=CalcValue From " + CVR + " Where " + CVR + ".PersonID=" + V +
            ".PersonID",
        "Drop Table " + CVR}},
      {"Declare b Boolean\n查询条件 := b And [A04.A0405] = \"1\"",
       {"SELECT A01.PersonID, (CASE WHEN PRE_b = 1 AND ISNULL(A04.A0405,'') = '1' THEN 1 ELSE 0 "
        "END) AS CalcValue INTO " +
            CVR + "  FROM (" + V + "  LEFT JOIN A01 ON " + V +
            ".PersonID=A01.PersonID)  LEFT JOIN (SELECT a.PersonID,A0405 FROM (SELECT "
            "PersonID,A0405,ROW_NUMBER() OVER (PARTITION BY PersonID ORDER BY [DispOrder] "
            "DESC,[A0405] DESC,[A0410] DESC) AS LatestNo FROM A04 WHERE [DispOrder] IS NOT NULL) "
            "AS a WHERE a.LatestNo=1) AS A04 on "
            "A01.PersonID=A04.PersonID ",
        "EXEC sp_CheckDropTable 'R'", "Select PersonID Into R From " + CVR + " Where CalcValue = 1",
        "Drop Table " + CVR}},
      // The server refuses "%" on a float.
      {"Declare f Float\nf := [A01.A0114] % 3",
       {"SELECT A01.PersonID, (((ISNULL(A01.A0114,0.0))-(3)*FLOOR((ISNULL(A01.A0114,0.0))/(3)))) "
        "AS CalcValue INTO " +
            CVR + " " + FromA01,
        "Update " + V + " Set [PRE_f]=CalcValue From " + CVR + " Where " + CVR + ".PersonID=" + V +
            ".PersonID",
        "Drop Table " + CVR}},
      {"Declare i Integer\ni := [A01.A0115] % 3",
       {"SELECT A01.PersonID, (ISNULL(A01.A0115,0) % 3) AS CalcValue INTO " + CVR + " " + FromA01,
        "Update " + V + " Set [PRE_i]=CalcValue From " + CVR + " Where " + CVR + ".PersonID=" + V +
            ".PersonID",
        "Drop Table " + CVR}},
  };
  for (const auto& c : cases) EXPECT_EQ(Body(c.script), c.body) << c.script;
}

// A01 alone gives the variable table's rows only while that table holds A01's persons and the
// statement reads nothing else of it.
TEST_F(ScriptSQLTest, AssignmentsKeepTheVariableTableWhereA01AloneCouldDiffer) {
  const std::string select =
      "SELECT A01.PersonID, (CASE WHEN ISNULL(A01.A0107,'') = '2' THEN 1 "
      "ELSE 0 END) AS CalcValue INTO " +
      CVR + " ";
  // After a statement that changes data, A01 may hold other persons than the variable table.
  const List changed = Body("Exec(BatAddRecord(\"A04\"))\n查询条件 := [A01.A0107] = \"2\"");
  // The five statements are the batch call, the condition's SELECT, the check-and-drop of R, the
  // fill of R and the drop of CVR.
  ASSERT_EQ(changed.size(), 5u);
  EXPECT_EQ(changed[1], select + J);
  // Another person table fills the variable table.
  THRScriptSearch search("查询条件 := [A01.A0107] = \"2\"", catalogue_.fields, catalogue_.tables);
  search.LoginName = "tester";
  search.PersonTable = "P";
  search.SetResultTableName("R");
  List all;
  search.GetSearchSQL(all);
  // With person table P, the preamble differs, so the test only looks for the joined SELECT
  // anywhere in the list.
  EXPECT_NE(std::find(all.begin(), all.end(), select + J), all.end());
  // Before any change, the same condition reads A01 alone.
  EXPECT_EQ(Body("查询条件 := [A01.A0107] = \"2\"").front(), select + FromA01);
}

TEST_F(ScriptSQLTest, BranchesRestrictTheirStatements) {
  // Each branch assignment writes its CalcValue back to PRE_i through this UPDATE.
  const std::string update = "Update " + V + " Set [PRE_i]=CalcValue From " + CVR + " Where " +
                             CVR + ".PersonID=" + V + ".PersonID";
  const std::string select = "SELECT A01.PersonID, (1) AS CalcValue INTO " + CVR + " " + J;
  const std::string selectA01 = "SELECT A01.PersonID, (1) AS CalcValue INTO " + CVR + " " + FromA01;
  const std::string sex = "ISNULL(A01.A0107,'') = '1'";
  // Persons whose condition is NULL go to the Else branch.
  EXPECT_EQ(Body("Declare i Integer\nIF [A01.A0107] = \"1\" Then i := 1 Else i := 1 Endif"),
            (List{selectA01 + " Where " + sex, update, "Drop Table " + CVR,
                  selectA01 + " Where (CASE WHEN " + sex + " THEN 1 ELSE 0 END)=0", update,
                  "Drop Table " + CVR}));
  // Each When of a Case with a selector compares PRE_k with its value. The Else excludes the Or of
  // all When values. Reading PRE_k forces the join form J.
  EXPECT_EQ(Body("Declare i Integer\nDeclare k Integer\nCase k When 1 Then i := 1 When 2 Then "
                 "i := 1 Else i := 1 EndCase"),
            (List{select + " Where PRE_k=1", update, "Drop Table " + CVR, select + " Where PRE_k=2",
                  update, "Drop Table " + CVR,
                  select + " Where (CASE WHEN (PRE_k=1) OR (PRE_k=2) THEN 1 ELSE 0 END)=0", update,
                  "Drop Table " + CVR}));
  // Nested: the outer branch first; a Case without selector takes its When values as they are.
  EXPECT_EQ(Body("Declare i Integer\nDeclare k Integer\nIF k > 1 Then Case When k = 2 Then i := "
                 "1 EndCase Endif")
                .front(),
            select + " Where (PRE_k > 1) And (PRE_k = 2)");
}

TEST_F(ScriptSQLTest, HistoryLookupsAndAggregates) {
  const std::string v = V;
  // column adds a temporary column to the variable table and sets its initial value.
  auto column = [&](const std::string& c, const std::string& type, const std::string& init) {
    return List{"ALTER TABLE " + v + " ADD " + c + " " + type,
                "UPDATE " + v + " SET " + c + "=" + init};
  };
  // lookup adds the column and clears its work table. When an EXEC is given, it runs the stored
  // procedure into the work table and copies the item from there into the column by PersonID.
  auto lookup = [&](const std::string& c, const std::string& exec, const std::string& item,
                    const std::string& init, const std::string& type) {
    List list = column(c, type, init);
    list.push_back("EXEC sp_CheckDropTable '" + H(c) + "'");
    if (!exec.empty()) {
      list.push_back(exec);
      list.push_back("UPDATE " + v + " SET " + c + " = " + item + " FROM " + v + " t1," + H(c) +
                     " t2 Where t1.PersonID=t2.PersonID");
    }
    return list;
  };
  // closing drops the work table of history lookups only. It then sets rows the lookup left NULL
  // back to the initial value.
  auto closing = [&](const std::string& c, const std::string& init, bool history) {
    List list;
    if (history) list.push_back("EXEC sp_CheckDropTable '" + H(c) + "'");
    list.push_back("UPDATE " + v + " SET " + c + "=" + init + " WHERE " + c + " IS NULL");
    return list;
  };
  auto join = [](List a, const List& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The person filters are quoted as SQL string literals, because they travel as arguments to the
  // stored procedures.
  const std::string persons = "'A01.PersonID IN (Select PersonID From " + v + ")'";
  const std::string a04persons = "'A04.PersonID IN (Select PersonID From " + v + ")'";
  struct Case {
    std::string call;   // the value of s := ...
    List head;          // the statements before the assignment's own
    std::string value;  // its text in the assignment
  };
  // Each call to s := ... yields its preparing statements and the text that stands for it in the
  // assignment. Conditions passed to procedures have their quotes doubled. Where adds no procedure
  // call and fills its BIT column with one CASE over the item's set. Sum, Count, CountCurr and
  // MaxCurr compute their column in one UPDATE and use no work table.
  const Case cases[] = {
      {"Get([A04.A0405], 0, 2)",
       join(lookup("Spc_Get_1",
                   "EXEC sp_GetItemHistory 'A04','A0405',2,1," + persons + ",'" + H("Spc_Get_1") +
                       "','',0,0",
                   "A0405", "''", "VARCHAR(200)"),
            closing("Spc_Get_1", "''", true)),
       "Spc_Get_1"},
      {"GetEx([A04.A0405], 3, 1, [A04.A0405] = \"本科\")",
       join(lookup("Spc_GetEx_1",
                   "EXEC sp_SelectItemHistoryEx 'A04','A0405','FirstN',3," + a04persons + ",'" +
                       H("Spc_GetEx_1") + "','ISNULL(A04.A0405,'''') = ''本科''','" + v + "','',0",
                   "A0405", "''", "VARCHAR(200)"),
            closing("Spc_GetEx_1", "''", true)),
       "Spc_GetEx_1"},
      {"Select([A04.A0405], True, \"Last\")",
       join(lookup("Spc_Select_1",
                   "EXEC sp_SelectItemHistoryEx 'A04','A0405','Last',0," + a04persons + ",'" +
                       H("Spc_Select_1") + "','1=1','" + v + "','',0",
                   "A0405", "''", "VARCHAR(200)"),
            closing("Spc_Select_1", "''", true)),
       "Spc_Select_1"},
      {"SelectEx([A04.A0405], [A04.A0405] + \"x\", True, \"Median\")",
       join(lookup("Spc_SelectEx_1",
                   "EXEC sp_SelectItemHistoryEx 'A04','A0405','First',0," + a04persons + ",'" +
                       H("Spc_SelectEx_1") + "','1=1','" + v +
                       "','ISNULL(A04.A0405,'''') + ''x''',0",
                   "A0405", "''", "VARCHAR(200)"),
            closing("Spc_SelectEx_1", "''", true)),
       "Spc_SelectEx_1"},
      {"IntToStr(SelectCount([A04.A0410], [A04.A0410] Is Not Null))",
       join(lookup("Spc_SelectCount_1",
                   "EXEC sp_SelectItemHistoryEx 'A04','A0410','Count',0," + a04persons + ",'" +
                       H("Spc_SelectCount_1") + "','A04.A0410 IS  NOT NULL ','" + v + "','',0",
                   "A0410", "0", "INT"),
            closing("Spc_SelectCount_1", "0", true)),
       " Convert(varchar(50), Convert(Int,Spc_SelectCount_1,102), 102) "},
      {"IIFStr(Where([B01.B0110] = \"总部\"), \"a\", \"b\")",
       join(join(lookup("Spc_Where_1", "", "", "0", "BIT"),
                 {"Update " + v +
                  " Set Spc_Where_1= CASE When PersonID in (Select PersonID From A01 Where B0001 "
                  "IN (Select UnitID From B01 Where ISNULL(B01.B0110,'') = '总部')) Then 1 Else "
                  "0 End"}),
            closing("Spc_Where_1", "0", true)),
       " Case When (Spc_Where_1=1) Then 'a' Else 'b' End "},
      {"IIFStr(Where([A04.A0405] = \"1\"), \"a\", \"b\")",
       join(join(lookup("Spc_Where_1", "", "", "0", "BIT"),
                 {"Update " + v +
                  " Set Spc_Where_1= CASE When PersonID in (Select PersonID From A04 Where "
                  "ISNULL(A04.A0405,'') = '1') Then 1 Else 0 End"}),
            closing("Spc_Where_1", "0", true)),
       " Case When (Spc_Where_1=1) Then 'a' Else 'b' End "},
      {"FloatToStr(Sum([A01.A0114], [A01.A0107] = \"1\"))",
       join(
           join(column("Spc_Sum_1", "FLOAT", "0.0"),
                {"UPDATE " + v + " SET Spc_Sum_1=(SELECT Sum(ISNULL(A01.A0114,0.0)) FROM A01," + v +
                 " T2 WHERE A01.PersonID=T2.PersonID AND A01.PersonID IN (SELECT PersonID "
                 "FROM " +
                 v + ") AND (ISNULL(A01.A0107,'') = '1'))"}),
           closing("Spc_Sum_1", "0.0", false)),
       " Convert(varchar(50), Spc_Sum_1) "},
      {"IntToStr(Count([A04.A0405], True))",
       join(join(column("Spc_Count_1", "INT", "0"),
                 {"UPDATE " + v + " SET Spc_Count_1=(SELECT COUNT(*) FROM A04," + v +
                  " T2 WHERE A04.PersonID=T2.PersonID AND A04.PersonID IN (SELECT PersonID FROM " +
                  v + ") AND (1=1))"}),
            closing("Spc_Count_1", "0", false)),
       " Convert(varchar(50), Convert(Int,Spc_Count_1,102), 102) "},
      {"IntToStr(CountCurr([A04.A0405], True))",
       join(join(column("Spc_CountCurr_1", "INT", "0"),
                 {"UPDATE " + v +
                  " SET Spc_CountCurr_1=(SELECT Count(ISNULL(A04.A0405,'')) FROM A04," + v +
                  " T2 WHERE A04.PersonID=T2.PersonID AND A04.PersonID IN (SELECT PersonID "
                  "FROM " +
                  v +
                  ") AND DispOrder = (SELECT MAX(DispOrder) FROM A04 t2 WHERE "
                  "A04.PersonID=t2.PersonID) AND (1=1))"}),
            closing("Spc_CountCurr_1", "0", false)),
       " Convert(varchar(50), Convert(Int,Spc_CountCurr_1,102), 102) "},
      {"FloatToStr(MaxCurr([B01.B0115], True))",
       join(join(column("Spc_MaxCurr_1", "FLOAT", "0.0"),
                 {"UPDATE " + v +
                  " SET Spc_MaxCurr_1=(SELECT Max(ISNULL(B01.B0115,0)) FROM B01 "
                  "WHERE B01.UnitID IN (SELECT B0001 FROM A01 WHERE PersonID IN "
                  "(SELECT PersonID FROM " +
                  v + ")) AND (1=1))"}),
            closing("Spc_MaxCurr_1", "0.0", false)),
       " Convert(varchar(50), Spc_MaxCurr_1) "},
  };
  for (const auto& c : cases) {
    const List body = Body("Declare s String\ns := " + c.call);
    List expected = c.head;
    // Any assignment that reads a temporary column uses the join form J.
    expected.push_back("SELECT A01.PersonID, (" + c.value + ") AS CalcValue INTO " + CVR + " " + J);
    expected.push_back("Update " + v + " Set [PRE_s]=CalcValue From " + CVR + " Where " + CVR +
                       ".PersonID=" + v + ".PersonID");
    expected.push_back("Drop Table " + CVR);
    // The column name runs from "Spc_" to the first comma, equals sign, parenthesis or space. For
    // example, " Convert(varchar(50), Convert(Int,Spc_SelectCount_1,102), 102) " yields
    // Spc_SelectCount_1.
    const std::string column = c.value.substr(c.value.find("Spc_"));
    // After the assignment, its temporary column is dropped from the variable table.
    expected.push_back("ALTER TABLE " + v + " DROP COLUMN " +
                       column.substr(0, column.find_first_of(",=) ")));
    EXPECT_EQ(body, expected) << c.call;
  }
}

TEST_F(ScriptSQLTest, TemporaryColumnsAreCountedAndDroppedAtTheNextTopLevelAssignment) {
  // The two lookups inside the IF get numbers 1 and 2, and the top-level one gets 3. All three are
  // dropped together by one statement.
  const List body = Body(
      "Declare s String\nIF True Then s := Get([A04.A0405], 1, 1) + Get([A04.A0405], 2, 1) "
      "Endif\ns := Get([A04.A0405], 1, 1)");
  List adds;
  for (const auto& sql : body)
    if (sql.find(" ADD ") != std::string::npos || sql.find("DROP COLUMN") != std::string::npos)
      adds.push_back(sql);
  EXPECT_EQ(adds, (List{"ALTER TABLE " + V + " ADD Spc_Get_1 VARCHAR(200)",
                        "ALTER TABLE " + V + " ADD Spc_Get_2 VARCHAR(200)",
                        "ALTER TABLE " + V + " ADD Spc_Get_3 VARCHAR(200)",
                        "ALTER TABLE " + V + " DROP COLUMN Spc_Get_1,Spc_Get_2,Spc_Get_3"}));
  const List next = Body(
      "Declare s String\ns := Get([A04.A0405], 1, 1)\ns := Get([A04.A0405], "
      "1, 1)");
  // Each of two top-level assignments adds Spc_Get_1 again, so the numbering restarts after the
  // columns are dropped.
  EXPECT_EQ(
      std::count(next.begin(), next.end(), "ALTER TABLE " + V + " ADD Spc_Get_1 VARCHAR(200)"), 2);
}

TEST_F(ScriptSQLTest, BatchFunctionsActOnTheirBranch) {
  const std::string all = "SELECT PersonID FROM " + V;
  // A batch function becomes a single sp_QXBatProcessRecord call over the variable table's
  // persons, with no CVR table. Add, Copy and Ensure pass modes 1, 2 and 3.
  EXPECT_EQ(Body("Exec(BatAddRecord(\"A04\"))"),
            (List{"EXEC sp_QXBatProcessRecord 'A04','" + all + "',1"}));
  // The branch condition is appended as a WHERE to the person selection. The Else branch uses the
  // same CASE ... =0 form as assignments.
  EXPECT_EQ(Body("Declare i Integer\nIF i = 1 Then Exec(BatCopyRecord(\"A04\")) Else "
                 "Exec(EnsureTableData(\"A04\")) Endif"),
            (List{"EXEC sp_QXBatProcessRecord 'A04','" + all + " WHERE PRE_i = 1',2",
                  "EXEC sp_QXBatProcessRecord 'A04','" + all +
                      " WHERE (CASE WHEN PRE_i = 1 THEN 1 ELSE 0 END)=0',3"}));
  // A branch over items reads them through the assignment's join.
  EXPECT_EQ(Body("IF [A01.A0107] = \"2\" Then Exec(ChangePersonDB(\"02\")) Endif"),
            (List{"Update A01 Set PClassID='02' Where PersonID IN (SELECT " + V + ".PersonID" + J +
                  " WHERE ISNULL(A01.A0107,'') = '2')"}));
  EXPECT_EQ(Body("Exec(\"UPDATE A01 SET A0101='x' WHERE PersonID IN (\" + CurrentPerson() + \")\" "
                 "+ DataTableName())"),
            (List{"UPDATE A01 SET A0101='x' WHERE PersonID IN (" + all + ")"}));

  struct Fault {
    std::string script;
    std::string message;
  };
  const Fault faults[] = {
      {"Declare s String\n\ns := BatAddRecord(\"A04\")",
       Raised(HRErrorMessage(HRError::ExecCallSyntax, {"BatAddRecord", "BatAddRecord"}), 3)},
      {"Exec(\"x\" + ChangePersonDB(\"02\"))",
       Raised(HRErrorMessage(HRError::ExecCallSyntax, {"ChangePersonDB", "ChangePersonDB"}), 1)},
      {"Declare s String\ns := CurrentPerson()",
       Raised(HRErrorMessage(HRError::ExecOnly, {"CurrentPerson"}), 2)},
      {"Declare s String\ns := DataTableName()",
       Raised(HRErrorMessage(HRError::ExecOnly, {"DataTableName"}), 2)},
      // Counts and modes are read while the text is built: only integer literals.
      {"Declare s String\nDeclare n Integer\ns := Get([A04.A0405], n, 1)",
       Raised("函数 Get 的第 2 个参数必须是整数常量", 3)},
      {"Declare s String\ns := GetEx([A04.A0405], 1, 1 + 1, True)",
       Raised("函数 GetEx 的第 3 个参数必须是整数常量", 2)},
      {"\n查询条件 := Null", Raised(HRErrorText(HRError::TypeMismatch), 2, "查询条件")},
  };
  for (const auto& f : faults) {
    // When generation fails, the output list keeps what it held before the call.
    List list{"kept"};
    THRScriptSearch search(f.script, catalogue_.fields, catalogue_.tables);
    EXPECT_EQ(ErrorOf([&] { search.GetSearchSQL(list); }), f.message) << f.script;
    EXPECT_EQ(list, List{"kept"});
  }
}

TEST_F(ScriptSQLTest, WrapFieldRefs) {
  // A0116 is a numeric item with one decimal place, so it wraps with 0.0 like A0114. A0115 wraps
  // with 0.
  catalogue_.AddField("A01", "A0116", "津贴", "N", 1);
  THRSQLGen gen;
  gen.SetFields(&catalogue_.fields);
  struct Case {
    std::string sql;
    std::string wrapped;
  };
  // Text items wrap with '', numeric items with 0 or 0.0, and date items stay bare. A reference
  // followed by the word IS stays bare. References inside quoted literals, references to another
  // set, and unknown items are left unchanged. The set and item are matched without case, but the
  // written spelling is kept.
  const Case cases[] = {
      {"[A01.A0101] = 'x'", "ISNULL(A01.A0101,'') = 'x'"},
      {"[A01.A0107]+[A01.A0120]", "ISNULL(A01.A0107,'')+ISNULL(A01.A0120,'')"},
      {"[A01.A0114] > [A01.A0115]", "ISNULL(A01.A0114,0.0) > ISNULL(A01.A0115,0)"},
      {"[A01.A0116] * 2", "ISNULL(A01.A0116,0.0) * 2"},  // one decimal place
      {"[A01.A0111] > '2002-01-01'", "A01.A0111 > '2002-01-01'"},
      {"[A01.A0101] IS  NULL ", "A01.A0101 IS  NULL "},
      {"([A01.A0101]) Is Null", "(A01.A0101) Is Null"},
      // Only the whole word IS leaves a reference bare.
      {"[A01.A0115] +  IsNull(Month(x),0) ", "ISNULL(A01.A0115,0) +  IsNull(Month(x),0) "},
      {"[A01.A0101] = 'IS'", "ISNULL(A01.A0101,'') = 'IS'"},
      // Literals, other sets and unknown items stay as they are.
      {"'[A01.A0101]' + [A01.A0101]", "'[A01.A0101]' + ISNULL(A01.A0101,'')"},
      {"'it''s [A01.A0101]'", "'it''s [A01.A0101]'"},
      {"[A04.A0101] + [A01.A0999] + [x]", "[A04.A0101] + [A01.A0999] + [x]"},
      {"[a01.a0101]", "ISNULL(a01.a0101,'')"},
  };
  for (const auto& c : cases) EXPECT_EQ(gen.WrapFieldRefs(c.sql), c.wrapped) << c.sql;
}

TEST_F(ScriptSQLTest, UserTagAndNames) {
  struct Case {
    std::string computer;
    std::string login;
    std::string tag;
  };
  // A 120-character computer name is cut to 100 characters, which also drops the separator and the
  // login.
  const std::string longName(120, 'x');
  // Characters other than letters, digits and CJK text are removed from each part, so
  // "PC-01.local" and "A B" become PC01local and AB.
  const Case cases[] = {
      {"PC-01.local", "A B", "PC01local_AB"},
      {"工作站", "张三", "工作站_张三"},
      {longName, "u", std::string(100, 'x')},
      // 99 bytes and a double-byte character: the character does not fit whole.
      {std::string(98, 'x'), "张", std::string(98, 'x') + "_"},
  };
  for (const auto& c : cases) {
    info_->computer = c.computer;
    THRSQLGen gen;
    gen.SetLoginName(c.login);
    EXPECT_EQ(gen.GetUserTag(), c.tag);
    EXPECT_EQ(gen.DeclareTbl(), "[Script_" + c.tag + "_VarTbl]");
    EXPECT_EQ(gen.DeclareIndex(), "[I_" + c.tag + "_Index]");
  }
  // A generator with no login set returns the bare names DeclareTbl and SearchResult_Tbl.
  THRSQLGen gen;
  EXPECT_EQ(gen.DeclareTbl(), "DeclareTbl");
  EXPECT_EQ(gen.GetResultTableName(), "SearchResult_Tbl");
}

TEST_F(ScriptSQLTest, StringFieldMaxLengthFromTheIni) {
  // The process id keeps the temporary ini file name apart from other test runs.
  const auto file = std::filesystem::temp_directory_path() /
                    ("tolvaren-script-ini-" + std::to_string(::getpid()) + ".ini");
  struct Case {
    std::string value;
    int length;
  };
  // Values up to 8000 are used as given. Zero, negatives, values above 8000 and text that is not
  // wholly digits all fall back to 200.
  const Case cases[] = {{"300", 300}, {"8000", 8000}, {"0", 200}, {"8001", 200},
                        {"abc", 200}, {"12x", 200},   {"-5", 200}};
  for (const auto& c : cases) {
    std::ofstream(file) << "[HRScript]\nStringFieldMaxLength=" << c.value << "\n";
    EXPECT_EQ(ReadStringFieldMaxLength(file.string()), c.length) << c.value;
  }
  std::filesystem::remove(file);
  // A missing file also gives the default of 200.
  EXPECT_EQ(ReadStringFieldMaxLength(file.string()), 200);
}

TEST_F(ScriptSQLTest, TheFacadeRebuildsEveryRequest) {
  THRScriptSearch search("Declare i Integer\ni := 1", catalogue_.fields, catalogue_.tables);
  search.LoginName = "tester";
  List first;
  List second;
  // Generating twice from the same script yields the same list. An assignment to a variable alone
  // sets neither flag.
  search.GetSearchSQL(first);
  EXPECT_FALSE(search.HasSearchCondition());
  EXPECT_FALSE(search.ChangesData());
  search.GetSearchSQL(second);
  EXPECT_EQ(first, second);

  search.Script = "查询条件 := [A01.A0107] = \"1\" And Get([A04.A0405], 1, 1) = \"x\"";
  // Assigning Script makes the next call work from the new text. With no result table set, R falls
  // back to SearchResult_Tbl.
  search.GetSearchSQL(second);
  EXPECT_TRUE(search.HasSearchCondition());
  EXPECT_NE(std::find(second.begin(), second.end(), "EXEC sp_CheckDropTable 'SearchResult_Tbl'"),
            second.end());
  // WorkTables lists the variable table, the CVR table, each lookup's work table and the result
  // table, in that order.
  EXPECT_EQ(search.WorkTables(), (List{V, CVR, H("Spc_Get_1"), "SearchResult_Tbl"}));

  List used{"kept"};
  // On success, GetUsedFields replaces the list's contents with the item codes the script reads.
  search.GetUsedFields(used);
  EXPECT_EQ(used, (List{"A0107", "A0405"}));
  search.Script = "查询条件 := [A01.A0999] = 1";
  // An unknown item raises ItemMissing at its line, and the list keeps the codes it held.
  EXPECT_EQ(ErrorOf([&] { search.GetUsedFields(used); }),
            Raised(HRErrorMessage(HRError::ItemMissing, {"A0999"}), 1));
  EXPECT_EQ(used, (List{"A0107", "A0405"}));

  // A raw Exec, an item assignment and a batch function each mark the script as changing data.
  for (const char* changing : {"Exec(\"UPDATE A01 SET A0101=''\")", "[A01.A0101] := \"x\"",
                               "Exec(BatAddRecord(\"A04\"))"}) {
    search.Script = changing;
    search.GetSearchSQL(second);
    EXPECT_TRUE(search.ChangesData()) << changing;
  }
}

}  // namespace
}  // namespace tolvaren
