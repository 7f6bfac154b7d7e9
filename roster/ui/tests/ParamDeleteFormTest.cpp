#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include "controls/edits/VoEdit.h"
#include "controls/tree/TreeView.h"
#include "foundation/session/DMConn.h"
#include "platform/db/Connection.h"
#include "platform/sheet/TF1Book6.h"
#include "qtui/ModuleImages.h"
#include "roster/model/RosterBuilder.h"
#include "roster/model/RosterStore.h"
#include "roster/model/TextParams.h"
#include "roster/ui/main/TolvarenMainForm.h"
#include "roster/ui/params/TolvarenParamSetup.h"
#include "roster/ui/pickers/ItemPickerFrames.h"
#include "roster/ui/tests/ModalDriver.h"
#include "roster/ui/tests/UiDemoFixture.h"

namespace tolvaren {
namespace {

using List = std::vector<std::string>;

class ParamDeleteFormTest : public testing::UiDemoFixture {
 protected:
  bool SampleRosters() const override { return false; }

  // A roster whose title shows a text parameter and whose data row numbers and names persons.
  int StoreRoster(const std::string& name) {
    TF1Book6 layout;
    RosterBuilder builder(layout);
    builder.Name(name).Layout(1, 3, 5, 7, 8, 2);
    builder.Param(2, 1, "&[单位名称]花名册").Text(4, 1, "序号").Text(4, 2, "姓名");
    builder.Param(6, 1, "[序号]").History(6, 2, "[基本情况.姓名]");
    EXPECT_TRUE(SaveRoster(builder.Info(), "01", name, true, 0, kNewRosterID));
    host_->Clear();  // "保存完毕"
    return builder.Info().MCID;
  }
  std::unique_ptr<TfrmTolvarenMain> Window() {
    auto form = std::make_unique<TfrmTolvarenMain>();
    form->SetListCondition("1=1");
    form->resize(900, 600);
    return form;
  }
};

TEST_F(ParamDeleteFormTest, ATextParameterSetInTheMainWindowAppearsInTheFilledCell) {
  StoreRoster("工资表");
  auto form = Window();
  bool shown = false;
  testing::WhenShown<TfrmTolvarenParamSetup>([&](TfrmTolvarenParamSetup& dialog) {
    shown = true;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("参数设置"));
    ASSERT_EQ(dialog.lvMain()->topLevelItemCount(), 1);  // the built-in serial number
    // The system parameter is neither modified nor deleted.
    dialog.lvMain()->setCurrentItem(dialog.lvMain()->topLevelItem(0));
    dialog.btnModifyClick();
    testing::WhenShown<TfrmTolvarenParamSetupEdit>([](TfrmTolvarenParamSetupEdit& edit) {
      EXPECT_EQ(edit.windowTitle(), QStringLiteral("添加参数"));
      testing::Child<TvoEdit2>(&edit, "edtName")->setText(QStringLiteral("序号"));
      edit.btnOKClick();  // refused: the name exists
      testing::Child<TvoEdit2>(&edit, "edtName")->setText(QStringLiteral("单位名称"));
      testing::Child<TvoEdit2>(&edit, "edtValue")->setText(QStringLiteral("总公司"));
      testing::Child<QPlainTextEdit>(&edit, "mmDesc")->setPlainText(QStringLiteral("抬头"));
      testing::Child<QPushButton>(&edit, "btnOK")->click();
    });
    testing::Child<QPushButton>(&dialog, "btnAdd")->click();
    EXPECT_EQ(dialog.lvMain()->topLevelItemCount(), 2);
    testing::Child<QPushButton>(&dialog, "btnClose")->click();
  });
  form->Action("actParamSetup")->trigger();
  ASSERT_TRUE(shown);
  EXPECT_EQ(Messages(), (List{"提示:序号 是系统参数，不能修改", "提示:该名称存在了"}));
  EXPECT_EQ(Rows("SELECT OwnerUser, PName, PValue, PDescript, DispOrder FROM Pub_MCExParam"),
            (List{Pub().UserName + "|单位名称|总公司|抬头|2"}));

