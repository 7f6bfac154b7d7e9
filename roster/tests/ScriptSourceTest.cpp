// Person sources written as scripts, through the session's refresh paths on the demo database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "demo/DemoDatabase.h"
#include "foundation/rights/Privilege.h"
#include "roster/session/PersonScript.h"
#include "roster/session/RefreshParam.h"
#include "roster/session/RosterSession.h"
#include "roster/tests/FillDemoFixture.h"

namespace tolvaren {
namespace {

using List = std::vector<std::string>;

// Born before 1985 and female, or without a school record: a person set, a variable and the
// latest record of a history set.
const char* const kScript =
    "Declare born Integer\n"
    "born := Year([A01.A0111])\n"
    "查询条件 := [A01.A0107] = \"2\" And born < 1985 Or [A04.A0405] Is Null";

// Each test opens the person list roster, runs a script as its person source and checks the filled
// rows, the messages and that the script's work tables are gone.
class ScriptSourceTest : public testing::FillDemoFixture {
 protected:
  void SetUp() override {
    FillDemoFixture::SetUp();
    // The operator's rights are loaded before each test, since the rights table that SeenPersons
    // reads is built from them.
    LoadPrivilege(DMConn().Connection(), Pub().UserName);
  }
  void TearDown() override {
    // Rights are freed before the base tear-down closes the connection they were read through.
    FreePrivilege();
    FillDemoFixture::TearDown();
  }

  // The person source text of the host: classes 01 and 02, the script as condition.
  std::string SourceText(const std::string& script) {
    // The script travels inside a saved refresh parameter text, as an advanced search condition
    // over classes 01 and 02.
    TTolvarenRefreshParam param;
    param.MCID = RosterID("人员名单");
    param.PersonClass = {"01", "02"};
    param.IsHighSearch = true;
    param.Condition = script;
    return param.SaveToText();
  }
  // A session as ShowTolvarenMainForm2 sets it up with a person source text and AutoRefresh.
  RefreshResult AutoRefresh(TRosterSession& session, const std::string& script) {
    session.LoadRosterList(false);
    session.StartMCID = RosterID("人员名单");
    session.PersonSourceIsParam = true;
    session.AutoRefresh = true;
    session.PersonSourceText = SourceText(script);
    return session.RunAutoRefresh();
  }
  // A session showing the person list roster, as the window opens it.
  std::unique_ptr<TRosterSession> Opened() {
    auto session = Session();
    session->LoadRosterList(false);
    session->OpenRoster(RosterID("人员名单"));
    session->SelectRoster(RosterID("人员名单"));
    return session;
  }
  bool Exists(const std::string& table) {
    // A table counts as present when a count over it runs; any Error, such as a missing table,
    // means absent.
    try {
      Query("SELECT COUNT(*) FROM " + table);
      return true;
    } catch (const Error&) {
      return false;
    }
  }
  // The script's own tables and the fill's person table are all gone.
  void ExpectNoWorkTables() {
    // The script's work tables are named from the computer and the operator, so the names are
    // rebuilt the same way here.
    const std::string tag = "[Script_" + info_->computer + "_" + Pub().UserName;
    for (const std::string& table :
         {TRosterFill::PersonTableName(), TRosterFill::ItemTableName(), tag + "_VarTbl]",
          tag + "_Spc_Get_1]", "HighS_" + PublicVar().GetTempTableName() + "VUVExRefreshS"})
      EXPECT_FALSE(Exists(table)) << table;
  }
  std::int64_t DataVersion() {
    // A second connection to the data file: its data_version changes only when some other
    // connection commits to that file.
    db::SqliteConnection other(info_->home / "data" / "DPK.db");
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(other.Handle(), "PRAGMA data_version", -1, &stmt, nullptr);
    const auto version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return version;
  }
  // The persons of classes 01 and 02 that the operator may see and the condition takes, in the
  // roster's order.
  List SeenPersons(const std::string& condition) {
    // Only persons listed in the operator's rights table for this user and computer are counted.
    return Persons("B0001, A0101",
                   "PClassID IN ('01','02') AND PersonID IN (SELECT PersonID FROM " +
                       db::RightsTableName(Pub().UserName, info_->computer, "_SM_PS") + ") AND " +
                       condition);
  }
  std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const auto& m : ui_->Messages()) texts.push_back(m.caption + ": " + m.text);
    return texts;
  }
};

