/*
 * Checks the function wizard's catalogue and call text, and drives the dialog itself. The
 * calculator group must follow TvoStringCalc's built-ins name by name, and its calls must
 * translate with every argument or only the required ones. The script group must follow the script
 * function list. Dialog tests run under a headless UI host, so warnings land in host_->Messages()
 * and can be counted.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include <memory>
#include <set>

#include "foundation/seams/HeadlessUiHost.h"
#include "script/calc/VoStringCalc.h"
#include "script/lang/HRFunctionList.h"
#include "siblings/FunctionWizardDialog.h"
#include "siblings/QtSiblingDialogs.h"
#include "siblings/tests/SiblingTestSupport.h"
#include "testsupport/CallScope.h"

namespace tolvaren {
namespace {

// A value each argument accepts: the first offered choice, else a number.
std::vector<std::string> SampleArgs(const WizardFunction& f, std::size_t count) {
  // count must not exceed the function's parameter count.
  std::vector<std::string> args;
  for (std::size_t i = 0; i < count; ++i)
    args.push_back(f.params[i].choices.empty() ? "1" : f.params[i].choices.front());
  return args;
}

TEST(FunctionCatalogue, EveryCalculatorFunctionWithTheArgumentsItReads) {
  const WizardFunctionGroup group = CalculatorFunctions();
  const auto names = TvoStringCalc::BuiltInNames();
  ASSERT_EQ(group.functions.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const WizardFunction& f = group.functions[i];
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.name, names[i]);
    EXPECT_FALSE(f.description.empty());
    std::size_t required = 0;
    while (required < f.params.size() && !f.params[required].optional) ++required;
    for (std::size_t k = required; k < f.params.size(); ++k) EXPECT_TRUE(f.params[k].optional);

    // Filled in whole, or with only the required arguments, the call translates.
    TvoStringCalc calc;
    for (std::size_t count : {f.params.size(), required}) {
      const std::string call = BuildFunctionCall(f, SampleArgs(f, count));
      EXPECT_NO_THROW(calc.Calculate(call)) << call;
    }
    // One required argument fewer, and the translator misses it: none is listed for nothing.
    if (required > 0) {
      std::vector<std::string> args = SampleArgs(f, required - 1);
      std::string call = f.name + "(";
      // Joins the arguments with commas by hand to build a call that lacks one required argument.
      for (std::size_t k = 0; k < args.size(); ++k) call += (k ? "," : "") + args[k];
      EXPECT_THROW(calc.Calculate(call + ")"), CalcError) << call;
    }
  }
}

TEST(FunctionCatalogue, EveryScriptFunctionWithOneBoxAnArgument) {
  const WizardFunctionGroup group = ScriptFunctions();
  const THRFunctionList& list = FunctionList();
  ASSERT_EQ(group.functions.size(), list.Count());
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const WizardFunction& f = group.functions[i];
    EXPECT_EQ(f.name, list.Items(i).Name);
    EXPECT_EQ(f.params.size(), std::size_t(list.Items(i).ParamCount)) << f.name;
    // No script function argument is optional.
    for (const auto& param : f.params) EXPECT_FALSE(param.optional) << f.name;
  }
  // A missing name adds a failure and gives an empty function, so the checks after it fail rather
  // than crash.
  auto find = [&](const std::string& name) {
    for (const auto& f : group.functions)
      if (f.name == name) return f;
    ADD_FAILURE() << name;
    return WizardFunction{};
  };
  // Arguments named by type; a date function's unit offered as the script's literals.
  const WizardFunction left = find("LeftStr");
  EXPECT_EQ(left.description, "取左串，结果为文本");
  ASSERT_EQ(left.params.size(), 2u);
  EXPECT_EQ(left.params[0].name, "文本");
  EXPECT_EQ(left.params[1].name, "整数");
  const WizardFunction diff = find("DateDiff");
  ASSERT_EQ(diff.params.size(), 3u);
  EXPECT_EQ(diff.params[0].name, "单位");
  EXPECT_EQ(diff.params[1].name, "日期1");
  EXPECT_EQ(diff.params[2].name, "日期2");
  EXPECT_EQ(BuildFunctionCall(left, {"[人员基本情况.姓名]", "1"}),
            "LeftStr([人员基本情况.姓名],1)");
  const WizardFunction part = find("DatePart");
  ASSERT_FALSE(part.params.empty());
  EXPECT_EQ(part.params[0].choices.back(), "\"星期\"");
  EXPECT_EQ(find("Get").description, "取记录，结果与第1个参数同类型");
  EXPECT_EQ(find("SelectEx").description, "高级统计记录，结果与第2个参数同类型");
  EXPECT_EQ(find("PI").description, "结果为数字");
}

TEST(FunctionCatalogue, CallText) {
  const WizardFunctionGroup group = CalculatorFunctions();
  auto find = [&](const std::string& name) {
    for (const auto& f : group.functions)
      if (f.name == name) return f;
    ADD_FAILURE() << name;
    return WizardFunction{};
  };
  struct Case {
    const char* function;
    std::vector<std::string> args;
    const char* text;
  };
  // Trailing empty or blank optional arguments are dropped, while an empty required argument keeps
  // its place between the commas.
  const Case cases[] = {
      {"Left", {"[人员基本情况.姓名]", "2"}, "Left([人员基本情况.姓名],2)"},
      {"Str", {"a", "", ""}, "Str(a)"},
      {"Str", {"a", " ", "\t"}, "Str(a)"},  // blanks are no argument
      {"Str", {"a", "10", "2"}, "Str(a,10,2)"},
      {"Year", {""}, "Year()"},
      {"Year", {}, "Year()"},
      {"ToDay", {}, "ToDay()"},
      {"DateAdd",
       {"月", "-1", "[人员基本情况.出生日期]"},
       "DateAdd(月,-1,[人员基本情况.出生日期])"},
      {"Replace", {"a", "", "b"}, "Replace(a,,b)"},  // a required argument stays in place
  };
  for (const Case& c : cases)
    EXPECT_EQ(BuildFunctionCall(find(c.function), c.args), c.text) << c.function;
}

class FunctionWizardTest : public ::testing::Test {
 protected:
  // The scope binds host_ for each test, so the dialogs' messages reach it; TearDown ends the
  // scope before the fixture releases the host.
  void SetUp() override {
    testing::TestApp();
    call_ = std::make_unique<testsupport::CallScope>(nullptr, host_);
  }
  void TearDown() override { call_.reset(); }
  std::shared_ptr<HeadlessUiHost> host_ = std::make_shared<HeadlessUiHost>();
  std::unique_ptr<testsupport::CallScope> call_;
};

TEST_F(FunctionWizardTest, TheBridgeReturnsTheFilledCall) {
  QtSiblingDialogs dialogs;
  testing::WhenModal([](QWidget* w) {
    auto* wizard = qobject_cast<FunctionWizardDialog*>(w);
    ASSERT_NE(wizard, nullptr);
    // Both groups are offered.
    auto* tree = w->findChild<QTreeWidget*>("functions");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    // 36 calculator functions in the first group; the second holds the whole script function list.
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 36);
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), int(FunctionList().Count()));
    ASSERT_TRUE(wizard->SelectFunction("DateDiff"));
    // The unit is offered as a choice; the dates are typed.
    auto* unit = w->findChild<QComboBox*>("arg0");
    ASSERT_NE(unit, nullptr);
    // DateDiff's unit offers 4 choices; index 2 is the one the expected text shows as 月.
    EXPECT_EQ(unit->count(), 4);
    unit->setCurrentIndex(2);
    w->findChild<QLineEdit*>("arg1")->setText(QStringLiteral("[人员基本情况.出生日期]"));
    w->findChild<QLineEdit*>("arg2")->setText(QStringLiteral("ToDay()"));
    EXPECT_EQ(w->findChild<QLineEdit*>("functionText")->text(),
              QStringLiteral("DateDiff(月,[人员基本情况.出生日期],ToDay())"));
    Press(w, "ok");
  });
  const FunctionWizardResult result = dialogs.FunctionWizard();
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.text, "DateDiff(月,[人员基本情况.出生日期],ToDay())");

  testing::WhenModal([](QWidget* w) {
    qobject_cast<FunctionWizardDialog*>(w)->SelectFunction("Left");
    Press(w, "cancel");
  });
  EXPECT_FALSE(dialogs.FunctionWizard().ok);
  // Neither run showed a message.
  EXPECT_TRUE(host_->Messages().empty());
}

TEST_F(FunctionWizardTest, MissingChoicesAreAskedFor) {
  FunctionWizardDialog wizard({CalculatorFunctions()});
  wizard.show();
  Press(&wizard, "ok");  // no function yet
  ASSERT_EQ(host_->Messages().size(), 1u);
  EXPECT_EQ(host_->Messages()[0].text, "请选择函数。");
  EXPECT_TRUE(wizard.isVisible());

  ASSERT_TRUE(wizard.SelectFunction("Left"));
  wizard.SetArgument(0, "[人员基本情况.姓名]");
  wizard.SetArgument(1, "  ");
  Press(&wizard, "ok");
  ASSERT_EQ(host_->Messages().size(), 2u);
  EXPECT_EQ(host_->Messages()[1].text, "请填写参数“字符数”。");
  EXPECT_TRUE(wizard.isVisible());

  // An optional argument may be left out only at the end.
  ASSERT_TRUE(wizard.SelectFunction("Str"));
  wizard.SetArgument(0, "1.5");
  // An optional argument filled after an empty one is refused with a third message; emptying it
  // lets OK accept, and the trailing optionals drop out.
  wizard.SetArgument(2, "1");
  Press(&wizard, "ok");
  EXPECT_EQ(host_->Messages().size(), 3u);
  wizard.SetArgument(2, "");
  Press(&wizard, "ok");
  EXPECT_EQ(wizard.result(), QDialog::Accepted);
  EXPECT_EQ(wizard.Text(), "Str(1.5)");
}

TEST_F(FunctionWizardTest, FurtherGroupsComeFromTheCallersSource) {
  // One group holding one function, Trunc, with a single required argument.
  WizardFunctionGroup extra{"脚本函数", {{"Trunc", "取整", {{"数字", false, {}}}}}};
  // The second argument supplies the catalogue the wizard shows, here the calculator group
  // followed by the extra one.
  QtSiblingDialogs dialogs({}, [extra] { return WizardCatalogue{CalculatorFunctions(), extra}; });
  testing::WhenModal([](QWidget* w) {
    auto* tree = w->findChild<QTreeWidget*>("functions");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("公式函数"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("脚本函数"));
    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    w->findChild<QLineEdit*>("arg0")->setText(QStringLiteral("x"));
    Press(w, "ok");
  });
  EXPECT_EQ(dialogs.FunctionWizard().text, "Trunc(x)");
}

}  // namespace
}  // namespace tolvaren
