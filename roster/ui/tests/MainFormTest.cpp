#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QProgressBar>
#include <QTest>

#include "controls/toolbars/Toolbar97.h"
#include "controls/wizard/WizardBar.h"
#include "exchange/transfer/RosterSend.h"
#include "exchange/ui/TolvarenExchangeForms.h"
#include "platform/sheet/view/TF1BookView.h"
#include "report/book/ReportWindows.h"
#include "report/device/PrintDevice.h"
#include "report/ui/QtPrintBackend.h"
#include "roster/model/LayoutFile.h"
#include "roster/model/RosterBuilder.h"
#include "roster/session/ModuleMode.h"
#include "roster/ui/main/TolvarenMainForm.h"
#include "roster/ui/tests/ModalDriver.h"
#include "roster/ui/tests/UiDemoFixture.h"

namespace tolvaren {
namespace {

using List = std::vector<std::string>;

// Rosters stored as plain rows (no fill needed): a title merged over the columns, a header and
// one data row.
class MainFormTest : public testing::UiDemoFixture {
 protected:
  bool SampleRosters() const override { return false; }

  void InsertRoster(int mcid, const std::string& name, bool isPublic = true,
                    const std::string& owner = "demo") {
    TF1Book6 layout;
    RosterBuilder builder(layout);
    builder.Name(name).Layout(1, 3, 5, 7, 8, 4);
    builder.Text(2, 1, name).Merge(2, 1, 2, 4).Text(4, 1, "姓名").Text(4, 2, "单位");
    TMCExInfo& info = builder.Info();
    const std::string path = (info_->home / "layout.vts").string();
    layout.Write(path, 12);
    db_->Execute(
        "INSERT INTO Pub_MCExInfo (OwnerUser, MCID, MCOrder, MCName, IsPublic, MaxRow, MaxCol, "
        "DataMaxRow, DataMaxCol, ShowGridLine, ShowZeroValue, UseModal, BandSetup, [Range]) "
        "VALUES (:O, :M, :M, :N, :P, 8, 4, 0, 0, 1, 0, ',人员管理,', :B, :R)",
        {db::DbValue(owner), db::DbValue(mcid), db::DbValue(name), db::DbValue(isPublic ? 1 : 0),
         db::DbValue(info.WriteBandSetup()), db::DbValue(ReadLayoutFile(path))});
  }

  std::unique_ptr<TfrmTolvarenMain> Window(const std::string& condition = "1=1") {
    auto form = std::make_unique<TfrmTolvarenMain>();
    form->SetListCondition(condition);
    form->resize(900, 600);
    return form;
  }

  static bool Enabled(TfrmTolvarenMain& form, const char* name) {
    QAction* action = form.Action(QString::fromUtf8(name));
    EXPECT_NE(action, nullptr) << name;
    return action && action->isEnabled();
  }
};

TEST_F(MainFormTest, ListsTheRostersOpensTheFirstAndShowsItsLayout) {
  InsertRoster(3, "人员名单");
  InsertRoster(5, "学历情况");
  InsertRoster(6, "别人的", false, "other");
  auto form = Window();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("高级花名册"));
  EXPECT_EQ(testing::ComboTexts(form->cboVUV()), (List{"人员名单", "学历情况"}));
  EXPECT_EQ(form->Session().CurrentMCID(), 3);
  TF1Book6& sheet = form->Session().F1Book();
  EXPECT_EQ(sheet.Text(2, 1), "人员名单");  // the layout as it is, marker rows too
  EXPECT_TRUE(sheet.MergedArea(2, 1).has_value());

