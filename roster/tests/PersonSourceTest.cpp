#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/seams/SiblingDialogs.h"
#include "roster/session/RefreshParam.h"
#include "roster/session/RefreshPresenter.h"
#include "roster/tests/PersonTableFixture.h"

namespace tolvaren {
namespace {

using List = std::vector<std::string>;

TEST(TTolvarenRefreshParam, WritesItsStoredText) {
  TTolvarenRefreshParam param;
  param.PersonClass = {"01", "02"};
  param.Condition = "<~a=~1~>";
  param.IsOrderByPClass = param.IsVisibleOrder = param.IsAutoAdjustWidth = true;
  // List values are quoted with CRLF after each entry, flags are written as 0 or 1, and the keys
  // keep a fixed order.
  EXPECT_EQ(param.SaveToText(),
            "\"PersonClass=01\r\n02\r\n\",Condition=<~a=~1~>,IsHighSearch=0,IsOrderByPClass=1,"
            "IsVisibleOrder=1,IsSearchHis=0,IsAutoAdjustWidth=1,AutoAdjustLineHeight=0");
  // Classes the operator may not see follow the chosen ones, each once.
  param.HiddenPersonClass = {"03", "01"};
  // 01 is already among the chosen classes, so only 03 is appended. The 27 characters run through
  // the closing quote and the comma.
  EXPECT_EQ(param.SaveToText().substr(0, 27), "\"PersonClass=01\r\n02\r\n03\r\n\",");
}

TEST(TTolvarenRefreshParam, ReadsBackWhatItWrote) {
  TTolvarenRefreshParam param;
  // A quote in a class id, and a comma, quotes and CRLF in the condition, must all survive the
  // round trip.
  param.PersonClass = {"01", "0'2"};
  param.Condition = "<~value0=~a, \"b\"~>\r\n<~x=~ ~>";
  param.PersonIDs = {"00000001", "00000002"};
  param.IsHighSearch = param.IsSearchHis = true;
  TTolvarenRefreshParam read;
  // Values set before loading are not kept: PersonIDs is overwritten and HiddenPersonClass ends up
  // empty.
  read.PersonIDs = {"left", "over"};
  read.HiddenPersonClass = {"09"};
  read.LoadFromText(param.SaveToText());
  EXPECT_EQ(read.PersonClass, param.PersonClass);
  EXPECT_EQ(read.Condition, param.Condition);
  EXPECT_EQ(read.PersonIDs, param.PersonIDs);
  EXPECT_TRUE(read.IsHighSearch && read.IsSearchHis);
  EXPECT_FALSE(read.IsOrderByPClass || read.IsVisibleOrder || read.IsAutoAdjustWidth ||
               read.AutoAdjustLineHeight);
  EXPECT_TRUE(read.HiddenPersonClass.empty());
}

TEST(TTolvarenRefreshParam, MissingKeysGiveTheirDefaults) {
  TTolvarenRefreshParam param;
  param.PersonClass = {"x"};
  param.Condition = "c";
  // LF, CR and CRLF each end a list entry. Absent keys reset PersonClass and Condition to empty
  // and both fitting flags to true.
  param.LoadFromText("IsHighSearch=1,\"PersonIDs=a\nb\rc\r\n\"");
  EXPECT_TRUE(param.PersonClass.empty());
  EXPECT_EQ(param.Condition, "");
  EXPECT_EQ(param.PersonIDs, (List{"a", "b", "c"}));
  EXPECT_TRUE(param.IsHighSearch && param.IsAutoAdjustWidth && param.AutoAdjustLineHeight);
  EXPECT_FALSE(param.IsOrderByPClass || param.IsVisibleOrder || param.IsSearchHis);
}

// A window stand-in: runs its script against the presenter and answers with its result.
class ScriptedView : public TRefreshDialogView {
 public:
  explicit ScriptedView(std::function<bool(TRefreshPresenter&)> script)
      : script_(std::move(script)) {}
  // The boolean the script returns stands in for the window's OK or Cancel.
  bool Execute(TRefreshPresenter& presenter) override { return script_(presenter); }