  form->Session().PersonSourceText =
      "'" + Rows("SELECT TOP 1 PersonID FROM A01 ORDER BY DispOrder").at(0) + "'";
  form->Action("actVUVReFill")->trigger();
  EXPECT_EQ(form->Session().F1Book().FormattedText(1, 1), "总公司花名册");
}

// "参数设置" shows the parameters as stored when it opens, and closing it without a change
// writes nothing back over what another window stored.
TEST_F(ParamDeleteFormTest, TheParameterDialogReadsTheListWhenItOpensAndWritesOnlyItsChanges) {
  StoreRoster("工资表");
  auto form = Window();
  ASSERT_EQ(form->Session().TextParamList().Count(), 1u);  // read once by the window
  Exec("INSERT INTO Pub_MCExParam (OwnerUser, PName, PValue, PDescript, DispOrder) VALUES ('" +
       Pub().UserName + "', '审核人', '李', '', 2)");
  QStringList shown;
  testing::WhenShown<TfrmTolvarenParamSetup>([&](TfrmTolvarenParamSetup& dialog) {
    for (int i = 0; i < dialog.lvMain()->topLevelItemCount(); ++i)
      shown << dialog.lvMain()->topLevelItem(i)->text(0);
    testing::Child<QPushButton>(&dialog, "btnClose")->click();
  });
  form->Action("actParamSetup")->trigger();
  EXPECT_EQ(shown, (QStringList{QStringLiteral("序号"), QStringLiteral("审核人")}));
  EXPECT_EQ(Rows("SELECT PName, PValue, DispOrder FROM Pub_MCExParam"), List{"审核人|李|2"});
  EXPECT_EQ(form->Session().TextParamList().Count(), 2u);
}

// Both parameter dialogs are finished with the keyboard alone: Enter on the row the keyboard is
// on modifies it, and the menu key's menu opens at that row; modifying, Enter in the value
// confirms and Tab leaves the comment; adding, Enter goes from box to box and Tab reaches "确定".
TEST_F(ParamDeleteFormTest, TheParameterDialogsWorkFromTheKeyboard) {
  // The dialog reads the stored list when it opens.
  Exec("INSERT INTO Pub_MCExParam (OwnerUser, PName, PValue, PDescript, DispOrder) VALUES ('" +
       Pub().UserName + "', '单位名称', '分公司', '', 2)");
  TMCTextParamList list;
  bool shown = false;
  testing::WhenShown<TfrmTolvarenParamSetup>([&](TfrmTolvarenParamSetup& dialog) {
    shown = true;
    // A failed assertion below must not leave the dialog waiting for a click.
    const auto closeAtEnd = qScopeGuard([&dialog] {
      if (dialog.isVisible()) dialog.reject();
    });
    QTreeWidget* rows = dialog.lvMain();
    ASSERT_EQ(rows->topLevelItemCount(), 2);
    rows->setFocus(Qt::TabFocusReason);
    // The keyboard's mark on the second row, which chooses nothing (as Ctrl+arrows leave it).
    rows->selectionModel()->setCurrentIndex(rows->model()->index(1, 0),
                                            QItemSelectionModel::NoUpdate);
    ASSERT_FALSE(rows->topLevelItem(1)->isSelected());
    testing::SaveScreenshot(dialog.grab().toImage(), "param-setup-keyboard-mark.png");

    const QPoint middle = rows->rect().center();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, middle, rows->mapToGlobal(middle));
    QApplication::sendEvent(rows, &menuKey);
    auto* menu = dialog.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    EXPECT_EQ(menu->pos(), rows->viewport()->mapToGlobal(
                               rows->visualItemRect(rows->topLevelItem(1)).bottomLeft()));
    menu->hide();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    rows->setFocus(Qt::PopupFocusReason);

    testing::WhenShownOver<TfrmTolvarenParamSetupEdit>([](TfrmTolvarenParamSetupEdit& edit) {
      EXPECT_EQ(edit.windowTitle(), QStringLiteral("修改参数"));
      testing::SaveScreenshot(edit.grab().toImage(), "param-edit-modify.png");
      auto* comment = testing::Child<QPlainTextEdit>(&edit, "mmDesc");
      comment->setFocus();
      QTest::keyClick(comment, Qt::Key_Tab);
      EXPECT_FALSE(comment->hasFocus());
      EXPECT_EQ(comment->toPlainText(), QString());
      auto* value = testing::Child<TvoEdit2>(&edit, "edtValue");
      value->setFocus();
      value->selectAll();
      QTest::keyClicks(value, QStringLiteral("HQ"));
      QTest::keyClick(value, Qt::Key_Return);
      EXPECT_FALSE(edit.isVisible());
      if (edit.isVisible()) edit.reject();  // a dialog Enter left open would keep the test waiting
    });
    QTest::keyClick(rows, Qt::Key_Return);
    EXPECT_EQ(rows->topLevelItem(1)->text(1), QStringLiteral("HQ"));

    testing::WhenShownOver<TfrmTolvarenParamSetupEdit>([](TfrmTolvarenParamSetupEdit& edit) {
      EXPECT_EQ(edit.windowTitle(), QStringLiteral("添加参数"));
      const auto type = [](const QString& text, Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, text);
        QTest::keyClick(focus, key);
      };
      testing::Child<TvoEdit2>(&edit, "edtName")->setFocus();
      type(QStringLiteral("Maker"), Qt::Key_Return);
      type(QStringLiteral("Wang"), Qt::Key_Return);
      type(QStringLiteral("report"), Qt::Key_Tab);
      EXPECT_EQ(QApplication::focusWidget(), testing::Child<QPushButton>(&edit, "btnOK"));
      type(QString(), Qt::Key_Return);
      EXPECT_FALSE(edit.isVisible());
      if (edit.isVisible()) edit.reject();
    });
    testing::Child<QPushButton>(&dialog, "btnAdd")->click();
    ASSERT_EQ(rows->topLevelItemCount(), 3);
    EXPECT_EQ(rows->topLevelItem(2)->text(0) + "|" + rows->topLevelItem(2)->text(1) + "|" +
                  rows->topLevelItem(2)->text(2),
              QStringLiteral("Maker|Wang|report"));
    testing::Child<QPushButton>(&dialog, "btnClose")->click();
  });
  ShowParamSetup(list);
  ASSERT_TRUE(shown);
  EXPECT_EQ(Messages(), List{});
}

