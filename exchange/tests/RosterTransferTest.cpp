// Sending and receiving rosters between two demo databases, headless, with the faults the
// wizards must survive.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include "exchange/archive/BackupFile.h"
#include "exchange/database/ExchangeDatabase.h"
#include "exchange/tests/support/ExchangeTestSupport.h"
#include "exchange/transfer/RosterReceive.h"
#include "exchange/transfer/RosterSend.h"
#include "platform/db/tests/ServerTextCheck.h"
#include "platform/files/tests/SizeLimit.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/text/Ascii.h"
#include "roster/model/RosterBuilder.h"
#include "roster/model/RosterStore.h"
#include "roster/session/ModuleMode.h"
#include "roster/session/RosterSession.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;
using exchange::ExchangeDatabase;
using exchange::TRosterReceive;
using exchange::TRosterSend;

std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<fs::path> FilesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  if (fs::exists(dir))
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  return files;
}

class RosterTransferTest : public testing::ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    source_ = NewSuiteDatabase("source");
    target_ = NewSuiteDatabase("target");
    folder_ = home_ / "carry";
    fs::create_directories(folder_);
  }

  fs::path SendDir() const { return home_ / "Send"; }
  fs::path ReceiveDir() const { return home_ / "Recive"; }

  bool Send(const std::vector<int>& mcids, const fs::path& to) {
    return TRosterSend(SendDir()).Send(mcids, to);
  }

  // Receives the exchange file in folder_ into the database in use; the ids to import are
  // those of the listed rosters with these names (all when empty).
  bool Receive(TRosterReceive& receive, const std::vector<std::string>& names = {}) {
    if (!receive.ReadExchangeFile(folder_)) return false;
    std::vector<int> ids;
    for (const auto& entry : receive.Rosters())
      if (names.empty() || std::find(names.begin(), names.end(), entry.MCName) != names.end())
        ids.push_back(entry.MCID);
    return receive.Import(ids);
  }

  // A roster of the demo catalogue with a Chinese name and a layout workbook over 1 MB: texts
  // no compressor can shrink, below the footer.
  int StoreLargeRoster() {
    TF1Book6 sheet;
    RosterBuilder b(sheet);
    b.Name("大型花名册").Public(true).Layout(1, 3, 5, 7, 8, 3);
    b.Text(4, 1, "姓名").Text(4, 2, "性别").Text(4, 3, "说明");
    b.History(6, 1, "[基本情况.姓名]", kHisFirstN);
    b.History(6, 2, "[基本情况.性别]", kHisFirstN);
    std::mt19937 random(3);
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int row = 20; row < 20 + 2000; ++row)
      for (int col = 1; col <= 10; ++col) {
        std::string text(100, ' ');
        for (char& c : text) c = digits[random() % 64];
        b.Text(row, col, text);
      }
    EXPECT_TRUE(SaveRoster(b.Info(), "01", "大型花名册", true, 0, kNewRosterID));
    const int mcid = b.Info().MCID;
    EXPECT_GT(Column(RosterRow(mcid), "Range").AsBlob().size(), 1u << 20);
    return mcid;
  }

  // Fills a roster for the first persons and gives every cell's text.
  std::vector<std::vector<std::string>> Filled(int mcid) {
    TRosterSession session;
    EXPECT_EQ(session.OpenAndRefresh(mcid, "'00000001','00000002','00000003'"),
              RefreshResult::Filled);
    TF1Book6& sheet = session.F1Book();
    std::vector<std::vector<std::string>> cells;
    for (int row = 1; row <= sheet.MaxRow(); ++row) {
      auto& line = cells.emplace_back();
      for (int col = 1; col <= sheet.MaxCol(); ++col) line.push_back(sheet.Text(row, col));
    }
    return cells;
  }

  db::QueryResult RosterRow(int mcid) {
    return Query("SELECT * FROM Pub_MCExInfo WHERE MCID = " + std::to_string(mcid));
  }
  db::QueryResult CellRows(int mcid) {
    return Query(
        "SELECT Row, Col, ExprType, Condition, Reserve FROM Pub_MCEXCondition WHERE MCID = " +
        std::to_string(mcid) + " ORDER BY Row, Col, Condition");
  }
  db::DbValue Column(const db::QueryResult& rows, const std::string& name) {
    for (std::size_t i = 0; i < rows.columns.size(); ++i)
      if (ascii::EqualsNoCase(rows.columns[i], name)) return rows.rows.at(0).at(i);
    ADD_FAILURE() << "no column " << name;
    return {};
  }

  // Sends the three rosters of the round trip from the source database; their ids there.
  std::map<std::string, int> SendThree() {
    Use(source_);
    std::map<std::string, int> ids;
    ids["人员名单"] = RosterID("人员名单");
    ids["大型花名册"] = StoreLargeRoster();
    ids["工资统计表"] = RosterID("工资统计表");
    Query("SELECT 1");
    DMConn().Connection().Execute(
        "UPDATE Pub_MCExInfo SET PersonSource = :PersonSource, SortFields = :SortFields, "
        "Descript = :Descript, DataRange = Range WHERE MCID = " +
            std::to_string(ids["工资统计表"]),
        {db::DbValue("SearchType=0\r\nCondRowCount=0"), db::DbValue("<~CondRowCount=1~>"),
         db::DbValue("0012")});
    ui_->Clear();
    EXPECT_TRUE(Send({ids["人员名单"], ids["大型花名册"], ids["工资统计表"]}, folder_));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"发送成功!"});
    ui_->Clear();
    return ids;
  }

  // The exchange file in folder_ unpacked as anyone would; the database in it.
  fs::path UnpackSent() {
    const fs::path unpacked = home_ / "unpacked";
    fs::create_directories(unpacked);
    TQXBackupFile unpacker;
    EXPECT_TRUE(unpacker.Restore(folder_ / "VUVExData.GDT", unpacked));
    return unpacked / "VUVExData.mdb";
  }

  fs::path source_, target_, folder_;
};

