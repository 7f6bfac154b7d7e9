/*
 * Tests the refresh dialog against a roster row whose PersonSource text is written directly. Each
 * test stores a source, queues a WhenModal step that records the dialog's state and presses keys
 * or buttons, then runs ShowRefreshForm, which blocks until the step closes the dialog. Afterwards
 * the test checks the returned bool, the filled param and the stored source, which is parsed again
 * with LoadFromText. This shows what the dialog wrote back, or that it wrote nothing.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "roster/session/RefreshParam.h"
#include "roster/session/RefreshPresenter.h"
#include "roster/ui/refresh/TolvarenRefreshForm.h"
#include "roster/ui/tests/UiDemoFixture.h"

namespace tolvaren {
namespace {

using testing::Child;
using List = std::vector<std::string>;

// No sample rosters are loaded, so roster 7, inserted in SetUp, is the only row that StoreSource
// and StoredSource touch.
class RefreshFormTest : public testing::UiDemoFixture {
 protected:
  void StoreSource(const std::string& text) {
    // The source is bound as a parameter, so its quotes and CRLFs are stored verbatim.
    db_->Execute("UPDATE Pub_MCExInfo SET PersonSource = :S WHERE MCID = " + std::to_string(mcid_),
                 {db::DbValue(text)});
  }
  std::string StoredSource() {
    return Rows("SELECT PersonSource FROM Pub_MCExInfo WHERE MCID = " + std::to_string(mcid_))
        .at(0);
  }
  bool SampleRosters() const override { return false; }
  void SetUp() override {
    UiDemoFixture::SetUp();
    // The MCID must equal mcid_. Without this row the UPDATE changes nothing, and at(0) in
    // StoredSource finds no row.
    Exec("INSERT INTO Pub_MCExInfo (MCID, MCName) VALUES (7, 'r')");
  }

  // Where a press hits the check box, or the name, of row i.
  static QPoint CheckBoxOf(QListWidget* list, int i) {
    const QRect r = list->visualItemRect(list->item(i));
    // A point 8 px in from the row's left edge falls on the check box, while NameOf's 60 px falls
    // on the text.
    return {r.left() + 8, r.center().y()};
  }
  static QPoint NameOf(QListWidget* list, int i) {
    const QRect r = list->visualItemRect(list->item(i));
    return {r.left() + 60, r.center().y()};
  }
  // Returns the texts of the checked rows in list order.
  static List Checked(QListWidget* list) {
    List names;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->checkState() == Qt::Checked)
        names.push_back(list->item(i)->text().toStdString());
    return names;
  }

  int mcid_ = 7;
  QtRefreshDialogView view_;
};

TEST_F(RefreshFormTest, ShowsTheStoredSourceAndPressesFollowTheClassRule) {
  // Quoted entries hold CRLF-separated lists. PersonClass=02 checks only 离退休人员, and the three
  // PersonIDs give the label "选择了 3 人".
  StoreSource(
      "\"PersonClass=02\r\n\",\"PersonIDs=a\r\nb\r\nc\r\n\",IsAutoAdjustWidth=0,"
      "AutoAdjustLineHeight=1");
  TTolvarenRefreshParam param;
  param.MCID = mcid_;
  List afterName, afterBox;
  // Both flags start opposite to what the test expects, so a step that never runs fails the
  // checks.
  bool orderAfterName = true, orderAfterBox = false;
  testing::WhenModal([&](QWidget* w) {
    auto* form = qobject_cast<TfrmTolvarenRefresh*>(w);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("刷新数据"));
    QListWidget* list = form->lbPersonClass();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("在职人员"));
    EXPECT_EQ(list->visualItemRect(list->item(0)).height(), 16);
    EXPECT_EQ(Checked(list), (List{"离退休人员"}));
    EXPECT_EQ(form->lblChoose()->text(), QStringLiteral("选择了 3 人"));
    EXPECT_EQ(form->lblSearch()->text(), QString());
    EXPECT_FALSE(form->cbIsAutoAdjustWidth()->isChecked());
    EXPECT_TRUE(form->chkAutoAdjust()->isChecked());
    EXPECT_TRUE(form->ckbOrderByPClass()->isHidden());

    // A press on a name selects the row and toggles it, but leaves the order box alone.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, NameOf(list, 0));
    // A press on row 0's name checks 在职人员, giving {在职人员, 离退休人员}, yet the order box stays hidden.
    afterName = Checked(list);
    orderAfterName = form->ckbOrderByPClass()->isVisible();
    // A press on a check box toggles once and shows the order box with two classes checked.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CheckBoxOf(list, 2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CheckBoxOf(list, 0));
    // Checking row 2 and then unchecking row 0 leaves {离退休人员, 临时人员}, stored as codes 02 and 03.
    afterBox = Checked(list);
    orderAfterBox = form->ckbOrderByPClass()->isVisible();
    form->ckbOrderByPClass()->click();
    form->Button1()->click();
  });
  ASSERT_TRUE(ShowRefreshForm(param, view_));
  EXPECT_EQ(afterName, (List{"在职人员", "离退休人员"}));
  EXPECT_FALSE(orderAfterName);
  EXPECT_EQ(afterBox, (List{"离退休人员", "临时人员"}));
  EXPECT_TRUE(orderAfterBox);
  EXPECT_EQ(param.PersonClass, (List{"02", "03"}));
  TTolvarenRefreshParam stored;
  // The stored text must carry the new classes and order flags and still keep the PersonIDs a, b,
  // c.
  stored.LoadFromText(StoredSource());
  EXPECT_EQ(stored.PersonClass, (List{"02", "03"}));
  EXPECT_TRUE(stored.IsOrderByPClass && stored.IsVisibleOrder && stored.AutoAdjustLineHeight);
  EXPECT_EQ(stored.PersonIDs, (List{"a", "b", "c"}));
}

TEST_F(RefreshFormTest, OkWithoutAClassStaysOpenAndCancelStoresNothing) {
  const std::string source = "\"PersonClass=01\r\n\",IsAutoAdjustWidth=0,AutoAdjustLineHeight=0";
  StoreSource(source);
  TTolvarenRefreshParam param;
  param.MCID = mcid_;
  bool stayed = false;
  List afterAll;
  testing::WhenModal([&](QWidget* w) {
    auto* form = qobject_cast<TfrmTolvarenRefresh*>(w);
    ASSERT_NE(form, nullptr);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));  // shortcuts need the active window
    form->N1()->trigger();                           // "全选"
    afterAll = Checked(form->lbPersonClass());
    QTest::keyClick(form->lbPersonClass(), Qt::Key_Z, Qt::ControlModifier);  // "全撤"
    // After "全撤" no class is checked, so OK shows "请选择人员库" and the dialog stays open. Escape then
    // cancels it, ShowRefreshForm returns false and the stored source is unchanged.
    form->Button1()->click();
    stayed = form->isVisible();
    QTest::keyClick(form->lbPersonClass(), Qt::Key_Escape);
  });
  EXPECT_FALSE(ShowRefreshForm(param, view_));
  EXPECT_EQ(afterAll.size(), 3u);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(Messages(), (List{"提示:请选择人员库"}));
  EXPECT_EQ(StoredSource(), source);
}

TEST_F(RefreshFormTest, HighSearchThrowsTheConditionAwayAndTheChooserClearsPersons) {
  // A stored Condition makes the search label read "已定义查询条件" when the dialog opens.
  StoreSource("Condition=<~x=~1~>,\"PersonIDs=a\r\n\"");
  siblings_->choosePersons = "00000";
  TTolvarenRefreshParam param;
  param.MCID = mcid_;
  QString searchBefore, searchAfter, chooseAfter;
  testing::WhenModal([&](QWidget* w) {
    auto* form = qobject_cast<TfrmTolvarenRefresh*>(w);
    ASSERT_NE(form, nullptr);
    searchBefore = form->lblSearch()->text();
    // The high-search press drops the condition and clears the label. The chooser's result then
    // clears the chosen persons, so both labels and both lists end up empty.
    form->cboHigh()->click();
    searchAfter = form->lblSearch()->text();
    form->btChoose()->click();
    chooseAfter = form->lblChoose()->text();
    form->Button1()->click();
  });
  ASSERT_TRUE(ShowRefreshForm(param, view_));
  EXPECT_EQ(searchBefore, QStringLiteral("已定义查询条件"));
  EXPECT_EQ(searchAfter, QString());
  EXPECT_EQ(chooseAfter, QString());
  EXPECT_TRUE(param.IsHighSearch);
  EXPECT_TRUE(param.Condition.empty());
  EXPECT_TRUE(param.PersonIDs.empty());
}

}  // namespace
}  // namespace tolvaren
