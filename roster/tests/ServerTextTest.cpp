// What the module sends as an operator with a Chinese name on a computer with a Chinese name,
// recorded below DMConn and looked at as a SQL Server would read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/rights/Privilege.h"
#include "foundation/texts/StringVar.h"
#include "platform/db/tests/ServerTextCheck.h"
#include "roster/model/RosterBuilder.h"
#include "roster/model/RosterStore.h"
#include "roster/model/SampleRosters.h"
#include "roster/session/RefreshParam.h"
#include "roster/session/RosterSession.h"
#include "roster/tests/FillDemoFixture.h"

namespace tolvaren {
namespace {

class ServerTextTest : public testing::FillDemoFixture {
 protected:
  ServerTextTest() {
    demoOperator_ = "张三";
    computer_ = "工作站";
  }
  void SetUp() override {
    FillDemoFixture::SetUp();
    LoadPrivilege(DMConn().Connection(), Pub().UserName);
    // What a server of its own receives: it has no store to read in process.
    connection_->HideStore(true);
    connection_->FailAt(0);
  }
  void TearDown() override {
    FreePrivilege();
    FillDemoFixture::TearDown();
  }

  // Every statement recorded since the last look; none holds what a server misreads.
  void ExpectServerReadsAlike(const std::vector<std::string>& mustSee) {
    const std::vector<std::string> log = connection_->Log();
    ASSERT_FALSE(log.empty());
    for (const std::string& sql : log) {
      const auto faults = db::testing::ServerTextFaults(sql);
      EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults) << "\n  in " << sql;
    }
    // The Chinese the statements carry went out, as N'..'.
    for (const std::string& text : mustSee) {
      bool seen = false;
      for (const std::string& sql : log) seen = seen || sql.find(text) != std::string::npos;
      if (seen) continue;
      std::string chinese;
      for (const std::string& sql : log)
        if (std::any_of(sql.begin(), sql.end(), [](char c) { return c & 0x80; }))
          chinese += "\n  " + sql;
      ADD_FAILURE() << text << " not sent; the statements with Chinese:" << chinese;
    }
    connection_->FailAt(0);
  }
  std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const auto& m : ui_->Messages()) texts.push_back(m.caption + ": " + m.text);
    return texts;
  }
};

TEST_F(ServerTextTest, DemoFillsAndAScriptFill) {
  // Every sample roster, for every person.
  for (const auto& sample : SampleRosters()) {
    auto session = Session();
    ASSERT_EQ(session->OpenAndRefresh(RosterID(sample.name), ""), RefreshResult::Filled)
        << sample.name << ::testing::PrintToString(MessageTexts());
  }
  ExpectServerReadsAlike({"N''%大学%''", "N'A张三_工作站VUVExRefresh'", "OwnerUser=N'张三'"});

  // A script person source with Chinese constants, a date constant and a history condition.
  TTolvarenRefreshParam param;
  param.MCID = RosterID("人员名单");
  param.PersonClass = {"01", "02"};
  param.IsHighSearch = true;
  param.Condition =
      "Declare school String\n"
      "school := Select([A04.A0415], [A04.A0415] = \"北京大学\", \"Last\")\n"
      "查询条件 := [A01.A0101] = \"张伟\" Or [A01.A0111] < #1985-1-1# Or school <> \"\"";
  auto session = Session();
  session->LoadRosterList(false);
  session->StartMCID = param.MCID;
  session->PersonSourceIsParam = true;
  session->AutoRefresh = true;
  session->PersonSourceText = param.SaveToText();
  ASSERT_EQ(session->RunAutoRefresh(), RefreshResult::Filled)
      << ::testing::PrintToString(MessageTexts());
  ExpectServerReadsAlike({"N'张伟'", "N''北京大学''", "'19850101'"});
}

TEST_F(ServerTextTest, ADesignerSave) {
  TF1Book6 sheet;
  RosterBuilder b(sheet);
  b.Name("张三的名单").Public(false).Layout(1, 3, 5, 7, 8, 3);
  b.Text(4, 1, "姓名").Text(4, 2, "学校").Text(4, 3, "工龄");
  b.History(6, 1, "[基本情况.姓名]", kHisFirstN);
  TvoStringVar condition;
  condition.SetInt64("SearchType", 0);
  condition.SetInt64("CondRowCount", 1);
  condition.SetStr("Field0", "A0415");
  condition.SetStr("Compare0", "like");
  condition.SetStr("Value0", "大学");
  condition.SetInt64("Flag0", 0);
  condition.SetStr("Relative0", "and");
  b.History(6, 2, "[学历.毕业学校]", kHisLastN, 1, 1, condition.GetText());
  b.Expression(6, 3, "Str([基本情况.工龄])+'年'");
  ASSERT_TRUE(SaveRoster(b.Info(), "01", "张三的名单", false, 0, kNewRosterID));
  ExpectServerReadsAlike({"N'#A张三_工作站_1MCEXDesignSaveO'"});
  // And it fills as saved.
  auto session = Session();
  ASSERT_EQ(session->OpenAndRefresh(b.Info().MCID, "'00000001'"), RefreshResult::Filled)
      << ::testing::PrintToString(MessageTexts());
  ExpectServerReadsAlike({"N''%大学%''", "(Convert(varchar(50),IsNull(A0105,0))+N'年')"});
}

}  // namespace
}  // namespace tolvaren