TEST_F(RosterTransferTest, TheExchangeFileHoldsExactlyTheChosenRostersWithoutTheirData) {
  Use(source_);
  const int list = RosterID("人员名单");
  const int salary = RosterID("工资统计表");
  DMConn().Connection().Execute(
      "UPDATE Pub_MCExInfo SET Descript = '1e3', DataRange = :D WHERE MCID = " +
          std::to_string(list),
      {db::DbValue(db::Blob{9, 9})});
  DMConn().Connection().Execute("UPDATE Pub_MCExInfo SET Descript = '0012' WHERE MCID = " +
                                std::to_string(salary));
  ASSERT_TRUE(Send({list, salary}, folder_));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"发送成功!"});
  EXPECT_EQ(FilesIn(SendDir()), std::vector<fs::path>{}) << "nothing of the send is left";
  EXPECT_EQ(FilesIn(folder_), std::vector<fs::path>{"VUVExData.GDT"});

  // Unpacked as anyone would: one entry, under the one name.
  const fs::path unpacked = home_ / "unpacked";
  fs::create_directories(unpacked);
  TQXBackupFile unpacker;
  ASSERT_TRUE(unpacker.Restore(folder_ / "VUVExData.GDT", unpacked));
  EXPECT_EQ(FilesIn(unpacked), std::vector<fs::path>{"VUVExData.mdb"});
  ExchangeDatabase sent = ExchangeDatabase::OpenChecked(unpacked / "VUVExData.mdb");
  EXPECT_EQ(sent.ListRosters(), (std::vector<exchange::ExchangeRosterEntry>{
                                    {list, "人员名单"}, {salary, "工资统计表"}}));
  for (int mcid : {list, salary}) {
    const std::vector<int> one{mcid};
    const auto rows = sent.RosterRows(one);
    ASSERT_EQ(rows.size(), 1u);
    const auto stored = RosterRow(mcid);
    for (const auto& column : exchange::RosterColumns()) {
      const db::DbValue expected =
          column.name == "DataRange" ? db::DbValue() : Column(stored, std::string(column.name));
      EXPECT_EQ(rows[0][exchange::RosterColumn(column.name)], expected) << column.name;
    }
    EXPECT_EQ(sent.CellRows(mcid).size(), CellRows(mcid).rows.size());
    EXPECT_FALSE(sent.CellRows(mcid).empty());
  }
  EXPECT_EQ(sent.RosterRows(std::vector<int>{list})[0][exchange::RosterColumn("Descript")],
            db::DbValue("1e3"));
  EXPECT_EQ(sent.RosterRows(std::vector<int>{salary})[0][exchange::RosterColumn("Descript")],
            db::DbValue("0012"));
  sqlite3* raw = nullptr;
  ASSERT_EQ(
      sqlite3_open_v2((unpacked / "VUVExData.mdb").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr),
      SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  const std::string check =
      "SELECT count(*), min(DataVersion), min(SysVersion), (SELECT count(*) FROM "
      "Pub_MCEXCondition WHERE MCID NOT IN (" +
      std::to_string(list) + "," + std::to_string(salary) + ")) FROM SendVersion";
  ASSERT_EQ(sqlite3_prepare_v2(raw, check.c_str(), -1, &statement, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), "1.0");
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)), "3.8");
  EXPECT_EQ(sqlite3_column_int(statement, 3), 0);
  sqlite3_finalize(statement);
  sqlite3_close(raw);
}

// Where the receiving operator has two rosters of a received name, neither is replaced unseen:
// the received one goes in beside them under its new id, without a question.
TEST_F(RosterTransferTest, OfTwoRostersOfTheNameNoneIsReplaced) {
  SendThree();
  target_ = NewSuiteDatabase("targetTwice");
  Use(target_);
  const int listBefore = RosterID("人员名单");
  DMConn().Connection().Execute(
      "INSERT INTO Pub_MCExInfo (OwnerUser, MCID, MCOrder, MCName, ClsID, IsPublic) VALUES "
      "('demo', 900, 900, '人员名单', '01', 0)");
  const db::QueryResult before = RosterRow(listBefore);
  ui_->Clear();
  ui_->SetDefaultAnswer(true);
  TRosterReceive receive(ReceiveDir());
  ASSERT_TRUE(Receive(receive));
  std::vector<std::string> questions;
  for (const auto& e : ui_->Events())
    if (e.kind == HeadlessUiHost::Event::Kind::Question) questions.push_back(e.text);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].rfind("花名册 工资统计表（编号 ", 0), 0u) << questions[0];
  EXPECT_EQ(RosterRow(listBefore).rows, before.rows);
  EXPECT_EQ(Query("SELECT MCName FROM Pub_MCExInfo WHERE MCID = 900").rows.at(0)[0].AsText(),
            "人员名单");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Pub_MCExInfo WHERE MCName LIKE '人员名单(%)'")
                .rows.at(0)[0]
                .AsInteger(),
            1);
}

