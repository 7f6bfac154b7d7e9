// The send and receive wizards driven offscreen on demo databases.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <filesystem>
#include <map>
#include <optional>

#include <unistd.h>

#include "controls/tree/TreeView.h"
#include "controls/wizard/WizardBar.h"
#include "exchange/tests/support/ExchangeTestSupport.h"
#include "exchange/ui/TolvarenExchangeForms.h"
#include "platform/files/FileLock.h"
#include "platform/sheet/view/tests/TestApp.h"
#include "qtui/ModuleImages.h"
#include "roster/ui/tests/ModalDriver.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;

// The fixture gives each test a "stick" folder under the home, and a fake folder dialog that
// records each call as caption|start and returns chosen_; TearDown puts the earlier dialog back.
class ExchangeWizardTest : public testing::ExchangeFixture {
 protected:
  void SetUp() override {
    // The test application is set up before the fixture's own setup, so it exists before any
    // wizard is built.
    testing::TestApp();
    ExchangeFixture::SetUp();
    carry_ = home_ / "stick";
    fs::create_directories(carry_);
    // SetDefaultFolderDialog hands back the dialog it replaces; it is kept so TearDown can restore
    // it for later tests.
    previousDialog_ =
        SetDefaultFolderDialog([this](const std::string& caption, const std::string& start) {
          dialogCalls_.push_back(caption + "|" + start);
          // chosen_ starts empty, which the wizards take as a cancelled dialog, so a folder button
          // click before chosen_ is set leaves the folder as it was.
          return chosen_;
        });
  }
  void TearDown() override {
    SetDefaultFolderDialog(previousDialog_);
    ExchangeFixture::TearDown();
  }

  // Only the top level is read: from the first node along its siblings, in tree order.
  static std::vector<std::string> Names(TvoDCTree* tree) {
    std::vector<std::string> names;
    for (TDCTreeNode* n = tree->Items().GetFirstNode(); n; n = n->GetNextSibling())
      names.push_back(n->Text().toStdString());
    return names;
  }
  // Clicks the check box of a node as the user would.
  static void ClickCheck(TvoDCTree* tree, TDCTreeNode* node) {
    // RowTop gives nothing for a node with no row on screen; the assertion then ends this helper
    // only, so callers see the failure but carry on.
    const std::optional<int> top = tree->RowTop(node);
    ASSERT_TRUE(top.has_value());
    const QRect square = tree->CheckBoxRect(tree->RowLayout(node, *top));
    // The click lands on the centre of the check box square, in viewport coordinates.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, square.center());
  }
  // Triggers the first pop-up menu action whose text is the caption; a missing caption fails the
  // test without stopping it.
  static void Menu(TvoDCTree* tree, const QString& caption) {
    for (QAction* action : tree->PopupMenu()->actions())
      if (action->text() == caption) return action->trigger();
    ADD_FAILURE() << "no menu item " << caption.toStdString();
  }
  // Sends every roster of the database in use to the carried folder, which the folder dialog
  // then chooses.
  void SendEveryRoster() {
    // The first Next moves from the rosters page to the folder page and the second finishes;
    // chosen_ is set before ChooseFolder, so the file goes to carry_. The fatal assertion is why
    // callers wrap this in ASSERT_NO_FATAL_FAILURE.
    TfrmTolvarenSend send;
    send.LoadRosterList();
    send.CheckAll(send.RosterTree(0), true);
    chosen_ = carry_.string();
    send.ChooseFolder();
    send.voWizard()->NextButton()->click();
    send.voWizard()->NextButton()->click();
    ASSERT_EQ(send.result(), QDialog::Accepted);
  }
  static void Shoot(QWidget& form, const std::string& name) {
    testing::SaveScreenshot(form.grab().toImage(), name);
  }

  // The folder the send wizard writes to and the receive wizard reads from.
  fs::path carry_;
  std::string chosen_;
  // One entry per folder dialog call, as caption|start folder.
  std::vector<std::string> dialogCalls_;
  FolderDialogFn previousDialog_;
};

