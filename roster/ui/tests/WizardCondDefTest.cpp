/*
 * Drives the roster screens end to end under gtest: the new-roster and modify wizards started from
 * the main form, the cell condition dialog on its own and inside the designer, and the pure
 * placement function behind that dialog. Each test builds a blank or builder-made roster, acts on
 * the widgets by name, and checks what was stored by querying Pub_MCExInfo, Pub_MCEXCondition and
 * Pub_MCExParam through the fixture's Rows, plus the prompts through Messages. A window that opens
 * during an action is handled by a callback registered with WhenShown or WhenShownOver before that
 * action is triggered, and the callback must finish or close the window. The cell dialog is one
 * window reached through ShowCondDef and CondDefWindow and reused from call to call, so the
 * fixture frees it after every test.
 */
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTreeWidget>

#include "controls/Colors.h"
#include "controls/edits/QxEdit.h"
#include "controls/edits/VoEdit.h"
#include "controls/toolbars/Toolbar97.h"
#include "controls/toolbars/ToolbarButton97.h"
#include "controls/tree/TreeView.h"
#include "controls/wizard/WizardBar.h"
#include "foundation/session/PublicVars.h"
#include "foundation/words/NumToChinese.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/view/TF1BookView.h"
#include "roster/model/MCExInfo.h"
#include "roster/model/RosterBuilder.h"
#include "roster/model/RosterStore.h"
#include "roster/model/TextParams.h"
#include "roster/session/ModuleMode.h"
#include "roster/session/RosterCatalogue.h"
#include "roster/ui/celldef/TolvarenCondDef.h"
#include "roster/ui/design/TolvarenDesignForm.h"
#include "roster/ui/design/TolvarenOpenSaveForm.h"
#include "roster/ui/main/TolvarenMainForm.h"
#include "roster/ui/pickers/ItemPickerFrames.h"
#include "roster/ui/tests/ModalDriver.h"
#include "roster/ui/tests/UiDemoFixture.h"
#include "roster/ui/wizard/HMCWizardForm.h"
#include "roster/wizard/WizardLaunch.h"

namespace tolvaren {
namespace {

using List = std::vector<std::string>;

// The cell dialog on cell (6, 1) of a new roster.
struct NewRosterCell {
  // Declared before info because info is constructed from its address and members are initialised
  // in declaration order.
  TF1Book6 layout;
  TMCExInfo info{&layout};
  TRosterCatalogue catalogue;
  TMCTextParamList params;
  // Shows it and waits until it is the active window; null when it does not become active.
  TfrmTolvarenCondDef* ShowActive() {
    // Resets to a blank roster before the dialog is loaded with cell (6, 1).
    info.NewRoster();
    ShowCondDef(6, 1, info, catalogue.Tables(), catalogue.Fields(), params);
    TfrmTolvarenCondDef* dialog = CondDefWindow();
    // The tests that use this press keys and check focus, which only works on the active window.
    // qWaitForWindowActive only waits, so the window is asked to activate first.
    dialog->activateWindow();
    // Callers ASSERT on the result, so a window that never becomes active stops the test instead
    // of sending keys to nothing.
    return QTest::qWaitForWindowActive(dialog) ? dialog : nullptr;
  }
};

// Shared by the UI tests below. It adds the dialog cleanup and a few static helpers that act on
// the wizard's picker, its lists and the cell dialog's tree.
class WizardCondDefTest : public testing::UiDemoFixture {
 protected:
  // Turned off for this suite: the tests below expect Pub_MCExInfo to hold only the rosters they
  // save themselves.
  bool SampleRosters() const override { return false; }
  void TearDown() override {
    // The cell dialog outlives ShowCondDef calls, so it is freed here, before the base fixture
    // tears down the rest.
    FreeCondDef();
    UiDemoFixture::TearDown();
  }