  // Choosing another roster opens it.
  form->cboVUV()->setCurrentIndex(1);
  EXPECT_EQ(form->Session().CurrentMCID(), 5);
  EXPECT_EQ(sheet.Text(2, 1), "学历情况");
  EXPECT_TRUE(form->SheetShowsCurrentRoster());
}

// A stored layout that cannot be read does not keep the window shut: it names the roster and
// the others open.
TEST_F(MainFormTest, TheWindowOpensOverARosterWhoseLayoutCannotBeRead) {
  InsertRoster(3, "人员名单");
  InsertRoster(5, "学历情况");
  db_->Execute("UPDATE Pub_MCExInfo SET [Range] = :R WHERE MCID = 3",
               {db::DbValue(db::Blob{'n', 'o', 't', ' ', 'a', ' ', 'b', 'o', 'o', 'k'})});
  std::unique_ptr<TfrmTolvarenMain> form;
  ASSERT_NO_THROW(form = Window());
  EXPECT_EQ(testing::ComboTexts(form->cboVUV()), (List{"人员名单", "学历情况"}));
  const List messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("警告:不能打开花名册“人员名单”", 0), 0u) << messages[0];
  EXPECT_FALSE(form->SheetShowsCurrentRoster());
  form->show();
  form->cboVUV()->setCurrentIndex(1);
  EXPECT_EQ(form->Session().F1Book().Text(2, 1), "学历情况");
  EXPECT_TRUE(form->SheetShowsCurrentRoster());
  // Back to the damaged one: said again, nothing of the other roster left on the sheet.
  form->cboVUV()->setCurrentIndex(0);
  EXPECT_EQ(Messages().size(), 2u);
  EXPECT_EQ(form->Session().F1Book().Text(2, 1), "");
  form->close();
}

