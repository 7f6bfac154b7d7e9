/*
 * Tests the small dialogs behind QtSiblingDialogs on the demo database: choosing, clearing and
 * editing the sort orders kept in P_Sort, ticking persons from a query, choosing an export kind,
 * checking a script, and the about box. Each test registers a handler with testing::WhenModal,
 * calls the bridge that opens the dialog, and then compares the result with rows read straight
 * from the database or with the messages the fixture's host recorded.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "foundation/catalogue/VoFields.h"
#include "foundation/session/DMConn.h"
#include "foundation/texts/DelimitedText.h"
#include "foundation/texts/QXParamVarList.h"
#include "foundation/utils/Function.h"
#include "siblings/QtSiblingDialogs.h"
#include "siblings/SmallDialogs.h"
#include "siblings/SortDialog.h"
#include "siblings/tests/SiblingTestSupport.h"

namespace tolvaren {
namespace {

using SiblingDialogTest = DemoSiblingTest;

// As the roster property dialog reads a chosen sort order back.
std::string SortTextOf(const SortChoice& choice) {
  // An order that is cancelled, cleared or without an id reads as the empty text. An id with no
  // P_Sort row also gives empty text.
  if (!choice.ok || choice.cleared || choice.sortId < 0) return {};
  const auto r = db::QueryAll(DMConn().Connection(), "Select sCondition From P_Sort  where sID = " +
                                                         std::to_string(choice.sortId));
  return r.rows.empty() ? std::string() : r.rows[0].at(0).AsText();
}

TEST_F(SiblingDialogTest, SortChoiceIsReadBackById) {
  QtSiblingDialogs dialogs;
  testing::WhenModal([](QWidget* w) {
    auto* list = w->findChild<QListWidget*>("sortOrders");
    // The demo database holds two stored orders, and the second row of the list has id 2.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("按姓名"));
    list->setCurrentRow(1);
    Press(w, "ok");
  });
  const SortChoice chosen = dialogs.ChooseSort("");
  EXPECT_TRUE(chosen.ok);
  EXPECT_FALSE(chosen.cleared);
  EXPECT_EQ(chosen.sortId, 2);
  const TQXParamVarList text(SortTextOf(chosen));
  EXPECT_EQ(text.GetInteger("CondRowCount", 0), 1);
  EXPECT_EQ(text.GetString("FieldID0", ""), "A0101");

  // Clear is still an ok choice, but marked as cleared, so it reads back as no order at all.
  testing::WhenModal([](QWidget* w) { Press(w, "clear"); });
  const SortChoice cleared = dialogs.ChooseSort("");
  EXPECT_TRUE(cleared.ok);
  EXPECT_TRUE(cleared.cleared);
  EXPECT_EQ(SortTextOf(cleared), "");

  testing::WhenModal([](QWidget* w) { Press(w, "cancel"); });
  EXPECT_FALSE(dialogs.ChooseSort("").ok);
}

// The dialog opens on the caller's order, and Enter keeps it: the stored order with the same
// items is chosen, and none when the caller's order is not stored.
TEST_F(SiblingDialogTest, SortDialogOpensOnTheCallersOrder) {
  // Builds a sort text with CondRowCount and one FieldID/SortWay pair per item, numbered from 0. i
  // is advanced only after the SortWay key.
  const auto text = [](std::initializer_list<std::pair<const char*, const char*>> items) {
    TQXParamVarList order;
    order.SetInteger("CondRowCount", static_cast<int>(items.size()));
    int i = 0;
    for (const auto& [item, way] : items) {
      order.SetString("FieldID" + std::to_string(i), item);
      order.SetString("SortWay" + std::to_string(i++), way);
    }
    return order.GetText();
  };
  struct Case {
    std::string order;
    const char* chosen;  // the highlighted order, null for none
    int sortId;          // the choice Enter gives, -1: the caller's order stays
  };
  // An item code and direction in lower case still pick order 2. The two-item text picks order 1.
  // An item set that is not stored, or a stored item with the other direction, picks none.
  const Case cases[] = {
      {"", nullptr, -1},
      {text({{"a0101", "asc"}}), "按姓名", 2},
      {text({{"B0001", "ASC"}, {"A0111", "ASC"}}), "按单位和出生日期", 1},
      {text({{"B0001", "ASC"}}), nullptr, -1},
      {text({{"A0101", "DESC"}}), nullptr, -1},
  };
  QtSiblingDialogs dialogs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    QString chosen;
    testing::WhenModal([&chosen](QWidget* w) {
      auto* list = w->findChild<QListWidget*>("sortOrders");
      const auto selected = list->selectedItems();
      chosen = selected.isEmpty() ? QString() : selected.front()->text();
      // A screenshot is saved only when a row is highlighted.
      if (!chosen.isEmpty()) testing::SaveScreenshot(w->grab().toImage(), "sort-dialog-opened.png");
      // Tabbing into the list marks a row for the keyboard; Enter there presses 确定.
      list->setFocus(Qt::TabFocusReason);
      QTest::keyClick(list, Qt::Key_Return);
    });
    const SortChoice choice = dialogs.ChooseSort(c.order);
    EXPECT_EQ(chosen, c.chosen ? QString::fromUtf8(c.chosen) : QString());
    EXPECT_EQ(choice.ok, c.sortId >= 0);
    if (c.sortId >= 0) EXPECT_EQ(choice.sortId, c.sortId);
    // No case, matched or not, may put up a message.
    EXPECT_TRUE(host_->Messages().empty());
  }
}

TEST_F(SiblingDialogTest, SortOrdersAreKeptInP_Sort) {
  TvoFields fields;
  TvoTables tables;
  FunManger().OtherFun.LoadFields(fields, true, true, true, true);
  FunManger().OtherFun.LoadTables(tables, true, true, true, true);
  // Builds the sort dialog directly, so EditOrder and DeleteCurrent can be driven without the
  // bridge.
  SortDialog dialog(fields, tables, ItemRights::OfOperator());
  // A new order: refused without name or items, then stored under the next id.
  testing::WhenModal([](QWidget* w) {
    auto* editor = qobject_cast<SortEditDialog*>(w);
    ASSERT_NE(editor, nullptr);
    Press(w, "ok");  // no name
    editor->NameEdit()->setText(QStringLiteral("按单位降序"));
    Press(w, "ok");  // no items
    // The second argument true is written as DESC and false as ASC. The lower-case code is stored
    // upper case, as the checks below show.
    editor->AddItem("B0001", true);
    editor->AddItem("a0101", false);  // codes are matched without case
    Press(w, "ok");
  });
  ASSERT_TRUE(dialog.EditOrder(true));
  // Each of the two refused presses of OK recorded one message.
  EXPECT_EQ(host_->Messages().size(), 2u);
  ASSERT_EQ(dialog.List()->count(), 3);
  EXPECT_EQ(dialog.List()->currentItem()->text(), QStringLiteral("按单位降序"));
  const auto orders = LoadSortOrders();
  // The new order takes id 3, the one after the two demo orders.
  ASSERT_EQ(orders.back().id, 3);
  const TQXParamVarList text(orders.back().condition);
  EXPECT_EQ(text.GetInteger("CondRowCount", 0), 2);
  EXPECT_EQ(text.GetString("FieldID0", ""), "B0001");
  EXPECT_EQ(text.GetString("SortWay0", ""), "DESC");
  EXPECT_EQ(text.GetString("FieldID1", ""), "A0101");
  EXPECT_EQ(text.GetString("SortWay1", ""), "ASC");

  // Changing keeps the id; deleting asks first.
  testing::WhenModal([](QWidget* w) {
    auto* editor = qobject_cast<SortEditDialog*>(w);
    EXPECT_EQ(editor->Items()->rowCount(), 2);
    editor->NameEdit()->setText(QStringLiteral("按单位"));
    Press(w, "ok");
  });
  // Editing the current order renames it in place and keeps id 3.
  ASSERT_TRUE(dialog.EditOrder(false));
  EXPECT_EQ(LoadSortOrders().back().name, "按单位");
  EXPECT_EQ(LoadSortOrders().back().id, 3);
  // The host answers the two confirmations in turn: the first delete is declined and keeps three
  // orders, the second is accepted.
  host_->ScriptAnswers({false, true});
  dialog.DeleteCurrent();
  EXPECT_EQ(LoadSortOrders().size(), 3u);
  dialog.DeleteCurrent();
  EXPECT_EQ(LoadSortOrders().size(), 2u);
}

// The columns are unit, department, person id and name. The tests use index 2 as the id and index
// 3 as the name.
constexpr const char* kPersonList =
    "Select B0001,B0002,PersonID,A0101 From A01 Where PClassID in ('01') "
    "Order by B0001,B0002,DispOrder";

TEST_F(SiblingDialogTest, PersonChoiceReturnsTheDelimitedListOrTheClearedMark) {
  const auto listed = db::QueryAll(DMConn().Connection(), kPersonList);
  ASSERT_GE(listed.rows.size(), 3u);
  const std::string first = listed.rows[0].at(2).AsText();
  const std::string third = listed.rows[2].at(2).AsText();
  QtSiblingDialogs dialogs;

  // The chosen persons come ticked; ticking one more returns them in list order.
  testing::WhenModal([&](QWidget* w) {
    auto* tree = w->findChild<QTreeWidget*>("persons");
    EXPECT_EQ(tree->topLevelItemCount(), static_cast<int>(listed.rows.size()));
    EXPECT_EQ(tree->topLevelItem(2)->checkState(0), Qt::Checked);
    EXPECT_EQ(tree->topLevelItem(1)->checkState(0), Qt::Unchecked);
    tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
    Press(w, "ok");
  });
  // The chosen persons go in as a quoted delimited text. The result lists the ticked ids,
  // comma-joined, in the query's row order, not in the order they were ticked.
  EXPECT_EQ(dialogs.ChoosePersons(kPersonList, "\"" + third + "\""), first + "," + third);

  testing::WhenModal([](QWidget* w) { Press(w, "clear"); });
  // Clearing, or confirming with nothing ticked, gives the mark "00000". Cancelling gives the
  // empty string even after everything was ticked.
  EXPECT_EQ(dialogs.ChoosePersons(kPersonList, first), "00000");
  testing::WhenModal([](QWidget* w) {
    Press(w, "uncheckAll");
    Press(w, "ok");
  });
  EXPECT_EQ(dialogs.ChoosePersons(kPersonList, first), "00000");
  testing::WhenModal([](QWidget* w) {
    Press(w, "checkAll");
    Press(w, "cancel");
  });
  EXPECT_EQ(dialogs.ChoosePersons(kPersonList, first), "");
}

// Units and departments by their names; the find box keeps the persons whose name or id holds
// its text, and "全选" ticks only those.
TEST_F(SiblingDialogTest, PersonChoiceShowsNamesAndFindsByNameOrId) {
  const auto listed = db::QueryAll(DMConn().Connection(), kPersonList);
  ASSERT_GE(listed.rows.size(), 3u);
  const auto named = db::QueryAll(
      DMConn().Connection(),
      "SELECT dbo.QX_CodeItemIDToName('UN', B0001), dbo.QX_CodeItemIDToName('BM', B0002) FROM A01 "
      "WHERE PersonID = '" +
          listed.rows[0].at(2).AsText() + "'");
  ASSERT_FALSE(named.rows.at(0).at(0).AsText().empty());
  ASSERT_FALSE(named.rows.at(0).at(1).AsText().empty());
  const std::string id = listed.rows[2].at(2).AsText();
  const std::string name = listed.rows[2].at(3).AsText();
  PersonChoiceDialog dialog(kPersonList, "", nullptr);
  QTreeWidget* tree = dialog.Persons();
  // Columns 2 and 3 show the unit and department names, and column 2's tooltip keeps the unit
  // code.
  EXPECT_EQ(tree->topLevelItem(0)->text(2).toStdString(), named.rows[0][0].AsText());
  EXPECT_EQ(tree->topLevelItem(0)->text(3).toStdString(), named.rows[0][1].AsText());
  EXPECT_EQ(tree->topLevelItem(0)->toolTip(2).toStdString(), listed.rows[0].at(0).AsText());

  auto* find = dialog.findChild<QLineEdit*>("find");
  ASSERT_NE(find, nullptr);
  auto shown = [&] {
    std::vector<std::string> ids;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (!tree->topLevelItem(i)->isHidden())
        ids.push_back(tree->topLevelItem(i)->text(1).toStdString());
    return ids;
  };
  find->setText(QString::fromStdString(id));
  // Filtering by the id is expected to leave exactly that one person shown.
  EXPECT_EQ(shown(), std::vector<std::string>{id});
  find->setText(QString::fromStdString(name));
  std::vector<std::string> sameName;
  for (const auto& r : listed.rows)
    if (r.at(3).AsText().find(name) != std::string::npos) sameName.push_back(r.at(2).AsText());
  EXPECT_EQ(shown(), sameName);
  Press(&dialog, "checkAll");
  find->clear();
  // Clearing the find box shows every person again. The result below proves that only the persons
  // shown earlier were ticked.
  EXPECT_EQ(shown().size(), listed.rows.size());
  Press(&dialog, "ok");
  EXPECT_EQ(dialog.Result(), JoinDelimitedText(sameName));
}

TEST_F(SiblingDialogTest, ExportChoiceOffersTheKindsAsked) {
  QtSiblingDialogs dialogs;
  // Kinds are offered as a bit mask, and each button's id in the group is its bit number: four
  // buttons, and none with id 4.
  const std::uint8_t offered = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 5);
  testing::WhenModal([](QWidget* w) {
    auto* kinds = w->findChild<QButtonGroup*>();
    ASSERT_NE(kinds, nullptr);
    EXPECT_EQ(kinds->buttons().size(), 4);
    EXPECT_EQ(kinds->button(4), nullptr);
    kinds->button(3)->setChecked(true);
    Press(w, "ok");
  });
  EXPECT_EQ(dialogs.ChooseExport(offered), ExportKind::Spreadsheet);
  testing::WhenModal([](QWidget* w) {
    w->findChild<QButtonGroup*>()->button(5)->setChecked(true);
    Press(w, "ok");
  });
  EXPECT_EQ(dialogs.ChooseExport(offered), ExportKind::WebPage);
  testing::WhenModal([](QWidget* w) { Press(w, "cancel"); });
  EXPECT_EQ(dialogs.ChooseExport(offered), ExportKind::None);
  testing::WhenModal([](QWidget* w) { Press(w, "ok"); });
  // With a single kind offered, it is preselected, so OK alone returns it.
  EXPECT_EQ(dialogs.ChooseExport(1 << 2), ExportKind::Preview);  // the only kind, preselected
}

TEST_F(SiblingDialogTest, ScriptDesignerChecksAndShowsTheLineOfAProblem) {
  int checks = 0;
  QtSiblingDialogs dialogs([&](const std::string& script) -> std::optional<ScriptProblem> {
    ++checks;
    if (script.find("错") != std::string::npos) return ScriptProblem{2, "语法错误"};
    return std::nullopt;
  });
  std::string script = "Select\n错\nEnd";
  testing::WhenModal([&](QWidget* w) {
    auto* editor = w->findChild<QPlainTextEdit*>("script");
    Press(w, "ok");  // refused: the check finds a problem on line 2
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(editor->textCursor().blockNumber(), 1);
    editor->setPlainText(QStringLiteral("Select\n对\nEnd"));
    Press(w, "check");
    Press(w, "ok");
  });
  EXPECT_TRUE(dialogs.DesignScript(script));
  EXPECT_EQ(script, "Select\n对\nEnd");
  // Three checks ran: the refused OK, the check button, and the accepted OK. Only the first two
  // recorded a message.
  EXPECT_EQ(checks, 3);
  const auto messages = host_->Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, "第 2 行：语法错误");
  EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
  EXPECT_EQ(messages[1].text, "检查通过。");

  testing::WhenModal([](QWidget* w) { Press(w, "cancel"); });
  std::string kept = "x";
  EXPECT_FALSE(dialogs.DesignScript(kept));
  // A cancelled design returns false and leaves the caller's script as it was.
  EXPECT_EQ(kept, "x");

  // Without a checker there is no check button, and the text is taken as it is.
  QtSiblingDialogs plain;
  testing::WhenModal([](QWidget* w) {
    EXPECT_FALSE(w->findChild<QPushButton*>("check")->isVisibleTo(w));
    Press(w, "ok");
  });
  EXPECT_TRUE(plain.DesignScript(kept));
}

TEST_F(SiblingDialogTest, AboutBoxCloses) {
  QtSiblingDialogs dialogs;
  bool shown = false;
  testing::WhenModal([&](QWidget* w) {
    shown = w->windowTitle() == QStringLiteral("关于");
    Press(w, "ok");
  });
  dialogs.ShowAbout();
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace tolvaren