  // Chooses the items of a set in the wizard's picker by their codes.
  static void Choose(THMCWizardForm& wizard, const QString& setText, const QStringList& codes) {
    // The set combo is chosen by its full shown text. If the text is missing, findText gives -1
    // and the combo is left with no set.
    TfamListField* picker = wizard.famAllItems();
    picker->cboTables()->setCurrentIndex(picker->cboTables()->findText(setText));
    QListWidget* items = picker->lstItems();
    // Clears any selection left from an earlier call, so only the codes given here move across.
    items->clearSelection();
    for (int i = 0; i < items->count(); ++i)
      if (codes.contains(items->item(i)->text().section(' ', 0, 0)))
        items->item(i)->setSelected(true);
    // btnSelect moves the selected items into lstSelect, after those chosen before.
    testing::Child<QPushButton>(&wizard, "btnSelect")->click();
  }
  // The rows in display order as std::string, so they can be compared with a List literal.
  static List Texts(QListWidget* list) {
    List texts;
    for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
    return texts;
  }
  // The tree node of an item, its set opened.
  static TDCTreeNode* ItemNode(TfamTreeField* tree, const QString& setText, const QString& item) {
    // Walks the top-level set nodes through their sibling links and compares the set text exactly.
    // If a set of that text holds no such child, the search goes on to any later set of the same
    // text.
    for (TDCTreeNode* set = tree->voTree()->Items().GetFirstNode(); set;
         set = set->GetNextSibling()) {
      if (set->Text() != setText) continue;
      for (TDCTreeNode* node = set->GetFirstChild(); node; node = node->GetNextSibling())
        if (node->Text() == item) return node;
    }
    // The failure is non-fatal and names the missing item. Callers ASSERT on the null result.
    ADD_FAILURE() << item.toStdString();
    return nullptr;
  }
};

// Runs the whole new-roster wizard from the main form: empty choice refused, items chosen and
// reordered, a history option and an unsaved expression carried per row, a blank name refused,
// then the saved roster checked in the store, in memory and in a fill.
TEST_F(WizardCondDefTest, TheNewRosterWizardInTheDesignerMakesARosterOfThreeItems) {
  auto form = std::make_unique<TfrmTolvarenMain>();
  // "1=1" holds for every row, so the roster list is not narrowed.
  form->SetListCondition("1=1");
  // Set just before the last click. A fatal ASSERT inside the callback returns early and leaves
  // this false, and the ASSERT after the trigger then reports it.
  bool finished = false;
  testing::WhenShownOver<THMCWizardForm>([&](THMCWizardForm& wizard) {
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("新建高级花名册向导"));
    EXPECT_FALSE(testing::Child<QCheckBox>(&wizard, "chkNextShow")->isVisible());
    TQXWizard* bar = wizard.wizVUV();
    // One size from step to step, whatever a step shows.
    QApplication::processEvents();
    // Read after processEvents so that any pending layout has already settled the wizard's size.
    const QSize size = wizard.size();
    // Compares the size with the first step's and saves a screenshot named after the current page
    // index.
    const auto sameSize = [&] {
      QApplication::processEvents();
      EXPECT_EQ(wizard.size(), size);
      testing::SaveScreenshot(wizard.grab().toImage(),
                              "wizard-step" + std::to_string(bar->GetPageIndex()) + ".png");
    };
    bar->NextButton()->click();  // nothing chosen yet
    // This refusal gives the first entry of the Messages list checked after the wizard.
    EXPECT_EQ(bar->GetPageIndex(), 0);
    // Two items of one set, then one of another, land in lstSelect in the order they are chosen.
    Choose(wizard, QStringLiteral("A01 基本情况"), {"A0101", "A0107"});
    // What is chosen leaves the picker.
    EXPECT_EQ(wizard.famAllItems()
                  ->lstItems()
                  ->findItems(QStringLiteral("A0101 姓名"), Qt::MatchExactly)
                  .size(),
              0);
    Choose(wizard, QStringLiteral("A04 学历"), {"A0405"});
    EXPECT_EQ(Texts(wizard.lstSelect()), (List{"A0101 姓名", "A0107 性别", "A0405 学历"}));
    wizard.lstSelect()->clearSelection();
    wizard.lstSelect()->item(2)->setSelected(true);
    // Moving the third row up swaps it with the second. That order becomes the column order:
    // education ends up in (6, 2) and 性别 in column 3.
    wizard.btnUpClick();
    EXPECT_EQ(Texts(wizard.lstSelect()), (List{"A0101 姓名", "A0405 学历", "A0107 性别"}));
    bar->NextButton()->click();
    ASSERT_EQ(bar->GetPageIndex(), 1);
    sameSize();

    QTreeWidget* rows = wizard.lvSelItems();
    // One row per chosen item, in lstSelect order, so row 1 is the education item.
    ASSERT_EQ(rows->topLevelItemCount(), 3);
    EXPECT_EQ(rows->topLevelItem(1)->text(1), QStringLiteral("[学历.学历]"));
    // The person set has no history.
    EXPECT_FALSE(wizard.cboHisOption()->isEnabled());
    // Making the row current loads its expression into the edit. History applies to this item's
    // set, so cboHisOption becomes enabled.
    rows->setCurrentItem(rows->topLevelItem(1));
    EXPECT_EQ(wizard.mmoFieldExpr()->toPlainText(), QStringLiteral("[学历.学历]"));
    EXPECT_TRUE(wizard.cboHisOption()->isEnabled());
    wizard.cboHisOption()->setCurrentIndex(4);  // "最初从第": saved at once
    // isVisibleTo is used because the wizard itself is only shown further down.
    EXPECT_TRUE(testing::Child<QFrame>(&wizard, "pnlHisXY")->isVisibleTo(&wizard));
    sameSize();
    // Later read back as HisPosValue2 of the (6, 2) item.
    testing::Child<QSpinBox>(&wizard, "udHisTo")->setValue(2);
    // Text typed in one row and never saved goes with that row.
    rows->setCurrentItem(rows->topLevelItem(0));
    wizard.mmoFieldExpr()->setPlainText(QStringLiteral("[基本情况.姓名] + '先生'"));
    // txtMsg flags the edit as unsaved. Switching rows and back must still bring the typed text
    // back, and it is later stored as the FieldExpr of (6, 1).
    EXPECT_EQ(testing::Child<QLabel>(&wizard, "txtMsg")->text(), QStringLiteral("没有保存!"));
    rows->setCurrentItem(rows->topLevelItem(2));
    rows->setCurrentItem(rows->topLevelItem(0));
    EXPECT_EQ(wizard.mmoFieldExpr()->toPlainText(), QStringLiteral("[基本情况.姓名] + '先生'"));
    // Returns to the education row so the screenshot below shows its history panel.
    rows->setCurrentItem(rows->topLevelItem(1));

    wizard.show();
    QApplication::processEvents();
    testing::SaveScreenshot(wizard.grab().toImage(), "wizard-fields.png");

    bar->NextButton()->click();
    ASSERT_EQ(bar->GetPageIndex(), 2);
    sameSize();
    // Going back must keep the same size too, before the final page is reached again.
    bar->BackButton()->click();
    sameSize();
    bar->NextButton()->click();
    ASSERT_EQ(bar->GetPageIndex(), 2);
    auto* name = testing::Child<TQXEdit>(&wizard, "edtVUVName");
    // Whitespace only. The refusal gives the second message and leaves the wizard open.
    name->setText(QStringLiteral("  "));
    bar->NextButton()->click();  // finish refused: blank name
    EXPECT_TRUE(wizard.isVisible());
    name->setText(QStringLiteral("向导名册"));
    finished = true;
    // The designer the wizard ran in, with the roster saved.
    testing::WhenShown<TfrmTolvarenDesign>([](TfrmTolvarenDesign& designer) {
      EXPECT_EQ(designer.Info().MCName, "向导名册");
      EXPECT_FALSE(designer.Info().Modified);
      designer.close();
    });
    bar->NextButton()->click();
  });
  form->Action("actVUVNewWiz")->trigger();
  ASSERT_TRUE(finished);
  EXPECT_EQ(Messages(), (List{"提示:未定义已选指标", "提示:请输入花名册名称!", "提示:保存完毕"}));

  // Rows joins the columns of a row with '|', so the MCID is the text before the first bar.
  const List stored = Rows("SELECT MCID, MCName FROM Pub_MCExInfo");
  ASSERT_EQ(stored.size(), 1u);
  const std::string mcid = stored[0].substr(0, stored[0].find('|'));
  EXPECT_EQ(stored[0], mcid + "|向导名册");
  const List conditions = Rows(
      "SELECT Row, Col, ExprType FROM Pub_MCEXCondition WHERE MCID = " + mcid + " ORDER BY Col");
  // One history-free field item (ExprType 0) in each of columns 1 to 3 of row 6.
  EXPECT_EQ(conditions, (List{"6|1|0", "6|2|0", "6|3|0"}));
  // The list shows the new roster, opened.
  EXPECT_EQ(form->Session().CurrentMCName(), "向导名册");
  TMCMemoryItems& items = form->Session().Info().Items;
  // The cast rests on the stored ExprType 0 shown above.
  const auto* name = static_cast<const TMCConditionItem*>(items.Find(6, 1));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->FieldExpr, "[基本情况.姓名] + '先生'");
  const auto* education = static_cast<const TMCConditionItem*>(items.Find(6, 2));
  ASSERT_NE(education, nullptr);
  EXPECT_EQ(education->HisType, kHisFirstFromNToN);
  EXPECT_EQ(education->HisPosValue2, 2);
  // The third chosen item, moved to the last column, is named at row 4, column 3 of the back
  // sheet.
  EXPECT_EQ(form->Session().F1BookBack().Text(4, 3), "性别");

  // The roster fills.
  form->Session().PersonSourceText =
      "'" + Rows("SELECT TOP 1 PersonID FROM A01 ORDER BY DispOrder").at(0) + "'";
  form->actVUVReFillExecute();
  // The name expression appends '先生', so it appears in the filled row 3, column 1.
  EXPECT_NE(form->Session().F1Book().FormattedText(3, 1).find("先生"), std::string::npos);
}

