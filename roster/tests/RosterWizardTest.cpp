/*
 * Tests the roster wizard's working lists, its checks of expressions and names, and how a new or
 * modified roster takes back what the wizard chose. Each test builds a TMCExInfo over its own
 * sheet, a catalogue of fields and tables, and an admin privilege. It then drives TRosterWizard
 * directly, or through LaunchRosterWizard, whose callback returns true for OK and false for
 * cancel. The 6 given to the wizard is the data row; captions land on row 4, as the assertions
 * show. The demo fixture at the end compares every stored value of each sample roster before and
 * after a wizard pass and a save.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "foundation/tests/SuiteDbFixture.h"
#include "platform/sheet/TF1Book6.h"
#include "roster/cellitems/HistoryChoice.h"
#include "roster/model/MCExInfo.h"
#include "roster/model/RosterStore.h"
#include "roster/model/SampleRosters.h"
#include "roster/session/RosterCatalogue.h"
#include "roster/sql/ConditionError.h"
#include "roster/tests/FillDemoFixture.h"
#include "roster/wizard/RosterWizard.h"
#include "roster/wizard/WizardLaunch.h"

namespace tolvaren {
namespace {

using List = std::vector<std::string>;

class RosterWizardTest : public SuiteDbFixture {
 protected:
  // The members are constructed before SetUp runs, so NewRoster resets an info that is already
  // bound to the sheet.
  void SetUp() override {
    SuiteDbFixture::SetUp();
    info.NewRoster();
    // With admin rights, ItemRights::Of lets the wizard offer every catalogue item, so no choice
    // below is dropped for lack of rights.
    admin.IsAdmin = true;
  }
  TPrivilegeCustom admin;
  // Texts, ids and the definitions' expressions of the wizard, one line an entry.
  static List Lines(const TRosterWizard& wizard) {
    // Each line joins the three parallel views of an entry: display text, stored id and the loaded
    // definition's expression, so a move or remove that shifts only one of them changes the line.
    List lines;
    for (int i = 0; i < wizard.Count(); ++i)
      lines.push_back(wizard.Text(i) + "|" + wizard.Working().Items.at(i) + "|" +
                      wizard.Load(i).Expr);
    // Fails the test whenever the working id list and the wizard's entry count drift apart, which
    // the text comparison alone would not catch.
    EXPECT_EQ(wizard.Working().Items.size(), static_cast<std::size_t>(wizard.Count()));
    return lines;
  }
  // Every definition of the roster as "row,col kind text".
  List Definitions() const {
    // Lines are sorted, so comparisons do not depend on the order in which definitions were added
    // to Items.
    List lines;
    for (const auto& item : info.Items)
      lines.push_back(std::to_string(item->Row) + "," + std::to_string(item->Col) + " " +
                      std::to_string(item->MemoryType()) + " " + MemoryItemToText(*item));
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  // The sheet must be declared before info, because info is constructed with its address;
  // reordering would hand info a pointer to an unconstructed sheet.
  TF1Book6 sheet;
  TMCExInfo info{&sheet};
  TRosterCatalogue catalogue;
};

TEST_F(RosterWizardTest, ChooseRemoveAndMoveKeepTheThreeListsTogether) {
  // A roster without an MCID counts as new, so the param carries the new-roster caption and
  // IsModify stays false.
  TTolvarenNewParam param = WizardParamFor(info, catalogue.Fields());
  EXPECT_EQ(param.Caption, "新建高级花名册向导");
  EXPECT_FALSE(param.IsModify);
  TRosterWizard wizard(param, info.Items, catalogue.Fields(), catalogue.Tables(), 6,
                       ItemRights::Of(admin));
  // With nothing chosen the selection page cannot be left; it becomes leavable once entries exist
  // (see the end of this test).
  EXPECT_FALSE(wizard.LeaveSelection());
  // Unknown ids are neither listed nor added; a chosen id is not added twice.
  wizard.Choose({"A0101", "ZZ99", "A0405", "A0410", "A0101"});
  EXPECT_EQ(Lines(wizard),
            (List{"A0101 姓名|A0101|[人员基本情况.姓名]", "A0405 学历|A0405|[学历.学历]",
                  "A0410 毕业时间|A0410|[学历.毕业时间]"}));
  // The lookup ignores case: the lower-case id still matches A0405.
  EXPECT_TRUE(wizard.IsChosen("a0405"));
  EXPECT_EQ(wizard.ItemName(1), "学历");

  // MoveUp and MoveDown return the new positions of the selection, so a dialog can reselect the
  // moved rows.
  EXPECT_EQ(wizard.MoveUp({0, 1}), (std::vector<int>{0, 1}));  // the first cannot go up
  EXPECT_EQ(wizard.MoveDown({2}), (std::vector<int>{2}));      // nor the last down
  // Trace: [A0101, A0405, A0410] becomes [A0101, A0410, A0405] and returns {1}; MoveDown({0, 1})
  // then gives [A0405, A0101, A0410] and returns {1, 2}.
  EXPECT_EQ(wizard.MoveUp({2}), (std::vector<int>{1}));
  EXPECT_EQ(wizard.MoveDown({0, 1}), (std::vector<int>{1, 2}));
  EXPECT_EQ(Lines(wizard),
            (List{"A0405 学历|A0405|[学历.学历]", "A0101 姓名|A0101|[人员基本情况.姓名]",
                  "A0410 毕业时间|A0410|[学历.毕业时间]"}));
  // An empty selection moves nothing and reports through the host instead of silently returning.
  EXPECT_TRUE(wizard.MoveUp({}).empty());
  EXPECT_EQ(host_->Messages().back().text, "先选择已选指标");

  // A saved choice stays with its entry; a new item starts with no condition and count 1.
  THistoryChoice choice = wizard.Load(0);
  choice.HisIndex = 3;
  choice.Count = 5;
  choice.Condition = "<~searchtype=~0~>";
  // Save writes the choice at index 0, and it must travel with the A0405 entry through the removal
  // below.
  wizard.Save(0, choice);
  // Removing indexes 1 and 2 leaves only A0405, so the newly chosen A0111 becomes index 1.
  wizard.Remove({1, 2});
  wizard.Choose({"A0111"});
  EXPECT_EQ(Lines(wizard),
            (List{"A0405 学历|A0405|[学历.学历]", "A0111 出生日期|A0111|[人员基本情况.出生日期]"}));
  EXPECT_EQ(wizard.Load(0).Condition, "<~searchtype=~0~>");
  EXPECT_EQ(wizard.Load(1).Condition, "");
  EXPECT_EQ(wizard.Load(1).Count, 1);
  EXPECT_EQ(wizard.Load(1).HisIndex, 0);
  EXPECT_TRUE(wizard.LeaveSelection());
  // The roster's list is untouched until OK.
  EXPECT_TRUE(info.Items.Empty());
}

TEST_F(RosterWizardTest, ExpressionsAreCheckedAsTheFillTranslatesThem) {
  // A default param stands for a new roster; only Validate's per-expression result is checked
  // here.
  TRosterWizard wizard(TTolvarenNewParam{}, info.Items, catalogue.Fields(), catalogue.Tables(), 6,
                       ItemRights::Of(admin));
  // Each case pairs an expression with the exact message Validate returns, an empty message
  // meaning accepted.
  const struct {
    const char* expr;
    const char* message;
  } cases[] = {
      {"  ", "表达式不能为空"},
      {"[学历.学历", "语法错误"},
      {"[学历.学历] + [人员基本情况.姓名]", "只能处理同一指标集的指标"},
      {"[学历.学历] + [学历.毕业时间]", ""},
      {"'abc'", ""},  // no reference: only compiled
      {"[人员基本情况.性别]", ""},
  };
  wizard.Choose({"A0101"});
  const auto validate = [&](const char* expr) {
    THistoryChoice choice;
    choice.Expr = expr;
    return wizard.Validate(0, choice);
  };
  for (const auto& c : cases) EXPECT_EQ(validate(c.expr), c.message) << c.expr;
  // An unknown item: the translator's message.
  EXPECT_NE(validate("[学历.没有]"), "");
  // History settings are offered only for the 学历 reference among these: not for the person set,
  // the unit set, or a literal.
  EXPECT_FALSE(wizard.HistoryEnabled("[人员基本情况.姓名]"));
  EXPECT_FALSE(wizard.HistoryEnabled("[单位基本情况.单位名称]"));
  EXPECT_FALSE(wizard.HistoryEnabled("'abc'"));
  EXPECT_TRUE(wizard.HistoryEnabled("[学历.学历]"));
  EXPECT_EQ(TRosterWizard::CheckName("  "), "请输入花名册名称!");
  EXPECT_EQ(TRosterWizard::CheckName("名册"), "");
  // The name column's limit, counted in code page 936 bytes after trimming.
  std::string longest;
  for (int i = 0; i < 50; ++i) longest += "名";
  EXPECT_EQ(TRosterWizard::CheckName(" " + longest + " "), "");
  EXPECT_EQ(TRosterWizard::CheckName(longest + "x"),
            "花名册名称太长，不能超过 100 个字节（50 个汉字）");
  EXPECT_EQ(TRosterWizard::CheckName(std::string(101, 'a')),
            "花名册名称太长，不能超过 100 个字节（50 个汉字）");
}

TEST_F(RosterWizardTest, ANewRosterGetsItsColumnsAtTheDataRowWithCaptions) {
  // Cancel changes nothing.
  EXPECT_FALSE(LaunchRosterWizard(info, catalogue.Fields(), catalogue.Tables(),
                                  ItemRights::Of(admin), [](TRosterWizard& wizard) {
                                    wizard.Choose({"A0101"});
                                    return false;
                                  }));
  EXPECT_TRUE(info.Items.Empty());
  EXPECT_FALSE(info.Modified);

  ASSERT_TRUE(LaunchRosterWizard(info, catalogue.Fields(), catalogue.Tables(),
                                 ItemRights::Of(admin), [](TRosterWizard& wizard) {
                                   // MoveUp({2}) turns [A0101, A0405, A0107] into [A0101, A0107,
                                   // A0405], so A0405 is index 2 when its choice is saved.
                                   wizard.Choose({"A0101", "A0405", "A0107"});
                                   wizard.MoveUp({2});
                                   THistoryChoice choice = wizard.Load(2);
                                   choice.HisIndex = 4;
                                   choice.From = 2;
                                   choice.To = 3;
                                   wizard.Save(2, choice);
                                   wizard.Working().Name = "学历名册";
                                   wizard.Working().IsPublic = false;
                                   wizard.Working().SortFieldIDs = {"A0101"};
                                   wizard.Working().SortWays = {"ASC"};
                                   return true;
                                 }));
  // All three chosen items become field definitions (kind 0) on data row 6, in columns 1 to 3 in
  // list order.
  EXPECT_EQ(Definitions(), (List{"6,1 0 " + MemoryItemToText(*info.Items.Find(6, 1)),
                                 "6,2 0 " + MemoryItemToText(*info.Items.Find(6, 2)),
                                 "6,3 0 " + MemoryItemToText(*info.Items.Find(6, 3))}));
  EXPECT_EQ(static_cast<TMCConditionItem*>(info.Items.Find(6, 2))->FieldExpr,
            "[人员基本情况.性别]");
  const auto* education = static_cast<TMCConditionItem*>(info.Items.Find(6, 3));
  EXPECT_EQ(education->FieldExpr, "[学历.学历]");
  // History choice 4 with From 2 and To 3 is stored as kHisFirstFromNToN, with From in HisPosValue
  // and To in HisPosValue2.
  EXPECT_EQ(education->HisType, kHisFirstFromNToN);
  EXPECT_EQ(education->HisPosValue, 2);
  EXPECT_EQ(education->HisPosValue2, 3);
  // A new column is captioned with the item's name on row 4, and the data row shows the name too.
  EXPECT_EQ(sheet.Text(4, 2), "性别");
  EXPECT_EQ(sheet.Text(6, 3), "学历");
  EXPECT_EQ(info.MCName, "学历名册");
  EXPECT_FALSE(info.IsPublic);
  // DataMaxCol follows the number of wizard columns, here 3.
  EXPECT_EQ(info.DataMaxCol, 3);
  EXPECT_TRUE(info.Modified);
  List ids, ways;
  ReadSortFields(info.SortFields, ids, ways);
  EXPECT_EQ(ids, List{"A0101"});
  EXPECT_EQ(ways, List{"ASC"});
  // A stored text whose row count is damaged is refused, not read row by row into memory.
  EXPECT_THROW(ReadSortFields("<~condrowcount=~2000000000~>", ids, ways), ConditionError);
}

TEST_F(RosterWizardTest, ModifyReplacesOnlyTheFieldDefinitionsOfTheDataRow) {
  // A non-zero MCID marks the roster as stored, which makes WizardParamFor produce the modify
  // caption and carry name and sort fields.
  info.MCID = 9;
  info.MCName = "旧名册";
  info.IsPublic = true;
  info.SortFields = SortFieldsText({"A0405"}, {"DESC"});
  const auto define = [&](std::unique_ptr<TMCMemoryItem> item, int row, int col) {
    item->Row = row;
    item->Col = col;
    info.Items.Add(std::move(item));
  };
  auto field = [](const std::string& expr, const std::string& condition = "") {
    auto item = std::make_unique<TMCConditionItem>();
    item->FieldExpr = expr;
    item->HisType = kHisLastN;
    item->HisPosValue = 1;
    item->HisCondition = condition;
    return item;
  };
  auto formula = std::make_unique<TMCCalcExprItem>();
  formula->CalcExpr = "[人员基本情况.姓名]";
  auto total = std::make_unique<TMCTotalItem>();
  total->TotalType = 4;
  auto param = std::make_unique<TMCParamItem>();
  param->ParamString = "[序号]";
  // Data row 6 holds fields in columns 1 and 3 and a formula in column 2; the rows 8, 2 and 4 hold
  // a total, a parameter and a field that the wizard must not touch.
  define(field("[学历.学历]", "cond"), 6, 3);
  define(std::move(formula), 6, 2);
  define(field("[人员基本情况.姓名]"), 6, 1);
  define(std::move(total), 8, 2);
  define(std::move(param), 2, 1);
  define(field("[学历.毕业时间]"), 4, 1);  // not the data row: not the wizard's
  const List before = Definitions();

  TTolvarenNewParam wizardParam = WizardParamFor(info, catalogue.Fields());
  EXPECT_EQ(wizardParam.Caption, " 高级花名册修改向导");
  EXPECT_EQ(wizardParam.Name, "旧名册");
  EXPECT_EQ(wizardParam.SortFieldIDs, List{"A0405"});
  {
    // The data row's field definitions in column order are the chosen items; cancelling (the
    // wizard going away without Commit) changes nothing.
    TRosterWizard wizard(wizardParam, info.Items, catalogue.Fields(), catalogue.Tables(), 6,
                         ItemRights::Of(admin));
    // Only field definitions of the data row are listed, by column: column 1's name, then column
    // 3's 学历; the formula in column 2 is skipped.
    EXPECT_EQ(Lines(wizard),
              (List{"A0101 姓名|A0101|[人员基本情况.姓名]", "A0405 学历|A0405|[学历.学历]"}));
    // The stored HisCondition becomes the entry's Condition.
    EXPECT_EQ(wizard.Load(1).Condition, "cond");
    // The wizard is destroyed without Commit, so this removal must not reach info.Items.
    wizard.Remove({0});
  }
  EXPECT_EQ(Definitions(), before);

  TRosterWizard wizard(wizardParam, info.Items, catalogue.Fields(), catalogue.Tables(), 6,
                       ItemRights::Of(admin));
  wizard.Remove({0});
  wizard.Choose({"A0111"});
  // After the removal the list is [A0405, A0111]; A0405 takes column 1, and A0111 skips column 2,
  // still held by the formula, and lands in 3.
  const std::vector<int> columns = wizard.Commit();
  // The formula keeps column 2: the second item passes over it.
  EXPECT_EQ(columns, (std::vector<int>{1, 3}));
  // ApplyWizardResult is what writes the committed columns, emptied columns and kept columns back
  // into info and the sheet.
  ApplyWizardResult(info, wizard.Working(), columns, wizard.EmptiedColumns(), wizard.KeptColumns());
  EXPECT_EQ(static_cast<TMCConditionItem*>(info.Items.Find(6, 1))->FieldExpr, "[学历.学历]");
  // The moved definition brings its history condition from column 3 to column 1.
  EXPECT_EQ(static_cast<TMCConditionItem*>(info.Items.Find(6, 1))->HisCondition, "cond");
  EXPECT_EQ(static_cast<TMCConditionItem*>(info.Items.Find(6, 3))->FieldExpr,
            "[人员基本情况.出生日期]");
  // Memory types 1, 2 and 3 are the formula, total and parameter definitions; all keep their
  // cells.
  EXPECT_EQ(info.Items.Find(6, 2)->MemoryType(), 1);
  EXPECT_EQ(info.Items.Find(8, 2)->MemoryType(), 2);
  EXPECT_EQ(info.Items.Find(2, 1)->MemoryType(), 3);
  EXPECT_EQ(static_cast<TMCConditionItem*>(info.Items.Find(4, 1))->FieldExpr, "[学历.毕业时间]");
  // Six definitions remain: the name field left column 1 and A0111 filled column 3, so the count
  // is unchanged.
  EXPECT_EQ(info.Items.Count(), 6u);
  // The sort fields came into the param, but the modify pass does not rewrite them.
  EXPECT_EQ(info.SortFields, SortFieldsText({"A0405"}, {"DESC"}));  // the sort fields stay
  EXPECT_EQ(sheet.Text(6, 3), "出生日期");
}

// Removed items leave no caption or data-row text behind: the fill would copy it as a literal.
TEST_F(RosterWizardTest, ModifyClearsTheTextsOfTheColumnsItEmpties) {
  // ASSERT_TRUE inside a lambda only leaves the lambda on failure, and the callback returning true
  // accepts the wizard, as OK would.
  const auto launch = [&](const std::function<void(TRosterWizard&)>& edit) {
    ASSERT_TRUE(LaunchRosterWizard(info, catalogue.Fields(), catalogue.Tables(),
                                   ItemRights::Of(admin), [&](TRosterWizard& wizard) {
                                     edit(wizard);
                                     return true;
                                   }));
  };
  // A first pass creates four columns, then MCID 9 turns the later passes into modifications.
  launch([](TRosterWizard& wizard) { wizard.Choose({"A0101", "A0107", "A0405", "A0111"}); });
  info.MCID = 9;                // stored: the wizard modifies
  sheet.SetText(4, 5, "备注");  // not the wizard's column
  auto total = std::make_unique<TMCTotalItem>();
  total->Row = 4;
  total->Col = 4;
  info.Items.Add(std::move(total));
  sheet.SetText(4, 4, "合计");

  // Removing indexes 0 and 2 leaves [A0107, A0111] in columns 1 and 2; columns 3 and 4 are
  // emptied, yet (4,4) keeps 合计, the cell holding a total item, and column 5 is never the
  // wizard's.
  launch([](TRosterWizard& wizard) { wizard.Remove({0, 2}); });
  List row4, row6;
  for (int col = 1; col <= 5; ++col) {
    row4.push_back(sheet.Text(4, col));
    row6.push_back(sheet.Text(6, col));
  }
  EXPECT_EQ(row4, (List{"性别", "出生日期", "", "合计", "备注"}));
  EXPECT_EQ(row6, (List{"性别", "出生日期", "", "", ""}));
  EXPECT_EQ(info.DataMaxCol, 2);
  EXPECT_FALSE(info.Items.Find(6, 3));

  // Emptying every wizard column clears captions and data-row texts alike, while the total
  // definition at (4,4) stays.
  launch([](TRosterWizard& wizard) { wizard.Remove({0, 1}); });
  EXPECT_EQ(sheet.Text(4, 1), "");
  EXPECT_EQ(sheet.Text(6, 2), "");
  EXPECT_TRUE(info.Items.Find(4, 4));
}

// The captions of columns whose item stays are the user's: several columns may show one item
// under captions of their own. A column that gets another item is captioned with its name.
TEST_F(RosterWizardTest, ModifyKeepsTheCaptionsOfColumnsWhoseItemStays) {
  // Columns 1 and 2 show the same item with different history types and captions, so one item can
  // own several columns.
  const char* exprs[] = {"[学历.学历]", "[学历.学历]", "[人员基本情况.姓名]"};
  const char* captions[] = {"最高学历", "第一学历", "名字"};
  for (int col = 1; col <= 3; ++col) {
    auto item = std::make_unique<TMCConditionItem>();
    item->Row = 6;
    item->Col = col;
    item->FieldExpr = exprs[col - 1];
    item->HisType = col == 1 ? kHisLastN : kHisFirstN;
    item->HisPosValue = 1;
    info.Items.Add(std::move(item));
    sheet.SetText(4, col, captions[col - 1]);
    sheet.SetText(6, col, "值" + std::to_string(col));
  }
  info.MCID = 9;
  const auto launch = [&](const std::function<void(TRosterWizard&)>& edit) {
    ASSERT_TRUE(LaunchRosterWizard(info, catalogue.Fields(), catalogue.Tables(),
                                   ItemRights::Of(admin), [&](TRosterWizard& wizard) {
                                     edit(wizard);
                                     return true;
                                   }));
  };
  const auto texts = [&](int row) {
    List line;
    for (int col = 1; col <= 3; ++col) line.push_back(sheet.Text(row, col));
    return line;
  };
  // An unchanged pass keeps both the user's captions and the data-row texts.
  launch([](TRosterWizard&) {});
  EXPECT_EQ(texts(4), (List{"最高学历", "第一学历", "名字"}));
  EXPECT_EQ(texts(6), (List{"值1", "值2", "值3"}));

  // MoveUp({2}) gives [学历, 姓名, 学历]: column 1 keeps its item and texts, while columns 2 and 3 get
  // other items and are recaptioned with their names on both rows.
  launch([](TRosterWizard& wizard) { wizard.MoveUp({2}); });
  EXPECT_EQ(texts(4), (List{"最高学历", "姓名", "学历"}));
  EXPECT_EQ(texts(6), (List{"值1", "姓名", "学历"}));
  EXPECT_EQ(static_cast<TMCConditionItem*>(info.Items.Find(6, 3))->FieldExpr, "[学历.学历]");
}

TEST_F(RosterWizardTest, TheIniSwitchOfTheModifyWizard) {
  // In a fresh home folder the switch reads as off until it is written.
  EXPECT_FALSE(ModifyWizardWanted());
  WriteModifyWizard(true);
  EXPECT_TRUE(ModifyWizardWanted());
  WriteModifyWizard(false);
  EXPECT_FALSE(ModifyWizardWanted());
}

// Over the demo database: a pass through the modify wizard that changes nothing, then a save,
// stores every sample roster as it was, row, layout workbook and definitions.
class ModifyWizardDemoTest : public testing::FillDemoFixture {
 protected:
  // Every stored value of the roster, blobs by size and content hash.
  List Stored(int mcid) {
    // The roster row comes first, then its definitions ordered by Row and Col, so the list is
    // stable between reads.
    List values;
    const std::string id = std::to_string(mcid);
    for (const auto& result :
         {Query("SELECT * FROM Pub_MCExInfo WHERE MCID = " + id),
          Query("SELECT * FROM Pub_MCEXCondition WHERE MCID = " + id + " ORDER BY Row, Col")}) {
      for (const auto& row : result.rows)
        for (const auto& value : row) {
          // Nulls become "<null>", kept apart from empty text; blobs such as the layout workbook
          // are compared by size and hash of their bytes.
          if (!value.IsBlob()) {
            values.push_back(value.IsNull() ? "<null>" : value.AsText());
            continue;
          }
          const db::Blob blob = value.AsBlob();
          values.push_back(
              "blob " + std::to_string(blob.size()) + " " +
              std::to_string(std::hash<std::string>()(std::string(blob.begin(), blob.end()))));
        }
    }
    return values;
  }
};

TEST_F(ModifyWizardDemoTest, ANoChangePassStoresEverySampleRosterAsItWas) {
  TRosterCatalogue catalogue;
  // SCOPED_TRACE names the sample in any failure from this iteration.
  for (const SampleRoster& sample : SampleRosters()) {
    SCOPED_TRACE(sample.name);
    const int id = RosterID(sample.name);
    const List before = Stored(id);
    // A non-empty list proves the sample roster exists in the demo database before it is compared.
    ASSERT_FALSE(before.empty());
    TF1Book6 sheet;
    TMCExInfo info(&sheet);
    ASSERT_TRUE(info.LoadRosterInfo(id));
    // Operator rights, not admin, so the items the operator may not use have to survive the pass
    // unchanged.
    ASSERT_TRUE(LaunchRosterWizard(info, catalogue.Fields(), catalogue.Tables(),
                                   ItemRights::OfOperator(), [](TRosterWizard& wizard) {
                                     EXPECT_GT(wizard.Count(), 0);
                                     return true;
                                   }));
    ASSERT_TRUE(SaveExistingRoster(info));
    // Equality of every value, blobs included, shows that a no-change pass and save rewrites the
    // roster byte for byte.
    EXPECT_EQ(Stored(id), before);
  }
}

}  // namespace
}  // namespace tolvaren
