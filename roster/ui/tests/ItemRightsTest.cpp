// The operator's item rights hold wherever an item is picked or typed: the item trees of the
// cell dialog and the wizard, the definitions and formulas typed there, the sort orders, the
// search dialogs (the refresh's 查询..., the condition of the cell dialog and of the wizard) and
// the advanced query's script check, which also keeps statement texts to administrators.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "controls/tree/TreeView.h"
#include "platform/sheet/TF1Book6.h"
#include "roster/celldef/CondDef.h"
#include "roster/model/MCExInfo.h"
#include "roster/model/TextParams.h"
#include "roster/session/PersonScript.h"
#include "roster/session/RosterCatalogue.h"
#include "roster/ui/celldef/TolvarenCondDef.h"
#include "roster/ui/pickers/ItemPickerFrames.h"
#include "roster/ui/refresh/PersonScriptCheck.h"
#include "roster/ui/tests/ModalDriver.h"
#include "roster/ui/tests/UiDemoFixture.h"
#include "roster/ui/wizard/HMCWizardForm.h"
#include "roster/wizard/WizardLaunch.h"
#include "siblings/ConditionText.h"
#include "siblings/QtSiblingDialogs.h"
#include "siblings/SearchDialog.h"
#include "siblings/SmallDialogs.h"
#include "siblings/SortDialog.h"

