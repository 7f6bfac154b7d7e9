#include <gtest/gtest.h>

#include <filesystem>

#include "platform/db/ConnectionFactory.h"
#include "platform/db/SqliteConnection.h"

namespace tolvaren::db {
namespace {

class SqliteConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tolvaren-db-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(SqliteConnectionTest, MissingFileIsAnErrorNotANewDatabase) {
  SqliteConnection connection(dir_ / "absent.db");
  EXPECT_THROW(connection.Open(), DbError);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "absent.db"));
}

TEST_F(SqliteConnectionTest, RunsStatementsParametersAndBlobs) {
  SqliteConnection connection(dir_ / "x.db", SqliteConnection::OpenMode::CreateIfMissing);
  connection.Execute("CREATE TABLE t (a INTEGER, b TEXT, c BLOB)");
  EXPECT_EQ(connection.Execute("INSERT INTO t VALUES (:A, :B, :C)",
                               {DbValue(1), DbValue("张三"), DbValue(Blob{0, 1, 255})}),
            1);
  connection.Execute("INSERT INTO t VALUES (2, NULL, NULL)");
  auto result =
      QueryAll(connection, "SELECT a, b, c FROM t WHERE a >= :Min ORDER BY a", {DbValue(1)});
  ASSERT_EQ(result.rows.size(), 2u);
  EXPECT_EQ(result.columns, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(result.rows[0][1].AsText(), "张三");
  EXPECT_EQ(result.rows[0][2].AsBlob(), (Blob{0, 1, 255}));
  EXPECT_TRUE(result.rows[1][1].IsNull());
  EXPECT_EQ(result.rows[1][1].AsInteger(), 0);
}

TEST_F(SqliteConnectionTest, RefusesSecondStatementAndExtraParameters) {
  SqliteConnection connection(dir_ / "x.db", SqliteConnection::OpenMode::CreateIfMissing);
  connection.Execute("CREATE TABLE t (a INTEGER);");
  EXPECT_THROW(connection.Execute("INSERT INTO t VALUES (1); DROP TABLE t"), DbError);
  EXPECT_THROW(connection.Execute("INSERT INTO t VALUES (:A)", {DbValue(1), DbValue(2)}), DbError);
  EXPECT_THROW(connection.Execute("SELEKT 1"), DbError);
  EXPECT_EQ(QueryAll(connection, "SELECT COUNT(*) FROM t").rows[0][0].AsInteger(), 0);
}

TEST_F(SqliteConnectionTest, RollbackUndoesTheTransaction) {
  SqliteConnection connection(dir_ / "x.db", SqliteConnection::OpenMode::CreateIfMissing);
  connection.Execute("CREATE TABLE t (a INTEGER)");
  connection.BeginTransaction();
  connection.Execute("INSERT INTO t VALUES (1)");
  EXPECT_TRUE(connection.InTransaction());
  connection.Rollback();
  EXPECT_FALSE(connection.InTransaction());
  EXPECT_EQ(QueryAll(connection, "SELECT COUNT(*) FROM t").rows[0][0].AsInteger(), 0);
}

TEST_F(SqliteConnectionTest, CommandTimeoutStopsALongStatement) {
  SqliteConnection connection(dir_ / "x.db", SqliteConnection::OpenMode::CreateIfMissing);
  connection.Execute("CREATE TABLE t (a INT)");
  connection.Execute("INSERT INTO t VALUES (1)");
  for (int i = 0; i < 10; ++i) connection.Execute("INSERT INTO t SELECT a FROM t");
  connection.SetCommandTimeout(1);
  // 1024^3 rows: far beyond a second.
  EXPECT_THROW(connection.Execute("SELECT COUNT(*) FROM t a, t b, t c"), DbTimeout);
}

TEST(ConnectionFactory, ChoosesTheEmbeddedFile) {
  const std::filesystem::path home = "/home/u/.local/share/tolvaren";
  struct Case {
    const char* server;
    const char* expected;
  };
  const Case cases[] = {
      {"sqlite:", "/home/u/.local/share/tolvaren/data/DPK.db"},
      {"SQLITE:/srv/hr", "/srv/hr/DPK.db"},
      {"sqlite:/tmp/one.db", "/tmp/one.db"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EmbeddedDatabaseFile({c.server, "DPK", "sa", ""}, home), c.expected) << c.server;
  }
  EXPECT_FALSE(IsEmbeddedServer("HRSERVER"));
  EXPECT_THROW(CreateConnection({"HRSERVER", "DPK", "sa", ""}, home), DbError);
}

}  // namespace
}  // namespace tolvaren::db