TEST_F(MainFormTest, ShowHidesTheEditAndFormatBarsAndTheMenuItemsFollow) {
  auto form = Window();
  form->show();
  EXPECT_TRUE(form->tbVUV()->isVisible());
  EXPECT_FALSE(form->tbEdit()->isVisible());
  EXPECT_FALSE(form->tbFormat()->isVisible());
  EXPECT_TRUE(form->TimerExec().isActive());
  EXPECT_EQ(form->TimerExec().interval(), 200);
  auto* miEdit = form->findChild<QAction*>(QStringLiteral("miEdit"));
  ASSERT_NE(miEdit, nullptr);
  miEdit->trigger();
  EXPECT_TRUE(form->tbEdit()->isVisible());
  miEdit->trigger();
  EXPECT_FALSE(form->tbEdit()->isVisible());
  EXPECT_EQ(form->Action("actVUVReFill")->shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_EQ(form->Action("actEditMulEdit")->shortcut(), QKeySequence(Qt::Key_F2));
  EXPECT_EQ(form->Action("actFileSave")->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
  form->close();
}

TEST_F(MainFormTest, RightsDisableTheirActionsForALimitedOperator) {
  Privilege()->IsAdmin = false;
  Privilege()->FuncIDs = {"206040", "206030"};
  auto form = Window();
  form->show();
  EXPECT_TRUE(Enabled(*form, "actFileSave"));
  EXPECT_FALSE(Enabled(*form, "actVUVNew"));
  EXPECT_FALSE(Enabled(*form, "actVUVModify"));
  EXPECT_FALSE(Enabled(*form, "actParamSetup"));
  EXPECT_FALSE(Enabled(*form, "actFileSend"));
  EXPECT_TRUE(Enabled(*form, "actVUVDelete"));
  // Not built yet: disabled whatever the rights say.
  EXPECT_FALSE(Enabled(*form, "actEditMoveRow"));
  // Actions without a right stay enabled.
  EXPECT_TRUE(Enabled(*form, "actVUVReFill"));
  EXPECT_TRUE(Enabled(*form, "actFileExport"));
  form->close();

  // Rights are read at every show.
  Privilege()->FuncIDs = {};
  form->show();
  EXPECT_FALSE(Enabled(*form, "actFileSave"));
  form->close();
}

TEST_F(MainFormTest, SendAndReceiveFollowTheirRights) {
  struct Case {
    std::vector<std::string> rights;
    bool send, receive;
  };
  const Case cases[] = {{{"206060"}, true, false}, {{"206070"}, false, true}, {{}, false, false}};
  auto form = Window();
  Privilege()->IsAdmin = false;
  for (const Case& c : cases) {
    Privilege()->FuncIDs = c.rights;
    form->show();
    EXPECT_EQ(Enabled(*form, "actFileSend"), c.send);
    EXPECT_EQ(Enabled(*form, "actFileRecive"), c.receive);
    form->close();
  }
}

TEST_F(MainFormTest, AfterAReceiveTheListAndTheOpenRosterAreReadAgain) {
  const std::string owner = ModuleOwnerName();
  InsertRoster(3, "人员名单", true, owner);
  InsertRoster(5, "学历情况", true, owner);
  const auto folder = info_->home / "stick";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(exchange::TRosterSend(info_->home / "Send").Send(std::vector<int>{3, 5}, folder));
  // Since the send, roster 3 got another layout and roster 5 is gone.
  db_->Execute(
      "UPDATE Pub_MCExInfo SET [Range] = (SELECT [Range] FROM Pub_MCExInfo WHERE MCID = 5) WHERE "
      "MCID = 3");
  db_->Execute("DELETE FROM Pub_MCExInfo WHERE MCID = 5");

  auto form = Window();
  EXPECT_EQ(testing::ComboTexts(form->cboVUV()), (List{"人员名单"}));
  EXPECT_EQ(form->Session().F1Book().Text(2, 1), "学历情况");
  host_->SetDefaultAnswer(true);
  const auto previousDialog = SetDefaultFolderDialog(
      [&](const std::string&, const std::string&) { return folder.string(); });
  testing::WhenShown<TfrmTolvarenRecive>([](TfrmTolvarenRecive& wizard) {
    wizard.ChooseFolder();
    wizard.voWizard()->NextButton()->click();
    wizard.CheckAll(wizard.RosterTree(1), true);
    wizard.voWizard()->NextButton()->click();
  });
  form->Action("actFileRecive")->trigger();
  SetDefaultFolderDialog(previousDialog);
  EXPECT_EQ(Messages().back(), "提示:接收完毕");
  EXPECT_EQ(testing::ComboTexts(form->cboVUV()), (List{"人员名单", "学历情况"}));
  EXPECT_EQ(form->Session().CurrentMCID(), 3);
  EXPECT_EQ(form->Session().F1Book().Text(2, 1), "人员名单");
}

TEST_F(MainFormTest, WithoutARosterOutputSaysSoAndTheOthersDoNothing) {
  InsertRoster(3, "人员名单");
  auto form = Window("1=0");
  EXPECT_EQ(form->cboVUV()->count(), 0);
  EXPECT_EQ(form->Session().CurrentMCID(), -1);
  form->actVUVReFillExecute();
  form->actFileSaveExecute();
  form->actFileExportExecute();
  EXPECT_EQ(Messages(), (List{"提示:请选择花名册"}));
  EXPECT_EQ(siblings_->calls, 0);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM Pub_MCExInfo WHERE DataRange IS NOT NULL").at(0), "0");
}

TEST_F(MainFormTest, AfterTheOpenRosterIsDeletedItsSheetIsNotSavedOverAnother) {
  InsertRoster(3, "人员名单");
  InsertRoster(5, "学历情况");
  auto form = Window();
  TF1Book6& sheet = form->Session().F1Book();
  sheet.SetText(6, 1, "只属于人员名单");
  Exec("DELETE FROM Pub_MCExInfo WHERE MCID = 3");
  form->RostersChanged(3);
  EXPECT_EQ(form->Session().CurrentMCID(), 5);
  EXPECT_TRUE(form->SheetShowsCurrentRoster());
  EXPECT_EQ(sheet.Text(2, 1), "学历情况");
  EXPECT_EQ(sheet.Text(6, 1), "");

  // A roster that cannot be opened any more leaves the sheet as it was, and unsaved.
  InsertRoster(7, "第三");
  form->LoadRosterList(false);
  form->SelectRoster(7);
  Exec("DELETE FROM Pub_MCExInfo WHERE MCID = 7");
  form->actVUVOpenExecute();
  EXPECT_FALSE(form->SheetShowsCurrentRoster());
  InsertRoster(7, "第三");
  form->actFileSaveExecute();
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM Pub_MCExInfo WHERE DataRange IS NOT NULL").at(0), "0");
}

TEST_F(MainFormTest, HelpOpensTheGuideBesideTheModuleAndAboutShowsTheSiblingBox) {
  auto form = Window();
  form->Action("actHelpContent")->trigger();
  ASSERT_FALSE(host_->Events().empty());
  const auto& opened = host_->Events().back();
  EXPECT_EQ(opened.kind, HeadlessUiHost::Event::Kind::OpenInViewer);
  EXPECT_EQ(opened.text, TfrmTolvarenMain::HelpFileName());
  EXPECT_TRUE(opened.text.ends_with("/guide/index.html"));
  form->Action("actHelpAbout")->trigger();
  EXPECT_EQ(siblings_->calls, 1);

  // Without a browser the file is there all the same: where it is, not that it cannot be opened.
  const std::filesystem::path guide = info_->home / "index.html";
  std::ofstream(guide) << "<html></html>";
  host_->SetViewerResult(false);
  host_->Clear();
  OpenHelpFile(guide.string());
  OpenHelpFile((info_->home / "gone.html").string());
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "提示:没有能打开帮助文件的浏览器。帮助文件在 " + guide.string() +
                                "，可以用浏览器打开它。",
                            "提示:找不到帮助文件 " + (info_->home / "gone.html").string()}));
}