namespace tolvaren {
namespace {

using List = std::vector<std::string>;

class ItemRightsTest : public testing::UiDemoFixture {
 protected:
  bool SampleRosters() const override { return false; }
  void SetUp() override {
    UiDemoFixture::SetUp();
    // Beside "demo" (no salary set A06, none of its items): "clerk" holds the set A06 and two
    // of its items, not 工资额 (A0605); "loose" holds the item A0605 but not its set; "chief"
    // is an administrator by his rights table.
    GrantLike("clerk", 0, ",A06", ",A0610,A0615");
    GrantLike("loose", 0, "", ",A0605");
    GrantLike("chief", 1, "", "");
  }
  void TearDown() override {
    FreeCondDef();
    UiDemoFixture::TearDown();
  }
  // An operator with demo's rights and persons, more sets and items, and IsAdmin.
  void GrantLike(const std::string& name, int isAdmin, const std::string& moreSets,
                 const std::string& moreItems) {
    const auto table = [&](const std::string& user, const char* suffix) {
      return "[" + PrivilegeTableName(user, info_->computer, suffix) + "]";
    };
    Exec("SELECT * INTO " + table(name, "_SM_EG") + " FROM " + table("demo", "_SM_EG") +
         "; UPDATE " + table(name, "_SM_EG") + " SET IsAdmin = " + std::to_string(isAdmin) +
         ", TblSelect = TblSelect + '" + moreSets + "', ItemSelect = ItemSelect + '" + moreItems +
         "'; SELECT * INTO " + table(name, "_SM_PS") + " FROM " + table("demo", "_SM_PS"));
  }
  static constexpr const char* kOperators[] = {"SA", "demo", "clerk", "loose", "chief"};
  // The salary items each operator may pick, as the trees show them; "-" when the set is not
  // offered at all.
  static List SalaryItemsOf(const std::string& name) {
    if (name == "SA" || name == "chief") return {"A0605 工资额", "A0610 执行日期", "A0615 薪级"};
    if (name == "clerk") return {"A0610 执行日期", "A0615 薪级"};
    return {"-"};
  }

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

// Each place that offers items offers those of the rule: the cell dialog's tree, the wizard's
// picker, the sort order's items and the one-set search, for an operator who holds a set but
// not all its items and one who holds an item of a set he does not hold.
TEST_F(ItemRightsTest, EveryPickerOffersTheItemsOfTheRule) {
  TF1Book6 layout;
  TMCExInfo info(&layout);
  info.NewRoster();
  TRosterCatalogue catalogue;
  TMCTextParamList params;
  QtSiblingDialogs dialogs(nullptr);
  for (const char* name : kOperators) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(LoadPrivilege(*db_, name));
    const List expected = SalaryItemsOf(name);

    FreeCondDef();
    ShowCondDef(6, 1, info, catalogue.Tables(), catalogue.Fields(), params);
    List tree = {"-"};
    for (TDCTreeNode* set = CondDefWindow()->famField()->voTree()->Items().GetFirstNode(); set;
         set = set->GetNextSibling()) {
      if (set->Text() != QStringLiteral("A06 工资")) continue;
      tree.clear();
      for (TDCTreeNode* item = set->GetFirstChild(); item; item = item->GetNextSibling())
        tree.push_back(item->Text().toStdString());
    }
    EXPECT_EQ(tree, expected);

    TRosterWizard wizard(WizardParamFor(info, catalogue.Fields()), info.Items, catalogue.Fields(),
                         catalogue.Tables(), WizardDataRow(info), ItemRights::OfOperator());
    THMCWizardForm form(wizard);
    TfamListField* picker = form.famAllItems();
    List listed = {"-"};
    if (const int set = picker->cboTables()->findText(QStringLiteral("A06 工资")); set >= 0) {
      picker->cboTables()->setCurrentIndex(set);
      listed.clear();
      for (int i = 0; i < picker->lstItems()->count(); ++i)
        listed.push_back(picker->lstItems()->item(i)->text().toStdString());
    }
    EXPECT_EQ(listed, expected);

    SortEditDialog sort(catalogue.Fields(), catalogue.Tables(), ItemRights::OfOperator(), {});
    auto* box = qobject_cast<QComboBox*>(sort.Items()->cellWidget(sort.AddItem({}, false), 0));
    List sortItems;
    for (int i = 0; i < box->count(); ++i)
      if (box->itemData(i).toString().startsWith(QStringLiteral("A06")))
        sortItems.push_back(box->itemData(i).toString().toStdString());
    EXPECT_EQ(sortItems.size(), expected == List{"-"} ? 0u : expected.size());
    EXPECT_FALSE(box->findData(QStringLiteral("A0101")) < 0);

    bool shown = false;
    testing::WhenShown<SearchDialog>([&](SearchDialog& dialog) {
      shown = true;
      EXPECT_EQ(OfferedItems(dialog).size(), expected == List{"-"} ? 0u : expected.size());
      dialog.reject();
    });
    dialogs.OneSetSearch("A06", "");
    EXPECT_TRUE(shown);
  }
}

// What is typed by hand meets the same rule as what is picked: a cell's definition and its
// formula, a wizard column, a sort order and a script. Refused, the message names the item.
TEST_F(ItemRightsTest, TypedItemsMeetTheRule) {
  TRosterCatalogue catalogue;
  TMCTextParamList params;
  const ScriptChecker check = PersonScriptChecker();
  struct Typed {
    const char* reference;
    const char* label;
    const char* shown;  // in the trees
    const char* compared;
  };
  const Typed salary{"[工资.工资额]", "工资.工资额", "A0605 工资额", " > 7000"};
  const Typed grade{"[工资.薪级]", "工资.薪级", "A0615 薪级", " = \"3\""};
  for (const char* name : kOperators) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(LoadPrivilege(*db_, name));
    for (const Typed& typed : {salary, grade}) {
      SCOPED_TRACE(typed.reference);
      const List offered = SalaryItemsOf(name);
      const bool allowed = std::find(offered.begin(), offered.end(), typed.shown) != offered.end();
      const std::string refusal = allowed ? "" : ItemOutsideRightsText(typed.label);

      TF1Book6 layout;
      TMCExInfo info(&layout);
      info.NewRoster();
      TCondDefModel model(info, catalogue.Tables(), catalogue.Fields(), params,
                          ItemRights::OfOperator());
      model.Load(6, 1);
      model.Field.SetExpr(typed.reference);
      host_->Clear();
      EXPECT_EQ(model.Save(), allowed);
      EXPECT_EQ(host_->Messages().empty() ? "" : host_->Messages()[0].text, refusal);
      model.Load(6, 2);
      model.Page = TCondDefPage::Formula;
      model.Formula = std::string(typed.reference) + "*12";
      host_->Clear();
      EXPECT_EQ(model.Save(), allowed);
      EXPECT_EQ(host_->Messages().empty() ? "" : host_->Messages()[0].text, refusal);

      TRosterWizard wizard(WizardParamFor(info, catalogue.Fields()), info.Items, catalogue.Fields(),
                           catalogue.Tables(), WizardDataRow(info), ItemRights::OfOperator());
      wizard.Choose({"A0101"});
      THistoryChoice choice = wizard.Load(0);
      choice.Expr = typed.reference;
      EXPECT_EQ(wizard.Validate(0, choice), refusal);

      const std::string order = std::string("<~condrowcount=~1~><~fieldid0=~") +
                                (typed.reference == salary.reference ? "A0605" : "A0615") +
                                "~><~sortway0=~DESC~>";
      EXPECT_EQ(SortItemOutsideRights(order, catalogue.Fields(), catalogue.Tables(),
                                      ItemRights::OfOperator()),
                allowed ? "" : typed.label);

      const auto problem = check(std::string("查询条件 := ") + typed.reference + typed.compared);
      EXPECT_EQ(problem ? problem->message : "", refusal);
    }
  }
}

// A definition the roster's owner stored is used as stored by an operator without its items;
// changed, it meets the rule. The cell dialog, the wizard and a stored sort order alike.
TEST_F(ItemRightsTest, AStoredDefinitionIsUsedAsStoredUntilChanged) {
  TF1Book6 layout;
  TMCExInfo info(&layout);
  info.NewRoster();
  info.MCID = 1;  // a stored roster: the wizard modifies it
  TRosterCatalogue catalogue;
  TMCTextParamList params;
  {
    TCondDefModel owner(info, catalogue.Tables(), catalogue.Fields(), params,
                        ItemRights::OfOperator());  // SA
    owner.Load(WizardDataRow(info), 1);
    owner.Field.SetExpr("[工资.工资额]");
    ASSERT_TRUE(owner.Save());
    owner.Load(WizardDataRow(info), 2);
    owner.Page = TCondDefPage::Formula;
    owner.Formula = "[工资.工资额]*12";
    ASSERT_TRUE(owner.Save());
  }
  ASSERT_TRUE(LoadPrivilege(*db_, "clerk"));
  const std::string refusal = ItemOutsideRightsText("工资.工资额");
  TCondDefModel model(info, catalogue.Tables(), catalogue.Fields(), params,
                      ItemRights::OfOperator());
  for (int col : {1, 2}) {
    SCOPED_TRACE(col);
    model.Load(WizardDataRow(info), col);
    host_->Clear();
    EXPECT_TRUE(model.Save());
    EXPECT_TRUE(host_->Messages().empty());
    if (col == 1) {
      model.Field.HisIndex = 2;  // other records of the same item: no item named anew
      EXPECT_TRUE(model.Save());
      model.Field.SetExpr("[工资.工资额] + 1");
    } else {
      model.Formula = "[工资.工资额]*13";
    }
    EXPECT_FALSE(model.Save());
    ASSERT_EQ(host_->Messages().size(), 1u);
    EXPECT_EQ(host_->Messages()[0].text, refusal);
  }

  TRosterWizard wizard(WizardParamFor(info, catalogue.Fields()), info.Items, catalogue.Fields(),
                       catalogue.Tables(), WizardDataRow(info), ItemRights::OfOperator());
  ASSERT_EQ(wizard.Count(), 1);
  THistoryChoice choice = wizard.Load(0);
  EXPECT_EQ(choice.Expr, "[工资.工资额]");
  EXPECT_EQ(wizard.Validate(0, choice), "");
  choice.Expr = "[工资.工资额]*2";
  EXPECT_EQ(wizard.Validate(0, choice), refusal);

  // A stored order on 工资额: its name changed, it is refused; as stored it stays.
  SaveSortOrder({0, "按工资", "<~condrowcount=~1~><~fieldid0=~A0605~><~sortway0=~DESC~>"});
  const SortOrderRow stored = LoadSortOrders().back();
  ASSERT_EQ(stored.name, "按工资");
  for (const char* name : {"按工资", "按工资额"}) {
    SCOPED_TRACE(name);
    SortEditDialog editor(catalogue.Fields(), catalogue.Tables(), ItemRights::OfOperator(), stored);
    editor.show();
    EXPECT_EQ(qobject_cast<QComboBox*>(editor.Items()->cellWidget(0, 0))->currentText(),
              QStringLiteral("工资额 (A0605)"));
    testing::SaveScreenshot(editor.grab().toImage(), "sort-order-outside-rights.png");
    editor.NameEdit()->setText(QString::fromUtf8(name));
    host_->Clear();
    editor.findChild<QPushButton*>("ok")->click();
    const bool kept = std::string(name) == "按工资";
    EXPECT_EQ(editor.result() == QDialog::Accepted, kept);
    EXPECT_EQ(host_->Messages().empty() ? "" : host_->Messages()[0].text,
              kept ? "" : refusal + "，请另选指标。");
  }
  // Choosing the order for a roster names the item anew: refused.
  SortDialog sorts(catalogue.Fields(), catalogue.Tables(), ItemRights::OfOperator());
  sorts.show();
  sorts.List()->setCurrentRow(sorts.List()->count() - 1);
  host_->Clear();
  sorts.findChild<QPushButton*>("ok")->click();
  EXPECT_FALSE(sorts.Choice().ok);
  ASSERT_EQ(host_->Messages().size(), 1u);
  EXPECT_EQ(host_->Messages()[0].text, "排序方式“按工资”：" + refusal + "，请另选排序方式。");
  // The roster's own order, which the dialog opens on, is taken back as its owner stored it.
  SortDialog own(catalogue.Fields(), catalogue.Tables(), ItemRights::OfOperator(),
                 stored.condition);
  own.show();
  host_->Clear();
  own.findChild<QPushButton*>("ok")->click();
  EXPECT_TRUE(own.Choice().ok);
  EXPECT_EQ(own.Choice().sortId, stored.id);
  EXPECT_EQ(host_->Messages().size(), 0u);
}

// Statement texts (Exec, SysField, the batch functions) are for administrators: "SA" and an
// operator whose rights table says IsAdmin. Others are refused at 检查 and at 确定 with the
// line; a stored script taken back unchanged runs as stored.
TEST_F(ItemRightsTest, StatementTextsAreForAdministrators) {
  const ScriptChecker check = PersonScriptChecker();
  const std::map<std::string, int> scripts = {
      {"Declare x Integer\nExec(\"UPDATE A01 SET A0101 = A0101 WHERE 1=0\")\n查询条件 := x = 1", 2},
      {"查询条件 := SysField(\"(SELECT MAX(A0605) FROM A06)\") > \"7000\"", 1},
      {"Declare x Integer\n查询条件 := x = 1\n执行(ChangePersonDB(\"'02'\"))", 3},
  };
  for (const char* name : kOperators) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(LoadPrivilege(*db_, name));
    const bool admin = std::string(name) == "SA" || std::string(name) == "chief";
    for (const auto& [script, line] : scripts) {
      SCOPED_TRACE(script);
      const auto problem = check(script);
      if (admin) {
        EXPECT_FALSE(problem) << problem->message;
        continue;
      }
      ASSERT_TRUE(problem);
      EXPECT_EQ(problem->line, line);
      EXPECT_EQ(problem->message, kRawStatementsAdminOnly);
    }
  }
  ASSERT_TRUE(LoadPrivilege(*db_, "demo"));
  const std::string& stored = scripts.begin()->first;
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed);
    host_->Clear();
    ScriptDesignerDialog dialog(stored, check);
    dialog.show();
    if (changed) dialog.Editor()->setPlainText(QString::fromStdString(stored + " "));
    dialog.findChild<QPushButton*>("ok")->click();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, !changed);
    if (changed) {
      ASSERT_EQ(host_->Messages().size(), 1u);
      EXPECT_EQ(host_->Messages()[0].text, std::string("第 2 行：") + kRawStatementsAdminOnly);
    }
  }
}

}  // namespace
}  // namespace tolvaren
