// The operator's item rights hold wherever an item is picked or typed for a condition: the
// search dialogs (the refresh's 查询..., the condition of the cell dialog and of the wizard) and
// the advanced query's script check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "roster/ui/refresh/PersonScriptCheck.h"
#include "roster/ui/tests/ModalDriver.h"
#include "roster/ui/tests/UiDemoFixture.h"
#include "siblings/ConditionText.h"
#include "siblings/QtSiblingDialogs.h"
#include "siblings/SearchDialog.h"
#include "siblings/SmallDialogs.h"

namespace tolvaren {
namespace {

class ItemRightsTest : public testing::UiDemoFixture {
 protected:
  bool SampleRosters() const override { return false; }

  // The 指标 entries a new row of the dialog offers.
  static std::vector<std::string> OfferedItems(SearchDialog& dialog) {
    const int row = dialog.AddRow();
    auto* table = dialog.findChild<QTableWidget*>("conditionRows");
    auto* box = qobject_cast<QComboBox*>(table->cellWidget(row, 1));
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    dialog.RemoveRow(row);
    return items;
  }
  static bool AnySalaryItem(const std::vector<std::string>& items) {
    for (const auto& item : items)
      if (item.rfind("工资.", 0) == 0) return true;
    return false;
  }
  static std::string SalaryCondition() {
    ConditionText c;
    c.rows = {{"and", "A0605", ">", "7000", 0}};
    return c.Write("");
  }
};

// As "demo" (no salary set A06 in his rights) the person search and the one-set search offer
// no salary item; "SA" is offered them. A stored condition on a salary item comes back as
// stored; changed, it is refused with the item's name.
TEST_F(ItemRightsTest, TheSearchDialogsOfferAndTakeOnlyTheOperatorsItems) {
  QtSiblingDialogs dialogs(nullptr);
  struct Case {
    const char* operatorName;
    bool offered;
  };
  for (const Case c : {Case{"SA", true}, Case{"demo", false}}) {
    SCOPED_TRACE(c.operatorName);
    ASSERT_TRUE(LoadPrivilege(*db_, c.operatorName));
    bool shown = false;
    testing::WhenShown<SearchDialog>([&](SearchDialog& dialog) {
      shown = true;
      const std::vector<std::string> items = OfferedItems(dialog);
      EXPECT_FALSE(items.empty());
      EXPECT_EQ(AnySalaryItem(items), c.offered);
      dialog.reject();
    });
    dialogs.SearchHistory("", 0, false);
    ASSERT_TRUE(shown);

    shown = false;
    testing::WhenShown<SearchDialog>([&](SearchDialog& dialog) {
      shown = true;
      EXPECT_EQ(OfferedItems(dialog).size(), c.offered ? 3u : 0u);  // the cell's set: A06
      dialog.reject();
    });
    dialogs.OneSetSearch("A06", "");
    ASSERT_TRUE(shown);
  }

  // demo still: the stored condition is used as stored.
  const std::string stored = SalaryCondition();
  testing::WhenShown<SearchDialog>([&](SearchDialog& dialog) {
    auto* table = dialog.findChild<QTableWidget*>("conditionRows");
    EXPECT_EQ(qobject_cast<QComboBox*>(table->cellWidget(0, 1))->currentText().toStdString(),
              "工资.工资额");
    dialog.findChild<QPushButton*>("ok")->click();
  });
  const SearchHistoryResult unchanged = dialogs.SearchHistory(stored, 0, false);
  EXPECT_TRUE(unchanged.ok);
  EXPECT_EQ(unchanged.condition, stored);
  EXPECT_TRUE(host_->Messages().empty());

  testing::WhenShown<SearchDialog>([&](SearchDialog& dialog) {
    dialog.SetRow(0, {"and", "A0605", ">", "8000", 0});
    dialog.findChild<QPushButton*>("ok")->click();
    ASSERT_EQ(host_->Messages().size(), 1u);
    EXPECT_EQ(host_->Messages()[0].text,
              "第 1 行：指标“工资.工资额”不在您的权限之内，不能用作条件，请另选指标。");
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();
  });
  EXPECT_FALSE(dialogs.SearchHistory(stored, 0, false).ok);

  // A row on an item of another set that he may pick is no matter of rights: it stays.
  ConditionText other;
  other.rows = {{"and", "A0405", "=", "1", 0}};
  testing::WhenShown<SearchDialog>([&](SearchDialog& dialog) {
    dialog.SetRow(0, {"and", "A0405", "=", "2", 0});
    dialog.findChild<QPushButton*>("ok")->click();
    if (dialog.isVisible()) dialog.reject();  // refused
  });
  host_->Clear();
  EXPECT_TRUE(dialogs.OneSetSearch("A01", other.Write("")).ok);
  EXPECT_TRUE(host_->Messages().empty());
}

// The advanced query's 检查 refuses an item outside the operator's rights with its name and
// line, and 确定 does so for a script typed; a stored script taken back unchanged is used as
// stored. The store's date range holds at 检查 for everyone.
TEST_F(ItemRightsTest, TheScriptCheckTakesTheRightsRuleAndTheStoresDates) {
  const ScriptChecker check = PersonScriptChecker();
  const std::string salary = "查询条件 := [基本情况.性别] = \"1\" Or\n  [工资.工资额] > 7000";
  const std::string oldDate = "查询条件 := [基本情况.出生日期] > #1752-12-31#";
  ASSERT_TRUE(LoadPrivilege(*db_, "SA"));
  EXPECT_FALSE(check(salary)) << check(salary)->message;
  ASSERT_TRUE(check(oldDate));
  EXPECT_EQ(check(oldDate)->message, "日期常量 #1752-12-31# 超出日期范围 1753-01-01 至 9999-12-31");
  EXPECT_FALSE(check("查询条件 := [基本情况.出生日期] > #1753-01-01#"));

  ASSERT_TRUE(LoadPrivilege(*db_, "demo"));
  const auto refused = check(salary);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->line, 2);
  EXPECT_EQ(refused->message, "指标“工资.工资额”不在您的权限之内，不能用作条件");
  EXPECT_TRUE(refused->outsideRights);
  EXPECT_FALSE(check("查询条件 := [基本情况.出生日期] > #1990-01-01#"));

  struct Case {
    std::string typed;  // empty: taken back as stored
    bool accepted;
  };
  for (const Case& c : {Case{"", true}, Case{salary + " ", false}}) {
    SCOPED_TRACE(c.typed);
    host_->Clear();
    ScriptDesignerDialog dialog(salary, check);
    dialog.show();
    if (!c.typed.empty()) dialog.Editor()->setPlainText(QString::fromStdString(c.typed));
    dialog.findChild<QPushButton*>("ok")->click();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
    EXPECT_EQ(host_->Messages().empty(), c.accepted);
  }
  host_->Clear();
  ScriptDesignerDialog dialog(salary, check);
  dialog.show();
  dialog.findChild<QPushButton*>("check")->click();
  ASSERT_EQ(host_->Messages().size(), 1u);
  EXPECT_EQ(host_->Messages()[0].text, "第 2 行：指标“工资.工资额”不在您的权限之内，不能用作条件");
}

}  // namespace
}  // namespace tolvaren