TEST_F(RosterTransferTest, RoundTripAnsweringYesAndNo) {
  const std::map<std::string, int> sent = SendThree();
  {
    // A file whose rows carry filled data, as another sender may write it: the data stays out.
    const fs::path sentDb = UnpackSent();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(sentDb.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(raw, "UPDATE Pub_MCEXInfo SET DataRange = Range", nullptr, nullptr, nullptr),
        SQLITE_OK);
    EXPECT_EQ(sqlite3_changes(raw), 3);
    sqlite3_close(raw);
    Pack({{sentDb, "VUVExData.mdb"}}, folder_ / "VUVExData.GDT");
  }
  std::map<std::string, db::QueryResult> rows, cells;
  std::map<std::string, std::vector<std::vector<std::string>>> filled;
  for (const auto& [name, mcid] : sent) {
    rows[name] = RosterRow(mcid);
    cells[name] = CellRows(mcid);
    filled[name] = Filled(mcid);
  }

  // The target has the samples of its own demo operator: the large one is new, the two
  // samples clash with the operator's own rosters.
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    target_ = NewSuiteDatabase(yes ? "targetYes" : "targetNo");
    Use(target_);
    const int listBefore = RosterID("人员名单");
    const int salaryBefore = RosterID("工资统计表");
    const int newID = NewRosterID();
    ui_->Clear();
    ui_->SetDefaultAnswer(yes);
    TRosterReceive receive(ReceiveDir());
    ASSERT_TRUE(Receive(receive));
    EXPECT_TRUE(receive.Received());
    std::vector<std::string> questions;
    for (const auto& e : ui_->Events())
      if (e.kind == HeadlessUiHost::Event::Kind::Question) questions.push_back(e.text);
    // Each names the roster it would replace, as the lists do, and what goes with it.
    const std::string lost = " 已经存在，要覆盖吗?\n覆盖后它原来的定义和保存的数据都不再保留。";
    EXPECT_EQ(questions, (std::vector<std::string>{"花名册 人员名单（编号 1，demo）" + lost,
                                                   "花名册 工资统计表（编号 3，demo）" + lost}));

    // Ids and names as decided: Yes keeps the replaced roster's id, No takes new ones in turn.
    std::map<std::string, std::pair<int, std::string>> expected;
    int next = newID;
    for (const auto& entry : receive.Rosters()) {
      const std::string& name = entry.MCName;
      if (name == "大型花名册") {
        expected[name] = {next++, name};
      } else if (yes) {
        expected[name] = {name == "人员名单" ? listBefore : salaryBefore, name};
      } else {
        expected[name] = {next, name + "(" + std::to_string(next) + ")"};
        ++next;
      }
    }
    // The message names the name each roster stored beside its namesake was given.
    std::string done = "接收完毕";
    for (const auto& entry : receive.Rosters())
      if (expected[entry.MCName].second != entry.MCName)
        done += "\n花名册“" + entry.MCName + "”保存为“" + expected[entry.MCName].second + "”";
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{done});
    EXPECT_EQ(done.find("保存为") != std::string::npos, !yes);
    for (const auto& [name, to] : expected) {
      SCOPED_TRACE(name);
      const auto row = RosterRow(to.first);
      ASSERT_EQ(row.rows.size(), 1u);
      for (std::size_t i = 0; i < row.columns.size(); ++i) {
        const std::string& column = row.columns[i];
        db::DbValue want = Column(rows[name], column);
        if (ascii::EqualsNoCase(column, "MCID")) want = db::DbValue(to.first);
        if (ascii::EqualsNoCase(column, "MCName")) want = db::DbValue(to.second);
        if (ascii::EqualsNoCase(column, "OwnerUser")) want = db::DbValue("demo");
        if (ascii::EqualsNoCase(column, "DataRange")) want = db::DbValue();
        EXPECT_EQ(row.rows[0][i], want) << column;
      }
      EXPECT_EQ(CellRows(to.first).rows, cells[name].rows);
      EXPECT_EQ(Filled(to.first), filled[name]);
    }
    if (!yes) {
      // The operator's own rosters are untouched.
      EXPECT_EQ(RosterID("人员名单"), listBefore);
      EXPECT_EQ(RosterID("工资统计表"), salaryBefore);
    }
  }
}

// A receive as an operator with a Chinese name: no text a server misreads, and each NULL goes in
// with its column's type (a server takes a varbinary NULL only into an image column).
TEST_F(RosterTransferTest, AReceiveSendsWhatAServerTakes) {
  SendThree();
  target_ = NewSuiteDatabase("targetServer");
  Use(target_);
  Pub().UserName = "张三";
  connection_->FailAt(0);
  TRosterReceive receive(ReceiveDir());
  ASSERT_TRUE(Receive(receive));
  // Beside the public samples of the same names.
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"接收完毕\n花名册“人员名单”保存为“人员名单(5)”\n"
                                     "花名册“工资统计表”保存为“工资统计表(6)”"});
  ASSERT_FALSE(connection_->Log().empty());
  for (const std::string& sql : connection_->Log()) {
    const auto faults = db::testing::ServerTextFaults(sql);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults) << "\n  in " << sql;
  }

  const auto columns = exchange::RosterColumns();
  int rosters = 0;
  std::map<std::string, int> nulls;
  for (const db::Params& row : connection_->ParamLog()) {
    if (row.size() != columns.size()) continue;
    ++rosters;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (!row[i].IsNull()) continue;
      const std::string type(columns[i].type);
      ++nulls[type];
      const db::NullType want = type == "TEXT"      ? db::NullType::Text
                                : type == "INTEGER" ? db::NullType::Integer
                                                    : db::NullType::Blob;
      EXPECT_EQ(row[i].NullTypeOf(), want) << columns[i].name;
    }
  }
  EXPECT_EQ(rosters, 3);
  EXPECT_EQ(nulls["BLOB"], 3);  // DataRange, never received
  EXPECT_GT(nulls["TEXT"], 0);
}

TEST_F(RosterTransferTest, AnImportFailingAtAnyStatementKeepsTheReplacedRosterAndTheOnesBefore) {
  SendThree();
  Use(target_);
  ui_->SetDefaultAnswer(true);
  const db::QueryResult before = RosterTables();
  const std::vector<int> list{RosterID("工资统计表")};
  // A clean run counts the statements of one roster ("工资统计表" replaces the target's).
  int statements = 0;
  {
    TRosterReceive receive(ReceiveDir());
    ASSERT_TRUE(receive.ReadExchangeFile(folder_));
    connection_->FailAt(0);
    std::vector<int> ids;
    for (const auto& entry : receive.Rosters())
      if (entry.MCName == "工资统计表") ids.push_back(entry.MCID);
    ASSERT_TRUE(receive.Import(ids));
    statements = connection_->Count();
  }
  ASSERT_GT(statements, 5);
  const db::QueryResult after = RosterTables();
  ASSERT_TRUE(after.rows != before.rows);

  for (int k = 1; k <= statements; ++k) {
    SCOPED_TRACE("failing statement " + std::to_string(k));
    Disconnect();
    fs::remove(target_);
    target_ = NewSuiteDatabase("target");
    Use(target_);
    ui_->Clear();
    TRosterReceive receive(ReceiveDir());
    ASSERT_TRUE(receive.ReadExchangeFile(folder_));
    std::vector<int> ids;
    for (const auto& entry : receive.Rosters())
      if (entry.MCName == "工资统计表") ids.push_back(entry.MCID);
    connection_->FailAt(k);
    EXPECT_FALSE(receive.Import(ids));
    connection_->FailAt(0);
    EXPECT_FALSE(receive.Received());
    EXPECT_TRUE(RosterTables().rows == before.rows) << "the roster tables changed";
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(MessageTexts()[0].rfind("花名册 工资统计表 接收失败：", 0), 0u) << MessageTexts()[0];
  }

  // With several rosters, the ones before the failure stay and the window is told.
  Disconnect();
  fs::remove(target_);
  target_ = NewSuiteDatabase("target");
  Use(target_);
  TRosterReceive receive(ReceiveDir());
  ASSERT_TRUE(receive.ReadExchangeFile(folder_));
  std::vector<int> all;
  for (const auto& entry : receive.Rosters()) all.push_back(entry.MCID);
  connection_->FailAt(statements + 3);
  EXPECT_FALSE(receive.Import(all));
  connection_->FailAt(0);
  EXPECT_TRUE(receive.Received());
  const std::vector<std::string> messages = MessageTexts();
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("接收失败："), std::string::npos);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "接收完毕"), 0);
}

