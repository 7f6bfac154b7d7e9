/*
 * Tests OdbcConnection end to end over Debian's SQLite ODBC driver, which is registered through an
 * odbcinst.ini written into a per-process temporary directory that ODBCSYSINI and ODBCINI point
 * at. The fixture's Connect gives each test a connection with a plain DRIVER=...;Database=...
 * string. The tests then check binding by name, whole values, the command timeout, transactions,
 * an open cursor and the one-statement rule. The last test registers FreeTDS in place of SQLite
 * and uses two loopback sockets, one closed and one that never answers, to check that a connection
 * gives up within the login timeout. A test skips when its driver library is absent.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/db/ConnectionFactory.h"
#include "platform/db/odbc/OdbcConnection.h"

namespace tolvaren::db::odbc {
namespace {

namespace fs = std::filesystem;

// Debian's SQLite ODBC driver, registered for this test process alone (no root needed).
const fs::path kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

class OdbcOverSqlite : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here means the test body never runs, so no test needs its own check for the driver.
    if (!fs::exists(kSqliteDriver))
      GTEST_SKIP() << "Debian's SQLite ODBC driver (libsqliteodbc) is not installed";
    std::setlocale(LC_ALL, "C");  // text must not depend on the locale
    // The process id in the name keeps test processes running side by side from sharing ini files
    // or database files.
    dir_ = fs::temp_directory_path() / ("odbc-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // Registers the driver under the name TolvarenSQLite3, the name that Connect's connection
    // string uses.
    std::ofstream(dir_ / "odbcinst.ini")
        << "[TolvarenSQLite3]\nDriver=" << kSqliteDriver.string() << "\n";
    // An empty odbc.ini means no data source from the user's own configuration is visible to the
    // test.
    std::ofstream(dir_ / "odbc.ini") << "";
    ::setenv("ODBCSYSINI", dir_.c_str(), 1);
    ::setenv("ODBCINI", (dir_ / "odbc.ini").c_str(), 1);
  }
  void TearDown() override {
    // The error_code overload keeps TearDown from throwing when the directory is already gone or
    // was never made.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // That driver reads no braces: its own plain connection string.
  OdbcConnection Connect(const std::string& database = "") {
    // An empty argument means the file t.db in the fixture's directory, so each test starts on a
    // fresh file after the last TearDown removed it; ":memory:" and other names pass through
    // unchanged.
    const std::string file = database.empty() ? (dir_ / "t.db").string() : database;
    return OdbcConnection("DRIVER=TolvarenSQLite3;Database=" + file, "test", 8);
  }
  fs::path dir_;
};

// ":N" and ":n" are one name, while the quoted ':N' and the commented ":Other" are not parameters,
// so two distinct names take the two values. The 1 is the count of rows inserted.
TEST_F(OdbcOverSqlite, ParametersAreBoundByNameInOrder) {
  OdbcConnection c = Connect();
  c.Execute("CREATE TABLE T (a int, b varchar(20), c varchar(20))");
  EXPECT_EQ(c.Execute("INSERT INTO T (a, b, c) VALUES (:N, :Text, ':N' + :n) -- :Other",
                      {DbValue(7), DbValue("甲")}),
            1);
  const QueryResult r = QueryAll(c, "SELECT a, b, c FROM T WHERE a = :N", {DbValue(7)});
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][0], DbValue(7));
  EXPECT_EQ(r.rows[0][1], DbValue("甲"));
  // A missing value is refused before anything reaches a driver (this one does not exist).
  OdbcConnection nowhere("DRIVER=NoSuchDriver", "nowhere", 1);
  try {
    nowhere.Execute("UPDATE T SET a = :A WHERE b = :B", {DbValue(1)});
    FAIL();
  } catch (const DbError& e) {
    // The message gives the name in lower case although the statement writes ":B".
    EXPECT_STREQ(e.what(), "no value given for the parameter :b");
  }
  EXPECT_FALSE(nowhere.IsOpen());
}

// The values are large enough to show that nothing is truncated: 100000 CJK characters of three
// UTF-8 bytes each, and a 2 MiB blob.
TEST_F(OdbcOverSqlite, ValuesComeBackWholeAndByteForByte) {
  OdbcConnection c = Connect();
  c.Execute("CREATE TABLE V (i int, f float, t text, b blob)");
  std::string chinese;
  for (int i = 0; i < 100000; ++i) chinese += (i % 2 ? "张" : "三");
  Blob big(2 * 1024 * 1024);
  // The cast wraps modulo 256, for example i = 37 gives 262, stored as 6, so the bytes are not a
  // run of one value.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + 3);
  // The second row tells an empty text and an empty blob apart from NULL, and the third has NULL
  // text and blob, so each column is checked both empty and NULL.
  const std::vector<Params> rows = {
      {DbValue(1), DbValue(2.5), DbValue(chinese), DbValue(big)},
      {DbValue(2), DbValue(nullptr), DbValue(""), DbValue(Blob{})},
      {DbValue(3), DbValue(-1e10), DbValue(nullptr), DbValue(nullptr)},
  };
  for (const Params& p : rows) c.Execute("INSERT INTO V VALUES (:i, :f, :t, :b)", p);
  const QueryResult r = QueryAll(c, "SELECT i, f, t, b FROM V ORDER BY i");
  ASSERT_EQ(r.rows.size(), 3u);
  EXPECT_EQ(r.columns, (std::vector<std::string>{"i", "f", "t", "b"}));
  EXPECT_EQ(r.rows[0][2].AsText(), chinese);
  EXPECT_EQ(r.rows[0][3].AsBlob(), big);
  EXPECT_EQ(r.rows[0][1], DbValue(2.5));
  EXPECT_TRUE(r.rows[1][1].IsNull());
  // An empty text comes back as an empty text, not as NULL.
  EXPECT_EQ(r.rows[1][2].AsText(), "");
  EXPECT_TRUE(r.rows[1][3].AsBlob().empty());
  EXPECT_TRUE(r.rows[2][2].IsNull());
  EXPECT_TRUE(r.rows[2][3].IsNull());
  EXPECT_EQ(r.rows[2][1], DbValue(-1e10));
}

// A statement that matches no row returns 0 rather than failing, while a real error, such as a
// missing table, still throws.
TEST_F(OdbcOverSqlite, AStatementChangingNothingSucceeds) {
  OdbcConnection c = Connect();
  c.Execute("CREATE TABLE T (a int)");
  EXPECT_EQ(c.Execute("DELETE FROM T WHERE a = 5"), 0);
  EXPECT_THROW(c.Execute("DELETE FROM Missing"), DbError);
}

TEST_F(OdbcOverSqlite, ALongQueryStopsAtTheCommandTimeout) {
  OdbcConnection c = Connect();
  c.Execute("CREATE TABLE N (x int)");
  // The transaction lets the 2000 inserts commit together instead of one commit per row.
  c.BeginTransaction();
  for (int i = 0; i < 2000; ++i) c.Execute("INSERT INTO N VALUES (:x)", {DbValue(i)});
  c.Commit();
  c.SetCommandTimeout(1);
  const auto start = std::chrono::steady_clock::now();
  // A three-way join of 2000 rows has 8 billion combinations, far more than one second of work, so
  // only the timeout can end it. Returning within 2 seconds shows that the timeout stopped it.
  EXPECT_THROW(QueryAll(c, "SELECT COUNT(*) FROM N a, N b, N c WHERE a.x + b.x = c.x + 1"),
               DbTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // The limit is reset before the count that follows so that this query is not cut short.
  c.SetCommandTimeout(0);
  EXPECT_EQ(QueryAll(c, "SELECT COUNT(*) FROM N").rows[0][0].AsInteger(), 2000);
}

TEST_F(OdbcOverSqlite, TransactionsCommitAndRollBack) {
  OdbcConnection c = Connect();
  c.Execute("CREATE TABLE T (a int)");
  c.BeginTransaction();
  c.Execute("INSERT INTO T VALUES (1)");
  c.Commit();
  c.BeginTransaction();
  EXPECT_TRUE(c.InTransaction());
  c.Execute("INSERT INTO T VALUES (2)");
  c.Rollback();
  EXPECT_FALSE(c.InTransaction());
  EXPECT_EQ(QueryAll(c, "SELECT COUNT(*) FROM T").rows[0][0].AsInteger(), 1);
  // After the rollback no transaction is open, so Commit must throw.
  EXPECT_THROW(c.Commit(), DbError);
}

// The in-memory database only survives if every call in the test uses the same ODBC connection,
// including the open cursor and QueryAll.
TEST_F(OdbcOverSqlite, OneSessionFromOpenToClose) {
  // A database in memory lives exactly as long as its ODBC connection.
  OdbcConnection c = Connect(":memory:");
  c.Execute("CREATE TABLE T (a int)");
  c.Execute("INSERT INTO T VALUES (1)");
  // A cursor left open while another statement runs.
  auto cursor = c.Query("SELECT a FROM T");
  c.Execute("INSERT INTO T VALUES (2)");
  ASSERT_TRUE(cursor->Next());
  EXPECT_EQ(cursor->Value(0), DbValue(1));
  // The cursor opened before the second insert yields only the first row.
  EXPECT_FALSE(cursor->Next());
  EXPECT_EQ(QueryAll(c, "SELECT COUNT(*) FROM T").rows[0][0].AsInteger(), 2);
  c.Close();
  EXPECT_THROW(c.Execute("INSERT INTO T VALUES (3)"), DbError);
}

// The two statements have no ";" between them, and refusing them before they run is what leaves
// the table empty and still present for the count.
TEST_F(OdbcOverSqlite, TwoStatementsAreRefusedBeforeTheyRun) {
  OdbcConnection c = Connect();
  c.Execute("CREATE TABLE T (a int)");
  EXPECT_THROW(c.Execute("INSERT INTO T VALUES (1) DROP TABLE T"), DbError);
  EXPECT_EQ(QueryAll(c, "SELECT COUNT(*) FROM T").rows[0][0].AsInteger(), 0);
}

// A loopback port that nobody listens on.
int ClosedPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
  ::close(s);
  return ntohs(a.sin_port);
}

// A listener that takes connections into its backlog and never answers.
struct SilentListener {
  int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  int port = 0;
  // With listen, the kernel completes the TCP handshake for queued clients, so a client connects
  // but never gets a reply, and only its login timeout can end the wait.
  SilentListener() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(socket, 8);
    socklen_t length = sizeof a;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
  }
  ~SilentListener() { ::close(socket); }
  // A nonblocking accept returns at once: a descriptor if a connection was queued, -1 if none was.
  bool WasReached() const {
    const int peer = ::accept4(socket, nullptr, nullptr, SOCK_NONBLOCK);
    if (peer < 0) return false;
    ::close(peer);
    return true;
  }
};

bool FreeTdsInstalled() {
  return fs::exists("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so");
}

// FreeTDS registered under its usual name for this process.
void RegisterFreeTds(const fs::path& dir) {
  std::ofstream(dir / "odbcinst.ini") << "[FreeTDS]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/"
                                         "libtdsodbc.so\n";
  ::setenv("ODBCSYSINI", dir.c_str(), 1);
}

// The closed port must fail within the 2-second login timeout. The silent server is given the
// timeout plus 2 seconds.
TEST_F(OdbcOverSqlite, FreeTdsGivesUpOnAClosedPortAndASilentServer) {
  if (!FreeTdsInstalled()) GTEST_SKIP() << "FreeTDS (tdsodbc) is not installed";
  RegisterFreeTds(dir_);
  OdbcOptions options;
  options.loginTimeoutSeconds = 2;
  const fs::path home = dir_;
  {
    // The server is written "host,port", which ServerConnectionString splits into Server and Port.
    const auto c = CreateConnection({"127.0.0.1," + std::to_string(ClosedPort()), "DPK", "sa", "x"},
                                    home, options);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(c->Open(), DbError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
  SilentListener listener;
  const auto c = CreateConnection(
      {"127.0.0.1," + std::to_string(listener.port), "DPK", "sa", "pa;ss}w=rd"}, home, options);
  const auto start = std::chrono::steady_clock::now();
  // Execute is called without Open, and WasReached shows that the attempt still reached the
  // listener's port.
  EXPECT_THROW(c->Execute("SELECT 1"), DbError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2 + 2));
  EXPECT_TRUE(listener.WasReached());  // the braced password did not break the server's name
}

}  // namespace
}  // namespace tolvaren::db::odbc
