#include <gtest/gtest.h>

#include <filesystem>

#include <QComboBox>
#include <QPushButton>

#include "foundation/rights/Privilege.h"
#include "foundation/seams/SysInfo.h"
#include "foundation/session/PublicVars.h"
#include "foundation/session/WideString.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/demo/DemoDatabase.h"
#include "platform/sheet/view/tests/TestApp.h"
#include "roster/exports/Tolvaren.h"
#include "roster/session/ModuleMode.h"
#include "roster/ui/main/TolvarenMainForm.h"
#include "roster/ui/refresh/TolvarenRefreshForm.h"

namespace tolvaren {
namespace {

// The window exports called as the host calls them, on the demo database with its samples.
class WindowExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApp();
    info_ = std::make_shared<FixedSysInfo>();
    info_->home = std::filesystem::temp_directory_path() /
                  ("tolvaren-window-exports-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(info_->home);
    std::filesystem::create_directories(info_->home / "data");
    previous_ = SetCurrentSysInfo(info_);
    db::DemoOptions options;
    options.persons = 20;
    options.computerName = info_->computer;
    options.sampleRosters = true;
    db::BuildDemoDatabase(info_->home / "data" / "demo.db", options);
    record_.CommParam.ServerName = wide::Allocate("sqlite:");
    record_.CommParam.DatabaseName = wide::Allocate("demo");
    record_.CommParam.UserName = wide::Allocate("SA");
  }
  void TearDown() override {
    for (char16_t* s : {record_.CommParam.ServerName, record_.CommParam.DatabaseName,
                        record_.CommParam.UserName, record_.MCIDList, record_.Condition})
      wide::Free(s);
    FreePrivilege();
    SetModuleMode(ModuleMode::Roster);
    SetCurrentSysInfo(previous_);
    std::filesystem::remove_all(info_->home);
  }

  std::shared_ptr<FixedSysInfo> info_;
  std::shared_ptr<SysInfo> previous_;
  TTolvarenParam record_{};
};

TEST_F(WindowExportsTest, MainFormListsTheChosenRostersAndReturnsWhenClosed) {
  std::string ids;
  {
    db::SqliteConnection connection(info_->home / "data" / "demo.db");
    for (const char* name : {"人员名单", "工资统计表"}) {
      const auto rows = db::QueryAll(
          connection, std::string("SELECT MCID FROM Pub_MCExInfo WHERE MCName = '") + name + "'");
      ids += (ids.empty() ? "" : ",x,") + rows.rows.at(0).at(0).AsText();
    }
  }
  // "x" is no roster id and is dropped; the two ids limit the list.
  record_.MCIDList = wide::Allocate(ids);
  QStringList listed;
  QString title;
  bool modal = false;
  testing::WhenModal([&](QWidget* w) {
    auto* form = qobject_cast<TfrmTolvarenMain*>(w);
    ASSERT_NE(form, nullptr);
    modal = form->isModal();
    title = form->windowTitle();
    for (int i = 0; i < form->cboVUV()->count(); ++i) listed << form->cboVUV()->itemText(i);
    form->close();
  });
  ShowTolvarenMainForm(&record_);
  EXPECT_TRUE(modal);
  EXPECT_EQ(title, QStringLiteral("高级花名册"));
  EXPECT_EQ(listed, (QStringList{QStringLiteral("人员名单"), QStringLiteral("工资统计表")}));
}

TEST_F(WindowExportsTest, RefreshFormHandsBackTheNewSourceOnOkOnly) {
  char16_t* passed = wide::Allocate("\"PersonClass=02\r\n\"");
  char16_t* source = passed;
  testing::WhenModal([](QWidget* w) {
    auto* form = qobject_cast<TfrmTolvarenRefresh*>(w);
    ASSERT_NE(form, nullptr);
    form->Button1()->click();
  });
  EXPECT_TRUE(ShowTolvarenRefreshForm(&record_.CommParam, &source));
  ASSERT_NE(source, passed);  // a new string of the library's; the host's stays the host's
  EXPECT_EQ(wide::Read(source).substr(0, 28), "\"PersonClass=02\r\n\",IsHighSea");
  TolvarenFreeString(source);

  source = passed;
  testing::WhenModal([](QWidget* w) {
    auto* form = qobject_cast<TfrmTolvarenRefresh*>(w);
    ASSERT_NE(form, nullptr);
    form->Button2()->click();
  });
  EXPECT_FALSE(ShowTolvarenRefreshForm(&record_.CommParam, &source));
  EXPECT_EQ(source, passed);
  wide::Free(passed);
}

}  // namespace
}  // namespace tolvaren