TEST_F(RosterTransferTest, AnotherUsersRosterIsNeverTakenOver) {
  SendThree();
  Use(target_);
  // The target's samples belong to someone else; the operator is a new user.
  Pub().UserName = "o'brien";
  const db::QueryResult before = RosterTables();
  TRosterReceive receive(ReceiveDir());
  ASSERT_TRUE(Receive(receive, {"人员名单"}));
  for (const auto& e : ui_->Events())
    EXPECT_NE(e.kind, HeadlessUiHost::Event::Kind::Question) << e.text;
  const int mcid = NewRosterID() - 1;
  const auto row =
      Query("SELECT OwnerUser, MCName FROM Pub_MCExInfo WHERE MCID = " + std::to_string(mcid));
  EXPECT_EQ(row.rows[0][0], db::DbValue("o'brien"));
  EXPECT_EQ(row.rows[0][1], db::DbValue("人员名单(" + std::to_string(mcid) + ")"));
  // Everything there before is as it was.
  db::QueryResult now = RosterTables();
  for (const auto& old : before.rows)
    EXPECT_NE(std::find(now.rows.begin(), now.rows.end(), old), now.rows.end());

  // The send list of the new owner: public rosters and the own one, owner name quoted.
  const auto listed = TRosterSend(SendDir()).LoadRosterList();
  EXPECT_TRUE(
      std::any_of(listed.begin(), listed.end(), [&](const auto& e) { return e.MCID == mcid; }));
}

TEST_F(RosterTransferTest, InTheOtherModulesTheModuleOwnsTheRosterAndItIsNotPublic) {
  SendThree();
  Use(target_);
  SetModuleMode(ModuleMode::PX);
  TRosterReceive receive(ReceiveDir());
  ASSERT_TRUE(Receive(receive, {"大型花名册"}));
  const auto row =
      Query("SELECT OwnerUser, IsPublic FROM Pub_MCExInfo WHERE MCName = '大型花名册'");
  ASSERT_EQ(row.rows.size(), 1u);
  EXPECT_EQ(row.rows[0][0], db::DbValue("PXDavirEzozuzoUser"));
  EXPECT_EQ(row.rows[0][1].AsInteger(), 0);
}

