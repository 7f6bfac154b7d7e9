#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/db/ConnectionFactory.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/TransactionGuard.h"

namespace tolvaren::db {
namespace {

// Changes when another connection has committed to the file.
std::int64_t DataVersion(SqliteConnection& connection) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(connection.Handle(), "PRAGMA data_version", -1, &stmt, nullptr);
  const std::int64_t version =
      sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  return version;
}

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

// The guard commits only when told; any other way out of its scope rolls back. A joining guard
// leaves the outer transaction to its holder.
TEST_F(SqliteConnectionTest, ATransactionGuardRollsBackUnlessCommitted) {
  SqliteConnection connection(dir_ / "x.db", SqliteConnection::OpenMode::CreateIfMissing);
  connection.Execute("CREATE TABLE t (a INT)");
  auto rows = [&] { return QueryAll(connection, "SELECT COUNT(*) FROM t").rows[0][0].AsInteger(); };
  try {
    TransactionGuard transaction(connection);
    connection.Execute("INSERT INTO t VALUES (1)");
    throw std::runtime_error("half way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(connection.InTransaction());
  EXPECT_EQ(rows(), 0);

  {
    TransactionGuard outer(connection);
    connection.Execute("INSERT INTO t VALUES (1)");
    {
      TransactionGuard inner(connection, TransactionGuard::Nesting::Join);
      connection.Execute("INSERT INTO t VALUES (2)");
      inner.Commit();
    }
    EXPECT_TRUE(connection.InTransaction());  // the inner commit left it to the outer guard
  }
  EXPECT_FALSE(connection.InTransaction());
  EXPECT_EQ(rows(), 0);

  {
    TransactionGuard transaction(connection);
    connection.Execute("INSERT INTO t VALUES (3)");
    transaction.Commit();
  }
  EXPECT_EQ(rows(), 1);
  // Asked to join when none is open, a guard begins its own: a unit of work that fails leaves
  // nothing of what it wrote.
  try {
    TransactionGuard joined(connection, TransactionGuard::Nesting::Join);
    EXPECT_TRUE(connection.InTransaction());
    connection.Execute("INSERT INTO t VALUES (4)");
    connection.Execute("INSERT INTO t VALUES (5)");
    throw std::runtime_error("half way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(connection.InTransaction());
  EXPECT_EQ(rows(), 1);
  // An own transaction inside another is the connection's error, not a silent join.
  TransactionGuard outer(connection);
  EXPECT_ANY_THROW(TransactionGuard{connection});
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

// The heartbeat comes on the statement's own thread while one long statement runs, not only
// between statements; a beat that raises costs the statement nothing; none comes once it is
// taken away.
TEST_F(SqliteConnectionTest, AHeartbeatComesWhileALongStatementRuns) {
  SqliteConnection connection(dir_ / "x.db", SqliteConnection::OpenMode::CreateIfMissing);
  connection.Execute("CREATE TABLE t (a INT)");
  connection.Execute("INSERT INTO t VALUES (1)");
  for (int i = 0; i < 7; ++i) connection.Execute("INSERT INTO t SELECT a FROM t");
  int beats = 0;
  bool elsewhere = false;
  const auto thread = std::this_thread::get_id();
  connection.SetHeartbeat(
      [&] {
        elsewhere = elsewhere || std::this_thread::get_id() != thread;
        if (++beats % 2 == 0) throw std::runtime_error("a paint failed");
      },
      std::chrono::milliseconds(0));
  auto rows = QueryAll(connection, "SELECT COUNT(*) FROM t a, t b, t c").rows;  // 128^3 rows
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].AsInteger(), 128 * 128 * 128);
  EXPECT_GT(beats, 100);
  EXPECT_FALSE(elsewhere);
  connection.SetHeartbeat({});
  beats = 0;
  connection.Execute("SELECT COUNT(*) FROM t a, t b");
  EXPECT_EQ(beats, 0);
}

// A connection told to stop gives up waiting for another connection's lock at once, and says it
// stopped, rather than wait out the busy timeout and report the lock.
TEST_F(SqliteConnectionTest, AStopEndsTheWaitForAnotherConnectionsLock) {
  SqliteConnection writer(dir_ / "x.db", SqliteConnection::OpenMode::CreateIfMissing);
  writer.Execute("CREATE TABLE t (a INT)");
  sqlite3_exec(writer.Handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  SqliteConnection reader(dir_ / "x.db");
  reader.SetStop(std::make_shared<const std::atomic<bool>>(true));
  try {
    reader.Query("SELECT COUNT(*) FROM t");
    ADD_FAILURE() << "read under another connection's exclusive lock";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("stopped"), std::string::npos) << e.what();
  }
  sqlite3_exec(writer.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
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
  // Any other name is a SQL Server, reached through ODBC when the session opens.
  const auto server = CreateConnection({"HRSERVER", "DPK", "sa", "secret"}, home);
  EXPECT_FALSE(server->IsOpen());
  EXPECT_NE(server->Describe().find("HRSERVER"), std::string::npos);
  EXPECT_EQ(server->Describe().find("secret"), std::string::npos);
}

// Work tables live in the connection's temporary schema: the file sees no write, another
// connection does not see them, and statements name them as ordinary tables throughout.
TEST_F(SqliteConnectionTest, WorkTablesStayOutOfTheDatabaseFile) {
  const auto file = dir_ / "x.db";
  SqliteConnection connection(file, SqliteConnection::OpenMode::CreateIfMissing);
  connection.Execute("CREATE TABLE A01 (PersonID varchar(10), A0101 varchar(20))");
  connection.Execute("INSERT INTO A01 VALUES ('01', 'Ann'), ('02', 'Bo')");
  // A table left by an earlier session under a work table's name is dropped by the first drop.
  connection.Execute("CREATE TABLE u_pcVUVExRefresh (PersonID varchar(10))");
  connection.SetWorkTables({"u_pcVUVExRefresh", "U_PCVUVEXREFRESHITEM"});
  connection.Execute("Exec sp_CheckDropTable 'u_pcVUVExRefresh'");
  SqliteConnection other(file);
  EXPECT_THROW(QueryAll(other, "SELECT COUNT(*) FROM u_pcVUVExRefresh"), DbError);
  const auto before = DataVersion(other);

  connection.Execute(
      "Create Table u_pcVUVExRefresh (PersonID varchar(10), DispOrder Int IDENTITY (1, 1) NOT "
      "Null)");
  connection.Execute(
      "Insert Into u_pcVUVExRefresh (PersonID) select A01.PersonID From A01 Order by PersonID "
      "DESC");
  connection.Execute(
      "Select A01.PersonID, (A01.A0101 + '!') As ExprItem Into "
      "u_pcVUVExRefreshItem From A01 Where A01.PersonID in (Select PersonID From "
      "u_pcVUVExRefresh)");
  const auto rows = QueryAll(connection,
                             "Select t1.DispOrder, t2.ExprItem From u_pcVUVExRefresh t1 Left Join "
                             "u_pcVUVExRefreshItem t2 On t1.PersonID=t2.PersonID Order by "
                             "t1.DispOrder");
  ASSERT_EQ(rows.rows.size(), 2u);
  EXPECT_EQ(rows.rows[0][0].AsInteger(), 1);
  EXPECT_EQ(rows.rows[0][1].AsText(), "Bo!");
  EXPECT_EQ(QueryAll(connection,
                     "SELECT COUNT(*) FROM sysobjects WHERE id = "
                     "object_id(N'[u_pcVUVExRefreshItem]') AND "
                     "OBJECTPROPERTY(id, N'IsUserTable') = 1")
                .rows[0][0]
                .AsInteger(),
            1);
  EXPECT_THROW(QueryAll(other, "SELECT COUNT(*) FROM u_pcVUVExRefreshItem"), DbError);
  EXPECT_EQ(DataVersion(other), before);

  connection.Execute("Exec sp_CheckDropTable 'u_pcVUVExRefreshItem'");
  connection.Execute("Exec sp_CheckDropTable 'u_pcVUVExRefresh'");
  EXPECT_THROW(QueryAll(connection, "SELECT COUNT(*) FROM u_pcVUVExRefresh"), DbError);
  // Other tables are the file's as ever.
  connection.Execute("CREATE TABLE kept (a INT)");
  EXPECT_EQ(QueryAll(other, "SELECT COUNT(*) FROM kept").rows[0][0].AsInteger(), 0);
}

}  // namespace
}  // namespace tolvaren::db