 private:
  std::function<bool(TRefreshPresenter&)> script_;
};

class RecordingSiblings : public HeadlessSiblingDialogs {
 public:
  std::string statement;
  std::string chosen;
  // Records the statement and the already-chosen text, then lets the headless base give the answer
  // the test preset.
  std::string ChoosePersons(const std::string& listStatement, const std::string& already) override {
    statement = listStatement;
    chosen = already;
    return HeadlessSiblingDialogs::ChoosePersons(listStatement, already);
  }
};

class PersonSourceTest : public DemoPersonFixture {
 protected:
  PersonSourceTest() : DemoPersonFixture(40) {}
  void SetUp() override {
    DemoPersonFixture::SetUp();
    siblings_ = std::make_shared<RecordingSiblings>();
    // The previous dialogs are kept so that TearDown can restore them, and later tests do not
    // inherit this recorder.
    previousSiblings_ = SetCurrentSiblingDialogs(siblings_);
  }
  void TearDown() override {
    SetCurrentSiblingDialogs(previousSiblings_);
    DemoPersonFixture::TearDown();
  }

  void StoreSource(const std::string& text) {
    // The row uses MCID 7, the value each test puts in param.MCID to reach it.
    db_->Execute("INSERT INTO Pub_MCExInfo (MCID, MCName, PersonSource) VALUES (7, 'r', :S)",
                 {db::DbValue(text)});
  }
  std::string StoredSource() {
    // at(0) throws when the row is missing, so a dropped or absent row fails loudly.
    return Rows("SELECT PersonSource FROM Pub_MCExInfo WHERE MCID = 7").at(0);
  }
  void AsDemoOperator() { ASSERT_TRUE(LoadPrivilege(*db_, "demo")); }
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& m : host_->Messages()) texts.push_back(m.caption + ":" + m.text);
    return texts;
  }
  static List CheckedIds(const TRefreshPresenter& presenter) {
    List ids;
    for (const auto& row : presenter.Classes())
      if (row.Checked) ids.push_back(row.PClassID);
    return ids;
  }

  std::shared_ptr<RecordingSiblings> siblings_;
  std::shared_ptr<SiblingDialogs> previousSiblings_;
};

// The demo operator may see classes 01 and 02 only. The parameter fills with 01, while the stored
// text still lists 03 after the form saves.
TEST_F(PersonSourceTest, SharedRosterKeepsClassesTheOperatorCannotSee) {
  AsDemoOperator();
  StoreSource("\"PersonClass=01\r\n03\r\n\"");
  TTolvarenRefreshParam param;
  param.MCID = 7;
  ASSERT_TRUE(ShowRefreshForm(param, true, nullptr));
  EXPECT_EQ(param.PersonClass, (List{"01"}));  // what this operator fills with
  TTolvarenRefreshParam stored;
  stored.LoadFromText(StoredSource());
  EXPECT_EQ(stored.PersonClass, (List{"01", "03"}));
  EXPECT_TRUE(Messages().empty());
  // A depth of 0 means every busy mark taken during the form was released.
  EXPECT_EQ(host_->BusyDepth(), 0);
}

TEST_F(PersonSourceTest, AutomaticOkWithoutAVisibleClassSaysSoAndFails) {
  AsDemoOperator();
  const std::string source = "\"PersonClass=03\r\n\"";
  StoreSource(source);
  TTolvarenRefreshParam param;
  param.MCID = 7;
  // The only stored class, 03, is hidden from this operator, so no visible class is checked and
  // the automatic OK fails with a message while the stored text is left unchanged.
  EXPECT_FALSE(ShowRefreshForm(param, true, nullptr));
  EXPECT_EQ(Messages(), (List{"提示:请选择人员库"}));
  EXPECT_EQ(StoredSource(), source);

  // The window keeps the dialog open on the same check and may be cancelled.
  host_->Clear();
  ScriptedView view([](TRefreshPresenter& p) {
    // Only the operator's classes 01 and 02 are listed, and neither is checked.
    EXPECT_EQ(p.Classes().size(), 2u);
    EXPECT_TRUE(CheckedIds(p).empty());
    EXPECT_FALSE(p.ClickOK());
    return false;
  });
  EXPECT_FALSE(ShowRefreshForm(param, view));
  EXPECT_EQ(Messages(), (List{"提示:请选择人员库"}));
  EXPECT_EQ(StoredSource(), source);
}