TEST_F(RosterTransferTest, ABadSourceRowStopsBeforeThatRoster) {
  SendThree();
  const fs::path sentDb = UnpackSent();
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(sentDb.c_str(), &raw), SQLITE_OK);
  struct Case {
    const char* name;
    std::string damage;
    const char* reason;
    std::string targetChange;  // run on the receiving database
    const char* logged = "";   // the technical reason, in the log alone
  };
  // 50 characters of two bytes: the longest name the name column holds.
  std::string longest;
  for (int i = 0; i < 50; ++i) longest += "名";
  const Case cases[] = {
      {"empty name", "UPDATE Pub_MCEXInfo SET MCName = '' WHERE MCName = '工资统计表'",
       "花名册名称不能为空", ""},
      {"blank name", "UPDATE Pub_MCEXInfo SET MCName = '   ' WHERE MCName = '工资统计表'",
       "花名册名称不能为空", ""},
      {"long name",
       "UPDATE Pub_MCEXInfo SET MCName = '" + longest + "x' WHERE MCName = '工资统计表'",
       "花名册名称太长，不能超过 100 个字节", ""},
      // A name that fits, but not with the new id that a clash with a public roster adds.
      {"long rename",
       "UPDATE Pub_MCEXInfo SET MCName = '" + longest + "' WHERE MCName = '工资统计表'",
       "花名册名称太长，不能超过 100 个字节",
       "UPDATE Pub_MCEXInfo SET MCName = N'" + longest + "' WHERE MCName = N'工资统计表'"},
      {"text layout", "UPDATE Pub_MCEXInfo SET Range = 'abc' WHERE MCName = '工资统计表'",
       "文件格式错误\n花名册 工资统计表 接收失败", "", "its layout is not binary data"},
      // The name rule of every other place that names a roster.
      {"NUL in the name",
       "UPDATE Pub_MCEXInfo SET MCName = '工资' || char(0) || '表' WHERE MCName = '工资统计表'",
       "花名册名称不能含有制表符、换行等控制字符", ""},
      {"control character in the name",
       "UPDATE Pub_MCEXInfo SET MCName = '工资' || char(27) WHERE MCName = '工资统计表'",
       "花名册名称不能含有制表符、换行等控制字符", ""},
      {"line separator in the name",
       "UPDATE Pub_MCEXInfo SET MCName = '工资 表' WHERE MCName = '工资统计表'",
       "花名册名称不能含有制表符、换行等控制字符", ""},
      {"C1 control in the name",
       "UPDATE Pub_MCEXInfo SET MCName = '工资' || char(133) WHERE MCName = '工资统计表'",
       "花名册名称不能含有制表符、换行等控制字符", ""},
      {"only blanks", "UPDATE Pub_MCEXInfo SET MCName = ' 　 ' WHERE MCName = '工资统计表'",
       "花名册名称不能为空", ""},
      // Refused as a fault of the file: the box names the roster, the log says why.
      {"layout of another program",
       "UPDATE Pub_MCEXInfo SET Range = X'504B030414000000' WHERE MCName = '工资统计表'",
       "文件格式错误\n花名册 工资统计表 接收失败", "", "not a workbook of this system"},
      {"a large blob for a layout",
       "UPDATE Pub_MCEXInfo SET Range = zeroblob(3000000) WHERE MCName = '工资统计表'",
       "文件格式错误\n花名册 工资统计表 接收失败", "", "not a workbook of this system"},
      {"more rows than a sheet",
       "UPDATE Pub_MCEXInfo SET MaxRow = 65537 WHERE MCName = '工资统计表'",
       "文件格式错误\n花名册 工资统计表 接收失败", "", "more than a sheet holds"},
      {"more columns than a sheet",
       "UPDATE Pub_MCEXInfo SET DataMaxCol = 257 WHERE MCName = '工资统计表'",
       "文件格式错误\n花名册 工资统计表 接收失败", "", "more than a sheet holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sqlite3_exec(raw, "DROP TABLE IF EXISTS keep; CREATE TABLE keep AS SELECT * FROM Pub_MCEXInfo",
                 nullptr, nullptr, nullptr);
    ASSERT_EQ(sqlite3_exec(raw, c.damage.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    const fs::path carry = home_ / c.name;
    fs::create_directories(carry);
    Pack({{sentDb, "VUVExData.mdb"}}, carry / "VUVExData.GDT");
    sqlite3_exec(raw, "DELETE FROM Pub_MCEXInfo; INSERT INTO Pub_MCEXInfo SELECT * FROM keep",
                 nullptr, nullptr, nullptr);

    Disconnect();
    fs::remove(target_);
    target_ = NewSuiteDatabase("target");
    Use(target_);
    if (!c.targetChange.empty()) DMConn().Connection().Execute(c.targetChange);
    SetModuleMode(ModuleMode::ZP);  // no clash with the target's samples
    ui_->Clear();
    TRosterReceive receive(ReceiveDir());
    ASSERT_TRUE(receive.ReadExchangeFile(carry));
    std::vector<int> all;
    for (const auto& entry : receive.Rosters()) all.push_back(entry.MCID);
    const int first = NewRosterID();
    EXPECT_FALSE(receive.Import(all));
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_NE(MessageTexts()[0].find(c.reason), std::string::npos) << MessageTexts()[0];
    EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
    if (*c.logged) EXPECT_EQ(MessageTexts()[0].find(c.logged), std::string::npos);
    // The rosters before the bad one went in, nothing after it.
    const auto received =
        Query("SELECT MCName FROM Pub_MCExInfo WHERE MCID >= " + std::to_string(first) +
              " ORDER BY MCID");
    EXPECT_TRUE(receive.Received());
    ASSERT_EQ(received.rows.size(), 1u);
    EXPECT_EQ(received.rows[0][0], db::DbValue("人员名单(" + std::to_string(first) + ")"));
    SetModuleMode(ModuleMode::Roster);
  }
  sqlite3_close(raw);
}

TEST_F(RosterTransferTest, FilesThatAreNoExchangeFileChangeNothing) {
  Use(source_);
  ASSERT_TRUE(Send({RosterID("人员名单")}, folder_));
  const fs::path good = folder_ / "VUVExData.GDT";
  const std::string goodBytes = FileBytes(good);
  Use(target_);
  const std::string suiteBefore = FileBytes(target_);
  const std::string stale = FileBytes(source_);

  const fs::path other = home_ / "other.txt";
  std::ofstream(other) << "not a roster";
  const fs::path foreign = home_ / "foreign.mdb";
  std::ofstream(foreign, std::ios::binary)
      << std::string("\0\1\0\0Standard Jet DB", 19) << std::string(5000, '\0');
  struct Case {
    const char* name;
    std::function<void(const fs::path& carry)> make;
    const char* message;  // the one message, in the user's words alone
    bool staleGone;       // the stale database of the receive folder is deleted
    const char* logged;   // the technical reason, in the log
    const char* caption = "提示";
  };
  const Case cases[] = {
      {"no file", [](const fs::path&) {}, "找不到接收的文件!", false, "找不到接收的文件!"},
      {"not an archive",
       [](const fs::path& carry) { std::ofstream(carry / "VUVExData.GDT") << "PK\3\4 zip"; },
       "文件格式错误", false, "文件格式错误"},
      {"truncated archive",
       [&](const fs::path& carry) {
         std::ofstream(carry / "VUVExData.GDT", std::ios::binary)
             << goodBytes.substr(0, goodBytes.size() - 40);
       },
       "解密失败\n不能读取压缩文件", true, "不能读取压缩文件: ", "警告"},
      {"a block length out of range",
       [&](const fs::path& carry) {
         std::string bytes = goodBytes;
         // The first block's size: after the signature, the entry header and "EC2\0".
         const std::size_t segment = bytes.find(std::string("EC2\0", 4));
         ASSERT_NE(segment, std::string::npos);
         bytes.replace(segment + 4, 4, std::string("\xff\xff\xff\x7f", 4));
         std::ofstream(carry / "VUVExData.GDT", std::ios::binary) << bytes;
       },
       "解密失败\n文件类型无效", true, "文件类型无效: block length out of range", "警告"},
      {"archive without the database",
       [&](const fs::path& carry) {
         Pack({{other, "\\tmp\\readme.txt"}}, carry / "VUVExData.GDT");
       },
       "文件格式错误", true, "the file holds no VUVExData.mdb"},
      {"foreign payload",
       [&](const fs::path& carry) {
         Pack({{foreign, "C:\\SEND\\vuvexdata.MDB"}}, carry / "VUVExData.GDT");
       },
       "文件格式错误", true, "file is not a database"},
      {"a name reaching out of the folder",
       [&](const fs::path& carry) {
         Pack({{other, "..\\..\\VUVExData.mdb"}}, carry / "VUVExData.GDT");
       },
       "文件格式错误", true, "file is not a database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path carry = home_ / (std::string("carry-") + c.name);
    fs::create_directories(carry);
    c.make(carry);
    // Last run's database waits in the receive folder.
    fs::create_directories(ReceiveDir());
    fs::copy_file(source_, ReceiveDir() / "VUVExData.mdb", fs::copy_options::overwrite_existing);
    ui_->Clear();
    TRosterReceive receive(ReceiveDir());
    EXPECT_FALSE(receive.ReadExchangeFile(carry));
    EXPECT_TRUE(receive.Rosters().empty());
    ASSERT_EQ(MessageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(ui_->Events().at(0).caption, c.caption);
    EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
    // The kind of damage the user was told is logged once, before where it lies.
    if (const std::string said = c.message; said.find('\n') != std::string::npos) {
      const std::string kind = said.substr(said.find('\n') + 1);
      EXPECT_EQ(LogText().find(kind + ": " + kind), std::string::npos) << LogText();
    }
    EXPECT_EQ(FileBytes(ReceiveDir() / "VUVExData.mdb") == stale, !c.staleGone);
    // Nothing of the run stays: no copy of the file, no database of its own.
    for (const fs::path& name : FilesIn(ReceiveDir()))
      EXPECT_TRUE(name == "VUVExData.mdb" || name == "VUVExData.mdb.lock") << name;
    EXPECT_FALSE(fs::exists(home_ / "VUVExData.mdb"));
    EXPECT_FALSE(receive.Import(std::vector<int>{1}));
  }
  Disconnect();
  EXPECT_EQ(FileBytes(target_), suiteBefore);

  // An archive with other entries beside the database: only the database comes out.
  Use(target_);
  const fs::path carry = home_ / "carry-mixed";
  fs::create_directories(carry);
  fs::create_directories(home_ / "u");
  TQXBackupFile unpacker;
  ASSERT_TRUE(unpacker.Restore(good, home_ / "u"));
  Pack({{other, "\\x\\readme.txt"}, {home_ / "u" / "VUVExData.mdb", "\\x\\VUVEXDATA.mdb"}},
       carry / "VUVExData.GDT");
  fs::remove_all(ReceiveDir());
  {
    TRosterReceive receive(ReceiveDir());
    ASSERT_TRUE(receive.ReadExchangeFile(carry));
    EXPECT_EQ(receive.Rosters().size(), 1u);
  }
  EXPECT_EQ(FilesIn(ReceiveDir()), (std::vector<fs::path>{"VUVExData.mdb", "VUVExData.mdb.lock"}));
}

TEST_F(RosterTransferTest, NothingCheckedIsAskedFor) {
  Use(source_);
  EXPECT_FALSE(Send({}, folder_));
  TRosterReceive receive(ReceiveDir());
  EXPECT_FALSE(receive.Import(std::vector<int>{}));
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{"请选择你要发送的名册", "请选择需要接收的登记表"}));
  EXPECT_EQ(FilesIn(folder_), std::vector<fs::path>{});
}

// Answers the overwrite question and, with Yes, lets no file grow past a few bytes from then
// on, as a full disk would.
class FullDiskAfterYes : public HeadlessUiHost {
 public:
  explicit FullDiskAfterYes(bool full) : full_(full) {}
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    const bool yes = HeadlessUiHost::AskYesNo(text, caption);
    if (yes && full_) {
      signal(SIGXFSZ, SIG_IGN);
      getrlimit(RLIMIT_FSIZE, &saved_);
      rlimit small = saved_;
      small.rlim_cur = 100;
      setrlimit(RLIMIT_FSIZE, &small);
      limited_ = true;
    }
    return yes;
  }
  ~FullDiskAfterYes() override { Restore(); }
  void Restore() {
    if (limited_) setrlimit(RLIMIT_FSIZE, &saved_);
    limited_ = false;
  }

 private:
  bool full_;
  bool limited_ = false;
  rlimit saved_{};
};