TEST_F(ParamDeleteFormTest, ARosterDeletedInTheDialogLeavesTheListAndTheTables) {
  const int first = StoreRoster("甲表");
  const int second = StoreRoster("乙表");
  auto form = Window();
  form->SelectRoster(second);
  host_->SetDefaultAnswer(true);
  testing::WhenShown<TfrmTolvarenDelete>([&](TfrmTolvarenDelete& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("删除名册"));
    // Opened maximised: it takes the screen, not the size of its list (a window manager may
    // place it a little after it shows).
    EXPECT_TRUE(dialog.isMaximized());
    const auto screen = [&] { return dialog.screen()->availableGeometry().size(); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.frameGeometry().size() == screen(); }))
        << dialog.frameGeometry().width() << " x " << dialog.frameGeometry().height() << " on "
        << screen().width() << " x " << screen().height();
    testing::SaveScreenshot(dialog.grab().toImage(), "roster-delete.png");
    ASSERT_EQ(dialog.lbMC()->count(), 2);
    dialog.lbMC()->setCurrentRow(0);
    testing::Child<QPushButton>(&dialog, "btnDelete")->click();
    EXPECT_EQ(dialog.lbMC()->count(), 1);
    testing::Child<QPushButton>(&dialog, "btnClose")->click();
  });
  form->Action("actVUVDelete")->trigger();
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM Pub_MCEXCondition WHERE MCID = " + std::to_string(first)),
            List{"0"});
  EXPECT_EQ(Rows("SELECT MCName FROM Pub_MCExInfo"), List{"乙表"});
  EXPECT_EQ(testing::ComboTexts(form->cboVUV()), List{"乙表"});
  EXPECT_EQ(form->Session().CurrentMCID(), second);
}