// A new roster named as one that exists is saved only over it, and only when the user says to
// replace it; "否" keeps the wizard open to change the name.
TEST_F(WizardCondDefTest, TheWizardAsksBeforeItSavesOverARosterOfTheSameName) {
  auto form = std::make_unique<TfrmTolvarenMain>();
  form->SetListCondition("1=1");
  // Runs the wizard to its last page with name; finishes it as often as finishes says.
  const auto runWizard = [&](const QString& name, int finishes) {
    bool done = false;
    testing::WhenShownOver<THMCWizardForm>([&](THMCWizardForm& wizard) {
      TQXWizard* bar = wizard.wizVUV();
      Choose(wizard, QStringLiteral("A01 基本情况"), {"A0101"});
      bar->NextButton()->click();
      bar->NextButton()->click();
      ASSERT_EQ(bar->GetPageIndex(), 2);
      testing::Child<TQXEdit>(&wizard, "edtVUVName")->setText(name);
      for (int i = 1; i < finishes; ++i) {
        bar->NextButton()->click();
        EXPECT_TRUE(wizard.isVisible());
        EXPECT_EQ(bar->GetPageIndex(), 2);
      }
      testing::WhenShown<TfrmTolvarenDesign>(
          [](TfrmTolvarenDesign& designer) { designer.close(); });
      done = true;
      bar->NextButton()->click();
    });
    form->Action("actVUVNewWiz")->trigger();
    EXPECT_TRUE(done);
  };
  // No roster of that name exists yet, so one click finishes without a question.
  runWizard(QStringLiteral("向导名册"), 1);
  const List first = Rows("SELECT MCID, MCName FROM Pub_MCExInfo");
  ASSERT_EQ(first.size(), 1u);

  // Drops the first run's events, so asked holds only the second run's questions.
  host_->Clear();
  // The first question is answered no and the second yes.
  host_->ScriptAnswers({false, true});
  runWizard(QStringLiteral("向导名册"), 2);
  List asked;
  for (const auto& event : host_->Events())
    if (event.kind == HeadlessUiHost::Event::Kind::Question) asked.push_back(event.text);
  // Built with the MCID read back from the store, which must still be the first roster's.
  const std::string question =
      "花名册“向导名册（编号 " + Rows("SELECT MCID FROM Pub_MCExInfo").at(0) +
      "，SA）”已经存在，要替换吗?\n替换后它原来的定义和保存的数据都不再保留。";
  EXPECT_EQ(asked, (List{question, question}));
  // The replacing save leaves one row with the same MCID and name, not a second roster.
  EXPECT_EQ(Rows("SELECT MCID, MCName FROM Pub_MCExInfo"), first);
}

// The cell dialog keeps one size on every page and for every history choice; it stays where it
// is from cell to cell, except that it never covers the cell it defines; a new one (after a
// roster was left) opens where the last one stood.
TEST_F(WizardCondDefTest, TheCellDialogKeepsItsSizeAndLeavesTheActiveCellUncovered) {
  TF1Book6 layout;
  TMCExInfo info(&layout);
  info.NewRoster();
  TRosterCatalogue catalogue;
  TMCTextParamList params;
  // Opens the dialog on (6, col) with cell as the screen rect to keep clear. An empty rect means
  // no cell to avoid.
  const auto show = [&](int col, const QRect& cell) {
    ShowCondDef(6, col, info, catalogue.Tables(), catalogue.Fields(), params, nullptr, cell);
    QApplication::processEvents();
    return CondDefWindow();
  };
  TfrmTolvarenCondDef* dialog = show(1, {});
  const QSize size = dialog->size();
  // Ends on page 0, the field page, where the history choices below apply.
  for (int page : {1, 2, 3, 0}) {
    dialog->pcMain()->setCurrentIndex(page);
    QApplication::processEvents();
    EXPECT_EQ(dialog->size(), size) << page;
    testing::SaveScreenshot(dialog->grab().toImage(),
                            "cell-dialog-page" + std::to_string(page) + ".png");
  }
  // An expression of the education set enables the history option, so each of its choices can
  // change the controls shown.
  dialog->mmFieldExpr()->setPlainText(QStringLiteral("[学历.学历]"));
  for (int choice = 0; choice < dialog->cboHisOption()->count(); ++choice) {
    dialog->cboHisOption()->setCurrentIndex(choice);
    QApplication::processEvents();
    EXPECT_EQ(dialog->size(), size) << choice;
  }

  const QPoint first = dialog->pos();
  // No cell to avoid, so the dialog stays where it was.
  show(2, {});
  EXPECT_EQ(dialog->pos(), first);
  // An 80 by 20 rect at the dialog's centre lies surely under it, so showing cell 3 there must
  // move the dialog.
  const QRect covered(dialog->frameGeometry().center(), QSize(80, 20));
  show(3, covered);
  EXPECT_FALSE(dialog->frameGeometry().intersects(covered));
  const QPoint moved = dialog->pos();
  // The same rect moved up by its own height. The moved dialog already misses it, so it must not
  // move again.
  show(4, covered.translated(0, -covered.height()));  // the row above: clear already
  EXPECT_EQ(dialog->pos(), moved);

  FreeCondDef();
  // After FreeCondDef a new dialog is built; it must open at the last position and with the same
  // size.
  EXPECT_EQ(show(1, {})->pos(), moved);
  EXPECT_EQ(CondDefWindow()->size(), size);
  FreeCondDef();
}

