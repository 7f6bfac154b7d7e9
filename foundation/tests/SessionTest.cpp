/*
 * Tests the session layer against a fresh home folder and fixed machine data for each test. It
 * covers password quoting in the connection string, filtering of work table names, the folder
 * layout under the home, and copying a wide-string parameter record into CommParam and back. It
 * also checks that connection tests never create a database file, that statements fail by
 * returning false while queries throw, and how the search type marker is read from parameter text.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/seams/HeadlessUiHost.h"
#include "foundation/seams/SysInfo.h"
#include "foundation/session/CommParam.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/OtherFun.h"
#include "foundation/session/PublicVars.h"
#include "foundation/session/SearchType.h"
#include "foundation/session/WideString.h"
#include "platform/db/SqliteConnection.h"
#include "testsupport/CallScope.h"

namespace tolvaren {
namespace {

// A fresh home folder, fixed machine data and default public strings for each test.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    info_ = std::make_shared<FixedSysInfo>();
    // The folder is named after the running test, so tests never share files; it is removed first
    // so that leftovers from an earlier run cannot change the results.
    info_->home = std::filesystem::temp_directory_path() /
                  ("tolvaren-session-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(info_->home);
    std::filesystem::create_directories(info_->home);
    // The scope installs info_ as the machine data and passes no UI host.
    call_ = std::make_unique<testsupport::CallScope>(info_, nullptr);
  }
  void TearDown() override {
    // The call scope ends before the home folder is deleted, which is the reverse of the order in
    // SetUp.
    call_.reset();
    std::filesystem::remove_all(info_->home);
  }

  std::filesystem::path MakeDatabase(const std::string& name) {
    const auto file = info_->home / "data" / (name + ".db");
    std::filesystem::create_directories(file.parent_path());
    // Opening with CreateIfMissing leaves an empty SQLite file at home/data/<name>.db; the
    // connection is a temporary that is gone by the end of the statement.
    db::SqliteConnection(file, db::SqliteConnection::OpenMode::CreateIfMissing).Open();
    return file;
  }

  std::shared_ptr<FixedSysInfo> info_;
  std::unique_ptr<testsupport::CallScope> call_;
};

TEST_F(SessionTest, ConnectionStringQuotesThePassword) {
  struct Case {
    const char* password;
    const char* expected;
  };
  // An empty password is written bare. A password holding a quote or a semicolon is wrapped in
  // double quotes with each inner quote doubled, so p"w;x becomes "p""w;x".
  const Case cases[] = {
      {"",
       "Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=sa;"
       "Initial Catalog=DPK;Data Source=sqlite:"},
      {"p\"w;x",
       "Provider=SQLOLEDB.1;Password=\"p\"\"w;x\";Persist Security Info=True;"
       "User ID=sa;Initial Catalog=DPK;Data Source=sqlite:"},
  };
  for (const auto& c : cases) {
    // Pub() keeps its state between the cases, so each case sets the password again.
    Pub().Password = c.password;
    EXPECT_EQ(GetConnectionString(), c.expected);
  }
}

TEST_F(SessionTest, WorkTableNames) {
  struct Case {
    const char* user;
    const char* computer;
    const char* prefix;
  };
  // The prefix is the filtered user name, "_", then the filtered computer name. For example,
  // "o'brien;--" loses the quote, the semicolon and the dashes, and a user name starting with a
  // digit or a double-byte character gains a leading "A".
  const Case cases[] = {
      {"张三", "PC-01", "A张三_PC01"},   // a double-byte first character
      {"1user", "PC01", "A1user_PC01"},  // a table name may not start with a digit
      {".net", "PC01", "net_PC01"},
      {"_x", "PC01", "_x_PC01"},
      {"o'brien;--", "PC01", "obrien_PC01"},
      // A computer name that filters to nothing: the drive serial "1234-ABCD", filtered.
      {"user", "", "user_1234ABCD"},
      {"user", "-.-", "user_1234ABCD"},
      {"한국", "PC01", "_PC01"},  // not code page 936: dropped
  };
  for (const auto& c : cases) {
    Pub().UserName = c.user;
    // FixedSysInfo is shared with the call scope, so changing the computer name here is seen by
    // the very next call.
    info_->computer = c.computer;
    EXPECT_EQ(PublicVar().GetTempTableName(), c.prefix) << c.user;
    EXPECT_EQ(PublicVar().GetTempTableName1(), std::string(c.prefix) + "_1") << c.user;
  }
  info_->computer = std::string(60, 'x');
  // A 60-character computer name is cut to 50 characters.
  EXPECT_EQ(PublicVar().GetMachineName().size(), 50u);
}

TEST_F(SessionTest, FoldersLiveUnderTheHome) {
  const std::string exe = PublicVar().GetExeDir();
  // GetExeDir is the home folder with a trailing slash, and the ini file and Temp folder sit
  // directly under it.
  EXPECT_EQ(exe, info_->home.string() + "/");
  EXPECT_EQ(PublicVar().GetIniFileName(), exe + "QXHRcfg.ini");
  EXPECT_EQ(PublicVar().GetTempDir(), exe + "Temp/");
  // The Temp and receive folders exist after their getters are called, although SetUp never
  // created them.
  EXPECT_TRUE(std::filesystem::is_directory(exe + "Temp"));
  EXPECT_TRUE(std::filesystem::is_directory(PublicVar().GetReciveDir()));
}

TEST_F(SessionTest, RecordCopyInAndConnectInfoOut) {
  TCommParam record{};
  record.ServerName = wide::Allocate("sqlite:/srv");
  record.Password = wide::Allocate("密码");
  record.DatabaseName = wide::Allocate("HR");
  record.AppHandle = 0x1234;
  record.UserName = wide::Allocate("张三");
  record.DBUserID = nullptr;  // null reads as empty
  record.Reserve1 = wide::Allocate("spare");

  // CopyIn turns each char16_t* field into a std::string, reading a null pointer as empty.
  const CommParam copy = CopyIn(record);
  EXPECT_EQ(copy.ServerName, "sqlite:/srv");
  EXPECT_EQ(copy.Password, "密码");
  EXPECT_EQ(copy.UserName, "张三");
  EXPECT_EQ(copy.DBUserID, "");
  EXPECT_EQ(copy.AppHandle, 0x1234u);

  // SetConnectInfo stores the copy into Pub() and the application handle; GetConnectInfo builds a
  // CommParam from them again but leaves the spare fields empty.
  TvoOtherFun().SetConnectInfo(copy);
  EXPECT_EQ(Pub().DatabaseName, "HR");
  EXPECT_EQ(ApplicationHandle(), 0x1234u);
  CommParam out = TvoOtherFun().GetConnectInfo();
  EXPECT_EQ(out.ServerName, "sqlite:/srv");
  EXPECT_EQ(out.UserName, "张三");
  EXPECT_EQ(out.Reserve1, "");  // spares are emptied
  EXPECT_EQ(out.AppHandle, 0x1234u);

  // The test owns the strings it allocated and frees each one; DBUserID was null, so it is not in
  // the list.
  for (char16_t* s :
       {record.ServerName, record.Password, record.DatabaseName, record.UserName, record.Reserve1})
    wide::Free(s);
}

TEST_F(SessionTest, TestConnectNeverCreatesADatabase) {
  TDMConn missing;
  EXPECT_FALSE(missing.TestConnect());
  EXPECT_FALSE(missing.LastError().empty());
  EXPECT_FALSE(std::filesystem::exists(info_->home / "data" / "DPK.db"));

  MakeDatabase("DPK");
  TDMConn present;
  EXPECT_TRUE(present.TestConnect());
  // TestConnect closes any connection it opened, so a later caller starts closed.
  EXPECT_FALSE(present.Connection().IsOpen());  // the test closes what it opened

  // A server that does not answer: a loopback port nobody listens on (port 1 is privileged).
  Pub().ServerName = "127.0.0.1,1";
  // The host and port are separated by a comma; the failure message names the host.
  TDMConn remote;
  EXPECT_FALSE(remote.TestConnect());
  // ExecSQL against an unreachable server returns false rather than throwing.
  EXPECT_FALSE(remote.ExecSQL("select 1"));
  EXPECT_NE(remote.LastError().find("127.0.0.1"), std::string::npos) << remote.LastError();
}

TEST_F(SessionTest, StatementsFailSilentlyQueriesRaise) {
  MakeDatabase("DPK");
  auto host = std::make_shared<HeadlessUiHost>();
  // This inner scope supplies a headless host, so the test can watch the busy depth while
  // statements run.
  const testsupport::CallScope call(nullptr, host);
  DMConnScope scope;
  EXPECT_TRUE(DMConn().ExecSQL("create table t (a integer, b text)"));
  // A failed statement returns false and records LastError, which names the missing table, instead
  // of raising.
  EXPECT_FALSE(DMConn().ExecSQL("insert into nowhere values (1)"));
  EXPECT_NE(DMConn().LastError().find("nowhere"), std::string::npos);
  EXPECT_EQ(host->BusyDepth(), 0);  // the hourglass is back after a failure
  EXPECT_TRUE(DMConn().ExecSQLParam("insert into t values (1, :B)", "x"));
  // ExecSQL3 binds its three values to :A, :B and :C in that order; the row is inserted only
  // because :C equals 'go'.
  EXPECT_TRUE(DMConn().ExecSQL3("insert into t select :A, :B where :C = 'go'", "2", "y", "go"));
  EXPECT_EQ(DMConn().GetSQLInteger("select count(*) from t"), 2);
  EXPECT_EQ(DMConn().GetSQLInteger("select max(a) from t where a > 100"), 0);  // NULL
  EXPECT_EQ(DMConn().GetSQLInteger("select a from t where 1 = 0"), 0);         // no row
  EXPECT_EQ(DMConn().GetSQLIntegerParam("select count(*) from t where b = :B", "x"), 1);
  // Query helpers raise db::DbError instead of returning a value.
  EXPECT_THROW(DMConn().GetSQLInteger("select * from nowhere"), db::DbError);
}

}  // namespace
}  // namespace tolvaren

namespace tolvaren {
namespace {

TEST(GetSearchType, ReadsTheMarkerParameter) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"<~searchtype=~2~>", 2},   {"x<~searchtype=~1~><~a=~b~>", 1}, {"", 7},
      {"<~searchtype=~abc~>", 7}, {"<~searchtype=~300~>", 7},        {"<~searchtype=~-1~>", 7},
  };
  // The number is read from a "<~searchtype=~N~>" marker anywhere in the text. An empty text,
  // non-digits, a negative number or 300 all give back the supplied default of 7.
  for (const auto& c : cases) EXPECT_EQ(GetSearchType(c.text, 7), c.expected) << c.text;
}

}  // namespace
}  // namespace tolvaren