TEST_F(MainFormTest, TheProgressPanelShowsTheRefreshSteps) {
  auto form = Window();
  form->show();
  CurrentUiHost().BeginProgress("正在刷新数据，请稍候...", 1000000);
  EXPECT_TRUE(form->pnlProgress()->isVisible());
  CurrentUiHost().StepProgress(300000, "");
  EXPECT_EQ(form->ProgressBarRefresh()->value(), 300000);
  CurrentUiHost().EndProgress();
  EXPECT_FALSE(form->pnlProgress()->isVisible());
  // Messages still reach the host the window found.
  CurrentUiHost().ShowMessage("x", "提示", MessageIcon::Information);
  EXPECT_EQ(Messages(), (List{"提示:x"}));
  form->close();
}

// The report's windows as a user would answer them.
class ScriptedReportWindows : public ReportWindows {
 public:
  std::function<bool(TvoF1BookReport&)> setup;
  int previews = 0;
  // What happens elsewhere while the next preview shows (once), and whether the user changes its
  // settings.
  std::function<void()> meanwhile;
  bool previewChanges = true;
  void Preview(TvoF1BookReport& report) override {
    ++previews;
    if (meanwhile) std::exchange(meanwhile, nullptr)();
    if (previewChanges) report.FooterRight.Strings = {"预览中改的"};
  }
  bool PageSetup(TvoF1BookReport& report) override { return setup(report); }
};

TEST_F(MainFormTest, PageSetupIsStoredWithTheRosterAndServesPrintAndPreview) {
  InsertRoster(3, "人员名单");
  auto windows = std::make_shared<ScriptedReportWindows>();
  const auto previousWindows = SetCurrentReportWindows(windows);
  SetPrintBackend(std::make_shared<QtPrintBackend>());
  const std::string pdf = (info_->home / "roster.pdf").string();
  PrintDevice().SetFileName(pdf);

  windows->setup = [](TvoF1BookReport& report) {
    report.TitleCenter.Strings = {"单位：人事处"};
    report.Margin.Left = 150;
    return true;
  };
  auto form = Window();
  ASSERT_TRUE(Enabled(*form, "actPageSetup"));
  form->Action("actPageSetup")->trigger();
  const auto stored = [&] {
    return Rows("SELECT PrintSetup FROM Pub_MCExInfo WHERE MCID = 3").at(0);
  };
  EXPECT_NE(stored().find("单位：人事处"), std::string::npos) << stored();
  EXPECT_NE(stored().find("<~marginleft=~150~>"), std::string::npos) << stored();

  // The next window reads them back; a cancelled setup stores nothing.
  auto again = Window();
  windows->setup = [](TvoF1BookReport& report) {
    EXPECT_EQ(report.Margin.Left, 150);
    EXPECT_EQ(report.TitleCenter.Strings, std::vector<std::string>{"单位：人事处"});
    report.Margin.Left = 10;
    return false;
  };
  again->Action("actPageSetup")->trigger();
  EXPECT_NE(stored().find("<~marginleft=~150~>"), std::string::npos);

  // A text the settings cannot hold is reported and the stored settings stay.
  windows->setup = [](TvoF1BookReport& report) {
    report.TitleRight.Strings = {"a ~> b"};
    return true;
  };
  again->Action("actPageSetup")->trigger();
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back().rfind("提示:打印设置不能保存：", 0), 0u) << Messages().back();
  EXPECT_NE(stored().find("<~marginleft=~150~>"), std::string::npos);
  again->Session().voRep().TitleRight.Strings.clear();

  // Print (1) goes to the job's file; preview (2) keeps what was changed in it.
  siblings_->exportKind = ExportKind::Print;
  again->actFileExportExecute();
  EXPECT_TRUE(std::filesystem::exists(pdf)) << (Messages().empty() ? "" : Messages().back());
  siblings_->exportKind = ExportKind::Preview;
  again->actFileExportExecute();
  EXPECT_EQ(windows->previews, 1);
  EXPECT_NE(stored().find("预览中改的"), std::string::npos);

  PrintDevice().SetFileName("");
  SetPrintBackend(nullptr);
  SetCurrentReportWindows(previousWindows);
}