// Checks PlaceClear on a 1000 by 800 screen. Each case gives the frame's rect, the cell's rect and
// the expected top-left.
TEST(CellDialogPlace, BelowAboveOrBesideTheCellWithinTheScreen) {
  const QRect screen(0, 0, 1000, 800);
  struct Case {
    const char* name;
    QRect frame, cell;
    QPoint place;
  };
  // The expectations put an 8-pixel gap next to the cell. Below: cell bottom 150 + 20 = 170, plus
  // 8, gives 178. Above: 650 - 8 - 200 = 442, since 670 + 8 + 200 would pass 800. Beside: 150 + 80
  // + 8 = 238, since both 878-style below and -208 above fail for a 500-high frame. On screen: x
  // 900 + 300 passes 1000, so x becomes 1000 - 300 = 700.
  const Case cases[] = {
      {"clear of the cell: stays", {100, 100, 300, 200}, {500, 500, 80, 20}, {100, 100}},
      {"no cell: stays", {100, 100, 300, 200}, {}, {100, 100}},
      {"below", {100, 100, 300, 200}, {150, 150, 80, 20}, {100, 178}},
      {"above, no room below", {100, 500, 300, 200}, {150, 650, 80, 20}, {100, 442}},
      {"beside, no room below or above", {100, 200, 300, 500}, {150, 300, 80, 20}, {238, 200}},
      {"kept on the screen", {900, 100, 300, 200}, {950, 150, 30, 20}, {700, 178}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QPoint p = PlaceClear(c.frame, c.cell, screen);
    EXPECT_EQ(p, c.place);
    // An empty cell skips the overlap check, which an empty rect could never fail.
    if (!c.cell.isEmpty()) EXPECT_FALSE(QRect(p, c.frame.size()).intersects(c.cell));
  }
}

// A window manager's frame makes frameGeometry larger than geometry. An unframed window has both
// equal.
bool Framed(const QWidget& window) {
  return window.frameGeometry() != window.geometry();
}

// The window manager frames the cell dialog after it is shown. A cell just above where the
// dialog first opens is left uncovered by that frame too. Runs under a window manager on X (the
// FramedWindowsOnX11 run of these tests); elsewhere windows get no frame.
TEST_F(WizardCondDefTest, TheCellDialogsFrameLeavesTheCellUncovered) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X display with a window manager: run by FramedWindowsOnX11";
  // A window mapped before the window manager runs may never learn its frame.
  const auto windowManagerRunning = [] {
    // Asks the root window for _NET_SUPPORTING_WM_CHECK as one WINDOW value. sizeof name - 1
    // leaves out the terminating NUL.
    xcb_connection_t* x = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, sizeof name - 1, name), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    xcb_get_property_reply_t* check = xcb_get_property_reply(
        x, xcb_get_property(x, 0, root, atom ? atom->atom : 0, XCB_ATOM_WINDOW, 0, 1), nullptr);
    // Four bytes is one 32-bit window id, set by a running manager.
    const bool running = check && xcb_get_property_value_length(check) == 4;
    // xcb replies are malloc'd and the caller frees them. free of a null reply does nothing.
    std::free(atom);
    std::free(check);
    return running;
  };
  ASSERT_TRUE(testing::WaitUntil("a window manager", windowManagerRunning));
  // The test starts once the manager frames windows: a probe is framed first.
  {
    // Destroyed at the end of the block, so only the owner and the dialog remain on screen.
    QWidget probe;
    probe.setGeometry(0, 0, 100, 100);
    probe.show();
    ASSERT_TRUE(testing::WaitUntil("the window manager to frame a first window",
                                   [&] { return Framed(probe); }));
  }
  QWidget owner;
  owner.setWindowTitle(QStringLiteral("设计器"));
  owner.setGeometry(40, 60, 900, 700);
  owner.show();
  ASSERT_TRUE(
      testing::WaitUntil("the window manager to frame the owner", [&] { return Framed(owner); }));
  TF1Book6 layout;
  TMCExInfo info(&layout);
  info.NewRoster();
  TRosterCatalogue catalogue;
  TMCTextParamList params;
  // Where the dialog opens: centred on the screen, at the size its layout gives it.
  QSize size;
  {
    // A separate dialog on the same data and cell, fixed to its layout's size, gives the size the
    // real dialog opens at.
    TfrmTolvarenCondDef probe(ItemRights::OfOperator());
    probe.Bind(info, catalogue.Tables(), catalogue.Fields(), params);
    probe.LoadCell(6, 1);
    probe.layout()->setSizeConstraint(QLayout::SetFixedSize);
    probe.adjustSize();
    size = probe.size();
  }
  const QRect screen = owner.screen()->availableGeometry();
  // The top-left of a window of that size centred on the available screen. For a 1920 by 1080 area
  // at the origin and a 600 by 400 size, that is (959, 539) - (299, 199) = (660, 340).
  const QPoint opens = screen.center() - QRect(QPoint(0, 0), size).center();
  // A cell that the dialog's client area leaves free and its title bar would cover.
  const QRect cell(opens.x() + 40, opens.y() - 12, 72, 10);
  ShowCondDef(6, 1, info, catalogue.Tables(), catalogue.Fields(), params, &owner, cell);
  TfrmTolvarenCondDef* dialog = CondDefWindow();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(testing::WaitUntil("the window manager to frame the cell dialog",
                                 [&] { return Framed(*dialog); }));
  const QRect framed = dialog->frameGeometry();
  const std::string uncovered = "the dialog framed at " + std::to_string(framed.y()) + "+" +
                                std::to_string(framed.height()) + " to leave the cell at " +
                                std::to_string(cell.y()) + "+" + std::to_string(cell.height()) +
                                " uncovered";
  // Polled because the dialog may be moved after the manager frames it. The message gives the
  // frame seen first.
  EXPECT_TRUE(
      testing::WaitUntil(uncovered, [&] { return !dialog->frameGeometry().intersects(cell); }));
  // Window 0 grabs the whole screen, showing the owner and the framed dialog together.
  testing::SaveScreenshot(owner.screen()->grabWindow(0).toImage(), "cell-dialog-frame.png");
}

// The PX and ZP modules store private rosters: their wizard shows no "公用" to tick.
TEST_F(WizardCondDefTest, OnlyTheRosterModulesWizardOffersPublic) {
  TF1Book6 layout;
  TMCExInfo info(&layout);
  info.NewRoster();
  TRosterCatalogue catalogue;
  for (ModuleMode mode : {ModuleMode::Roster, ModuleMode::PX, ModuleMode::ZP}) {
    // Names the mode by its number in any failure.
    SCOPED_TRACE(static_cast<int>(mode));
    SetModuleMode(mode);
    TRosterWizard wizard(WizardParamFor(info, catalogue.Fields()), info.Items, catalogue.Fields(),
                         catalogue.Tables(), WizardDataRow(info), ItemRights::OfOperator());
    THMCWizardForm form(wizard);
    auto* box = testing::Child<QCheckBox>(&form, "chkPublic");
    const bool offered = mode == ModuleMode::Roster;
    EXPECT_EQ(box->isHidden(), !offered);
    EXPECT_EQ(box->isChecked(), offered);
    // The wizard's working roster must agree with the box: public only in the roster module.
    EXPECT_EQ(wizard.Working().IsPublic, offered);
  }
  // Restored so the tests that follow run in the roster module, even after a failed EXPECT in the
  // loop.
  SetModuleMode(ModuleMode::Roster);
}