TEST_F(ScriptSourceTest, AnAutomaticRefreshFillsThePersonsOfTheScript) {
  auto session = Session();
  ASSERT_EQ(AutoRefresh(*session, kScript), RefreshResult::Filled)
      << ::testing::PrintToString(MessageTexts());
  // The SQL restates kScript: a woman born before 1985, or a person whose latest A04 record
  // (highest DispOrder) has no A0405.
  const List persons = SeenPersons(
      "((A0107 = '2' AND Year(A0111) < 1985) OR PersonID NOT IN (SELECT a.PersonID FROM A04 a "
      "WHERE a.A0405 IS NOT NULL AND a.DispOrder = (SELECT MAX(b.DispOrder) FROM A04 b WHERE "
      "b.PersonID = a.PersonID)))");
  ASSERT_FALSE(persons.empty());
  // Fewer persons than the whole table proves the condition filtered something.
  ASSERT_LT(persons.size(), Persons("PersonID").size());
  TF1Book6& sheet = session->F1Book();
  ExpectHistoryRows(sheet, 3, persons, testing::kPersonListColumns);
  // Column 1 numbers the persons from 1, starting at sheet row 3.
  for (std::size_t i = 0; i < persons.size(); ++i)
    EXPECT_EQ(sheet.Text(3 + static_cast<int>(i), 1), std::to_string(i + 1));
  EXPECT_EQ(sheet.MaxRow(), 3 + static_cast<int>(persons.size()));
  EXPECT_TRUE(MessageTexts().empty()) << ::testing::PrintToString(MessageTexts());
  ExpectNoWorkTables();
}

// A condition on the history through the script's Select: the persons whose latest post before
// 2010 is known. Its statements run while the refresh's progress shows, and the progress is kept
// alive while they run (the window paints, its running bar moves).
TEST_F(ScriptSourceTest, ASelectConditionFillsItsPersonsWhileTheProgressStaysAlive) {
  // Counts KeepAlive calls only while a progress is shown, so beats measures liveness during the
  // refresh alone.
  class Watching : public HeadlessUiHost {
   public:
    void BeginProgress(const std::string& caption, int total) override {
      HeadlessUiHost::BeginProgress(caption, total);
      shown = true;
    }
    void EndProgress() override {
      HeadlessUiHost::EndProgress();
      shown = false;
    }
    void KeepAlive() override { beats += shown; }
    bool shown = false;
    int beats = 0;
  };
  const auto watching = std::make_shared<Watching>();
  // The destructor puts the previous host back even when an assertion below leaves the test early.
  struct Installed {
    std::shared_ptr<UiHost> previous;
    ~Installed() { SetCurrentUiHost(previous); }
  } installed{SetCurrentUiHost(watching)};
  auto session = Opened();
  const RefreshResult result = session->RefreshWithParamText(
      SourceText("Declare last String\n"
                 "last := Select([A05.A0505], [A05.A0510] < #2010-01-01#, \"Last\")\n"
                 "查询条件 := last <> \"\""));
  ASSERT_EQ(result, RefreshResult::Filled);
  const List persons = SeenPersons(
      "PersonID IN (SELECT a.PersonID FROM A05 a WHERE a.A0510 < '2010-01-01' AND a.A0505 <> '' "
      "AND a.DispOrder = (SELECT MAX(b.DispOrder) FROM A05 b WHERE b.PersonID = a.PersonID AND "
      "b.A0510 < '2010-01-01'))");
  ASSERT_FALSE(persons.empty());
  ASSERT_LT(persons.size(), Persons("PersonID").size());
  EXPECT_EQ(session->F1Book().MaxRow(), 3 + static_cast<int>(persons.size()));
  ExpectHistoryRows(session->F1Book(), 3, persons, testing::kPersonListColumns);
  EXPECT_GT(watching->beats, 0);
  ExpectNoWorkTables();
}