TEST_F(RosterTransferTest, AnExistingTargetIsReplacedOnlyWholeAndOnlyAfterYes) {
  Use(source_);
  const std::vector<int> one{RosterID("人员名单")};
  const fs::path target = folder_ / "VUVExData.GDT";
  std::ofstream(target) << "the old file";

  struct Case {
    const char* name;
    bool yes;
    bool fullDisk;
    bool sent;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"No keeps it", false, false, false, {}},
      {"Yes with a failing copy keeps it", true, true, false, {"发送失败!"}},
      {"Yes replaces it", true, false, true, {"发送成功!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto host = std::make_shared<FullDiskAfterYes>(c.fullDisk);
    host->SetDefaultAnswer(c.yes);
    SetCurrentUiHost(host);
    const bool sent = Send(one, folder_);
    host->Restore();
    SetCurrentUiHost(ui_);
    EXPECT_EQ(sent, c.sent);
    std::vector<std::string> messages;
    for (const auto& m : host->Messages()) messages.push_back(m.text.substr(0, m.text.find('\n')));
    EXPECT_EQ(messages, c.messages);
    ASSERT_EQ(host->Events().front().text, "目标盘中文件已经存在，要替换吗?");
    EXPECT_EQ(FileBytes(target) == "the old file", !c.sent);
    EXPECT_EQ(FilesIn(folder_), std::vector<fs::path>{"VUVExData.GDT"}) << "no partial file";
    EXPECT_EQ(FilesIn(SendDir()), std::vector<fs::path>{});
  }
  EXPECT_TRUE(TQXBackupFile::IsBackupFile(target));

  // A target folder that cannot be written: the send fails and leaves nothing behind.
  ui_->Clear();
  EXPECT_FALSE(Send(one, home_ / "missing" / "folder"));
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(MessageTexts()[0].rfind("发送失败!", 0), 0u);
  EXPECT_EQ(FilesIn(SendDir()), std::vector<fs::path>{});
}

// Sent on a disk that fills up at one point or another (the exchange database in Send/, then the
// packed file): the send fails and the previous file stays with nothing beside it, or the file
// is whole and holds the rosters.
TEST_F(RosterTransferTest, OnAFullDiskTheExchangeFileIsWholeOrTheSendFails) {
  Use(source_);
  const std::vector<int> ids{RosterID("人员名单"), RosterID("工资统计表")};
  ui_->SetDefaultAnswer(true);  // replace the previous file
  // Whole: it unpacks to the exchange database with the two rosters, and Send/ is left empty.
  const auto facts = [&](const fs::path& file) {
    const fs::path unpacked = file.parent_path().parent_path() / "unpacked";
    fs::remove_all(unpacked);
    fs::create_directories(unpacked);
    TQXBackupFile unpacker;
    std::string text = unpacker.Restore(file, unpacked) ? "" : "not unpacked\n";
    if (text.empty())
      for (const auto& entry :
           ExchangeDatabase::OpenChecked(unpacked / "VUVExData.mdb").ListRosters())
        text += std::to_string(entry.MCID) + " " + entry.MCName + "\n";
    return text + "left in Send/: " + std::to_string(FilesIn(SendDir()).size());
  };
  files::testing::ExpectWholeOrPrevious(
      home_ / "limits", "VUVExData.GDT", {1024, 16384, 65536, 262144, 67108864},
      [&](const fs::path& target) { return Send(ids, target.parent_path()); }, facts,
      std::to_string(ids[0]) + " 人员名单\n" + std::to_string(ids[1]) +
          " 工资统计表\nleft in Send/: 0");
  EXPECT_EQ(FilesIn(SendDir()), std::vector<fs::path>{});
}

// Runs body in a child process whose view of folder is a tmpfs of size bytes: a disk that is
// really full (ENOSPC), not only a file size limit. The child writes what body answers into the
// returned text; nullopt when no such mount can be made here.
std::optional<std::string> OnASmallDisk(const fs::path& folder, std::size_t size,
                                        const std::function<std::string()>& body,
                                        unsigned long flags = 0) {
  int pipe[2];
  if (::pipe(pipe) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWNS) != 0) {
      // Without the right to mount, a namespace of one's own gives it.
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << uid << " " << uid << " 1";
      std::ofstream("/proc/self/gid_map") << gid << " " << gid << " 1";
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", flags,
                ("size=" + std::to_string(size)).c_str()) != 0)
      ::_exit(77);
    const std::string said = body();
    (void)!::write(pipe[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 77) return std::nullopt;
  return said;
}