// The set picked in the tree stays marked while the user writes the expression; the history
// numbers take only what is stored (a count of 0 to 999, a range of 1 to 999) and show it.
TEST_F(WizardCondDefTest, TheCellDialogKeepsTheTreesSelectionAndItsNumbersInRange) {
  NewRosterCell cell;
  TfrmTolvarenCondDef* dialog = cell.ShowActive();
  ASSERT_TRUE(dialog);
  TMCExInfo& info = cell.info;

  TvoDCTree* tree = dialog->famField()->voTree();
  TDCTreeNode* education =
      ItemNode(dialog->famField(), QStringLiteral("A04 学历"), QStringLiteral("A0405 学历"));
  ASSERT_NE(education, nullptr);
  TDCTreeNode* set = education->Parent();
  tree->setFocus();
  // The set node is selected while the tree has focus. Focus then moves to the expression, so the
  // selection is drawn as inactive.
  tree->SetSelected(set);
  dialog->mmFieldExpr()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->mmFieldExpr()->hasFocus(); }));
  const std::optional<int> top = tree->RowTop(set);
  ASSERT_TRUE(top.has_value());
  const QRect text = tree->RowLayout(set, *top).TextPart();
  const QImage shot = tree->viewport()->grab().toImage();
  // Samples a pixel just inside the right end and near the top of the set's text, which must be
  // painted in the inactive selection colour.
  EXPECT_EQ(QColor(shot.pixel(text.right() - 1, text.y() + 2)),
            ResolveColor(tree->InactiveSelectedColor(), tree->palette()));
  testing::SaveScreenshot(dialog->grab().toImage(), "cell-dialog-tree-unfocused.png");

  tree->SetSelected(education);
  // Picking the education item makes history apply, so its controls can be shown.
  dialog->SelectItemExecute();
  dialog->cboHisOption()->setCurrentIndex(4);  // "最初从第": the range boxes show
  const THistoryControls& history = dialog->History();
  // Each history box with the lowest value it must accept: the count allows 0, the range boxes
  // start at 1.
  struct Case {
    QSpinBox* box;
    int low;
  };
  for (const Case& c :
       {Case{history.udHisCount, 0}, Case{history.udHisFrom, 1}, Case{history.udHisTo, 1}}) {
    SCOPED_TRACE(c.box->objectName().toStdString());
    EXPECT_EQ(c.box->minimum(), c.low);
    EXPECT_EQ(c.box->maximum(), 999);
    // Below the range, at zero, above 999 and negative. Whatever is typed, leaving the box must
    // show a value in range, e.g. "1000" must end at no more than 999.
    for (const char* typed : {"-99", "0", "1000", "-3"}) {
      c.box->setFocus();
      c.box->selectAll();
      QTest::keyClicks(c.box, QString::fromLatin1(typed));
      dialog->mmFieldExpr()->setFocus();  // leaving the box takes what it shows
      EXPECT_EQ(c.box->text(), QString::number(c.box->value())) << typed;
      EXPECT_GE(c.box->value(), c.low) << typed;
      EXPECT_LE(c.box->value(), 999) << typed;
    }
    // From low + 1, the first Down reaches low and the second must stay there.
    c.box->setValue(c.low + 1);
    c.box->setFocus();
    QTest::keyClick(c.box, Qt::Key_Down);
    QTest::keyClick(c.box, Qt::Key_Down);  // the arrows stop at the lowest value
    EXPECT_EQ(c.box->value(), c.low);
  }
  history.udHisFrom->setValue(3);
  history.udHisTo->setValue(998);
  testing::SaveScreenshot(dialog->grab().toImage(), "cell-dialog-history-range.png");
  // btSaveClick returns whether the cell was saved. The range is then read back from the stored
  // item.
  ASSERT_TRUE(dialog->btSaveClick());
  const auto* stored = dynamic_cast<const TMCConditionItem*>(info.Items.Find(6, 1));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->HisPosValue, 3);
  EXPECT_EQ(stored->HisPosValue2, 998);
}

// A keyboard user finishes the cell dialog: Tab leaves the expression boxes for the history
// controls, "保存" and "最小化"; Enter and Space on an item of the tree pick it and Enter on a
// set opens it; the menu key's pop-up opens at the focused item.
TEST_F(WizardCondDefTest, TheCellDialogWorksFromTheKeyboard) {
  NewRosterCell cell;
  TfrmTolvarenCondDef* dialog = cell.ShowActive();
  ASSERT_TRUE(dialog);
  TMCExInfo& info = cell.info;

  // The controls Tab reaches from start, until it comes back.
  const auto tabChain = [](QWidget* start) {
    start->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(QTest::qWaitFor([&] { return start->hasFocus(); }));
    QStringList names;
    for (int i = 0; i < 40 && QApplication::focusWidget(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      if (QApplication::focusWidget() == start) break;
      if (QApplication::focusWidget()) names << QApplication::focusWidget()->objectName();
    }
    return names;
  };
  // An education expression enables the history controls, so Tab can reach them.
  dialog->mmFieldExpr()->setPlainText(QStringLiteral("[学历.学历]"));  // history applies
  const QStringList fieldChain = tabChain(dialog->mmFieldExpr());
  // Forward from the expression: the history controls, then "保存", then "最小化".
  const auto at = [&](const char* name) { return fieldChain.indexOf(QLatin1String(name)); };
  EXPECT_GE(at("cboHisOption"), 0) << fieldChain.join(',').toStdString();
  EXPECT_LT(at("cboHisOption"), at("btSave"));
  EXPECT_LT(at("btSave"), at("btnMin"));
  // Tab must move focus and not type a tab character into the expression.
  EXPECT_FALSE(dialog->mmFieldExpr()->toPlainText().contains('\t'));
  // The same holds on the formula page, whose chain must reach btSave.
  dialog->pcMain()->setCurrentIndex(1);
  const QStringList formulaChain = tabChain(dialog->mmFormula());
  EXPECT_TRUE(formulaChain.contains(QStringLiteral("btSave")))
      << formulaChain.join(',').toStdString();
  EXPECT_FALSE(dialog->mmFormula()->toPlainText().contains('\t'));
  dialog->pcMain()->setCurrentIndex(0);

  TvoDCTree* tree = dialog->famField()->voTree();
  TDCTreeNode* education =
      ItemNode(dialog->famField(), QStringLiteral("A04 学历"), QStringLiteral("A0405 学历"));
  TDCTreeNode* service =
      ItemNode(dialog->famField(), QStringLiteral("A01 基本情况"), QStringLiteral("A0105 工龄"));
  ASSERT_TRUE(education && service);
  tree->setFocus();
  tree->SetSelected(education);
  // Return on an item picks it into the expression.
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_EQ(dialog->mmFieldExpr()->toPlainText(), QStringLiteral("[学历.学历]"));
  testing::SaveScreenshot(dialog->grab().toImage(), "cell-dialog-keyboard-pick.png");
  tree->SetSelected(service);
  // Space picks too, and replaces the expression rather than appending to it.
  QTest::keyClick(tree, Qt::Key_Space);
  EXPECT_EQ(dialog->mmFieldExpr()->toPlainText(), QStringLiteral("[基本情况.工龄]"));
  TDCTreeNode* set = education->Parent();
  // Collapsed first, so Return on the set has something to open; the expression must stay as it
  // was.
  set->Collapse(false);
  tree->SetSelected(set);
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_TRUE(set->Expanded());
  EXPECT_EQ(dialog->mmFieldExpr()->toPlainText(), QStringLiteral("[基本情况.工龄]"));

  // The menu key: Qt puts the event at the middle of the tree.
  tree->SetSelected(education);
  const QPoint middle = tree->rect().center();
  // A keyboard context event carries the middle of the tree, as Qt sends it for the menu key.
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, middle, tree->mapToGlobal(middle));
  QApplication::sendEvent(tree, &menuKey);
  QMenu* menu = tree->PopupMenu();
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
  const QRect text = tree->NodeTextRect(education);
  ASSERT_FALSE(text.isEmpty());
  // The pop-up must open at the bottom-left of the selected item's text, not at the point the
  // event carries.
  EXPECT_EQ(menu->pos(), tree->viewport()->mapToGlobal(text.bottomLeft()));
  menu->hide();

  // "保存" answers Enter from the history boxes.
  dialog->History().udHisCount->setFocus();
  QTest::keyClick(dialog->History().udHisCount, Qt::Key_Return);
  // Enter in the count box saves, which puts an item at (6, 1).
  EXPECT_NE(info.Items.Find(6, 1), nullptr);
}