TEST_F(ScriptSourceTest, TheScriptsWorkTablesNeverReachTheDatabaseFile) {
  const auto before = DataVersion();
  auto session = Opened();
  ASSERT_EQ(session->RefreshWithParamText(
                SourceText("Declare s String\ns := Get([A04.A0405], 1, 2)\n查询条件 := s <> \"\"")),
            RefreshResult::Filled);
  // An unchanged data version means the refresh committed nothing to the database file.
  EXPECT_EQ(DataVersion(), before);
  EXPECT_GT(session->F1Book().MaxRow(), 3);
}

TEST_F(ScriptSourceTest, ScriptsThatCannotSelectPersonsStopWithAMessage) {
  struct Case {
    std::string script;
    std::string message;
  };
  const Case cases[] = {
      {"Declare i Integer\ni := 1", std::string("提示: ") + kScriptWithoutSearch},
      {"Declare i Integer\n查询条件 := j = 1",
       "警告: 刷新失败\n人员条件脚本第 2 行“查询条件 := j = 1”：变量 j 未定义, "
       "在程序开始位置定义变量"},
      {"查询条件 := [A01.A0107] = ", "警告: 刷新失败\n"},
  };
  for (const auto& c : cases) {
    ui_->Clear();
    // FailAt(0) disables failures and clears the statement log before each case.
    connection_->FailAt(0);
    auto session = Opened();
    const int layoutRows = session->F1Book().MaxRow();
    EXPECT_EQ(session->RefreshWithParamText(SourceText(c.script)), RefreshResult::Stopped)
        << c.script;
    const List messages = MessageTexts();
    ASSERT_EQ(messages.size(), 1u) << c.script;
    // rfind at position 0 is a prefix test: the message must begin with the expected text.
    EXPECT_EQ(messages[0].rfind(c.message, 0), 0u) << messages[0];
    EXPECT_EQ(session->F1Book().MaxRow(), layoutRows);
    // These scripts are refused before any Script_ table is built.
    for (const auto& sql : connection_->Log()) EXPECT_EQ(sql.find("Script_"), std::string::npos);
    ExpectNoWorkTables();
  }
}

TEST_F(ScriptSourceTest, AStatementOfTheScriptFailingStopsTheBuildAndDropsItsTables) {
  const std::string script =
      "Declare s String\ns := Get([A04.A0405], 1, 2)\n查询条件 := s <> \"\" Or [A01.A0107] = \"1\"";
  connection_->FailAt(0);
  {
    auto session = Opened();
    // A run with no failure records the full statement log for the loop below.
    ASSERT_EQ(session->RefreshWithParamText(SourceText(script)), RefreshResult::Filled);
  }
  const List log = connection_->Log();
  const std::string result = "HighS_" + PublicVar().GetTempTableName() + "VUVExRefreshS";
  std::size_t first = 0;
  while (first < log.size() && log[first].find("'" + result + "'") == std::string::npos) ++first;
  std::size_t last = first;
  while (last < log.size() && log[last].rfind("DROP TABLE [Script_", 0) != 0) ++last;
  ASSERT_LT(last, log.size());
  ASSERT_GT(last - first, 15u);
  for (std::size_t k = first; k <= last; ++k) {
    ui_->Clear();
    // The count starts at 1, so FailAt(k + 1) makes the statement logged at index k raise.
    connection_->FailAt(static_cast<int>(k) + 1);
    auto session = Opened();
    const int layoutRows = session->F1Book().MaxRow();
    EXPECT_EQ(session->RefreshWithParamText(SourceText(script)), RefreshResult::Failed) << log[k];
    const auto messages = ui_->Messages();
    ASSERT_EQ(messages.size(), 1u) << log[k];
    EXPECT_EQ(messages[0].caption, "警告");
    EXPECT_EQ(messages[0].text.rfind("刷新失败\n人员表未能建立：数据库不能执行", 0), 0u)
        << messages[0].text;
    // The injected exception text stays out of the operator's message.
    EXPECT_EQ(messages[0].text.find("injected failure"), std::string::npos);
    EXPECT_EQ(session->F1Book().MaxRow(), layoutRows) << log[k];
    ExpectNoWorkTables();
  }
}