TEST_F(PersonSourceTest, OkStoresOnlyWhatChanged) {
  // All four box flags off and nothing touched: OK writes nothing.
  const std::string quiet = "PersonClass=02,IsAutoAdjustWidth=0,AutoAdjustLineHeight=0";
  StoreSource(quiet);
  TTolvarenRefreshParam param;
  param.MCID = 7;
  ASSERT_TRUE(ShowRefreshForm(param, true, nullptr));
  EXPECT_EQ(param.PersonClass, (List{"02"}));
  EXPECT_FALSE(param.Changed);
  EXPECT_EQ(StoredSource(), quiet);

  // The two fitting flags default to on, and loading a checked box counts as a change.
  db_->Execute("UPDATE Pub_MCExInfo SET PersonSource = 'PersonClass=02'");
  ASSERT_TRUE(ShowRefreshForm(param, true, nullptr));
  EXPECT_TRUE(param.Changed);
  EXPECT_EQ(StoredSource(),
            "\"PersonClass=02\r\n\",IsHighSearch=0,IsOrderByPClass=0,IsVisibleOrder=0,"
            "IsSearchHis=0,IsAutoAdjustWidth=1,AutoAdjustLineHeight=1");

  // Cancelling never writes, whatever was touched.
  db_->Execute("UPDATE Pub_MCExInfo SET PersonSource = NULL");
  ScriptedView cancel([](TRefreshPresenter& p) {
    p.CheckAllClasses();
    p.ClickAutoAdjustWidth(false);
    return false;
  });
  // Checking all classes and clearing the width box have no effect when the script cancels; the
  // column stays as the UPDATE left it.
  EXPECT_FALSE(ShowRefreshForm(param, cancel));
  EXPECT_EQ(Rows("SELECT PersonSource FROM Pub_MCExInfo"), (List{"-"}));
}

TEST_F(PersonSourceTest, LoadingSetsTheListAndTheBoxes) {
  // No such roster: the parameter keeps its own values; no class: the first is checked.
  TTolvarenRefreshParam param;
  param.Condition = "c";
  param.IsOrderByPClass = true;
  ScriptedView view([&](TRefreshPresenter& p) {
    EXPECT_EQ(CheckedIds(p), (List{"01"}));
    EXPECT_EQ(p.Classes().size(), 3u);
    EXPECT_EQ(p.Classes()[1].PClassName, "离退休人员");
    EXPECT_TRUE(p.OrderByPClassChecked());
    EXPECT_FALSE(p.OrderByPClassVisible());
    EXPECT_FALSE(p.AutoAdjustWidthChecked());
    EXPECT_EQ(p.SearchLabel(), "已定义查询条件");
    EXPECT_EQ(p.ChooseLabel(), "");
    return p.ClickOK();
  });
  EXPECT_TRUE(ShowRefreshForm(param, view));
  EXPECT_EQ(param.Condition, "c");
  EXPECT_TRUE(param.Changed);

  // A stored script keeps its text through the box's handler; three picked persons.
  StoreSource(
      "\"PersonClass=02\r\n01\r\n\",Condition=select,\"PersonIDs=a\r\nb\r\nc\",IsHighSearch=1,"
      "IsVisibleOrder=1");
  param.MCID = 7;
  ScriptedView stored([&](TRefreshPresenter& p) {
    EXPECT_EQ(CheckedIds(p), (List{"01", "02"}));
    EXPECT_TRUE(p.HighChecked());
    EXPECT_TRUE(p.OrderByPClassVisible());
    EXPECT_TRUE(p.AutoAdjustWidthChecked() && p.AutoAdjustLineHeightChecked());
    EXPECT_EQ(p.ChooseLabel(), "选择了 3 人");
    return true;
  });
  EXPECT_TRUE(ShowRefreshForm(param, stored));
  EXPECT_EQ(param.Condition, "select");
  EXPECT_EQ(param.PersonClass, (List{"01", "02"}));  // list order
}

