/*
 * Exercises the multi-line cell editor. Each test puts an entry in the sheet, opens the editor on
 * the active cell through Edit, and a step queued with WhenShown inspects or types into the memo
 * and then ends the dialog with OK, Cancel or Escape. Once the modal loop returns, the test checks
 * the bool from EditCellMultiLine and the sheet's entry. The fixture installs a BusyCounter host
 * through a CallScope for each test, so busy calls made during the edits are counted.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include "foundation/seams/HeadlessUiHost.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/view/TF1BookView.h"
#include "roster/ui/F1MulEditForm.h"
#include "roster/ui/tests/ModalDriver.h"
#include "testsupport/CallScope.h"

namespace tolvaren {
namespace {

using Form = TF1MulEditForm;

// Counts only calls that enter the busy state, and forwards every call to the base host, whose
// BusyDepth the tests read.
class BusyCounter : public HeadlessUiHost {
 public:
  void SetBusy(bool busy) override {
    HeadlessUiHost::SetBusy(busy);
    if (busy) ++calls;
  }
  int calls = 0;
};

class MultiEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scope lasts from SetUp to TearDown, so every edit in a test runs against host.
    call = std::make_unique<testsupport::CallScope>(nullptr, host);
    // A one-cell selection makes (2,2) the cell that SetEntry, Entry and the editor work on.
    sheet.SetSelection(2, 2, 2, 2);
    view.resize(400, 300);
    view.show();
  }
  void TearDown() override { call.reset(); }

  // Opens the editor on the active cell; the step sees the memo and ends the dialog.
  bool Edit(std::function<void(Form&)> step) {
    // The step must be queued first, because EditCellMultiLine blocks in the dialog's modal loop
    // until the step ends it.
    testing::WhenShown<Form>(std::move(step));
    return EditCellMultiLine(view);
  }

  QApplication& app = testing::TestApp();
  std::shared_ptr<BusyCounter> host = std::make_shared<BusyCounter>();
  std::unique_ptr<testsupport::CallScope> call;
  TF1Book6 sheet;
  TF1BookView view{sheet};
};

void ClickOk(Form& f) {
  QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
}

TEST_F(MultiEdit, LineBreaksShowAsLinesAndComeBackAsLineFeeds) {
  struct Case {
    const char* cell;
    int lines;
  };
  // For example, "甲\n\r乙" must show 2 lines and come back as "甲\n乙", because every '\r' is
  // stripped from the expected entry. "单行" has no break and shows one line.
  const Case cases[] = {{"甲\n乙\n丙", 3}, {"甲\n\r乙", 2}, {"甲\r\n乙", 2}, {"单行", 1}};
  for (const auto& c : cases) {
    sheet.SetEntry(c.cell);
    EXPECT_TRUE(Edit([&](Form& f) {
      EXPECT_EQ(host->BusyDepth(), 0);  // the hourglass is gone while the user types
      EXPECT_EQ(f.windowTitle(), QStringLiteral("多行编辑"));
      EXPECT_EQ(f.Memo()->document()->blockCount(), c.lines) << c.cell;
      EXPECT_FALSE(f.Memo()->toPlainText().contains(QChar('\r')));
      ClickOk(f);
    }));
    std::string expected = c.cell;
    std::erase(expected, '\r');
    EXPECT_EQ(sheet.Entry(), expected);
  }
  // There are four cases and each edit enters the busy state once, so calls ends at 4.
  EXPECT_EQ(host->calls, 4);
}

TEST_F(MultiEdit, TypedLinesReachTheCellAndRepeatedEditsAddNoCarriageReturn) {
  sheet.SetEntry("姓名");
  EXPECT_TRUE(Edit([](Form& f) {
    f.Memo()->moveCursor(QTextCursor::End);
    QTest::keyClick(f.Memo(), Qt::Key_Return);
    QTest::keyClicks(f.Memo(), QStringLiteral("x"));
    ClickOk(f);
  }));
  EXPECT_EQ(sheet.Entry(), "姓名\nx");
  // Three unchanged round trips through OK must leave the entry byte for byte as it was.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Edit([](Form& f) { ClickOk(f); }));
  EXPECT_EQ(sheet.Entry(), "姓名\nx");
  // A number typed over several edits is still a number.
  sheet.SetSelection(3, 2, 3, 2);
  EXPECT_TRUE(Edit([](Form& f) {
    f.Memo()->setPlainText(QStringLiteral("25"));
    ClickOk(f);
  }));
  EXPECT_EQ(sheet.CellType(3, 2), kCellNumber);
}

TEST_F(MultiEdit, CancelAndEscapeLeaveTheCell) {
  sheet.SetEntry("a\nb");
  EXPECT_FALSE(Edit([](Form& f) {
    f.Memo()->setPlainText(QStringLiteral("changed"));
    // Button2 cancels the dialog, so Edit returns false and the typed text is dropped.
    QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
  }));
  EXPECT_FALSE(Edit([](Form& f) {
    f.Memo()->setFocus();
    f.Memo()->setPlainText(QStringLiteral("changed"));
    QTest::keyClick(f.Memo(), Qt::Key_Escape);
  }));
  EXPECT_EQ(sheet.Entry(), "a\nb");
}

}  // namespace
}  // namespace tolvaren
