#include "platform/db/NationalText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/db/SqliteConnection.h"

namespace tolvaren::db {
namespace {

TEST(NationalText, ChineseLiteralsGoOutAsNational) {
  struct Case {
    const char* sql;
    const char* sent;
  };
  const Case cases[] = {
      {"SELECT * FROM A01 WHERE A0107 = '男'", "SELECT * FROM A01 WHERE A0107 = N'男'"},
      {"SELECT 1 WHERE a LIKE '%张%' AND b = 'x' AND c = N'李'",
       "SELECT 1 WHERE a LIKE N'%张%' AND b = 'x' AND c = N'李'"},
      // Quotes inside stay doubled; names, comments and ASCII literals stay as written.
      {"UPDATE [表] SET c = '它''s' -- '注'\nWHERE d = 'ok'",
       "UPDATE [表] SET c = N'它''s' -- '注'\nWHERE d = 'ok'"},
      {"SELECT OwnerUser FROM Pub_MCExInfo WHERE OwnerUser = '张三'",
       "SELECT OwnerUser FROM Pub_MCExInfo WHERE OwnerUser = N'张三'"},
      // The arguments of a routine are statements' parts: their own literals get it too.
      {"EXEC sp_SelectItemHistoryEx 'A04','A0405','Last',0,'x','y','A0415 like ''%大学%''',"
       "'A张三_工作站VUVExRefresh','',0",
       "EXEC sp_SelectItemHistoryEx 'A04','A0405','Last',0,'x','y',N'A0415 like N''%大学%''',"
       "N'A张三_工作站VUVExRefresh','',0"},
      {"Exec sp_CheckDropTable N'#A张三VUVExRefresh'",
       "Exec sp_CheckDropTable N'#A张三VUVExRefresh'"},
      // An argument already written national still has its own literals made national.
      {"EXEC sp_SelectItemHistoryEx 'A04','A0405','Last',0,'x','y',N'A0415 like ''%大学%'''",
       "EXEC sp_SelectItemHistoryEx 'A04','A0405','Last',0,'x','y',N'A0415 like N''%大学%'''"},
      // Outside an EXEC a literal is a value: what it holds is not touched.
      {"INSERT INTO t VALUES ('他说''好''')", "INSERT INTO t VALUES (N'他说''好''')"},
      {"SELECT 'abc'", "SELECT 'abc'"},
      // Text the lexer cannot read goes on as it is, for the backend to refuse.
      {"SELECT '张", "SELECT '张"},
  };
  for (const Case& c : cases) EXPECT_EQ(NationalLiterals(c.sql), c.sent) << c.sql;
}

TEST(NationalText, TheEmbeddedStoreReadsTheNationalFormAlike) {
  const auto file = std::filesystem::temp_directory_path() / "tolvaren-national-text.db";
  std::filesystem::remove(file);
  NationalTextConnection national(
      std::make_unique<SqliteConnection>(file, SqliteConnection::OpenMode::CreateIfMissing));
  Connection& db = national;
  db.Execute("CREATE TABLE t (s varchar(20))");
  db.Execute("INSERT INTO t VALUES ('张三''丰')");
  const QueryResult r = QueryAll(db, "SELECT COUNT(*) FROM t WHERE s LIKE '%三''%'");
  EXPECT_EQ(r.rows.at(0).at(0).AsInteger(), 1);
  EXPECT_EQ(QueryAll(db, "SELECT s FROM t").rows.at(0).at(0).AsText(), "张三'丰");
  db.Close();
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace tolvaren::db