// Defines each kind of cell in the dialog directly (history field with a condition, formula, total
// in money words, text with a parameter), then saves the roster and checks the stored types and a
// fill.
TEST_F(WizardCondDefTest, TheCellDialogDefinesEachKindOfCell) {
  TF1Book6 layout;
  TMCExInfo info(&layout);
  info.NewRoster();
  TRosterCatalogue catalogue;
  TMCTextParamList params;
  // Loads the parameters and sets 单位名称 so the parameter list has it to insert.
  LoadTextParams(params, "SA");
  params.FindOrAdd("单位名称").PValue = "总公司";
  EXPECT_FALSE(IsCondDefVisible());
  ShowCondDef(6, 1, info, catalogue.Tables(), catalogue.Fields(), params);
  TfrmTolvarenCondDef* dialog = CondDefWindow();
  ASSERT_TRUE(IsCondDefVisible());
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("定义条件 6 行, 1 列"));

  // A history item picked from the tree, with a condition from the one-set search.
  TDCTreeNode* education =
      ItemNode(dialog->famField(), QStringLiteral("A04 学历"), QStringLiteral("A0405 学历"));
  ASSERT_NE(education, nullptr);
  dialog->famField()->voTree()->SetSelected(education);
  dialog->SelectItemExecute();
  EXPECT_EQ(dialog->mmFieldExpr()->toPlainText(), QStringLiteral("[学历.学历]"));
  EXPECT_TRUE(dialog->cboHisOption()->isEnabled());
  dialog->cboHisOption()->setCurrentIndex(2);
  // Scripts what the one-set search returns when btCondition is clicked, so no search window is
  // needed.
  siblings_->oneSetSearch = {true, "<~searchtype=~0~>"};
  testing::Child<QPushButton>(dialog, "btCondition")->click();
  EXPECT_EQ(testing::Child<QLabel>(dialog, "lblCondition")->text(),
            QStringLiteral("已定义查询条件"));
  EXPECT_TRUE(dialog->btSaveClick());
  EXPECT_TRUE(info.Modified);
  // Saving marks the roster changed and writes the item's name into the layout cell.
  EXPECT_EQ(layout.Text(6, 1), "学历");

  // Moving to another cell marks nothing.
  info.Modified = false;
  ShowCondDef(6, 2, info, catalogue.Tables(), catalogue.Fields(), params);
  EXPECT_FALSE(info.Modified);
  dialog->pcMain()->setCurrentIndex(1);
  // The field tree stays visible on the formula page and is hidden on the total page below.
  EXPECT_TRUE(dialog->famField()->isVisibleTo(dialog));
  // "选择指标" on the formula page puts the item in at the caret, as "添加指标" does, and
  // leaves the formula written so far (and its undo) alone.
  dialog->mmFormula()->setPlainText(QStringLiteral(" * 2"));
  // The caret at the start makes the picked item go in front of " * 2".
  dialog->mmFormula()->moveCursor(QTextCursor::Start);
  TDCTreeNode* service =
      ItemNode(dialog->famField(), QStringLiteral("A01 基本情况"), QStringLiteral("A0105 工龄"));
  ASSERT_NE(service, nullptr);
  dialog->famField()->voTree()->SetSelected(service);
  dialog->SelectItemExecute();
  EXPECT_EQ(dialog->mmFormula()->toPlainText(), QStringLiteral("[基本情况.工龄] * 2"));
  // Undo removes only the insertion. Redo puts it back, so the saved formula holds the item.
  dialog->mmFormula()->undo();
  EXPECT_EQ(dialog->mmFormula()->toPlainText(), QStringLiteral(" * 2"));
  dialog->mmFormula()->redo();
  EXPECT_TRUE(dialog->btSaveClick());

  // A total in money words.
  ShowCondDef(8, 2, info, catalogue.Tables(), catalogue.Fields(), params);
  dialog->pcMain()->setCurrentIndex(2);
  EXPECT_FALSE(dialog->famField()->isVisibleTo(dialog));
  testing::Child<QRadioButton>(dialog, "rbTotal0")->setChecked(true);
  testing::Child<QCheckBox>(dialog, "cbIsChinaRMB")->setChecked(true);
  EXPECT_TRUE(dialog->btSaveClick());

  // A text with a parameter, inserted at the caret.
  ShowCondDef(2, 1, info, catalogue.Tables(), catalogue.Fields(), params);
  dialog->pcMain()->setCurrentIndex(3);
  dialog->mmParamString()->setPlainText(QStringLiteral("花名册"));
  dialog->mmParamString()->moveCursor(QTextCursor::Start);
  // The text page lists the parameters loaded above. The second one is added at the caret.
  ASSERT_EQ(dialog->lvParam()->topLevelItemCount(), 2);
  dialog->lvParam()->setCurrentItem(dialog->lvParam()->topLevelItem(1));
  testing::Child<QPushButton>(dialog, "btnAdd")->click();
  EXPECT_EQ(dialog->mmParamString()->toPlainText(), QStringLiteral("&[单位名称]花名册"));
  EXPECT_TRUE(dialog->btSaveClick());

  dialog->show();
  QApplication::processEvents();
  ShowCondDef(6, 1, info, catalogue.Tables(), catalogue.Fields(), params);
  QApplication::processEvents();
  testing::SaveScreenshot(dialog->grab().toImage(), "cell-dialog.png");

  // Minimising makes the dialog compact. Showing another cell must bring back the full dialog.
  dialog->btnMinClick();
  EXPECT_TRUE(dialog->IsCompact());
  ShowCondDef(6, 2, info, catalogue.Tables(), catalogue.Fields(), params);
  EXPECT_FALSE(dialog->IsCompact());

  // Stored and filled.
  ASSERT_TRUE(SaveRoster(info, "01", "对话框名册", true, 0, kNewRosterID));
  const std::string id = std::to_string(info.MCID);
  EXPECT_EQ(Rows("SELECT Row, Col, ExprType FROM Pub_MCEXCondition WHERE MCID = " + id +
                 " ORDER BY Row, Col"),
            (List{"2|1|3", "6|1|0", "6|2|1", "8|2|2"}));
  auto form = std::make_unique<TfrmTolvarenMain>();
  form->SetListCondition("1=1");
  form->SelectRoster(info.MCID);
  form->actVUVOpenExecute();
  form->Session().PersonSourceText =
      "'" + Rows("SELECT TOP 1 PersonID FROM A01 ORDER BY DispOrder").at(0) + "'";
  // The parameter is also written to Pub_MCExParam for the current user, so the refill finds its
  // value.
  db_->Execute(
      "INSERT INTO Pub_MCExParam (OwnerUser, PName, PValue, PDescript, DispOrder) VALUES (:O, "
      "'单位名称', '总公司', '', 2)",
      {db::DbValue(Pub().UserName)});
  form->actVUVReFillExecute();
  TF1Book6& sheet = form->Session().F1Book();
  EXPECT_EQ(sheet.FormattedText(1, 1), "总公司花名册");
  // Freeing must also hide the dialog.
  FreeCondDef();
  EXPECT_FALSE(IsCondDefVisible());
}

