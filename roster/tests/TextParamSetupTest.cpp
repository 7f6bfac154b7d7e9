/*
 * Tests how a parameter name is checked, what closing the parameter setup dialog writes to
 * Pub_MCExParam, and how rosters are listed and deleted. CheckParamEdit takes an edit record and
 * the typed name and returns the first refusal message, or an empty string when the name is
 * accepted. TParamSetupModel works on a list filled by LoadTextParams, collects adds,
 * modifications and deletions, and writes them only at Close, asking the user when another window
 * changed the same parameter. The fixtures' connection_ records every statement and can be told to
 * fail the k-th one, which is how the order of statements and the rollback on failure are checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/session/DMConn.h"
#include "roster/params/RosterDeletion.h"
#include "roster/params/TextParamSetup.h"
#include "roster/tests/RosterTestDb.h"

namespace tolvaren {
namespace {

// Each case gives the message CheckParamEdit returns; an empty message means the name is accepted.
TEST(ParamEditCheck, RefusesInTheDialogsOrder) {
  // Only these two exact spellings count as existing, so the rename from "unit" to "UNIT" below is
  // found by the lookup even though it is the row being renamed.
  const auto exists = [](const std::string& name) { return name == "单位" || name == "UNIT"; };
  // The last case is 25 bytes of 'x' plus 13 Chinese characters of 3 UTF-8 bytes each, 25 + 39 =
  // 64 bytes, over the 50 byte limit; 50 'x' is exactly at it and passes.
  struct Case {
    bool isAdd;
    std::string before;
    std::string name;
    std::string message;
  } cases[] = {
      {true, "", "", "名称不能为空"},
      {true, "", "   ", "名称不能为空格"},
      {true, "", "单位", "该名称存在了"},
      {true, "", "部门", ""},
      {false, "单位", "单位", ""},  // unchanged name
      // A rename only in letter case meets the row itself.
      {false, "unit", "UNIT", "该名称存在了"},
      {false, "单位", "部门", ""},
      {true, "", "a[b", "名称不能包含“[”或“]”"},
      {true, "", "ab]", "名称不能包含“[”或“]”"},
      {true, "", std::string(50, 'x'), ""},
      {true, "", std::string(25, 'x') + "一二三四五六七八九十一二三", "名称不能超过50个字节"},
  };
  for (const Case& c : cases) {
    // PName holds the name before the edit, which is empty for an add, and NameExists is the
    // lookup the check consults.
    TParamEditRecord record;
    record.IsAdd = c.isAdd;
    record.PName = c.before;
    record.NameExists = exists;
    EXPECT_EQ(CheckParamEdit(record, c.name), c.message) << c.name;
  }
}

// Database fixture providing DMConn, the recording connection_ and the headless ui_.
class TextParamSetupTest : public testing::RosterDbTest {
 protected:
  // Inserts one parameter row whose value is "v-" plus its name, with a fixed description; order
  // becomes DispOrder.
  void Store(const std::string& owner, const std::string& name, int order) {
    DMConn().Connection().Execute(
        "INSERT INTO Pub_MCExParam (OwnerUser, PName, PValue, PDescript, DispOrder) VALUES "
        "(:O, :N, :V, 'd', :D)",
        {db::DbValue(owner), db::DbValue(name), db::DbValue("v-" + name), db::DbValue(order)});
  }
  // First column of every result row, as text.
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> texts;
    for (const auto& row : db::QueryAll(DMConn().Connection(), sql).rows)
      texts.push_back(row[0].AsText());
    return texts;
  }
  // Every stored parameter as "owner|name|value|order", sorted by owner and then DispOrder so the
  // lists compare the same each run.
  std::vector<std::string> StoredParams() {
    std::vector<std::string> texts;
    for (const auto& row :
         db::QueryAll(DMConn().Connection(),
                      "SELECT OwnerUser, PName, PValue, DispOrder FROM Pub_MCExParam ORDER BY "
                      "OwnerUser, DispOrder")
             .rows)
      texts.push_back(row[0].AsText() + "|" + row[1].AsText() + "|" + row[2].AsText() + "|" +
                      row[3].AsText());
    return texts;
  }
};

TEST_F(TextParamSetupTest, ClosingStoresOnlyWhatTheDialogChanged) {
  // The apostrophe in the owner makes every statement quote its values; the row of "other" must
  // never be touched.
  Store("o'neil", "单位", 7);
  Store("o'neil", "序号", 8);  // merges into the built-in entry and is never written
  Store("o'neil", "日期", 9);
  Store("other", "单位", 1);
  TMCTextParamList list;
  LoadTextParams(list, "o'neil");
  // Three entries: the built-in 序号, which takes over the stored 序号 row, then 单位 and 日期; the row of
  // "other" is not loaded.
  ASSERT_EQ(list.Count(), 3u);

  TParamSetupModel model(list);
  // An index of -1 stands for no selection; index 0 is the built-in entry, which can be neither
  // modified nor deleted.
  EXPECT_EQ(model.CheckModify(-1), "请选择需要修改的参数");
  EXPECT_EQ(model.CheckModify(0), "序号 是系统参数，不能修改");
  EXPECT_EQ(model.CheckDelete(-1), "请选择需要删除的参数");
  EXPECT_EQ(model.CheckDelete(0), "序号 是系统参数，不能删除");
  EXPECT_EQ(model.CheckModify(1), "");

  // Unchanged: nothing is written.
  const std::vector<std::string> before = StoredParams();
  // Recording starts here with no statement set to fail, so the log below holds only what Close
  // sends.
  connection_->FailAt(0);
  ASSERT_EQ(model.Close(list, "o'neil"), TParamSetupModel::CloseResult::Stored);
  EXPECT_EQ(StoredParams(), before);
  // No statement naming the table with an opening parenthesis, such as an INSERT with a column
  // list, went out.
  for (const std::string& sql : connection_->Log())
    EXPECT_EQ(sql.find("Pub_MCExParam ("), std::string::npos) << sql;

  // The new record's lookup sees the names already in the model, so 日期 is refused.
  TParamEditRecord added = model.NewRecord();
  EXPECT_EQ(CheckParamEdit(added, "日期"), "该名称存在了");
  added.PName = "标题";
  added.PValue = "工资表";
  // The added entry lands at index 3, after 序号, 单位 and 日期.
  EXPECT_EQ(model.Add(added), 3);
  TParamEditRecord changed = model.ModifyRecord(1);
  EXPECT_EQ(CheckParamEdit(changed, "单位"), "");
  changed.PValue = "总部";
  model.Modify(1, changed);
  // Index 2 is 日期.
  model.Delete(2);
  ASSERT_EQ(model.Close(list, "o'neil"), TParamSetupModel::CloseResult::Stored);
  // 日期 is gone and 标题 took its place at the end.
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list[0]->PName, "序号");
  EXPECT_EQ(list[2]->PName, "标题");
  // 序号 keeps its stored value because it is never written; 标题 gets DispOrder 9, the next after the
  // kept orders 7 and 8.
  EXPECT_EQ(StoredParams(),
            (std::vector<std::string>{"o'neil|单位|总部|7", "o'neil|序号|v-序号|8",
                                      "o'neil|标题|工资表|9", "other|单位|v-单位|1"}));
  // Neither a message nor a question was shown.
  EXPECT_TRUE(ui_->Events().empty());
}

// What another window stored since the dialog read the list stays: changes to other parameters
// without a word, a change to a parameter this dialog changed too only as the user answers.
TEST_F(TextParamSetupTest, WhatAnotherWindowStoredMeanwhileIsNotUndoneUnasked) {
  Store("u", "单位名称", 2);
  Store("u", "日期", 3);
  TMCTextParamList list;
  LoadTextParams(list, "u");
  {
    TParamSetupModel model(list);
    // Index 1 is 单位名称, after the built-in entry at 0.
    TParamEditRecord mine = model.ModifyRecord(1);
    mine.PValue = "分公司";
    model.Modify(1, mine);
    // Meanwhile another window adds 审核人 and changes 日期, neither of which this dialog touched, so
    // both stay without a question.
    Store("u", "审核人", 4);
    DMConn().Connection().Execute("UPDATE Pub_MCExParam SET PValue = 'x' WHERE PName = '日期'");
    ASSERT_EQ(model.Close(list, "u"), TParamSetupModel::CloseResult::Stored);
    EXPECT_TRUE(ui_->Events().empty());
    EXPECT_EQ(StoredParams(), (std::vector<std::string>{"u|单位名称|分公司|2", "u|日期|x|3",
                                                        "u|审核人|v-审核人|4"}));
    // Close reloads the list, so the row the other window added now shows as entry 3.
    ASSERT_EQ(list.Count(), 4u);
    EXPECT_EQ(list[3]->PName, "审核人");
  }
  // The answer to the conflict question decides the outcome: Cancel keeps the dialog open and
  // stores nothing, No keeps the other window's value, Yes writes this dialog's value.
  const struct Case {
    Answer answer;
    TParamSetupModel::CloseResult result;
    const char* stored;
  } cases[] = {
      {Answer::Cancel, TParamSetupModel::CloseResult::Cancelled, "theirs"},
      {Answer::No, TParamSetupModel::CloseResult::Stored, "theirs"},
      {Answer::Yes, TParamSetupModel::CloseResult::Stored, "mine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    // Each round starts from the same rows: 审核人 present again and 单位名称 back to the value the first
    // block stored.
    DMConn().Connection().Execute("DELETE FROM Pub_MCExParam WHERE PName = '审核人'");
    Store("u", "审核人", 4);
    DMConn().Connection().Execute(
        "UPDATE Pub_MCExParam SET PValue = '分公司' WHERE PName = '单位名称'");
    LoadTextParams(list, "u");
    TParamSetupModel model(list);
    TParamEditRecord mine = model.ModifyRecord(1);
    mine.PValue = "mine";
    model.Modify(1, mine);
    model.Delete(3);  // 审核人, which nobody else touched
    // The other window changes the same parameter after this dialog read it, which is what raises
    // the question.
    DMConn().Connection().Execute(
        "UPDATE Pub_MCExParam SET PValue = 'theirs' WHERE PName = '单位名称'");
    ui_->Clear();
    // The one scripted answer is consumed by the single question Close asks.
    ui_->ScriptYesNoCancel({c.answer});
    EXPECT_EQ(model.Close(list, "u"), c.result);
    ASSERT_EQ(ui_->Events().size(), 1u);
    // The question names the parameter both sides changed.
    EXPECT_NE(ui_->Events()[0].text.find("改动了：单位名称。"), std::string::npos)
        << ui_->Events()[0].text;
    EXPECT_EQ(Rows("SELECT PValue FROM Pub_MCExParam WHERE PName = '单位名称'"),
              std::vector<std::string>{c.stored});
    // Taking theirs drops this dialog's other changes too; cancel stores nothing yet.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Pub_MCExParam WHERE PName = '审核人'"),
              std::vector<std::string>{c.answer == Answer::Yes ? "0" : "1"});
  }
}

TEST_F(TextParamSetupTest, AFailedStoreLeavesTheStoredRowsAsTheyWere) {
  Store("tester", "单位", 2);
  Store("tester", "日期", 3);
  const std::vector<std::string> before = StoredParams();
  // Every statement of the store in turn fails: the rows stay as they were each time.
  bool stored = false;
  // k chooses which statement of Close fails; the loop ends at the first k where nothing is left
  // to fail and the store succeeds, with 20 as an upper bound.
  for (int k = 1; !stored && k < 20; ++k) {
    SCOPED_TRACE(k);
    TMCTextParamList list;
    // Each round reloads the list and repeats the edits, since a failed Close must leave the rows
    // as they were before.
    LoadTextParams(list, "tester");
    TParamSetupModel model(list);
    // Deleting 单位 moves 日期 to index 1, which the modification below changes.
    model.Delete(1);
    TParamEditRecord changed = model.ModifyRecord(1);
    changed.PValue = "新";
    model.Modify(1, changed);
    TParamEditRecord added = model.NewRecord();
    added.PName = "标题";
    model.Add(added);
    ui_->Clear();
    connection_->FailAt(k);
    const auto result = model.Close(list, "tester");
    // Failures are switched off again so the checks below read the table normally.
    connection_->FailAt(0);
    stored = result == TParamSetupModel::CloseResult::Stored;
    if (stored) break;
    EXPECT_EQ(result, TParamSetupModel::CloseResult::Failed);
    // A failed store reports exactly one message.
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"保存失败"}));
    EXPECT_EQ(StoredParams(), before);
  }
  ASSERT_TRUE(stored);
  // The added 标题 has an empty value and order 4, the next after the kept 3.
  EXPECT_EQ(StoredParams(), (std::vector<std::string>{"tester|日期|新|3", "tester|标题||4"}));
}

// Fixture that writes rosters straight into Pub_MCExInfo and Pub_MCEXCondition.
class RosterDeletionTest : public testing::RosterDbTest {
 protected:
  // Each roster gets MCOrder equal to its MCID, the name "名册" plus the number, and one condition
  // row at row 6, column 1.
  void AddRoster(int mcid, const std::string& owner, int isPublic) {
    auto& c = DMConn().Connection();
    c.Execute(
        "INSERT INTO Pub_MCExInfo (OwnerUser, MCID, MCOrder, MCName, IsPublic, ClsID) VALUES "
        "(:O, :M, :M, :N, :P, '01')",
        {db::DbValue(owner), db::DbValue(mcid), db::DbValue("名册" + std::to_string(mcid)),
         db::DbValue(isPublic)});
    c.Execute(
        "INSERT INTO Pub_MCEXCondition (MCID, Row, Col, ExprType, Condition) VALUES (:M, 6, "
        "1, 0, 'x')",
        {db::DbValue(mcid)});
  }
  std::vector<int> Ids(const TRosterDeletion& deletion) {
    std::vector<int> ids;
    for (const auto& entry : deletion.Entries()) ids.push_back(entry.MCID);
    return ids;
  }
  int Stored(const std::string& table) {
    return DMConn().GetSQLInteger("SELECT COUNT(*) FROM " + table);
  }
};

TEST_F(RosterDeletionTest, ListsWhatTheMainListShowsAndDeletesConditionsFirst) {
  AddRoster(1, "tester", 0);
  AddRoster(2, "other", 1);
  AddRoster(3, "other", 0);
  AddRoster(4, "tester", 1);
  // Roster 5 belongs to the owner the PX mode lists.
  AddRoster(5, "PXDavirEzozuzoUser", 0);
  // In the PX mode only the module's own private rosters.
  SetModuleMode(ModuleMode::PX);
  // In the PX mode even the condition "1=1" lists only roster 5.
  EXPECT_EQ(Ids(TRosterDeletion("1=1")), (std::vector<int>{5}));
  SetModuleMode(ModuleMode::Roster);
  // An OR in the host's condition reaches no private roster of another operator.
  TRosterDeletion deletion("MCID = 1 OR MCID = 3 OR MCID = 4");
  // Roster 3 matches the condition but is a private roster of "other", so only 1 and 4 are listed.
  EXPECT_EQ(Ids(deletion), (std::vector<int>{1, 4}));

  // An index of -1 asks nothing and shows the selection message, the only message checked below.
  EXPECT_FALSE(deletion.DeleteAt(-1));
  // Answers are used in order: the first question is declined, the next two accepted.
  ui_->ScriptAnswers({false, true, true});
  EXPECT_FALSE(deletion.DeleteAt(0));  // declined
  connection_->FailAt(0);
  // Recording starts here, so the log holds just this deletion's transaction, with the condition
  // rows removed before the roster row.
  EXPECT_TRUE(deletion.DeleteAt(0));
  EXPECT_EQ(connection_->Log(),
            (std::vector<std::string>{"BEGIN", "Delete From Pub_MCEXCondition Where MCID = 1",
                                      "Delete From Pub_MCEXInfo Where MCID = 1", "COMMIT"}));
  // Several deletions in one visit.
  EXPECT_TRUE(deletion.DeleteAt(0));
  EXPECT_TRUE(deletion.Entries().empty());
  EXPECT_TRUE(deletion.AnyDeleted());
  // Five rosters less the two deleted leaves three, each with its one condition row.
  EXPECT_EQ(Stored("Pub_MCExInfo"), 3);
  EXPECT_EQ(Stored("Pub_MCEXCondition"), 3);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"请选择需要删除的花名册"}));
  // Each question names the roster it deletes.
  std::vector<std::string> questions;
  // Only the questions are kept; roster 1 was asked about twice because the first answer declined.
  for (const auto& e : ui_->Events())
    if (e.kind == HeadlessUiHost::Event::Kind::Question) questions.push_back(e.text);
  const std::string first = "删除花名册“名册1”。\n此操作不可恢复，要继续吗？";
  EXPECT_EQ(questions, (std::vector<std::string>{
                           first, first, "删除花名册“名册4”。\n此操作不可恢复，要继续吗？"}));
}

TEST_F(RosterDeletionTest, AFailedDeletionIsReportedAndTheEntryStays) {
  AddRoster(1, "tester", 0);
  TRosterDeletion deletion("1=1");
  ui_->SetDefaultAnswer(true);
  connection_->FailAt(2);  // the roster row's delete
  // The second statement of the transaction, the roster row's delete, fails, so the deletion
  // reports false.
  EXPECT_FALSE(deletion.DeleteAt(0));
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"删除失败"}));
  EXPECT_EQ(Ids(deletion), (std::vector<int>{1}));
  EXPECT_FALSE(deletion.AnyDeleted());
  // The condition row deleted in the same transaction is still there, so the first statement did
  // not persist either.
  EXPECT_EQ(Stored("Pub_MCEXCondition"), 1);
}

}  // namespace
}  // namespace tolvaren