// Two rosters of one name (stored before names were checked, or received) are told apart by id
// and owner wherever they are listed, and the deletion's question says which; a name with a
// line break or line separator shows on one line. After a deletion no roster is left chosen.
TEST_F(ParamDeleteFormTest, RostersOfOneNameAreToldApartAndNothingStaysChosenAfterADeletion) {
  const int first = StoreRoster("人员名单");
  const int second = StoreRoster("甲表");
  const int third = StoreRoster("乙表");
  Exec("UPDATE Pub_MCExInfo SET MCName = '人员名单', OwnerUser = 'demo' WHERE MCID = " +
       std::to_string(second));
  DMConn().Connection().Execute("UPDATE Pub_MCExInfo SET MCName = :N WHERE MCID = :I",
                                {db::DbValue("乙\n\u2028表\u0085"), db::DbValue(third)});
  const std::string owner =
      Rows("SELECT OwnerUser FROM Pub_MCExInfo WHERE MCID = " + std::to_string(first)).at(0);
  const List labels = {"人员名单（编号 " + std::to_string(first) + "，" + owner + "）",
                       "人员名单（编号 " + std::to_string(second) + "，demo）", "乙  表 "};
  auto form = Window();
  EXPECT_EQ(testing::ComboTexts(form->cboVUV()), labels);

  host_->Clear();
  host_->ScriptAnswers({true});
  bool shown = false;
  testing::WhenShown<TfrmTolvarenDelete>([&](TfrmTolvarenDelete& dialog) {
    shown = true;
    QListWidget* list = dialog.lbMC();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text().toStdString(), labels[1]);
    list->setCurrentRow(1);
    testing::Child<QPushButton>(&dialog, "btnDelete")->click();
    ASSERT_EQ(list->count(), 2);
    // The namesake left is no longer told apart by its id.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("人员名单"));
    EXPECT_EQ(list->currentItem(), nullptr);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    // A second "删除" deletes nothing it was not told to.
    testing::Child<QPushButton>(&dialog, "btnDelete")->click();
    EXPECT_EQ(list->count(), 2);
    testing::Child<QPushButton>(&dialog, "btnClose")->click();
  });
  form->Action("actVUVDelete")->trigger();
  ASSERT_TRUE(shown);
  List asked;
  for (const auto& event : host_->Events())
    if (event.kind != HeadlessUiHost::Event::Kind::StepProgress) asked.push_back(event.text);
  EXPECT_EQ(asked, (List{"删除花名册“" + labels[1] + "”。\n此操作不可恢复，要继续吗？",
                         "请选择需要删除的花名册"}));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM Pub_MCExInfo"), List{"2"});
  // One of the name left: no id needed any more.
  EXPECT_EQ(testing::ComboTexts(form->cboVUV()), (List{"人员名单", "乙  表 "}));
}

TEST_F(ParamDeleteFormTest, TheTreePickerShowsBuiltSetsOneOpenAtATime) {
  TfamTreeField tree;
  tree.Options.OnShowField = [](const std::string&, const std::string& item, bool& show) {
    show = item != "A0107";
  };
  tree.LoadTree();
  TDCTreeNodes& nodes = tree.voTree()->Items();
  TDCTreeNode* basic = nodes.GetFirstNode();
  ASSERT_NE(basic, nullptr);
  EXPECT_EQ(basic->Text(), QStringLiteral("A01 基本情况"));
  EXPECT_EQ(basic->ImageIndex(), EditImage::SetBuilt);
  EXPECT_EQ(basic->GetFirstChild()->Text(), QStringLiteral("A0101 姓名"));
  EXPECT_EQ(basic->GetFirstChild()->GetNextSibling()->Text(), QStringLiteral("A0111 出生日期"));
  EXPECT_EQ(basic->GetFirstChild()->ImageIndex(), EditImage::ItemBuilt);
  // Built person sets only: A09 (never built) and the unit sets are missing.
  List sets;
  for (TDCTreeNode* n = basic; n; n = n->GetNextSibling()) sets.push_back(n->Text().toStdString());
  EXPECT_EQ(sets, (List{"A01 基本情况", "A04 学历", "A05 职务", "A06 工资"}));

  // A set node is no item: the outputs stay as they were.
  std::string setID = "x", setName = "x", itemName = "x", itemID = "x";
  tree.voTree()->SetSelected(basic);
  EXPECT_FALSE(tree.GetSelectedItem(setID, setName, itemName, itemID));
  EXPECT_EQ(setID + setName + itemName + itemID, "xxxx");
  tree.voTree()->SetSelected(basic->GetFirstChild());
  ASSERT_TRUE(tree.GetSelectedItem(setID, setName, itemName, itemID));
  EXPECT_EQ(setID + "|" + setName + "|" + itemName + "|" + itemID, "A01|基本情况|姓名|A0101");

  basic->Expand(false);
  basic->GetNextSibling()->Expand(false);
  EXPECT_FALSE(basic->Expanded());
  EXPECT_TRUE(basic->GetNextSibling()->Expanded());
}

}  // namespace
}  // namespace tolvaren
