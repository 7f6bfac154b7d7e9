/*
 * Tests the cell definition model TCondDefModel on a new roster: which controls each page and
 * expression enable, and what each page saves into the cell and the sheet. A further test checks
 * that a history condition is dropped when the expression moves to another set. SetUp builds the
 * model over the fixture's catalogue with administrator rights, and Messages() reads what the
 * model reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/tests/SuiteDbFixture.h"
#include "platform/sheet/TF1Book6.h"
#include "roster/celldef/CondDef.h"
#include "roster/model/MCExInfo.h"
#include "roster/model/TextParams.h"
#include "roster/session/RosterCatalogue.h"

namespace tolvaren {
namespace {

class CondDefTest : public SuiteDbFixture {
 protected:
  void SetUp() override {
    SuiteDbFixture::SetUp();
    info.NewRoster();
    // The parameters are added in this order, so ParamInsertText(0) is the serial parameter and
    // ParamInsertText(1) is 单位名称.
    params.FindOrAdd(kSerialParamName);
    params.FindOrAdd("单位名称");
    admin.IsAdmin = true;
    model = std::make_unique<TCondDefModel>(info, catalogue.Tables(), catalogue.Fields(), params,
                                            ItemRights::Of(admin));
  }
  // Joins the host's messages with ";" and clears them, so each assertion sees only the messages
  // raised since the previous call.
  std::string Messages() {
    std::string texts;
    for (const auto& m : host_->Messages()) texts += m.text + ";";
    host_->Clear();
    return texts;
  }

  TF1Book6 sheet;
  TMCExInfo info{&sheet};
  TMCTextParamList params;
  TRosterCatalogue catalogue;
  TPrivilegeCustom admin;
  std::unique_ptr<TCondDefModel> model;
};

TEST_F(CondDefTest, TheControlsFollowThePageAndTheExpression) {
  // Row 6, column 2: the caption names both, and a new cell opens on the field page.
  model->Load(6, 2);
  EXPECT_EQ(model->Caption(), "定义条件 6 行, 2 列");
  EXPECT_EQ(model->Page, TCondDefPage::FieldExpr);
  const struct {
    TCondDefPage page;
    const char* expr;
    int hisIndex;
    const char* condition;
    TCondDefControls expected;
  } cases[] = {
      // Person set items have no history.
      {TCondDefPage::FieldExpr, "[人员基本情况.姓名]", 0, "", {true, false, false, ""}},
      {TCondDefPage::FieldExpr, "[学历.学历]", 0, "", {true, false, true, ""}},
      {TCondDefPage::FieldExpr,
       "[学历.学历]+[学历.毕业时间]",
       4,
       "c",
       {true, true, true, "已定义查询条件"}},
      {TCondDefPage::FieldExpr,
       "[学历.学历]+[单位基本情况.单位名称]",
       5,
       "",
       {true, true, false, ""}},
      {TCondDefPage::FieldExpr, "[学历.学历", 0, "", {true, false, false, ""}},
      {TCondDefPage::FieldExpr, "", 0, "", {true, false, false, ""}},
      {TCondDefPage::Formula, "[学历.学历]", 4, "", {true, false, false, ""}},
      {TCondDefPage::Total, "[学历.学历]", 0, "", {false, false, false, ""}},
      {TCondDefPage::Param, "[学历.学历]", 0, "", {false, false, false, ""}},
  };
  // The cases run in order on one model, and each sets every field it depends on, so no case
  // inherits from the one before.
  for (const auto& c : cases) {
    model->Page = c.page;
    model->Field.Expr = c.expr;
    model->Field.HisIndex = c.hisIndex;
    model->Field.Condition = c.condition;
    EXPECT_EQ(model->Controls(), c.expected) << c.expr << " page " << int(c.page);
  }
}

TEST_F(CondDefTest, EachPageSavesItsKindOverWhateverTheCellHeld) {
  // A failed check shows its message and changes nothing.
  model->Load(6, 1);
  model->Field.Expr = "[学历.学历]+[人员基本情况.姓名]";
  EXPECT_FALSE(model->Save());
  model->Field.Expr = "[学历.学历";
  EXPECT_FALSE(model->Save());
  model->Page = TCondDefPage::Total;
  EXPECT_FALSE(model->Save());
  model->Page = TCondDefPage::Param;
  model->ParamString = " ";
  EXPECT_FALSE(model->Save());
  model->Page = TCondDefPage::Formula;
  model->Formula = "";
  EXPECT_FALSE(model->Save());
  EXPECT_EQ(Messages(),
            "只能处理同一指标集的指标;语法错误;请选择分析类别;参数不能为空;表达式不能为空;");
  // After all the failures no item was written and the roster is still unmodified.
  EXPECT_TRUE(info.Items.Empty());
  EXPECT_FALSE(info.Modified);

  // A history item with a range.
  model->Load(6, 1);
  model->Field.SetExpr("[学历.学历]");
  model->Field.HisIndex = 4;
  model->Field.From = 2;
  model->Field.To = 3;
  model->Field.SetCondition("<~searchtype=~0~>");
  model->Field.DescOrder = true;
  ASSERT_TRUE(model->Save());
  EXPECT_TRUE(info.Modified);
  const auto* field = static_cast<const TMCConditionItem*>(info.Items.Find(6, 1));
  ASSERT_NE(field, nullptr);
  // HisIndex 4 with From and To is stored as kHisFirstFromNToN with both bounds.
  EXPECT_EQ(field->HisType, kHisFirstFromNToN);
  EXPECT_EQ(field->HisPosValue, 2);
  EXPECT_EQ(field->HisPosValue2, 3);
  EXPECT_EQ(field->HisCondition, "<~searchtype=~0~>");
  EXPECT_TRUE(field->IsDescOrder);
  // The cell shows the item's name, not the bracketed expression.
  EXPECT_EQ(sheet.Text(6, 1), "学历");
  model->Load(6, 1);
  EXPECT_EQ(model->Field.HisIndex, 4);
  EXPECT_EQ(model->Field.From, 2);

  // A formula, then a total in money words over it.
  model->Load(6, 2);
  model->Page = TCondDefPage::Formula;
  model->Formula = "[人员基本情况.工资] * 12";
  ASSERT_TRUE(model->Save());
  // A formula is memory type 1 and a total is type 2. The total replaces the formula in the same
  // cell, so the count stays at 2 together with cell (6,1).
  EXPECT_EQ(info.Items.Find(6, 2)->MemoryType(), 1);
  EXPECT_EQ(sheet.Text(6, 2), "工资");
  model->Load(6, 2);
  EXPECT_EQ(model->Page, TCondDefPage::Formula);
  model->Page = TCondDefPage::Total;
  model->TotalIndex = 0;
  model->IsRMB = true;
  ASSERT_TRUE(model->Save());
  EXPECT_EQ(info.Items.Count(), 2u);
  const auto* total = static_cast<const TMCTotalItem*>(info.Items.Find(6, 2));
  ASSERT_EQ(total->MemoryType(), 2);
  EXPECT_EQ(total->TotalType, 0);
  EXPECT_EQ(total->TotalExpr, "IsRMB=1");
  EXPECT_EQ(sheet.Text(6, 2), "[总值]");
  model->Load(6, 2);
  EXPECT_TRUE(model->IsRMB);
  EXPECT_EQ(model->TotalIndex, 0);

  // A text with parameters.
  model->Load(2, 1);
  model->Page = TCondDefPage::Param;
  // Index 1 inserts "&[单位名称]" and index 0 "[序号]". Index -1 inserts nothing and raises the one
  // message checked below.
  model->ParamString = model->ParamInsertText(1) + "花名册";
  ASSERT_TRUE(model->Save());
  EXPECT_EQ(static_cast<const TMCParamItem*>(info.Items.Find(2, 1))->ParamString,
            "&[单位名称]花名册");
  EXPECT_EQ(model->ParamInsertText(0), "[序号]");
  EXPECT_EQ(model->ParamInsertText(-1), "");
  EXPECT_EQ(Messages(), "请选择需要添加的参数;");
}

TEST_F(CondDefTest, AConditionGoesWhenTheExpressionChangesItsSet) {
  model->Load(6, 1);
  model->Field.SetExpr("[学历.学历]");
  // 学历 items belong to set A04.
  EXPECT_EQ(model->ConditionSetID(), "A04");
  model->Field.SetCondition("cond");
  model->Field.SetExpr("[学历.毕业时间]");
  // A condition survives an expression change within the same set and is cleared when the set
  // changes.
  EXPECT_EQ(model->Field.Condition, "cond");
  model->Field.SetExpr("[编制.编制人数]");
  EXPECT_EQ(model->Field.Condition, "");
  // Adding a reference of another set on the field page is refused.
  model->Field.SetExpr("[学历.学历]");
  // MayAddReference accepts only the set already used by the expression.
  EXPECT_TRUE(model->MayAddReference("学历"));
  EXPECT_FALSE(model->MayAddReference("编制"));
  EXPECT_EQ(Messages(), "只能处理同一个指标集的指标;");
}

}  // namespace
}  // namespace tolvaren