TEST_F(PersonSourceTest, ClassPressesAndTheOrderBox) {
  TTolvarenRefreshParam param;
  ScriptedView view([&](TRefreshPresenter& p) {
    // The second argument is a left press and the third a press on the check box. Pressing a name
    // toggles the row, as here where 02 joins 01.
    p.PressClass(1, true, false);  // the name of the second class
    EXPECT_EQ(CheckedIds(p), (List{"01", "02"}));
    EXPECT_FALSE(p.OrderByPClassVisible());
    EXPECT_TRUE(param.Changed);
    p.PressClass(2, true, true);  // the check box of the third
    EXPECT_EQ(CheckedIds(p), (List{"01", "02", "03"}));
    EXPECT_TRUE(p.OrderByPClassVisible());
    EXPECT_TRUE(param.IsVisibleOrder);
    p.ClickOrderByPClass(true);
    // The selected row is the third, from the last press, so 03 is unchecked. Two classes remain,
    // so the order box stays visible and checked.
    p.PressClass(0, false, false);  // a right press toggles the selected row, the third
    EXPECT_EQ(p.SelectedClass(), 2);
    EXPECT_EQ(CheckedIds(p), (List{"01", "02"}));
    EXPECT_TRUE(p.OrderByPClassVisible() && p.OrderByPClassChecked());
    // One class left, by its name: nothing to order by, the box goes and is cleared.
    p.PressClass(0, true, false);
    EXPECT_EQ(CheckedIds(p), (List{"02"}));
    EXPECT_FALSE(p.OrderByPClassVisible() || p.OrderByPClassChecked());
    EXPECT_FALSE(param.IsOrderByPClass || param.IsVisibleOrder);
    p.CheckAllClasses();  // "全选" leaves the order box as it is
    EXPECT_FALSE(p.OrderByPClassVisible());
    // Two box presses on the third row turn 03 off and on again, before the box is ticked and then
    // everything is unchecked.
    p.PressClass(2, true, true);
    p.PressClass(2, true, true);
    p.ClickOrderByPClass(true);
    p.UncheckAllClasses();  // "全撤": none left
    EXPECT_FALSE(p.OrderByPClassVisible() || p.OrderByPClassChecked());
    p.PressClass(0, true, true);
    EXPECT_FALSE(p.OrderByPClassVisible());
    // The box is hidden because only 01 is checked, yet ticking it still sets IsOrderByPClass.
    // IsVisibleOrder stays false, as the final checks confirm.
    p.ClickOrderByPClass(true);
    return p.ClickOK();
  });
  ASSERT_TRUE(ShowRefreshForm(param, view));
  EXPECT_EQ(param.PersonClass, (List{"01"}));
  EXPECT_TRUE(param.IsOrderByPClass);
  EXPECT_FALSE(param.IsVisibleOrder);
}

TEST_F(PersonSourceTest, SearchAndScriptButtons) {
  TTolvarenRefreshParam param;
  param.Condition = "old";
  ScriptedView view([&](TRefreshPresenter& p) {
    // The recorder's default search answer is a cancel, so the condition stays "old".
    p.ClickSearch();  // cancelled
    EXPECT_EQ(param.Condition, "old");
    // An accepted answer replaces the condition and sets IsSearchHis.
    siblings_->searchHistory = {true, "<~condrowcount=~0~>", true};
    p.ClickSearch();
    EXPECT_EQ(param.Condition, "<~condrowcount=~0~>");
    EXPECT_TRUE(param.IsSearchHis);
    // A text that would not read back as meant is refused with a message.
    siblings_->searchHistory = {true, "<~value0=~a<~b~>", false};
    p.ClickSearch();
    EXPECT_EQ(param.Condition, "<~condrowcount=~0~>");
    EXPECT_EQ(host_->Messages().size(), 1u);

    // Switching to the script box clears the condition, and the search button then returns the
    // designed script instead of a history condition.
    p.ClickHigh(true);  // turning the script box on or off throws the condition away
    EXPECT_EQ(param.Condition, "");
    EXPECT_EQ(p.SearchLabel(), "");
    siblings_->designedScript = "script text";
    p.ClickSearch();
    EXPECT_EQ(param.Condition, "script text");
    EXPECT_EQ(p.SearchLabel(), "已定义查询条件");
    p.ClickHigh(false);
    EXPECT_EQ(param.Condition, "");
    return true;
  });
  ASSERT_TRUE(ShowRefreshForm(param, view));
  // The last ClickHigh(false) decides the stored flag.
  EXPECT_FALSE(param.IsHighSearch);
}