TEST_F(ExchangeWizardTest, SendWizardChecksRostersPicksAFolderAndSends) {
  Use(NewSuiteDatabase("source"));
  TfrmTolvarenSend form;
  form.LoadRosterList();
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("发送名册"));
  TvoDCTree* tree = form.RosterTree(0);
  // The tree is expected in MCOrder order: its first node is compared with the first row.
  const auto rosters = Query("SELECT MCID, MCName FROM Pub_MCExInfo ORDER BY MCOrder");
  ASSERT_EQ(Names(tree).size(), rosters.rows.size());
  TDCTreeNode* first = tree->Items().GetFirstNode();
  EXPECT_EQ(first->ImageIndex(), EditImage::Roster);
  EXPECT_EQ(first->Data(), rosters.rows[0][0].AsInteger());
  Shoot(form, "exchange-send-1.png");

  // Next with nothing checked stays.
  form.voWizard()->NextButton()->click();
  // MessageTexts holds the messages shown so far; the empty check leaves exactly one.
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"请选择你要发送的名册"});
  EXPECT_EQ(form.voWizard()->GetPageIndex(), 0);

  Menu(tree, QStringLiteral("全部选中"));
  EXPECT_EQ(form.CheckedIDs(0).size(), rosters.rows.size());
  Menu(tree, QStringLiteral("全部取消"));
  EXPECT_TRUE(form.CheckedIDs(0).empty());
  ClickCheck(tree, first);
  EXPECT_EQ(form.CheckedIDs(0), std::vector<int>{static_cast<int>(first->Data())});

  form.voWizard()->NextButton()->click();
  ASSERT_EQ(form.voWizard()->GetPageIndex(), 1);
  EXPECT_EQ(form.voWizard()->NextButton()->text(), QStringLiteral("完成"));
  // It starts in the module's Send folder, as the README says.
  const std::string home = (home_ / "Send").string();
  EXPECT_EQ(form.FolderLabel()->toolTip().toStdString(), home);
  // A cancelled folder dialog keeps the folder; a chosen one shows.
  form.FolderButton()->click();
  chosen_ = carry_.string();
  form.FolderButton()->click();
  EXPECT_EQ(dialogCalls_, (std::vector<std::string>{"设置路径|" + home, "设置路径|" + home}));
  EXPECT_EQ(form.Folder(), carry_.string());
  EXPECT_EQ(form.FolderLabel()->toolTip().toStdString(), carry_.string());
  const QString shown = form.FolderLabel()->text();
  // A long path may be cut short with an ellipsis (U+2026); the tooltip keeps it whole.
  EXPECT_TRUE(shown == form.FolderLabel()->toolTip() || shown.contains(QChar(0x2026)))
      << shown.toStdString();
  Shoot(form, "exchange-send-2.png");

  // Clearing drops the earlier messages, so only the one from finishing is compared.
  ui_->Clear();
  form.voWizard()->NextButton()->click();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"发送成功!"});
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(fs::exists(carry_ / "VUVExData.GDT"));
}

// Two rosters of one name are told apart by id and owner, as in the other roster lists; the
// trees say how to check everything and keep their selection marked without the focus.
TEST_F(ExchangeWizardTest, TheSendListTellsRostersOfOneNameApart) {
  Use(NewSuiteDatabase("source"));
  const int first = RosterID("人员名单");
  // Renames another roster to the same name with owner li, so two rosters now share the name.
  DMConn().Connection().Execute(
      "UPDATE Pub_MCExInfo SET MCName = '人员名单', OwnerUser = 'li' "
      "WHERE MCID = " +
      std::to_string(RosterID("工资统计表")));
  const int second = static_cast<int>(
      Query("SELECT MCID FROM Pub_MCExInfo WHERE OwnerUser = 'li'").rows.at(0)[0].AsInteger());
  const std::string firstOwner =
      Query("SELECT OwnerUser FROM Pub_MCExInfo WHERE MCID = " + std::to_string(first))
          .rows.at(0)[0]
          .AsText();
  TfrmTolvarenSend form;
  form.LoadRosterList();
  std::map<int, std::string> shown;
  for (TDCTreeNode* n = form.RosterTree(0)->Items().GetFirstNode(); n; n = n->GetNextSibling())
    shown[static_cast<int>(n->Data())] = n->Text().toStdString();
  // Rosters sharing a name show the name, then id and owner in brackets; a name used once stays
  // plain.
  EXPECT_EQ(shown[first], "人员名单（编号 " + std::to_string(first) + "，" + firstOwner + "）");
  EXPECT_EQ(shown[second], "人员名单（编号 " + std::to_string(second) + "，li）");
  EXPECT_EQ(shown[RosterID("学历与职务变动情况")], "学历与职务变动情况");

  TfrmTolvarenRecive receive;
  struct Case {
    TvoDCTree* tree;
    const char* hint;
  };
  // The send tree sits on page 0 and the receive tree on page 1, since the receive wizard shows
  // the folder first; their hints differ.
  for (const Case& c :
       {Case{form.RosterTree(0), "右键可全选"}, Case{receive.RosterTree(1), "右键可以全选"}}) {
    ASSERT_NE(c.tree, nullptr);
    EXPECT_EQ(c.tree->toolTip(), QString::fromUtf8(c.hint));
    // HideSelection false keeps the selected row marked when the tree loses focus.
    EXPECT_FALSE(c.tree->HideSelection());
  }
}