// The preview and the page setup store print settings only when the user changed them, and
// never over settings another window stored while they were open without asking.
TEST_F(MainFormTest, PrintSettingsStoredMeanwhileByAnotherWindowAreNotUndoneUnasked) {
  InsertRoster(3, "人员名单");
  auto windows = std::make_shared<ScriptedReportWindows>();
  const auto previousWindows = SetCurrentReportWindows(windows);
  auto form = Window();
  auto other = Window();
  const auto stored = [&] {
    return Rows("SELECT PrintSetup FROM Pub_MCExInfo WHERE MCID = 3").at(0);
  };
  // Another window stores a page setup while this one's preview is open.
  int margin = 150;
  windows->setup = [&](TvoF1BookReport& report) {
    report.Margin.Left = margin;
    return true;
  };
  windows->meanwhile = [&] { other->Action("actPageSetup")->trigger(); };
  windows->previewChanges = false;
  siblings_->exportKind = ExportKind::Preview;
  host_->Clear();
  form->actFileExportExecute();
  ASSERT_EQ(windows->previews, 1);
  EXPECT_NE(stored().find("<~marginleft=~150~>"), std::string::npos) << stored();
  EXPECT_TRUE(host_->Events().empty());

  // Changed in the preview as well: the user is asked, and his answer stands.
  const std::string question = "花名册“人员名单”的打印设置在本窗口读取之后已被另一个窗口保存过";
  for (const Answer answer : {Answer::Cancel, Answer::No, Answer::Yes}) {
    SCOPED_TRACE(static_cast<int>(answer));
    margin += 10;
    windows->meanwhile = [&] { other->Action("actPageSetup")->trigger(); };
    windows->previewChanges = true;
    host_->Clear();
    host_->ScriptYesNoCancel({answer});
    form->actFileExportExecute();
    ASSERT_EQ(host_->Events().size(), 1u);
    EXPECT_EQ(host_->Events()[0].text.rfind(question, 0), 0u) << host_->Events()[0].text;
    const bool mine = stored().find("预览中改的") != std::string::npos;
    EXPECT_EQ(mine, answer == Answer::Yes) << stored();
    EXPECT_EQ(stored().find("<~marginleft=~" + std::to_string(margin) + "~>") != std::string::npos,
              !mine)
        << stored();
  }

  // A page setup over settings nobody else changed is stored without a question.
  windows->setup = [](TvoF1BookReport& report) {
    report.Margin.Left = 77;
    return true;
  };
  host_->Clear();
  form->Action("actPageSetup")->trigger();
  EXPECT_TRUE(host_->Events().empty());
  EXPECT_NE(stored().find("<~marginleft=~77~>"), std::string::npos) << stored();

  // Deleted by another window: the page setup says so instead of doing nothing.
  Exec("DELETE FROM Pub_MCExInfo WHERE MCID = 3");
  host_->Clear();
  form->Action("actPageSetup")->trigger();
  ASSERT_EQ(host_->Messages().size(), 1u);
  EXPECT_EQ(host_->Messages()[0].text,
            "不能打印设置：花名册“人员名单”已经不存在（可能已被删除）。\n用“输出..."
            "”可以保留现在的内容。");
  EXPECT_EQ(host_->Messages()[0].icon, MessageIcon::Warning);
  SetCurrentReportWindows(previousWindows);
}

// Closing the window lets the sheet view go before the sheet it shows. A plain run cannot see a
// write into freed memory; a window test run once more under valgrind does.
TEST(MainFormMemoryTest, ClosingTheWindowTouchesNoFreedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "valgrind cannot run an AddressSanitizer build, which checks every window test "
                  "itself";
#endif
  if (std::system("command -v valgrind >/dev/null 2>&1") != 0) GTEST_SKIP() << "no valgrind";
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const std::string command =
      "valgrind -q --error-exitcode=9 --leak-check=no '" + self +
      "' --gtest_filter=MainFormTest.ListsTheRostersOpensTheFirstAndShowsItsLayout >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "valgrind found an error, or the test failed";
}

}  // namespace
}  // namespace tolvaren