TEST_F(PersonSourceTest, PersonChooserGetsQuotedClassesAndTheOperatorsPersons) {
  AsDemoOperator();
  TTolvarenRefreshParam param;
  param.PersonIDs = {"00000001", "a b"};
  const std::string persons = db::RightsTableName("demo", info_->computer, "_SM_PS");
  ScriptedView view([&](TRefreshPresenter& p) {
    p.ClickChoose();  // cancelled: nothing changes
    // The statement limits PClassID to the checked class 01 and PersonID to the demo operator's
    // rights table. The already-chosen text quotes the id that contains a blank.
    EXPECT_EQ(siblings_->statement,
              "Select B0001,B0002,PersonID,A0101 From A01 Where PClassID in ('01') AND PersonID "
              "IN (SELECT PersonID FROM " +
                  persons + ") Order by B0001,B0002,DispOrder");
    EXPECT_EQ(siblings_->chosen, "00000001,\"a b\"");
    EXPECT_EQ(param.PersonIDs.size(), 2u);
    // Commas, blanks and CRLF all separate ids, giving three. Unchecking every class drops the
    // class clause, so the statement begins with WHERE PersonID.
    siblings_->choosePersons = "00000003, 00000004\r\n00000005";
    p.UncheckAllClasses();
    p.ClickChoose();
    EXPECT_EQ(siblings_->statement,
              "Select B0001,B0002,PersonID,A0101 From A01 WHERE PersonID IN (SELECT PersonID "
              "FROM " +
                  persons + ") Order by B0001,B0002,DispOrder");
    EXPECT_EQ(param.PersonIDs, (List{"00000003", "00000004", "00000005"}));
    EXPECT_EQ(p.ChooseLabel(), "选择了 3 人");
    siblings_->choosePersons = "00000";
    p.ClickChoose();
    // An empty selection clears the count label.
    EXPECT_TRUE(param.PersonIDs.empty());
    EXPECT_EQ(p.ChooseLabel(), "");
    return false;
  });
  ShowRefreshForm(param, view);

  // Class ids are quoted as literals.
  ASSERT_TRUE(LoadPrivilege(*db_, "SA"));
  // The quote in 0'4 is doubled in the in-list. Under SA the person clause is "1=1" instead of a
  // rights-table subquery.
  db_->Execute("INSERT INTO PersonClass VALUES ('0''4', '外聘', 4)");
  ScriptedView quoted([&](TRefreshPresenter& p) {
    p.CheckAllClasses();
    p.ClickChoose();
    EXPECT_EQ(siblings_->statement,
              "Select B0001,B0002,PersonID,A0101 From A01 Where PClassID in "
              "('01','02','03','0''4') AND 1=1 Order by B0001,B0002,DispOrder");
    return false;
  });
  ShowRefreshForm(param, quoted);
}

TEST_F(PersonSourceTest, AFailingStoreRaisesWithTheValuesTaken) {
  StoreSource("PersonClass=01");
  TTolvarenRefreshParam param;
  param.MCID = 7;
  ScriptedView view([&](TRefreshPresenter&) {
    // The table is dropped while the dialog is open, so the write after OK throws db::DbError. The
    // parameter already holds the values the form took.
    db_->Execute("DROP TABLE Pub_MCExInfo");
    return true;
  });
  EXPECT_THROW(ShowRefreshForm(param, view), db::DbError);
  EXPECT_EQ(param.PersonClass, (List{"01"}));
}

}  // namespace
}  // namespace tolvaren
