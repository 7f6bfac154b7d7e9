/*
 * Tests the dialect layer end to end through SqliteConnection: named-parameter binding, multi-row
 * VALUES, per-connection temporary tables, transactions, routines run by EXEC, command timeouts,
 * the text collation, date parsing, literals holding NUL, random input, and the depth and length
 * bounds. Fixture tests each get a fresh database file in their own temp folder. The DialectValues
 * tests call the value and date functions directly, without a database. The helper One reduces a
 * query to its first cell as text, which keeps each expectation to a single comparison.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/db/SqliteConnection.h"
#include "platform/db/dialect/Lexer.h"
#include "platform/db/dialect/Parser.h"
#include "platform/db/dialect/Session.h"
#include "platform/db/dialect/Translator.h"
#include "platform/db/dialect/Values.h"

namespace tolvaren::db::dialect {
namespace {

// Each test gets a folder named by process id and test name, so neither tests nor parallel
// processes share a database file; TearDown deletes the folder.
class DialectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tolvaren-dialect-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path File() const { return dir_ / "x.db"; }
  std::filesystem::path dir_;
};

std::string One(Connection& c, const std::string& sql, const Params& params = {}) {
  const auto r = QueryAll(c, sql, params);
  if (r.rows.empty() || r.rows[0].empty()) return "<none>";
  return r.rows[0][0].IsNull() ? "NULL" : r.rows[0][0].AsText();
}

TEST_F(DialectTest, NamedParametersBindByNameThroughEveryRewrite) {
  SqliteConnection c(File(), SqliteConnection::OpenMode::CreateIfMissing);
  c.Execute(
      "CREATE TABLE Pub_MCExInfo (MCID INTEGER NOT NULL PRIMARY KEY, MCName VARCHAR(100), "
      "Range IMAGE, Stamp DATETIME)");
  // Values follow the order in which names first appear; a repeated name takes one value.
  c.Execute(
      "INSERT INTO Pub_MCExInfo (MCID, MCName, Range, Stamp) VALUES (:MCID, :Name, :Range, "
      ":Stamp)",
      {DbValue(7), DbValue("名册"), DbValue(Blob{0, 0x80, 0xFF}), DbValue("2002-1-5")});
  // Both uses of :A take the single value 7. The date was stored from "2002-1-5" and reads back in
  // stored form.
  EXPECT_EQ(One(c, "SELECT Stamp FROM Pub_MCExInfo WHERE MCID = :A AND MCID >= :A", {DbValue(7)}),
            "2002-01-05");
  const auto blob =
      QueryAll(c, "SELECT Range FROM Pub_MCExInfo WHERE MCName = :N", {DbValue("名册 ")});
  ASSERT_EQ(blob.rows.size(), 1u);
  // The blob comes back byte for byte, including the 0 byte and bytes above 0x7F.
  EXPECT_EQ(blob.rows[0][0].AsBlob(), (Blob{0, 0x80, 0xFF}));
  c.Execute("UPDATE Pub_MCExInfo SET Range = :R, MCName = :N WHERE MCID = :Id",
            {DbValue(nullptr), DbValue("x"), DbValue(7)});
  EXPECT_EQ(One(c, "SELECT Range FROM Pub_MCExInfo"), "NULL");
  // SELECT .. INTO becomes two statements; the parameter reaches the second.
  c.Execute("SELECT MCID, MCName INTO #x FROM Pub_MCExInfo WHERE MCID = :Id", {DbValue(7)});
  EXPECT_EQ(One(c, "SELECT COUNT(*) FROM #x"), "1");
  // A named parameter without a value is refused, and so is a value that has no name to take it.
  EXPECT_THROW(c.Execute("SELECT * FROM Pub_MCExInfo WHERE MCID = :Id"), DbError);
  EXPECT_THROW(c.Execute("SELECT :A", {DbValue(1), DbValue(2)}), DbError);
}

TEST_F(DialectTest, MultiRowValuesTakeManyNamedParameters) {
  SqliteConnection c(File(), SqliteConnection::OpenMode::CreateIfMissing);
  c.Execute("CREATE TABLE W (PersonID VARCHAR(10), N INT, D DATETIME)");
  // As the routines write work tables: each row its own names, values converted per column.
  std::string sql = "INSERT INTO W (PersonID, N, D) VALUES ";
  Params params;
  // The names are upper case (:P0, :N0, :D0), while the PersonID values are lower case ("p0" and
  // so on), as the query below relies on. Row 500 binds NULL for N.
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::to_string(i);
    sql += (i ? ", (:P" : "(:P") + n + ", :N" + n + ", :D" + n + ")";
    params.emplace_back("p" + n);
    params.push_back(i == 500 ? DbValue(nullptr) : DbValue(std::to_string(i)));
    params.emplace_back("2002-1-" + std::to_string(1 + i % 28));
  }
  // Execute returns the number of rows inserted.
  EXPECT_EQ(c.Execute(sql, params), 1000);
  // The sum of 0..999 is 499500; the NULL of row 500 is left out, which gives 499000.
  EXPECT_EQ(One(c, "SELECT SUM(N) FROM W"), std::to_string(999 * 1000 / 2 - 500));
  // Day 5 comes from i % 28 == 4, that is i = 4, 32, .., 984: 36 rows, none of them row 500.
  EXPECT_EQ(One(c, "SELECT COUNT(*) FROM W WHERE D = '2002-01-05' AND N IS NOT NULL"), "36");
  // 'P999 ' finds "p999" because comparison ignores case and trailing blanks. Since 999 % 28 = 19,
  // that row's date is day 20.
  EXPECT_EQ(One(c, "SELECT D FROM W WHERE PersonID = 'P999 '"), "2002-01-20");
  // The server takes at most 1000 rows in one VALUES.
  EXPECT_THROW(c.Execute(sql + ", ('x', 1, NULL)", params), DialectError);
}

TEST_F(DialectTest, TempTablesBelongToTheirConnection) {
  SqliteConnection a(File(), SqliteConnection::OpenMode::CreateIfMissing);
  SqliteConnection b(File());
  a.Execute("CREATE TABLE #w (n int)");
  a.Execute("INSERT INTO #w VALUES (1)");
  // The bracketed name [#w] refers to the same temporary table as #w.
  EXPECT_EQ(One(a, "SELECT COUNT(*) FROM [#w]"), "1");
  EXPECT_THROW(b.Execute("SELECT COUNT(*) FROM #w"), DbError);
  b.Execute("CREATE TABLE #w (n int)");  // its own, no clash
  EXPECT_EQ(One(b, "SELECT COUNT(*) FROM #w"), "0");
  a.Close();
  a.Open();
  // Closing and reopening ends the session, and its temporary table with it.
  EXPECT_THROW(a.Execute("SELECT COUNT(*) FROM #w"), DbError);
}

TEST_F(DialectTest, TransactionsByCallAndByStatement) {
  SqliteConnection c(File(), SqliteConnection::OpenMode::CreateIfMissing);
  c.Execute("CREATE TABLE t (n int)");
  c.Execute("BEGIN TRAN");
  c.Execute("INSERT INTO t VALUES (1)");
  // A table created by SELECT .. INTO inside the transaction is taken back by the rollback too.
  c.Execute("SELECT n INTO t2 FROM t");
  EXPECT_TRUE(c.InTransaction());
  c.Execute("ROLLBACK TRANSACTION");
  EXPECT_EQ(One(c, "SELECT COUNT(*) FROM t"), "0");
  EXPECT_THROW(c.Execute("SELECT * FROM t2"), DbError);
  c.BeginTransaction();
  c.Execute("INSERT INTO t VALUES (2)");
  // A failing SELECT .. INTO inside a transaction takes only itself back.
  EXPECT_THROW(c.Execute("SELECT CONVERT(INT, 'x') AS v INTO t3 FROM t"), DbError);
  EXPECT_TRUE(c.InTransaction());
  c.Execute("COMMIT");
  // Only row 2 remains: row 1 was rolled back, and row 2 was committed despite the failed
  // statement between them.
  EXPECT_EQ(One(c, "SELECT COUNT(*) FROM t"), "1");
  EXPECT_THROW(c.Execute("SELECT * FROM t3"), DbError);
}

TEST_F(DialectTest, RoutinesRunStatementsInsideTheirExec) {
  SqliteConnection c(File(), SqliteConnection::OpenMode::CreateIfMissing);
  std::vector<DbValue> seen;
  // seen keeps the arguments of the last call. The routine captures c by reference so that, after
  // the server-style conditional drop, it can check whether the table still exists and drop it
  // directly if so.
  c.Routines().Add("sp_CheckDropTable", [&](Connection& conn, const std::vector<DbValue>& args) {
    seen = args;
    const std::string name = args.at(0).AsText();
    conn.Execute("if exists (select * from Tempdb.dbo.sysobjects where id=object_id(N'tempdb..[" +
                 name + "]')) drop table [" + name + "]");
    if (c.Dialect().TableExists(name)) conn.Execute("DROP TABLE [" + name + "]");
  });
  c.Execute("CREATE TABLE #Script_T_CVR (n int)");
  c.Execute("CREATE TABLE Script_T_VarTbl (n int)");
  c.Execute("EXEC sp_CheckDropTable '#Script_T_CVR'");
  // A named parameter in EXEC binds to the routine's argument.
  c.Execute("Exec sp_CheckDropTable :T", {DbValue("Script_T_VarTbl")});
  c.Execute("EXEC sp_CheckDropTable 'Nothing'");
  EXPECT_EQ(seen.at(0).AsText(), "Nothing");
  EXPECT_FALSE(c.Dialect().TableExists("#Script_T_CVR"));
  EXPECT_FALSE(c.Dialect().TableExists("Script_T_VarTbl"));
  // A query of an EXEC gives no rows.
  EXPECT_EQ(QueryAll(c, "EXEC sp_CheckDropTable 'Nothing'").rows.size(), 0u);
}

TEST_F(DialectTest, TimeoutCoversTheStatementsOfARoutine) {
  SqliteConnection c(File(), SqliteConnection::OpenMode::CreateIfMissing);
  c.Execute("CREATE TABLE t (a INT)");
  c.Execute("INSERT INTO t VALUES (1)");
  for (int i = 0; i < 10; ++i) c.Execute("INSERT INTO t SELECT a FROM t");
  c.Routines().Add("sp_Slow", [](Connection& conn, const std::vector<DbValue>&) {
    conn.Execute("SELECT COUNT(*) FROM t a, t b, t c");
  });
  c.SetCommandTimeout(1);
  // Cross-joining 1024 rows three times gives about 1.07e9 combinations. The timeout set on the
  // outer connection also bounds the statement run inside the routine.
  EXPECT_THROW(c.Execute("EXEC sp_Slow"), DbTimeout);
  c.SetCommandTimeout(0);
  // After the timeout the connection still works and the table is unchanged: one row doubled ten
  // times is 1024.
  EXPECT_EQ(One(c, "SELECT COUNT(*) FROM t"), "1024");
}

TEST(DialectValues, TextCollationOrder) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"abc", "ABC", 0},
      {"abc", "abc  ", 0},
      {"", "   ", 0},
      {" a", "a", -1},
      {"a", "B", -1},
      {"ab", "ab\t", 1},
      {"b", "阿", -1},
      {"张", "李", 1},
      {"阿", "阿a", -1},
      {"张三", "张三 ", 0},
      {"A张", "a张", 0},
      {"a_", "ab", -1},
      // Past the first eight bytes, which are passed in one step when equal.
      {"ABCDEFGHIJKL", "abcdefghijkl", 0},
      {"0000000012", "0000000013", -1},
      {"ABCDEFGHab", "abcdefghAC", -1},
      {"abcdefgH_", "ABCDEFGHb", -1},
      {"00000000张", "00000000李", 1},
      {"abcdefgh", "abcdefgh  ", 0},
      {"abcdefghi", "ABCDEFGH", 1},
      {"abcdefgh\t", "abcdefgh", -1},
      // Characters code page 936 lacks keep their order among themselves; full-width letters
      // have no case; a text that is no UTF-8 compares by its bytes, also against the UTF-8 of
      // the characters that its bytes would be in code page 936.
      {"\U0001F600", "\U0001F601", -1},
      {"\U0001F600 ", "\U0001F600", 0},
      {"ＡＢ", "ａｂ", -1},
      {"\xD5\xC5", "张", -1},
      {"\xD5\xC5 ", "\xD5\xC5", 0},
      {"P\xFF", "p\xFF  ", 0},
  };
  for (const auto& c : cases) {
    const int r = CompareText(c.a, c.b);
    // Reduces any result to -1, 0 or 1 before comparing; the next line checks that swapping the
    // arguments flips the sign.
    EXPECT_EQ((r > 0) - (r < 0), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ((CompareText(c.b, c.a) > 0) - (CompareText(c.b, c.a) < 0), -c.expected);
    // The key of "the same text" agrees with the collation.
    EXPECT_EQ(TextKey(c.a) == TextKey(c.b), c.expected == 0) << c.a << " vs " << c.b;
  }
}

TEST(DialectValues, DateTexts) {
  struct Case {
    const char* text;
    const char* stored;  // nullptr: refused
  };
  const Case cases[] = {
      {"2002-1-5", "2002-01-05"},
      {" 2002-01-05 ", "2002-01-05"},
      {"2002.01.05", "2002-01-05"},
      {"20020105", "2002-01-05"},
      {"1/5/2002", "2002-01-05"},
      {"2002-01-05 8:05", "2002-01-05 08:05:00"},
      {"2002-01-05T08:05:01.5", "2002-01-05 08:05:01.500"},
      {"2002-01-05 1:05 PM", "2002-01-05 13:05:00"},
      {"13:05", "1900-01-01 13:05:00"},
      {"2000-02-29", "2000-02-29"},
      {"1900-02-29", nullptr},
      {"2002-13-01", nullptr},
      {"1752-12-31", nullptr},
      {"2002-01-05 24:00", nullptr},
      {"2002-01-05x", nullptr},
      {"", nullptr},
      {"12", nullptr},
  };
  // Refused cases include 1900-02-29 (1900 is a century year not divisible by 400), 1752-12-31
  // (before the first stored year), hour 24, trailing text, the empty text and a bare number. A
  // time alone takes the date 1900-01-01.
  for (const auto& c : cases) {
    const auto d = ParseDate(c.text);
    if (!c.stored) {
      EXPECT_FALSE(d) << c.text;
    } else {
      ASSERT_TRUE(d) << c.text;
      EXPECT_EQ(FormatStored(*d), c.stored) << c.text;
    }
  }
}

// Random token soup: every statement is translated or refused with DialectError, never a
// crash or another exception; those that translate run or fail with DbError.
TEST_F(DialectTest, TextLiteralsMayHoldNul) {
  SqliteConnection c(File(), SqliteConnection::OpenMode::CreateIfMissing);
  using namespace std::string_literals;
  c.Execute("CREATE TABLE T (Id int, Name varchar(10))");
  // The s suffix keeps the embedded NUL in the SQL string, so the first literal is the three
  // characters a, NUL, b.
  c.Execute("INSERT INTO T VALUES (1, 'a\0b'), (2, 'a')"s);
  EXPECT_EQ(One(c, "SELECT Name FROM T WHERE Id = 1"), "a\0b"s);
  // An N'' literal holding a NUL finds the row that stores that value.
  EXPECT_EQ(One(c, "SELECT Id FROM T WHERE Name = N'a\0b'"s), "1");
  // Inside the literal, '' is one quote, so the text is NUL, quote, NUL, of length 3. The + 0
  // keeps the result numeric.
  EXPECT_EQ(One(c, "SELECT Len('\0''\0') + 0"s), "3");
  // A NUL inside a bracketed identifier is refused at translation.
  EXPECT_THROW(c.Execute("SELECT 1 AS [a\0b]"s), DialectError);
}

TEST_F(DialectTest, TokenSoupNeverCrashes) {
  SqliteConnection c(File(), SqliteConnection::OpenMode::CreateIfMissing);
  c.Execute("CREATE TABLE t (a int, b varchar(10), d datetime)");
  c.Execute("INSERT INTO t VALUES (1, 'x', '2002-01-05')");
  // The timeout bounds any heavy statement the soup happens to form, such as a cross join.
  c.SetCommandTimeout(1);
  const char* vocabulary[] = {"SELECT",
                              "FROM",
                              "WHERE",
                              "INTO",
                              "t",
                              "a",
                              "b",
                              "d",
                              "#x",
                              "[t]",
                              "dbo.",
                              "(",
                              ")",
                              ",",
                              "+",
                              "-",
                              "*",
                              "/",
                              "%",
                              "=",
                              "<>",
                              "<",
                              "'s'",
                              "N'张'",
                              "1",
                              "2.5",
                              "NULL",
                              "AND",
                              "OR",
                              "NOT",
                              "IN",
                              "LIKE",
                              "IS",
                              "CASE",
                              "WHEN",
                              "THEN",
                              "ELSE",
                              "END",
                              "Left(",
                              "Len(",
                              "CONVERT(INT,",
                              "DateAdd(dd,",
                              "GetDate()",
                              "EXEC",
                              "UPDATE",
                              "SET",
                              "INSERT",
                              "VALUES",
                              "DELETE",
                              "CREATE TABLE",
                              "DROP TABLE",
                              "IF EXISTS",
                              "ORDER BY",
                              "GROUP BY",
                              "UNION",
                              "JOIN",
                              "ON",
                              "LEFT JOIN",
                              ":p",
                              ";",
                              ".",
                              "..",
                              "[",
                              "'",
                              "/*",
                              "--",
                              "@v",
                              "IDENTITY(1,1)",
                              "ALTER TABLE",
                              "ADD",
                              "DROP COLUMN",
                              "sysobjects"};
  // With a fixed seed, every run produces the same statements, so any failure can be reproduced.
  std::mt19937 random(20240602);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(vocabulary) - 1);
  std::uniform_int_distribution<int> length(1, 14);
  int translated = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string sql;
    const int n = length(random);
    for (int i = 0; i < n; ++i) sql += std::string(vocabulary[pick(random)]) + " ";
    try {
      // Each statement is given one value, whether or not it holds :p, so parameter-count refusals
      // are exercised as well.
      c.Execute(sql, {DbValue(1)});
      ++translated;
    } catch (const DbError&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << "unexpected " << e.what() << " for: " << sql;
    }
  }
  // Also a few byte-level mutations of a valid statement.
  const std::string base = "SELECT Left(b, 1) + 'x' FROM t WHERE d > '2002-1-1' AND a IN (1, 2)";
  std::uniform_int_distribution<std::size_t> at(0, base.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 2000; ++round) {
    std::string sql = base;
    // One random byte is overwritten; it may be NUL or a byte that breaks UTF-8.
    sql[at(random)] = static_cast<char>(byte(random));
    try {
      c.Execute(sql);
    } catch (const DbError&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << "unexpected " << e.what();
    }
  }
  // After all rounds, the original row must still be found.
  EXPECT_EQ(One(c, "SELECT COUNT(*) FROM t WHERE a = 1"), "1");
}

TEST_F(DialectTest, DeepNestingIsRefusedNotACrash) {
  SqliteConnection c(File(), SqliteConnection::OpenMode::CreateIfMissing);
  // 5000 nested brackets, and below them 5000 unary minus signs, both exceed the depth bound and
  // must give DbTooDeep.
  const std::string deep = "SELECT " + std::string(5000, '(') + "1" + std::string(5000, ')');
  EXPECT_THROW(c.Execute(deep), DbTooDeep);
  std::string minus = "SELECT ";
  for (int i = 0; i < 5000; ++i) minus += "- ";
  EXPECT_THROW(c.Execute(minus + "1"), DbTooDeep);
  // Past our parser's bound but within SQLite's: SQLite's own refusal is named the same way.
  std::string nested = "SELECT 1";
  // Each step wraps the previous expression, with substr(7) dropping "SELECT ": "SELECT 1+(1)",
  // then "SELECT 1+(1+(1))". After 60 steps the brackets are 60 deep.
  for (int i = 0; i < 60; ++i) nested = "SELECT 1+(" + nested.substr(7) + ")";
  EXPECT_THROW(c.Execute(nested), DbTooDeep);
  // A chain of one operator level is no nesting: it is bounded by its length alone, read and
  // translated in a loop. Up to the bound it runs, mixed levels and texts too; past it (a
  // product of 5000 terms overflowed the stack once) it is refused as too long, not too deep.
  struct Chain {
    std::string first, link;
    int times;
    std::string result;
  };
  // kMaxChainTerms counts terms, so a chain with most links after its first term sits exactly at
  // the bound.
  const int most = static_cast<int>(kMaxChainTerms) - 1;  // links after the first term
  // "-2+3" adds 1 per link, so most/2 links give most/2+1 while using most terms. "+2*3*4" adds 24
  // per link, each product being a multiplicative chain of its own. The text chain checks that +
  // on texts concatenates.
  for (const Chain& chain :
       {Chain{"1", "+1", 600, "601"}, Chain{"1", "+1", most, std::to_string(most + 1)},
        Chain{"1", "-2+3", most / 2, std::to_string(most / 2 + 1)},
        Chain{"3", "*1", most, "3"}, Chain{"1", "+2*3*4", most, std::to_string(1 + 24 * most)},
        Chain{"'x'", "+'a'", most, "x" + std::string(most, 'a')}}) {
    SCOPED_TRACE(chain.link + " x" + std::to_string(chain.times));
    std::string sql = "SELECT " + chain.first;
    for (int i = 0; i < chain.times; ++i) sql += chain.link;
    EXPECT_EQ(One(c, sql), chain.result);
  }
  for (const std::string link : {"+1", "*1", "-1", "+'a'"}) {
    // For each operator, one link past the bound and 5000 links must both be refused as DbTooLong.
    for (int times : {most + 1, 5000}) {
      std::string tall = "SELECT 1";
      for (int i = 0; i < times; ++i) tall += link;
      EXPECT_THROW(c.Execute(tall), DbTooLong) << link << " x" << times;
    }
  }
  // Chains inside brackets inside chains: each level has its own length.
  std::string sums = "SELECT 0";
  // 600 bracketed sums of 2 give 1200. Each bracket holds a two-term chain, and the outer chain
  // has 601 terms, within the bound.
  for (int i = 0; i < 600; ++i) sums += "+(1+1)";
  EXPECT_EQ(One(c, sums), "1200");
  // Whitespace alone, or a comment alone, holds no statement and is refused.
  EXPECT_THROW(c.Execute("   "), DialectError);
  EXPECT_THROW(c.Execute("-- only a comment"), DialectError);
}

}  // namespace
}  // namespace tolvaren::db::dialect
