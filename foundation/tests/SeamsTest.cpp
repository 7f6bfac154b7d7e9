/*
 * Checks the test seams. The headless UI host records messages and answers yes/no questions from
 * its script, then from its default. The busy cursor guard undoes its depth during unwinding. The
 * current SysInfo and UiHost objects can be swapped and put back. Headless sibling dialogs report
 * cancellation unless a designed script is set.
 */
#include <gtest/gtest.h>

#include "foundation/seams/HeadlessUiHost.h"
#include "foundation/seams/SiblingDialogs.h"
#include "foundation/seams/SysInfo.h"

namespace tolvaren {
namespace {

TEST(HeadlessUiHost, RecordsMessagesAndAnswersFromItsScript) {
  HeadlessUiHost host;
  host.ScriptAnswers({true, false});
  host.SetDefaultAnswer(true);
  host.ShowMessage("保存失败", "警告", MessageIcon::Warning);
  EXPECT_TRUE(host.AskYesNo("删除?", "提示"));
  EXPECT_FALSE(host.AskYesNo("删除?", "提示"));
  EXPECT_TRUE(host.AskYesNo("删除?", "提示"));  // script used up: the default
  ASSERT_EQ(host.Messages().size(), 1u);
  EXPECT_EQ(host.Messages()[0].caption, "警告");
  // One message plus three questions makes four events; Messages holds only the message.
  EXPECT_EQ(host.Events().size(), 4u);
}

TEST(HeadlessUiHost, BusyCursorIsRestoredOnException) {
  HeadlessUiHost host;
  try {
    // BusyCursor raises the host's busy depth when constructed, and its destructor lowers it again
    // while the exception unwinds.
    BusyCursor busy(host);
    EXPECT_EQ(host.BusyDepth(), 1);
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(host.BusyDepth(), 0);
}

TEST(Seams, CurrentObjectsCanBeReplacedAndRestored) {
  auto fixed = std::make_shared<FixedSysInfo>();
  fixed->computer = "TEST-PC";
  // SetCurrentSysInfo returns the object it replaced, so the test can install it again afterwards.
  auto previous = SetCurrentSysInfo(fixed);
  EXPECT_EQ(CurrentSysInfo().ComputerName(), "TEST-PC");
  SetCurrentSysInfo(previous);

  auto host = std::make_shared<HeadlessUiHost>();
  auto previousHost = SetCurrentUiHost(host);
  CurrentUiHost().ShowMessage("x", "提示", MessageIcon::Information);
  EXPECT_EQ(host->Messages().size(), 1u);
  SetCurrentUiHost(nullptr);
  // After nullptr is installed, CurrentUiHost still returns a host, but not the test's one.
  EXPECT_NE(&CurrentUiHost(), host.get());
}

TEST(HeadlessSiblingDialogs, DefaultsToCancelledDialogs) {
  HeadlessSiblingDialogs dialogs;
  std::string script = "old";
  EXPECT_FALSE(dialogs.SearchHistory("c", 0, true).ok);
  EXPECT_FALSE(dialogs.ChooseSort("").ok);
  EXPECT_EQ(dialogs.ChoosePersons("Select ...", ""), "");
  EXPECT_EQ(dialogs.ChooseExport(0x2E), ExportKind::None);
  // With no designed script, DesignScript returns false and leaves its argument as it was.
  EXPECT_FALSE(dialogs.DesignScript(script));
  EXPECT_EQ(script, "old");
  dialogs.designedScript = "new";
  EXPECT_TRUE(dialogs.DesignScript(script));
  EXPECT_EQ(script, "new");
}

}  // namespace
}  // namespace tolvaren