// A receive that runs out of disk while it copies the exchange file or unpacks it says so, rather
// than that it cannot read or overwrite, and leaves nothing in the folder.
TEST_F(RosterTransferTest, AReceiveOnAFullDiskSaysTheDiskIsFull) {
  Use(source_);
  ASSERT_TRUE(Send({RosterID("人员名单"), RosterID("工资统计表")}, folder_));
  const auto packed = fs::file_size(folder_ / "VUVExData.GDT");
  const auto unpacked = fs::file_size(UnpackSent());
  ASSERT_GT(unpacked, packed + 8192);
  fs::create_directories(ReceiveDir());
  // Any file is copied before it is looked at: a large one, of which only a part fits.
  const fs::path large = home_ / "large";
  fs::create_directories(large);
  std::ofstream(large / "VUVExData.GDT", std::ios::binary) << std::string(64 << 10, 'x');
  const struct {
    fs::path from;
    std::uintmax_t room, filled;  // a file not ours fills part of the room
    std::string said;
  } cases[] = {
      // Room for part of the copy of the exchange file.
      {large, 64 << 10, 32 << 10,
       "提示: 读取" + (large / "VUVExData.GDT").string() + "文件失败\n磁盘空间不足|left:1"},
      // Room for the copy, not for the database it unpacks to; the lock files of the copy and
      // of the folder each take a block for the line that names their holder.
      {folder_, (packed + 4095) / 4096 * 4096 + 2 * 4096, 0,
       "警告: 解密失败\n磁盘空间不足|left:1"},  // the folder's lock file
  };
  for (const auto& c : cases) {
    const auto said = OnASmallDisk(ReceiveDir(), c.room, [&] {
      if (c.filled) std::ofstream(ReceiveDir() / "filled") << std::string(c.filled, 'x');
      ui_->Clear();
      TRosterReceive receive(ReceiveDir());
      if (receive.ReadExchangeFile(c.from)) return std::string("received");
      std::string text;
      for (const auto& m : ui_->Messages()) text += m.caption + ": " + m.text + "|";
      return text + "left:" + std::to_string(FilesIn(ReceiveDir()).size());
    });
    if (!said) GTEST_SKIP() << "no tmpfs can be mounted here, not even in a namespace of our own";
    EXPECT_EQ(*said, c.said) << c.room;
  }
}

// A send that cannot write its folder or the target says in the user's words what failed, where
// and why, under a warning; the temporary's name and the system's text go to the log only.
TEST_F(RosterTransferTest, AFailedSendSaysWhatFailedAndWhere) {
  Use(source_);
  const std::vector<int> one{RosterID("人员名单")};
  fs::create_directories(SendDir());
  const struct {
    const char* name;
    fs::path folder;  // mounted small, or read-only
    unsigned long flags;
    std::string said;
  } cases[] = {
      {"a full target", folder_, 0,
       "发送失败!\n不能写入目标文件夹 " + folder_.string() + "\n磁盘空间不足"},
      {"a read-only target", folder_, MS_RDONLY,
       "发送失败!\n不能写入目标文件夹 " + folder_.string() + "\n文件夹是只读的"},
      {"a full send folder", SendDir(), 0,
       "发送失败\n不能在发送文件夹 " + SendDir().string() + " 中写入交换数据\n磁盘空间不足"},
      {"a read-only send folder", SendDir(), MS_RDONLY,
       "发送失败\n不能在发送文件夹 " + SendDir().string() + " 中建立文件\n文件夹是只读的"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto said = OnASmallDisk(
        c.folder, 4096,
        [&] {
          // Filled up to the last page.
          if (!(c.flags & MS_RDONLY)) std::ofstream(c.folder / "filled") << std::string(8192, 'x');
          ui_->Clear();
          if (Send(one, folder_)) return std::string("sent");
          std::string text;
          for (const auto& m : ui_->Messages())
            text += (m.icon == MessageIcon::Warning ? "warning: " : "other: ") + m.text + "|";
          return text;
        },
        c.flags);
    if (!said) GTEST_SKIP() << "no tmpfs can be mounted here, not even in a namespace of our own";
    EXPECT_EQ(*said, "warning: " + c.said + "|");
  }
}

}  // namespace
}  // namespace tolvaren

namespace tolvaren {
namespace {

// Receives in processes of their own in one home folder, as two wizards or hosts would run.
class ConcurrentReceiveTest : public RosterTransferTest {
 protected:
  // Sends these rosters of the source database into a folder of their own.
  fs::path SendInto(const std::string& name, const std::vector<std::string>& rosters) {
    Use(source_);
    std::vector<int> ids;
    for (const std::string& roster : rosters) ids.push_back(RosterID(roster));
    const fs::path carry = home_ / name;
    fs::create_directories(carry);
    EXPECT_TRUE(Send(ids, carry));
    ui_->Clear();
    return carry;
  }

