/*
 * Unit tests for the text helpers of the ODBC module, needing neither driver nor server: brace
 * quoting and connection strings, the rewriting of named parameters to "?", the one-statement
 * check, the SQL type of a NULL parameter, and the session settings. sql.h and sqlext.h supply the
 * SQL_ type codes that the NULL cases compare against.
 */
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/db/DbError.h"
#include "platform/db/odbc/OdbcText.h"

namespace tolvaren::db::odbc {
namespace {

TEST(OdbcText, ConnectionValuesAreBraced) {
  // The value is wrapped in braces and its "}" doubled, while "{" stays single: "pa;ss}w=rd{"
  // becomes "{pa;ss}}w=rd{}".
  EXPECT_EQ(Braced("pa;ss}w=rd{"), "{pa;ss}}w=rd{}");
  OdbcOptions options;
  struct Case {
    const char* server;
    const char* expected;
  };
  // "host,port" becomes separate Server and Port keys, while the "\instance" form stays whole in
  // Server. ClientCharset=UTF-8 is always appended unbraced.
  const Case cases[] = {
      {"hr01",
       "DRIVER={FreeTDS};Server={hr01};Database={DPK};UID={sa};PWD={a;b}}c};"
       "TDS_Version={7.4};ClientCharset=UTF-8"},
      {"hr01,1533",
       "DRIVER={FreeTDS};Server={hr01};Port={1533};Database={DPK};UID={sa};"
       "PWD={a;b}}c};TDS_Version={7.4};ClientCharset=UTF-8"},
      {"hr01\\HR",
       "DRIVER={FreeTDS};Server={hr01\\HR};Database={DPK};UID={sa};PWD={a;b}}c};"
       "TDS_Version={7.4};ClientCharset=UTF-8"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ServerConnectionString(c.server, "DPK", "sa", "a;b}c", options), c.expected);
  options.driver = "ODBC Driver 18";
  options.tdsVersion = "7.3";
  // An empty password still gives a key, PWD={}.
  EXPECT_EQ(ServerConnectionString("h", "D", "u", "", options),
            "DRIVER={ODBC Driver 18};Server={h};Database={D};UID={u};PWD={};"
            "TDS_Version={7.3};ClientCharset=UTF-8");
}

TEST(OdbcText, NamedParametersBecomeQuestionMarksOutsideLiteralsNamesAndComments) {
  // Trace: ":X" becomes name x at index 0, and ":x" later reuses index 0. The names in brackets,
  // quoted literals, the N'' literal and both comment kinds are left as written. ":Z" becomes z at
  // index 1, so names are lower-cased and order is {0, 0, 1}.
  const Placeholders p = QuestionMarks(
      "UPDATE T SET a = :X, [b:Y] = ':Y', c = N':Y' /* :Y */ -- :Y\n WHERE d = :x OR e = :Z");
  EXPECT_EQ(p.sql,
            "UPDATE T SET a = ?, [b:Y] = ':Y', c = N':Y' /* :Y */ -- :Y\n WHERE d = ? OR e = ?");
  EXPECT_EQ(p.names, (std::vector<std::string>{"x", "z"}));
  EXPECT_EQ(p.order, (std::vector<std::size_t>{0, 0, 1}));
}

TEST(OdbcText, ExactlyOneStatementGoesToTheServer) {
  // Each of these is one statement in T-SQL: SELECT INTO a temp table, IF EXISTS with its DROP,
  // EXEC, a final ";", a dbo-owned function, table hints, window functions, and ";" inside a
  // literal, a bracketed name or a comment.
  const char* passes[] = {
      "SELECT PersonID INTO #P FROM A01 WHERE PClassID IN ('01','02')",
      "CREATE TABLE HR_demo (RowNo int IDENTITY(1, 1), PersonID varchar(20))",
      "UPDATE T SET T.A = S.B FROM HR_demo T, A04 S WHERE T.PersonID = S.PersonID",
      "ALTER TABLE HR_demo DROP COLUMN A, B",
      "IF EXISTS (SELECT * FROM sysobjects WHERE name = 'X') DROP TABLE X",
      "EXEC sp_GetItemHistoryEx2 'A04', 'A0405', 'HR_demo', 1, ''",
      "INSERT INTO Pub_MCExInfo (MCID, MCName) VALUES (:MCID, :MCName);",
      "DELETE FROM Pub_MCEXCondition WHERE MCID = 7",
      "CREATE TABLE #T (PersonID varchar(20), V numeric(18, 2))",
      "SELECT dbo.QX_CodeItemIDToName('AB', A0107), DATENAME(weekday, GETDATE()) FROM A01",
      "SELECT MAX(MCID) FROM Pub_MCExInfo WITH (UPDLOCK, HOLDLOCK)",
      "SELECT 'a;b', [c;d] FROM T /* ; */ -- ;",
      "SELECT ROW_NUMBER() OVER (ORDER BY a), NTILE(4) OVER (ORDER BY a) FROM T",
  };
  for (const char* sql : passes) EXPECT_NO_THROW(CheckOneStatement(sql)) << sql;
  // A second statement is refused with or without ";", and empty text is refused as no statement
  // at all.
  const char* refused[] = {
      "SELECT 1 SELECT 2",
      "SELECT 1; SELECT 2",
      "DELETE FROM A01 DROP TABLE A01",
      "UPDATE A01 SET A0101 = 'x'; DELETE FROM A01",
      "",
  };
  for (const char* sql : refused) EXPECT_THROW(CheckOneStatement(sql), DbError) << sql;
}

// A NULL goes in with the column's type: what the driver describes, else what the caller gave;
// only a NULL of unknown type stays varbinary, which image columns take.
TEST(OdbcText, NullParametersAreBoundWithTheColumnsType) {
  struct Case {
    short described;
    NullType given;
    short sqlType;
  };
  // With described 0 the caller's type decides. A nonzero described type wins even when it
  // contradicts the given one, as the last two cases show.
  const Case cases[] = {
      {0, NullType::Text, SQL_WVARCHAR},
      {0, NullType::Integer, SQL_INTEGER},
      {0, NullType::Float, SQL_DOUBLE},
      {0, NullType::Date, SQL_TYPE_TIMESTAMP},
      {0, NullType::Blob, SQL_VARBINARY},
      {0, NullType::Unknown, SQL_VARBINARY},
      {SQL_TYPE_TIMESTAMP, NullType::Unknown, SQL_TYPE_TIMESTAMP},
      {SQL_LONGVARBINARY, NullType::Text, SQL_LONGVARBINARY},
      {SQL_VARCHAR, NullType::Blob, SQL_VARCHAR},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BindingForNull(c.described, 10, 0, c.given).sqlType, c.sqlType)
        << c.described << " " << static_cast<int>(c.given);
  // A date NULL gets 3 digits even when the driver describes a size and digits of 0.
  EXPECT_EQ(BindingForNull(0, 0, 0, NullType::Date).digits, 3);
  EXPECT_EQ(db::DbValue::Null(NullType::Text).NullTypeOf(), NullType::Text);
  EXPECT_EQ(db::DbValue().NullTypeOf(), NullType::Unknown);
  // A NULL's type does not take part in equality: a typed NULL equals an untyped one.
  EXPECT_EQ(db::DbValue::Null(NullType::Date), db::DbValue());
}

// Dates in statements read year, month, day under every login's language and date format.
TEST(OdbcText, TheSessionReadsDatesYearMonthDay) {
  const auto& settings = SessionSettings();
  // The entries are const char*, and comparing against std::string compares their contents, not
  // the pointers.
  EXPECT_NE(std::find(settings.begin(), settings.end(), std::string("SET DATEFORMAT ymd")),
            settings.end());
}

}  // namespace
}  // namespace tolvaren::db::odbc
