/*
 * Runs stored-routine calls and owner-prefixed function calls, written as SQL Server text, on the
 * fixture's connection and checks the tables and values they leave. The expected rows assume the
 * fixture's data holds persons P1 and P2. Within a test, later steps read or drop tables that
 * earlier steps made, so the step order matters.
 */
#include <gtest/gtest.h>

#include "platform/db/suite/tests/SuiteFixture.h"

// The routines reached the way the system reaches them: SQL Server text through the dialect
// layer (EXEC dispatch, dbo. owners, IsNull, temporary tables, the text collation). They need
// that layer on the connection and stay disabled until it is there.
namespace tolvaren::db::suite {
namespace {

using Rows = std::map<std::string, std::string>;

class SuiteThroughDialectTest : public SuiteFixture {};

TEST_F(SuiteThroughDialectTest, FillStatementsRunAsTheFillWritesThem) {
  Db().Execute(
      "Exec sp_GetItemHistoryEx2 'A04',' IsNull(A0405,'''') ','DescN',2,0,'tester_PC01_',"
      "'A01.PersonID IN (Select PersonID From PT)','tester_PC01_VUVExRefreshItem',"
      "'(A0405 = ''本科二  '' or A0405 like ''%硕%'') ','',1,0");
  // Table maps each PersonID to its values; P1's two history values that pass the filter come back
  // joined by a line break.
  EXPECT_EQ(Table("tester_PC01_VUVExRefreshItem"), (Rows{{"P1", "本科二\n硕士"}}));
  Db().Execute("Exec sp_CheckDropTable 'tester_PC01_VUVExRefreshItem'");
  // Next() makes the query run, so a failure that only shows on the first fetch still throws.
  EXPECT_THROW(Db().Query("SELECT * FROM tester_PC01_VUVExRefreshItem")->Next(), DbError);
  Db().Execute(
      "Exec sp_GetItemHistoryEx 'A04',' DBO.QX_CodeItemIDToName(''AX'',IsNull(A0107,'''')) ',"
      "'ASCN',1,1,'p_','A01.PersonID IN (Select PersonID From PT)','Item','','',0");
  EXPECT_EQ(Table("Item"), (Rows{{"P1", "男"}, {"P2", "女"}}));
}

TEST_F(SuiteThroughDialectTest, ScriptStatementsRunAsTheGeneratorWritesThem) {
  Db().Execute("EXEC sp_NoWantTraceMe");
  Db().Execute("EXEC sp_CheckDropTable '[Script_T_Spc_Get_1]'");
  // The target is named in brackets, yet it is read back bare on the next check, so the brackets
  // must act as quoting and not become part of the name.
  Db().Execute(
      "EXEC sp_GetItemHistory 'A04','A0405',2,1,'A01.PersonID IN (Select PersonID From PT)',"
      "'[Script_T_Spc_Get_1]','',0,0");
  EXPECT_EQ(Table("Script_T_Spc_Get_1"), (Rows{{"P1", "硕士"}, {"P2", "大专"}}));
  Db().Execute(
      "EXEC sp_SelectItemHistoryEx 'A04','A0405','Avg',0,'A04.PersonID IN (Select PersonID From "
      "PT)','[Script_T_Spc_SelectEx_2]','ISNULL(A01.A0101,'''')<>''''','PT','DispOrder',0");
  // AVG over integers stays an integer, as on the server: (1+3+2+2)/4 = 2.
  const auto avg =
      QueryAll(Db(), "SELECT A0405 FROM [Script_T_Spc_SelectEx_2] WHERE PersonID='P1'");
  EXPECT_EQ(avg.rows.at(0).at(0), DbValue(2));
  Db().Execute(
      "EXEC sp_QXBatProcessRecord 'A04','SELECT PersonID FROM PT WHERE PersonID = ''P3''',3");
  // The batch call must add exactly one A04 row for P3.
  EXPECT_EQ(QueryAll(Db(), "SELECT COUNT(*) FROM A04 WHERE PersonID = 'P3'").rows[0][0],
            DbValue(1));
}

TEST_F(SuiteThroughDialectTest, TemporaryAndOddlyNamedTablesAreDropped) {
  Db().Execute("CREATE TABLE #tester_PC01_1VUVExFormulaTest (A0101 Varchar(40))");
  Db().Execute("Exec sp_CheckDropTable '#tester_PC01_1VUVExFormulaTest'");
  EXPECT_THROW(Db().Query("SELECT * FROM #tester_PC01_1VUVExFormulaTest")->Next(), DbError);
  // The doubled "]]" is an escaped bracket inside the quoted name, and the drop must unquote it
  // the same way.
  Db().Execute("CREATE TABLE [Odd]]Name] (a INT)");
  Db().Execute("Exec sp_CheckDropTable '[Odd]]Name]'");
  EXPECT_THROW(Db().Query("SELECT * FROM [Odd]]Name]")->Next(), DbError);
}

TEST_F(SuiteThroughDialectTest, FunctionsTakeTheOwnerPrefix) {
  // dbo, Dbo and DBO all resolve, so the owner prefix is matched without regard to case.
  EXPECT_EQ(QueryAll(Db(),
                     "SELECT dbo.QX_CodeItemIDToName('AX', '1'), Dbo.QX_GetItemLen("
                     "'[A04.A0405]'), DBO.QX_CodeItemNameToID('AX', N'女')")
                .rows.at(0),
            (std::vector<DbValue>{"男", 50, "2"}));
}

}  // namespace
}  // namespace tolvaren::db::suite