  // Names in the receive folder that hold a process's unique part.
  std::vector<std::string> ProcessNames() const {
    std::vector<std::string> names;
    for (const auto& name : FilesIn(ReceiveDir()))
      if (name != "VUVExData.mdb" && name != "VUVExData.mdb.lock") names.push_back(name);
    return names;
  }
};

// What a child process found: 0 its own rosters, 1 another file's, 2 the file refused.
int ReceiveInChild(const fs::path& receiveDir, const fs::path& carry,
                   const std::vector<std::string>& own) {
  TRosterReceive receive(receiveDir);
  if (!receive.ReadExchangeFile(carry)) return 2;
  std::vector<std::string> listed;
  for (const auto& entry : receive.Rosters()) listed.push_back(entry.MCName);
  std::vector<std::string> expected = own;
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  return listed == expected ? 0 : 1;
}

TEST_F(ConcurrentReceiveTest, TwoReceivesAtOnceEachReadTheirOwnFile) {
  const std::vector<std::string> a = {"人员名单", "工资统计表"};
  const std::vector<std::string> b = {"学历与职务变动情况", "人员信息总表（30列）"};
  const fs::path carryA = SendInto("a", a), carryB = SendInto("b", b);
  Disconnect();  // no connection crosses into the children
  constexpr int kRounds = 20;
  int outcomes[2][3] = {};
  for (int round = 0; round < kRounds; ++round) {
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
      children[i] = ::fork();
      ASSERT_GE(children[i], 0);
      if (children[i] == 0) ::_exit(ReceiveInChild(ReceiveDir(), i ? carryB : carryA, i ? b : a));
    }
    for (int i = 0; i < 2; ++i) {
      int status = 0;
      ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_LE(WEXITSTATUS(status), 2);
      ++outcomes[i][WEXITSTATUS(status)];
    }
  }
  for (int i = 0; i < 2; ++i) EXPECT_EQ(outcomes[i][0], kRounds) << "receive " << i;
  // Each run removed what it made; the last database read stays, as it always did.
  EXPECT_EQ(ProcessNames(), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(ReceiveDir() / "VUVExData.mdb"));
}

// A process that dies half way through unpacking (here: a file size limit it runs into) leaves
// its files; the next receive removes them, and none of a live run.
TEST_F(ConcurrentReceiveTest, ADeadReceiveLeavesNothingBehindTheNextOne) {
  const fs::path zeros = home_ / "zeros.mdb";
  std::ofstream(zeros, std::ios::binary) << std::string(4 << 20, '\0');
  const fs::path carry = home_ / "big";
  fs::create_directories(carry);
  Pack({{zeros, "VUVExData.mdb"}}, carry / "VUVExData.GDT");
  ASSERT_LT(fs::file_size(carry / "VUVExData.GDT"), 256u << 10);
  const fs::path good = SendInto("good", {"人员名单"});
  Disconnect();

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit small{1 << 20, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &small);  // SIGXFSZ ends the process at the first 1 MB
    TRosterReceive(ReceiveDir()).ReadExchangeFile(carry);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(WTERMSIG(status), SIGXFSZ);
  const std::string owner = "." + std::to_string(child) + "-";
  int left = 0;
  for (const std::string& name : ProcessNames()) left += name.find(owner) != std::string::npos;
  // The copy, the database and the part, each with its lock.
  ASSERT_EQ(left, 6) << ::testing::PrintToString(ProcessNames());

  TRosterReceive live(ReceiveDir());
  ASSERT_TRUE(live.ReadExchangeFile(good));
  TRosterReceive next(ReceiveDir());
  ASSERT_TRUE(next.ReadExchangeFile(good));
  // What is left is the live runs' own databases, with their locks.
  const std::vector<std::string> names = ProcessNames();
  ASSERT_EQ(names.size(), 4u) << ::testing::PrintToString(names);
  for (const std::string& name : names) EXPECT_EQ(name.find(owner), std::string::npos) << name;
}

// An exchange file that unpacks to far more than its size: refused the moment the bound is
// passed, with no more written than the bound, and nothing left.
TEST_F(ConcurrentReceiveTest, ADecompressionBombIsRefusedWithinItsBound) {
  const fs::path zeros = home_ / "zeros.mdb";
  std::ofstream(zeros, std::ios::binary) << std::string(8 << 20, '\0');
  const fs::path carry = home_ / "bomb";
  fs::create_directories(carry);
  Pack({{zeros, "VUVExData.mdb"}}, carry / "VUVExData.GDT");
  // The same archive, declaring a total of 1000 bytes instead of its 8 MB.
  const fs::path liar = home_ / "liar";
  fs::create_directories(liar);
  {
    std::string bytes = FileBytes(carry / "VUVExData.GDT");
    const std::size_t title = 4 + 43;
    const std::size_t total = title + 4 + (static_cast<unsigned char>(bytes[title]));
    const std::int32_t declared = 1000;
    std::memcpy(bytes.data() + total, &declared, 4);
    std::ofstream(liar / "VUVExData.GDT", std::ios::binary) << bytes;
  }
  Disconnect();
  constexpr std::uint64_t kLimit = 1 << 20;
  struct Case {
    fs::path carry;
    const char* reason;
  } cases[] = {{carry, "more than may be restored"}, {liar, "bytes the archive declares"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.carry.string());
    ui_->Clear();
    // One byte past the bound would end this process: the bound is kept, not just checked after.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const auto handler = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit bound{kLimit + 4096, saved.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &bound);
    TRosterReceive receive(ReceiveDir(), kLimit);
    const bool read = receive.ReadExchangeFile(c.carry);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, handler);
    EXPECT_FALSE(read);
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(MessageTexts()[0].rfind("解密失败\n", 0), 0u) << MessageTexts()[0];
    // The box says what kind of failure it is; the bound that was passed is for the log.
    EXPECT_NE(LogText().find(c.reason), std::string::npos) << LogText();
    EXPECT_EQ(FilesIn(ReceiveDir()), std::vector<fs::path>{"VUVExData.mdb.lock"});
  }
  // The module's own bound is the one named for exchange databases.
  EXPECT_EQ(exchange::kMaxExchangeDatabaseBytes, 256u << 20);
}

}  // namespace
}  // namespace tolvaren
