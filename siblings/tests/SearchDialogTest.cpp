/*
 * Checks that SearchDialog and the QtSiblingDialogs search bridges keep a condition text intact
 * and refuse what cannot be stored or compared. A text goes in through Load and comes back through
 * Condition and ResultText. Rows set through the table's cell widgets (relative, item, compare,
 * value, flag in columns 0 to 4) must give the same ConditionText. Pressing OK either closes the
 * dialog or leaves it open with a message recorded by the fixture's UiHost. The modal bridge tests
 * register a handler with testing::WhenModal before the call that opens the dialog, and the
 * handler drives and closes it.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include "foundation/catalogue/VoFields.h"
#include "foundation/texts/QXParamVarList.h"
#include "foundation/utils/Function.h"
#include "siblings/QtSiblingDialogs.h"
#include "siblings/SearchDialog.h"
#include "siblings/SiblingCommon.h"
#include "siblings/tests/SiblingTestSupport.h"

namespace tolvaren {
namespace {

// Adds the catalogues of items and tables that each SearchDialog here is built over to the demo
// fixture.
class SearchDialogTest : public DemoSiblingTest {
 protected:
  void SetUp() override {
    DemoSiblingTest::SetUp();
    // Runs after the base SetUp, so the demo database and the operator's rights are in place when
    // the catalogues are read.
    FunManger().OtherFun.LoadFields(fields_, true, true, true, true);
    FunManger().OtherFun.LoadTables(tables_, true, true, true, true);
  }
  TvoFields fields_;
  TvoTables tables_;
};

// Every comparison, and every date mode with each form of date value.
ConditionText EveryMode() {
  // The rows alternate "and" and "or" by index, with index 0 getting "and" because 0 % 2 is 0. "
  // like " with its spaces is kept apart from "like", so whitespace in a compare must survive a
  // round trip. At index 7 it is checked later as the Compare7 key.
  ConditionText c;
  const char* compares[] = {"=", ">", "<", ">=", "<=", "<>", "like", " like "};
  int i = 0;
  for (const char* compare : compares)
    c.rows.push_back({i++ % 2 ? "or" : "and", "A0101", compare, "张", 0});
  const char* dates[] = {"当年",    "当月",       "数字开始日期",   "数字截止日期",  "2002",
                         "2002-10", "?\?\?\?-10", "?\?\?\?-?\?-05", "?\?\?\?-10-05", "2002-10-05"};
  for (const char* date : dates) c.rows.push_back({"and", "A0111", ">=", date, 0});
  // The same item with the nonzero flags 8, 9 and 10 must round-trip just like the flagless rows.
  for (int flag : {8, 9, 10}) c.rows.push_back({"and", "A0111", "<", "35", flag});
  // An empty value must come back empty rather than be dropped or given a default.
  c.rows.push_back({"and", "A0105", "<>", "", 0});  // an empty value
  return c;
}

TEST_F(SearchDialogTest, ReopensEveryCompareAndDateModeUnchanged) {
  // searchType 0 goes with an empty expression. The other types go with an expression that refers
  // to rows 1 to 3 by number.
  for (int searchType : {0, 1, 3}) {
    ConditionText c = EveryMode();
    c.searchType = searchType;
    c.filterExpr = searchType ? "1且(2或3)" : "";
    // Written by someone else, with a parameter this dialog does not know.
    const std::string text = c.Write("<~author=~其他程序~>");
    SearchDialog dialog(fields_, tables_, {}, true, ItemRights::OfOperator());
    ASSERT_TRUE(dialog.Load(text));
    // Streaming searchType into the failure message shows which pass of the loop broke.
    EXPECT_EQ(dialog.Condition(), c) << searchType;
    EXPECT_EQ(dialog.ResultText(), text) << searchType;
  }
}

// Builds the same rows the way a user would, through each row's widgets, and then removes one row
// to check that the keys are renumbered.
TEST_F(SearchDialogTest, BuildsEveryCompareAndDateModeThroughItsWidgets) {
  SearchDialog dialog(fields_, tables_, {}, true, ItemRights::OfOperator());
  ASSERT_TRUE(dialog.Load(""));
  auto* table = dialog.findChild<QTableWidget*>("conditionRows");
  const ConditionText wanted = EveryMode();
  for (const auto& row : wanted.rows) {
    const int r = dialog.AddRow();
    // Finds the combo entry by its item data, not its shown text. The ASSERT_GE inside the lambda
    // ends only the lambda, so the loop goes on to the next column after a failure.
    auto pick = [&](int column, const QVariant& data) {
      auto* box = qobject_cast<QComboBox*>(table->cellWidget(r, column));
      const int index = box->findData(data);
      ASSERT_GE(index, 0) << data.toString().toStdString();
      box->setCurrentIndex(index);
    };
    pick(0, QString::fromStdString(row.relative));
    pick(1, QString::fromStdString(row.field));
    pick(2, QString::fromStdString(row.compare));
    // Column 3 is cast to QLineEdit here. For a coded item it is a QComboBox (see the coded-item
    // test below), so every item EveryMode uses must have a plain edit.
    qobject_cast<QLineEdit*>(table->cellWidget(r, 3))->setText(QString::fromStdString(row.value));
    pick(4, row.flag);
  }
  // Ticking the expression box together with a text is what turns the condition into searchType 1
  // with that filterExpr.
  dialog.findChild<QCheckBox*>("useExpression")->setChecked(true);
  dialog.findChild<QLineEdit*>("expression")->setText(QStringLiteral("(1或2)且3"));
  ConditionText expected = wanted;
  expected.searchType = 1;
  expected.filterExpr = "(1或2)且3";
  EXPECT_EQ(dialog.Condition(), expected);
  const std::string text = dialog.ResultText();
  EXPECT_EQ(ConditionText::Parse(text), expected);
  // The keys are zero-based: the eighth row, at index 7, is written under Compare7 with its spaces
  // kept.
  EXPECT_EQ(TQXParamVarList(text).GetString("Compare7", ""), " like ");

  // Row 2 removed: rows renumber, the stale keys go.
  dialog.RemoveRow(1);
  const std::string fewer = dialog.ResultText();
  EXPECT_EQ(ConditionText::Parse(fewer).rows.size(), wanted.rows.size() - 1);
  // With n rows, removing one leaves keys 0 to n-2, so the key numbered n-1 must be gone, not left
  // stale from the earlier text.
  EXPECT_FALSE(TQXParamVarList(fewer).Exists("Field" + std::to_string(wanted.rows.size() - 1)));
}

TEST_F(SearchDialogTest, RefusesTextsThatCannotBeStoredAndRowsWithoutItem) {
  SearchDialog dialog(fields_, tables_, {}, true, ItemRights::OfOperator());
  ASSERT_TRUE(dialog.Load(""));
  // The dialog is shown so that isVisible afterwards tells whether OK closed it.
  dialog.show();
  const int r = dialog.AddRow();
  // "~>" ends a value in the parameter text (as in "<~author=~...~>"), so a value holding it
  // cannot be written and OK is refused.
  dialog.SetRow(r, {"and", "A0101", "=", "a~>b", 0});
  Press(&dialog, "ok");
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(host_->Messages().size(), 1u);
  EXPECT_EQ(host_->Messages()[0].text, siblings::kUnstorableMessage);
  // The host is not cleared between steps, so each refusal adds one message: after the row without
  // an item there are two.
  dialog.SetRow(r, {"and", "", "=", "x", 0});
  Press(&dialog, "ok");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(host_->Messages().size(), 2u);
  dialog.SetRow(r, {"and", "A0101", "=", "张三", 0});
  Press(&dialog, "ok");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  // A text claiming an absurd number of rows is not opened.
  SearchDialog other(fields_, tables_, {}, true, ItemRights::OfOperator());
  // Load refuses the text, returns false and reports one more message, the third in this test.
  EXPECT_FALSE(other.Load("<~condrowcount=~99999999~>"));
  EXPECT_EQ(host_->Messages().size(), 3u);
}

// A value its item cannot be compared with is refused at OK, naming the row and the item by its
// name, and shows red while typed; each accepted form of date and number passes.
TEST_F(SearchDialogTest, RefusesValuesTheItemCannotBeComparedWith) {
  // The item's name is looked up so the expected messages below can fill their %1 with it.
  const std::string birth = fields_.FindByID("A0111")->ItemName;
  ASSERT_FALSE(birth.empty());
  SearchDialog dialog(fields_, tables_, {}, true, ItemRights::OfOperator());
  ASSERT_TRUE(dialog.Load(""));
  dialog.show();
  auto* table = dialog.findChild<QTableWidget*>("conditionRows");
  const int r = dialog.AddRow();
  auto* value = qobject_cast<QLineEdit*>(table->cellWidget(r, 3));
  const struct {
    const char* field;
    const char* value;
    int flag;
    const char* problem;  // null when accepted
  } cases[] = {
      {"A0111", "abc", 0, "日期指标 %1 的值“abc”无法识别"},
      {"A0111", "2002-13", 0, "日期指标 %1 的值“2002-13”不是存在的日期"},
      {"A0111", "三十", 8, "日期指标 %1 的值“三十”无法识别"},
      {"A0111", "2002-10-05", 0, nullptr},
      {"A0111", "当年", 0, nullptr},
      {"A0111", "35", 9, nullptr},
      {"A0101", "abc", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    // Clearing the host per case makes the message counts below refer to this case alone.
    host_->Clear();
    // Each case overwrites the same single row, so every message starts by naming row 1.
    dialog.SetRow(r, {"and", c.field, "=", c.value, c.flag});
    Press(&dialog, "ok");
    if (!c.problem) {
      EXPECT_TRUE(host_->Messages().empty());
      // An accepted value must restore the default text colour. The fourth case follows a refused
      // one, so this checks that the red is taken away again, not just never set.
      EXPECT_EQ(value->palette().color(QPalette::Text), QPalette().color(QPalette::Text));
      continue;
    }
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(host_->Messages().size(), 1u);
    // The message is built from the row prefix, the case's problem text with %1 replaced by the
    // item name, and a closing full stop.
    const QString expected = QStringLiteral("第 1 行：查询条件中") +
                             QString::fromUtf8(c.problem).arg(QString::fromStdString(birth)) + "。";
    EXPECT_EQ(QString::fromStdString(host_->Messages()[0].text), expected);
    EXPECT_EQ(value->palette().color(QPalette::Text), QColor(Qt::red));
  }
}

TEST_F(SearchDialogTest, BridgesReturnTheConditionAndTheHistoryFlag) {
  QtSiblingDialogs dialogs;
  ConditionText c;
  c.rows.push_back({"and", "A0405", "=", "本科", 0});
  const std::string text = c.Write("");

  testing::WhenModal([](QWidget* w) {
    w->findChild<QCheckBox*>("searchHistory")->setChecked(true);
    Press(w, "ok");
  });
  // The rows are untouched, so the condition must come back equal to the text that went in. Only
  // the ticked history box changes the result.
  const auto result = dialogs.SearchHistory(text, 0, false);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.condition, text);
  EXPECT_TRUE(result.searchHistory);

  // Reopened and confirmed untouched, the caller's choice comes back as it went in.
  for (const bool history : {true, false}) {
    // history is captured by value because the handler runs later, when the bridge's dialog
    // becomes modal.
    testing::WhenModal([history](QWidget* w) {
      EXPECT_EQ(w->findChild<QCheckBox*>("searchHistory")->isChecked(), history);
      Press(w, "ok");
    });
    const auto again = dialogs.SearchHistory(text, 0, history);
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.condition, text);
    EXPECT_EQ(again.searchHistory, history);
  }

  testing::WhenModal([](QWidget* w) { Press(w, "cancel"); });
  // Cancelling gives a result that is not ok, whatever history flag was passed in.
  EXPECT_FALSE(dialogs.SearchHistory(text, 0, true).ok);

  // The one-set search offers the set's items alone and no history choice.
  testing::WhenModal([](QWidget* w) {
    auto* table = w->findChild<QTableWidget*>("conditionRows");
    auto* field = qobject_cast<QComboBox*>(table->cellWidget(0, 1));
    for (int i = 0; i < field->count(); ++i)
      EXPECT_TRUE(field->itemData(i).toString().startsWith(QStringLiteral("A04")));
    // isVisibleTo(w) checks against the dialog itself, so the hidden history box is detected even
    // though w is still on screen.
    EXPECT_FALSE(w->findChild<QCheckBox*>("searchHistory")->isVisibleTo(w));
    field->setCurrentIndex(field->findData(QStringLiteral("A0410")));
    // A date item takes a date: "本科" would be refused.
    qobject_cast<QLineEdit*>(table->cellWidget(0, 3))->setText(QStringLiteral("2002-07"));
    Press(w, "ok");
  });
  // The one-set bridge is given the set "A04". The row that comes back must carry the item picked
  // in the handler.
  const auto one = dialogs.OneSetSearch("A04", text);
  EXPECT_TRUE(one.ok);
  EXPECT_EQ(ConditionText::Parse(one.condition).rows.at(0).field, "A0410");
}

// A condition on a coded item compares codes: the name the sheet shows would match nothing.
TEST_F(SearchDialogTest, ACodedItemTakesANameAndStoresItsCode) {
  QtSiblingDialogs dialogs;
  struct Case {
    const char* name;
    const char* compare;
    const char* typed;   // into the value's edit; empty: "大学本科" chosen from the list
    const char* stored;  // empty: refused
  };
  const Case cases[] = {
      {"chosen from the list", "=", "", "21"},
      {"typed name", "<>", "大学本科", "21"},
      {"typed code", "=", "31", "31"},
      {"no code of the set", "=", "本科", ""},
      {"a pattern stays as typed", "like", "2", "2"},
      {"a name in a pattern", "like", "大学专科", "31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_->Clear();
    bool refused = false;
    // When OK leaves the dialog open, the handler records the refusal and presses cancel so the
    // modal loop ends and the bridge returns a result that is not ok.
    testing::WhenModal([&](QWidget* w) {
      auto* table = w->findChild<QTableWidget*>("conditionRows");
      auto* dialog = static_cast<SearchDialog*>(w);
      const int r = dialog->AddRow();
      auto* field = qobject_cast<QComboBox*>(table->cellWidget(r, 1));
      field->setCurrentIndex(field->findData(QStringLiteral("A0405")));
      auto* compare = qobject_cast<QComboBox*>(table->cellWidget(r, 2));
      compare->setCurrentIndex(compare->findData(QString::fromUtf8(c.compare)));
      auto* value = qobject_cast<QComboBox*>(table->cellWidget(r, 3));
      ASSERT_NE(value, nullptr);
      ASSERT_TRUE(value->isEditable());
      // Tests whether the first character is nonzero, that is, whether the case types into the
      // edit instead of choosing from the list.
      if (*c.typed) {
        value->lineEdit()->setText(QString::fromUtf8(c.typed));
      } else {
        value->setCurrentIndex(value->findText(QStringLiteral("大学本科")));
      }
      Press(w, "ok");
      if (w->isVisible()) {
        refused = true;
        Press(w, "cancel");
      }
    });
    // Opening on an empty text means the handler's AddRow creates the only row, row 0.
    const auto result = dialogs.OneSetSearch("A04", "");
    if (*c.stored) {
      ASSERT_TRUE(result.ok);
      EXPECT_FALSE(refused);
      EXPECT_EQ(ConditionText::Parse(result.condition).rows.at(0).value, c.stored);
      EXPECT_TRUE(host_->Messages().empty());
    } else {
      EXPECT_FALSE(result.ok);
      EXPECT_TRUE(refused);
      ASSERT_EQ(host_->Messages().size(), 1u);
      // Only the case whose name is not in the code set is refused. The message names row 1 and
      // quotes the value as typed.
      EXPECT_EQ(host_->Messages()[0].text,
                "第 1 行条件的值“本科”不是指标“学历.学历”的代码，请从列表中选择。");
    }
  }

  // A stored code shows as its name and comes back untouched; an item without a code set keeps
  // a plain edit.
  ConditionText c;
  // A row with a code must open showing its name. The item without a code set, in the second row,
  // must get a QLineEdit.
  c.rows.push_back({"and", "A0405", "=", "21", 0});
  c.rows.push_back({"and", "A0415", "=", "某大学", 0});
  const std::string text = c.Write("");
  testing::WhenModal([](QWidget* w) {
    auto* table = w->findChild<QTableWidget*>("conditionRows");
    auto* value = qobject_cast<QComboBox*>(table->cellWidget(0, 3));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentText(), QStringLiteral("大学本科"));
    EXPECT_NE(qobject_cast<QLineEdit*>(table->cellWidget(1, 3)), nullptr);
    Press(w, "ok");
  });
  const auto again = dialogs.OneSetSearch("A04", text);
  ASSERT_TRUE(again.ok);
  // The condition coming back equal to the text shows that the code, not the displayed name, is
  // what gets stored.
  EXPECT_EQ(again.condition, text);
}

// A name picked with the mouse from a coded item's list is taken, as one picked with the keys.
TEST_F(SearchDialogTest, ACodeNamePickedWithTheMouseIsTaken) {
  // Builds the dialog directly, so the code source can be replaced by three fixed entries,
  // whatever item id is asked for.
  SearchDialog dialog(fields_, tables_, "A04", false, ItemRights::OfOperator());
  dialog.SetCodeSource([](const std::string&) {
    return std::vector<SearchDialog::CodeEntry>{
        {"11", "研究生"}, {"21", "大学本科"}, {"31", "大学专科"}};
  });
  ASSERT_TRUE(dialog.Load(""));
  dialog.show();
  // The window must be exposed before the popup opens, or the synthetic mouse events would go to a
  // window that is not yet mapped.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* table = dialog.findChild<QTableWidget*>("conditionRows");
  const int r = dialog.AddRow();
  auto* field = qobject_cast<QComboBox*>(table->cellWidget(r, 1));
  field->setCurrentIndex(field->findData(QStringLiteral("A0405")));
  auto* value = qobject_cast<QComboBox*>(table->cellWidget(r, 3));
  ASSERT_NE(value, nullptr);
  value->showPopup();
  QAbstractItemView* list = value->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
  // Clicks the centre of the entry's rectangle in the popup's viewport, with a press and release
  // there, as a real mouse pick would.
  const QModelIndex index = list->model()->index(value->findText(QStringLiteral("大学本科")), 0);
  const QPoint at = list->visualRect(index).center();
  QTest::mouseMove(list->viewport(), at);
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
  // Waits for the popup to close, so the pick has been taken before the value is read.
  ASSERT_TRUE(
      testing::WaitUntil("the picked list to close", [&] { return !list->window()->isVisible(); }));
  EXPECT_EQ(value->currentText(), QStringLiteral("大学本科"));
  // The code of the picked name, "21", is what the condition holds.
  EXPECT_EQ(dialog.Condition().rows.at(0).value, "21");
}

// Without the fixture no database is opened. Each bridge then gives a result that is not ok, or an
// empty string for the persons.
TEST(SearchBridge, WithoutADatabaseTheSearchIsACancelledDialog) {
  testing::TestApp();
  QtSiblingDialogs dialogs;
  EXPECT_FALSE(dialogs.SearchHistory("", 0, false).ok);
  EXPECT_FALSE(dialogs.OneSetSearch("A04", "").ok);
  EXPECT_FALSE(dialogs.ChooseSort("").ok);
  EXPECT_EQ(dialogs.ChoosePersons("Select 1", ""), "");
}

}  // namespace
}  // namespace tolvaren