TEST_F(ExchangeWizardTest, ReceiveWizardReadsTheFileAsksAndImports) {
  Use(NewSuiteDatabase("source"));
  // The exchange file is made from the source database, then received into a fresh target one.
  ASSERT_NO_FATAL_FAILURE(SendEveryRoster());
  Use(NewSuiteDatabase("target"));
  const int rostersBefore = static_cast<int>(Query("SELECT MCID FROM Pub_MCExInfo").rows.size());
  ui_->Clear();
  TfrmTolvarenRecive form;
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("接收名册"));
  // The receive wizard has no tree on its folder page.
  EXPECT_EQ(form.RosterTree(0), nullptr);

  // It starts in the module's Recive folder, which holds no exchange file.
  EXPECT_EQ(form.Folder(), (home_ / "Recive").string());
  form.voWizard()->NextButton()->click();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"找不到接收的文件!"});
  EXPECT_EQ(form.voWizard()->GetPageIndex(), 0);
  // chosen_ still holds carry_ from SendEveryRoster, so this picks the folder with the file.
  form.FolderButton()->click();
  Shoot(form, "exchange-receive-1.png");
  form.voWizard()->NextButton()->click();
  ASSERT_EQ(form.voWizard()->GetPageIndex(), 1);
  TvoDCTree* tree = form.RosterTree(1);
  // The test expects the file to list as many rosters as the target held before the receive.
  EXPECT_EQ(Names(tree).size(), static_cast<std::size_t>(rostersBefore));

  ui_->Clear();
  form.voWizard()->NextButton()->click();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"请选择需要接收的登记表"});
  ClickCheck(tree, tree->Items().GetFirstNode());
  Shoot(form, "exchange-receive-2.png");
  ui_->Clear();
  // Answers the overwrite question with no, so the received roster is kept beside the old one.
  ui_->ScriptAnswers({false});
  form.voWizard()->NextButton()->click();
  ASSERT_FALSE(ui_->Events().empty());
  EXPECT_EQ(ui_->Events()[0].kind, HeadlessUiHost::Event::Kind::Question);
  EXPECT_EQ(ui_->Events()[0].text.rfind("花名册 " + Names(tree)[0] + "（编号 ", 0), 0u)
      << ui_->Events()[0].text;
  EXPECT_NE(
      ui_->Events()[0].text.find("已经存在，要覆盖吗?\n覆盖后它原来的定义和保存的数据都不再保留。"),
      std::string::npos);
  // Kept beside the roster the user did not replace, under a name the message gives.
  const int stored =
      static_cast<int>(Query("SELECT MAX(MCID) FROM Pub_MCExInfo").rows[0][0].AsInteger());
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"接收完毕\n花名册“" + Names(tree)[0] + "”保存为“" +
                                     Names(tree)[0] + "(" + std::to_string(stored) + ")”"});
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(form.Received());
  // The rejected overwrite still adds one roster, the kept copy.
  EXPECT_EQ(static_cast<int>(Query("SELECT MCID FROM Pub_MCExInfo").rows.size()),
            rostersBefore + 1);
}

// A receive that finds another receive of the home at work (here: this process holds its turn)
// says so over the wizard, naming it, and its user may cancel the wait; once the other is done,
// Next reads the file.
TEST_F(ExchangeWizardTest, AReceiveWaitingForAnotherSaysForWhomAndCanBeCancelled) {
  Use(NewSuiteDatabase("source"));
  ASSERT_NO_FATAL_FAILURE(SendEveryRoster());
  ui_->Clear();
  TfrmTolvarenRecive form;
  form.show();
  form.FolderButton()->click();
  // Holding this lock in the process makes the wizard see another receive at work; optional lets
  // the test release it at will.
  std::optional<files::FileLock> other(std::in_place, home_ / "Recive" / "VUVExData.mdb.lock");
  // The size passed leaves the last byte zero, so the name stays terminated even when cut short.
  char machine[256] = {};
  ::gethostname(machine, sizeof machine - 1);
  const std::string whom =
      "另一次接收（进程 " + std::to_string(::getpid()) + "，计算机 " + machine + "）";
  std::string said;
  // When the wait window appears, its text is captured and the wait cancelled, so the click below
  // returns.
  testing::WhenShown<QProgressDialog>([&](QProgressDialog& wait) {
    said = wait.labelText().toStdString();
    Shoot(wait, "exchange-receive-wait.png");
    wait.cancel();
  });
  form.voWizard()->NextButton()->click();
  EXPECT_EQ(said, "正在等待" + whom + "结束……");
  // A cancelled wait keeps the wizard on its first page and tells the user why.
  EXPECT_EQ(form.voWizard()->GetPageIndex(), 0);
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{whom + "还没有结束，这次接收没有进行，请稍后再试"});

  // Releasing the lock lets the next Next read the file with no message.
  other.reset();
  ui_->Clear();
  form.voWizard()->NextButton()->click();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
  EXPECT_EQ(form.voWizard()->GetPageIndex(), 1);
}

TEST_F(ExchangeWizardTest, TheEntryPointsShowTheWizardsModally) {
  Use(NewSuiteDatabase("source"));
  testing::WhenShown<TfrmTolvarenSend>([](TfrmTolvarenSend& form) {
    EXPECT_FALSE(form.RosterTree(0)->Items().GetFirstNode() == nullptr);
    // Cancel ends the modal send wizard so ShowSendForm returns.
    form.voWizard()->CancelButton()->click();
  });
  ShowSendForm();
  testing::WhenShown<TfrmTolvarenRecive>(
      [](TfrmTolvarenRecive& form) { QTest::keyClick(&form, Qt::Key_Escape); });
  // Escape closes the receive wizard with nothing received, so it reports false.
  EXPECT_FALSE(ShowReciveForm());
}

}  // namespace
}  // namespace tolvaren