// A statement of a sound script that runs out of its time says so, and asks for no correction.
TEST_F(ScriptSourceTest, AScriptStatementOutOfTimeIsNotCalledWrong) {
  const std::string script =
      "Declare s String\ns := Select([A05.A0505], [A05.A0510] < #2010-01-01#, \"Last\")\n"
      "查询条件 := s <> \"\"";
  connection_->FailAt(0);
  {
    auto session = Opened();
    ASSERT_EQ(session->RefreshWithParamText(SourceText(script)), RefreshResult::Filled);
  }
  const List log = connection_->Log();
  std::size_t k = 0;
  while (k < log.size() && log[k].find("sp_SelectItemHistoryEx") == std::string::npos) ++k;
  ASSERT_LT(k, log.size());
  ui_->Clear();
  connection_->FailAt(static_cast<int>(k) + 1, /*timeout=*/true);
  auto session = Opened();
  EXPECT_EQ(session->RefreshWithParamText(SourceText(script)), RefreshResult::Failed);
  // A timeout is reported with the command timeout in seconds and the log file, not as a wrong
  // script.
  EXPECT_EQ(MessageTexts(), List{"警告: 刷新失败\n人员表未能建立：人员条件脚本（高级查询）在 " +
                                 std::to_string(TDMConn::kExecuteTimeout) +
                                 " 秒内没有执行完，原因已写入日志 tolvaren.log。"});
  ExpectNoWorkTables();
}

TEST_F(ScriptSourceTest, AConditionThatChangesDataRunsOnlyWhenTheOperatorSaysYes) {
  const std::string script = "Exec(BatAddRecord(\"A04\"))\n查询条件 := [A01.A0107] = \"2\"";
  const List records = Column("SELECT COUNT(*) FROM A04");
  // The operator answers no to the data-changing warning, so the refresh stops before any record
  // is added.
  ui_->ScriptAnswers({false});
  auto session = Opened();
  EXPECT_EQ(session->RefreshWithParamText(SourceText(script)), RefreshResult::Stopped);
  ASSERT_EQ(ui_->Events().size() > 0, true);
  bool asked = false;
  for (const auto& e : ui_->Events())
    if (e.kind == HeadlessUiHost::Event::Kind::Question) {
      asked = true;
      EXPECT_EQ(e.caption, "警告");
    }
  EXPECT_TRUE(asked);
  EXPECT_EQ(Column("SELECT COUNT(*) FROM A04"), records);
  ExpectNoWorkTables();

  ui_->ScriptAnswers({true});
  // Answering yes runs the Exec, adding records to A04, and the refresh fills.
  EXPECT_EQ(session->RefreshWithParamText(SourceText(script)), RefreshResult::Filled);
  EXPECT_GT(std::stoi(Column("SELECT COUNT(*) FROM A04").at(0)), std::stoi(records.at(0)));

  // An Exec text that smuggles a second statement fails as a whole and is reported.
  ui_->Clear();
  ui_->ScriptAnswers({true});
  EXPECT_EQ(session->RefreshWithParamText(SourceText(
                "Exec(\"UPDATE A01 SET A0101 = A0101; DROP TABLE A05\")\n查询条件 := True")),
            RefreshResult::Failed);
  ASSERT_EQ(ui_->Messages().size(), 1u);
  EXPECT_EQ(ui_->Messages()[0].text.rfind("刷新失败\n", 0), 0u);
  // A05 still answers a count, so the smuggled DROP did not run.
  EXPECT_FALSE(Column("SELECT COUNT(*) FROM A05").empty());
  ExpectNoWorkTables();
}

}  // namespace
}  // namespace tolvaren