// A new roster from the main window: in the designer the cell dialog opens with Ctrl+T, follows
// the clicked cells and defines each kind of cell; the designer's "保存" stores them and the main
// window fills them.
TEST_F(WizardCondDefTest, TheDesignersCellDialogDefinesEachKindThatTheMainWindowFills) {
  db_->Execute(
      "INSERT INTO Pub_MCExParam (OwnerUser, PName, PValue, PDescript, DispOrder) VALUES (:O, "
      "'单位名称', '总公司', '', 2)",
      {db::DbValue(Pub().UserName)});
  // Persons with more than one education record: their latest is not 高中, the only one the
  // history condition lets through.
  const List persons = Rows(
      "SELECT TOP 2 PersonID, A0105 FROM A01 WHERE (SELECT COUNT(*) FROM A04 WHERE "
      "A04.PersonID = A01.PersonID) > 1 ORDER BY DispOrder");
  ASSERT_EQ(persons.size(), 2u);
  // The condition scripted for the history cell. It is stored unchanged inside HisCondition.
  const std::string highSchoolOnly =
      "<~searchtype=~0~><~condrowcount=~1~><~field0=~A0405~><~compare0=~=~><~value0=~61~>";

  struct Kind {
    int row, col;
    std::function<void(TfrmTolvarenCondDef&)> define;
    const char* shown;   // the cell's text in the designer
    int exprType;        // as stored
    std::string stored;  // the stored definition after its cell and kind
  };
  // Each kind opens on its own cell. define fills the dialog, and shown, exprType and stored are
  // what the designer and the store must hold afterwards.
  const Kind kinds[] = {
      {6, 1,
       [&](TfrmTolvarenCondDef& dialog) {
         TDCTreeNode* education =
             ItemNode(dialog.famField(), QStringLiteral("A04 学历"), QStringLiteral("A0405 学历"));
         ASSERT_NE(education, nullptr);
         dialog.famField()->voTree()->SetSelected(education);
         dialog.SelectItemExecute();
         dialog.cboHisOption()->setCurrentIndex(2);  // "最近", one record
         siblings_->oneSetSearch = {true, highSchoolOnly};
         testing::Child<QPushButton>(&dialog, "btCondition")->click();
       },
       "学历", 0,
       "FieldExpr=[学历.学历],HisType=8,HisPosValue=1,HisPosValue2=0,HisCondition=" +
           highSchoolOnly + ",IsDescOrder=0"},
      {6, 2,
       [](TfrmTolvarenCondDef& dialog) {
         dialog.pcMain()->setCurrentIndex(1);
         dialog.mmFormula()->setPlainText(QStringLiteral("[基本情况.工龄] * 2"));
       },
       "工龄", 1, "\"CalcExpr=[基本情况.工龄] * 2\""},
      {8, 2,
       [](TfrmTolvarenCondDef& dialog) {
         dialog.pcMain()->setCurrentIndex(2);
         testing::Child<QRadioButton>(&dialog, "rbTotal0")->setChecked(true);
         testing::Child<QCheckBox>(&dialog, "cbIsChinaRMB")->setChecked(true);
       },
       "[总值]", 2, "TotalType=0,TotalExpr=IsRMB=1"},
      {2, 1,
       [](TfrmTolvarenCondDef& dialog) {
         dialog.pcMain()->setCurrentIndex(3);
         dialog.mmParamString()->setPlainText(QStringLiteral("花名册"));
         dialog.mmParamString()->moveCursor(QTextCursor::Start);
         const auto found =
             dialog.lvParam()->findItems(QStringLiteral("单位名称"), Qt::MatchExactly);
         ASSERT_EQ(found.size(), 1);
         dialog.lvParam()->setCurrentItem(found[0]);
         testing::Child<QPushButton>(&dialog, "btnAdd")->click();
       },
       "&[单位名称]花名册", 3, "ParamString=&[单位名称]花名册"},
  };

  auto main = std::make_unique<TfrmTolvarenMain>();
  main->SetListCondition("1=1");
  bool saved = false;
  testing::WhenShown<TfrmTolvarenDesign>([&](TfrmTolvarenDesign& designer) {
    // Run as an immediately invoked lambda, so a fatal ASSERT only leaves it. The lines after it
    // still clear Modified and close the designer.
    [&] {
      ASSERT_TRUE(QTest::qWaitForWindowActive(&designer));  // its shortcuts need it active
      auto click = [&designer](int row, int col) {
        // Clicks the centre of the cell's rect in the sheet's viewport.
        const auto r = designer.F1()->Geometry().RangeRect({row, col, row, col});
        QTest::mouseClick(designer.F1()->viewport(), Qt::LeftButton, {},
                          QPoint(r.x + r.width / 2, r.y + r.height / 2));
      };
      click(kinds[0].row, kinds[0].col);
      EXPECT_FALSE(IsCondDefVisible());
      // Ctrl+T opens the dialog only once a cell is current and the designer is active.
      QTest::keyClick(designer.F1(), Qt::Key_T, Qt::ControlModifier);
      ASSERT_TRUE(IsCondDefVisible());
      EXPECT_FALSE(designer.Info().Modified);
      TfrmTolvarenCondDef* dialog = CondDefWindow();
      EXPECT_EQ(dialog->parentWidget(), &designer);
      for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.shown);
        // The dialog follows the clicked cell; moving marks nothing changed.
        const bool modified = designer.Info().Modified;
        click(kind.row, kind.col);
        EXPECT_EQ(
            dialog->windowTitle().toStdString(),
            "定义条件 " + std::to_string(kind.row) + " 行, " + std::to_string(kind.col) + " 列");
        EXPECT_EQ(designer.Info().Modified, modified);
        kind.define(*dialog);
        testing::Child<QPushButton>(dialog, "btSave")->click();
        EXPECT_EQ(designer.Sheet().Text(kind.row, kind.col), kind.shown);
        EXPECT_TRUE(designer.Info().Modified);
      }
      click(kinds[0].row, kinds[0].col);
      QApplication::processEvents();
      // Both windows as they stand on the screen.
      const QRect area = designer.frameGeometry().united(dialog->frameGeometry());
      QImage picture(area.size(), QImage::Format_RGB32);
      picture.fill(Qt::darkGray);
      QPainter painter(&picture);
      painter.drawImage(designer.geometry().topLeft() - area.topLeft(), designer.grab().toImage());
      painter.drawImage(dialog->geometry().topLeft() - area.topLeft(), dialog->grab().toImage());
      painter.end();
      testing::SaveScreenshot(picture, "designer-cell-dialog.png");

      // Registered before the save click, because saving a new roster asks for its name first.
      // Button1 confirms the name.
      testing::WhenShown<TfrmTolvarenOpenSave>([](TfrmTolvarenOpenSave& name) {
        name.edtName()->setText(QStringLiteral("四类单元"));
        name.Button1()->click();
      });
      auto* save =
          designer.Toolbar971()->findChild<TToolbarButton97*>(QStringLiteral("tbactFileSave"));
      ASSERT_NE(save, nullptr);
      QTest::mouseClick(save, Qt::LeftButton);
      EXPECT_FALSE(designer.Info().Modified);
      // A positive MCID shows the roster was stored. The check follows the trigger.
      saved = designer.Info().MCID > 0;
    }();
    designer.Info().Modified = false;  // a failure above must not leave the window asking
    designer.Action(QStringLiteral("ActFileClose"))->trigger();
  });
  main->Action(QStringLiteral("actVUVNew"))->trigger();
  ASSERT_TRUE(saved);
  EXPECT_EQ(CondDefWindow(), nullptr);  // gone with the designer
  EXPECT_EQ(Messages(), List{"提示:保存完毕"});

  const List rosters = Rows("SELECT MCID, MCName, OwnerUser FROM Pub_MCExInfo");
  ASSERT_EQ(rosters.size(), 1u);
  const std::string mcid = rosters[0].substr(0, rosters[0].find('|'));
  EXPECT_EQ(rosters[0], mcid + "|四类单元|" + Pub().UserName);
  // The Condition column holds "Row=r,Col=c,MemoryType=t," and then the kind's text. For the
  // formula cell that is "6|2|1|Row=6,Col=2,MemoryType=1,\"CalcExpr=[基本情况.工龄] * 2\"".
  List stored =
      Rows("SELECT Row, Col, ExprType, Condition FROM Pub_MCEXCondition WHERE MCID = " + mcid);
  List expected;
  for (const Kind& kind : kinds) {
    const std::string row = std::to_string(kind.row), col = std::to_string(kind.col),
                      type = std::to_string(kind.exprType);
    expected.push_back(row + "|" + col + "|" + type + "|Row=" + row + ",Col=" + col +
                       ",MemoryType=" + type + "," + kind.stored);
  }
  // The query has no ORDER BY, so both lists are sorted before they are compared.
  std::sort(stored.begin(), stored.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(Rows("SELECT PName, PValue FROM Pub_MCExParam"), List{"单位名称|总公司"});

  // The main window shows the new roster and fills it.
  EXPECT_EQ(main->cboVUV()->currentText(), QStringLiteral("四类单元"));
  std::string source;
  double total = 0;
  List formulaValues;
  // Builds 'id1','id2' as the person source. Each person's formula value is twice A0105, and the
  // total sums them: A0105 of 10 and 15 gives "20", "30" and 50.
  for (const std::string& person : persons) {
    const auto bar = person.find('|');
    source += (source.empty() ? "'" : ",'") + person.substr(0, bar) + "'";
    const int value = 2 * std::stoi(person.substr(bar + 1));
    formulaValues.push_back(std::to_string(value));
    total += value;
  }
  main->Session().PersonSourceText = source;
  main->Action(QStringLiteral("actVUVReFill"))->trigger();
  TF1Book6& sheet = main->Session().F1Book();
  EXPECT_EQ(sheet.FormattedText(1, 1), "总公司花名册");
  // One filled row per person, from row 3. Only 高中 passes the history condition, though neither
  // person's latest record is 高中.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(sheet.FormattedText(3 + i, 1), "高中");
    EXPECT_EQ(sheet.FormattedText(3 + i, 2), formulaValues[i]);
  }
  std::string words;
  // The total is checked against its upper-case money words.
  NumToChinese(/*isMoney=*/true, /*upper=*/true, words, total);
  EXPECT_EQ(sheet.FormattedText(5, 2), words);
}

TEST_F(WizardCondDefTest, TheModifyWizardShowsTheDataRowsItemsWhenTheIniAsksForIt) {
  TF1Book6 layout;
  RosterBuilder builder(layout);
  // A saved roster with a history name, a formula, a history education item and a total, to be
  // changed by the modify wizard.
  builder.Name("改前").Layout(1, 3, 5, 7, 8, 3);
  builder.History(6, 1, "[基本情况.姓名]").Expression(6, 2, "[基本情况.工龄] + 1");
  builder.History(6, 3, "[学历.学历]").Total(8, 2, 0);
  ASSERT_TRUE(SaveRoster(builder.Info(), "01", "改前", true, 0, kNewRosterID));
  const int mcid = builder.Info().MCID;
  auto form = std::make_unique<TfrmTolvarenMain>();
  form->SetListCondition("1=1");
  form->SelectRoster(mcid);

  // Without the ini switch the designer opens alone.
  testing::WhenShown<TfrmTolvarenDesign>([](TfrmTolvarenDesign& designer) { designer.close(); });
  // The callback closes the designer, and no wizard callback is registered, so a wizard showing
  // here would not be answered.
  form->Action(QStringLiteral("actVUVModifyWiz"))->trigger();

  // Turns the ini switch on, so the wizard opens before the designer.
  WriteModifyWizard(true);
  bool shown = false;
  testing::WhenShownOver<THMCWizardForm>([&](THMCWizardForm& wizard) {
    shown = true;
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral(" 高级花名册修改向导"));
    EXPECT_TRUE(testing::Child<QCheckBox>(&wizard, "chkNextShow")->isVisible());
    // Only the data row's history items are listed; the formula's item is not.
    EXPECT_EQ(Texts(wizard.lstSelect()), (List{"A0101 姓名", "A0405 学历"}));
    // Unticking the box must clear the ini switch, checked at the end.
    testing::Child<QCheckBox>(&wizard, "chkNextShow")->setChecked(false);
    wizard.lstSelect()->item(0)->setSelected(true);
    // Removing the name item leaves education as the only field, now moved to (6, 1) with (6, 3)
    // left empty.
    wizard.actUnSelectItemsExecute();
    wizard.wizVUV()->NextButton()->click();
    wizard.wizVUV()->NextButton()->click();
    testing::WhenShown<TfrmTolvarenDesign>([](TfrmTolvarenDesign& designer) {
      // Only the data row's field definitions changed: the formula and the total stay.
      EXPECT_EQ(static_cast<const TMCConditionItem*>(designer.Info().Items.Find(6, 1))->FieldExpr,
                "[学历.学历]");
      EXPECT_EQ(designer.Info().Items.Find(6, 2)->MemoryType(), 1);
      EXPECT_EQ(designer.Info().Items.Find(8, 2)->MemoryType(), 2);
      EXPECT_EQ(designer.Info().Items.Find(6, 3), nullptr);
      EXPECT_TRUE(designer.Info().Modified);
      designer.Info().Modified = false;  // not saved
      designer.close();
    });
    wizard.wizVUV()->NextButton()->click();
  });
  form->Action(QStringLiteral("actVUVModifyWiz"))->trigger();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(ModifyWizardWanted());  // "下次显示该对话框" was cleared
}

}  // namespace
}  // namespace tolvaren
