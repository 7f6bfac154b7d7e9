#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "controls/toolbars/Toolbar97.h"
#include "controls/toolbars/ToolbarButton97.h"
#include "controls/tree/TreeView.h"
#include "controls/wizard/WizardBar.h"
#include "exchange/ui/TolvarenExchangeForms.h"
#include "platform/sheet/view/SheetGeometry.h"
#include "platform/sheet/view/TF1BookView.h"
#include "report/book/F1BookReport.h"
#include "report/book/ReportWindows.h"
#include "roster/model/MCExInfo.h"
#include "roster/model/TextParams.h"
#include "roster/session/ModuleMode.h"
#include "roster/session/RosterCatalogue.h"
#include "roster/ui/celldef/TolvarenCondDef.h"
#include "roster/ui/design/TolvarenDesignForm.h"
#include "roster/ui/design/TolvarenDesignPropertyForm.h"
#include "roster/ui/design/TolvarenOpenSaveForm.h"
#include "roster/ui/main/TolvarenMainForm.h"
#include "roster/ui/tests/ModalDriver.h"
#include "roster/ui/tests/UiDemoFixture.h"

namespace tolvaren {
namespace {

using List = std::vector<std::string>;

QStringList Captions(const QMenu* menu) {
  QStringList captions;
  for (const QAction* a : menu->actions())
    captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return captions;
}

// The designer on the demo database with its sample rosters, driven as a user drives it.
class DesignerFormTest : public testing::UiDemoFixture {
 protected:
  void SetUp() override {
    UiDemoFixture::SetUp();
    host_->Clear();
    form_ = std::make_unique<TfrmTolvarenDesign>();
    form_->resize(1000, 700);
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));  // shortcuts need the active window
  }
  void TearDown() override {
    form_.reset();
    UiDemoFixture::TearDown();
  }
  int RosterId(const std::string& name) {
    return std::stoi(Rows("SELECT MCID FROM Pub_MCExInfo WHERE MCName = '" + name + "'").at(0));
  }
  QAction* Action(const char* name) {
    QAction* a = form_->Action(QLatin1String(name));
    EXPECT_NE(a, nullptr) << name;
    return a;
  }
  TF1Book6& Sheet() { return form_->Sheet(); }
  // Types text into a cell as a user does: select it, type, Enter.
  void Type(int row, int col, const QString& text) {
    Sheet().SetSelection(row, col, row, col);
    form_->F1()->setFocus();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(form_->F1(), &typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  }
  // A right click on the heading of a row.
  void RightClickRowHeading(int row) {
    QWidget* viewport = form_->F1()->viewport();
    const SheetGeometry g(Sheet(), viewport->width(), viewport->height());
    const auto span = g.RowSpan(row);
    ASSERT_TRUE(span.has_value());
    QTest::mouseClick(viewport, Qt::RightButton, {},
                      QPoint(g.HeaderWidth() / 2, span->pos + span->size / 2));
  }

  // Opens a roster with the lists the cell dialog needs and the dialog on a cell.
  void OpenWithCellDialog(const std::string& roster, int row, int col) {
    catalogue_ = std::make_unique<TRosterCatalogue>();
    form_->Designer().Fields = &catalogue_->Fields();
    form_->Designer().Tables = &catalogue_->Tables();
    form_->Designer().TextParams = &params_;
    form_->OpenRoster(RosterId(roster));
    Sheet().SetSelection(row, col, row, col);
    Action("ActCondDef")->trigger();
  }

  // Declared before the form, which keeps pointers to them.
  std::unique_ptr<TRosterCatalogue> catalogue_;
  TMCTextParamList params_;
  std::unique_ptr<TfrmTolvarenDesign> form_;
};

TEST_F(DesignerFormTest, ActionsMenusAndToolbarsAreTheDesigners) {
  struct Case {
    const char* name;
    const char* caption;
    const char* shortcut;
  };
  const Case cases[] = {
      {"actFileNew", "新建", "Ctrl+N"},
      {"actFileOpen", "打开...", "Ctrl+O"},
      {"actFileSave", "保存", "Ctrl+S"},
      {"actFileSaveAs", "另存为", ""},
      {"actFileSend", "发送", ""},
      {"actFileRecive", "接收", ""},
      {"ActCondDef", "定义条件", "Ctrl+T"},
      {"ActMCProperty", "名册属性", "Ctrl+P"},
      {"ActFilePrintSetup", "打印设置...", ""},
      {"ActFilePreview", "打印预览...", ""},
      {"ActFilePrint", "打印", ""},
      {"actFmtCell", "单元格格式", "Ctrl+B"},
      {"ActViewGridLine", "显示网格线", ""},
      {"actViewZeroValue", "显示零值", ""},
      {"ActFileClose", "退出", ""},
      {"ActEditPasteAll", "全部(&A)", ""},
      {"ActEditPasteValueFormat", "文字+格式", "Ctrl+V"},
      {"ActEditPasteValue", "文字", ""},
      {"ActEditPasteFormat", "格式", ""},
      {"ActEditPasteCond", "条件", "Ctrl+Shift+T"},
      {"ActEditClearAll", "全部(&A)", ""},
      {"ActEditClearValueFormat", "文字+格式", "Del"},
      {"actEditClearValue", "文字", ""},
      {"ActEditClearFormat", "格式", ""},
      {"ActeditClearCond", "条件", "Ctrl+Shift+Del"},
      {"ActHelpContent", "内容", "F1"},
      {"acCellMulEdit", "多行编辑", "F2"},
      {"acCellPatse", "粘贴", ""},
      {"acCellClear", "删除", ""},
      {"acCellCopy", "复制", "Ctrl+C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QAction* a = Action(c.name);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(a->shortcut().toString(), QString::fromUtf8(c.shortcut));
  }
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("高级花名册设计器 - 未命名名册"));
  // Rights of the operator "SA" allow everything built; the rest waits for its windows.
  for (const char* on :
       {"actFileNew", "actFileSave", "actFileSaveAs", "ActMCProperty", "actFileSend",
        "actFileRecive", "ActFilePrint", "ActFilePreview", "ActFilePrintSetup", "ActCondDef"})
    EXPECT_TRUE(Action(on)->isEnabled()) << on;

  QStringList menus;
  for (QAction* a : form_->MainMenu1()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"文件(&F)", "编辑(&E)", "格式(&O)", "设置(&S)", "帮助(&H)"}));
  EXPECT_EQ(Captions(form_->MainMenu1()->actions()[0]->menu()),
            (QStringList{"新建", "打开...", "保存", "另存为", "-", "发送", "接收", "-",
                         "打印设置...", "打印预览...", "打印", "-", "退出"}));
  EXPECT_EQ(Captions(form_->pmPaste()),
            (QStringList{"全部(&A)", "文字+格式", "-", "文字", "格式", "条件"}));
  EXPECT_EQ(Captions(form_->pmClear()),
            (QStringList{"全部(&A)", "文字+格式", "-", "文字", "格式", "条件"}));
  EXPECT_EQ(Captions(form_->pmEdit()),
            (QStringList{"复制", "粘贴", "删除", "-", "定义条件", "-", "单元格格式"}));
  EXPECT_EQ(Captions(form_->pmRowHeader()), (QStringList{"插入行", "删除行"}));
  EXPECT_EQ(Captions(form_->pmColHeader()), (QStringList{"插入列", "删除列"}));

  QStringList buttons;
  for (auto* b : form_->Toolbar971()->findChildren<TToolbarButton97*>()) buttons << b->objectName();
  EXPECT_EQ(buttons,
            (QStringList{"tbactFileNew", "tbactFileOpen", "tbactEditClearValue", "tbactFileSave",
                         "tbActFilePreview", "tbActEditPasteValueFormat", "tbActCondDef",
                         "tbacCellCopy", "tbActFileClose", "tbActMCProperty"}));
  for (const char* name : {"tbactFmtCell", "tbActViewGridLine", "tbactViewZeroValue"})
    EXPECT_NE(form_->tbFormat()->findChild<TToolbarButton97*>(QLatin1String(name)), nullptr);
}

// The two toolbars fill the dock's width, each in its row; dragged by the grip into the sheet
// or by the format bar's edge, neither floats (so none gets a close button and vanishes).
TEST_F(DesignerFormTest, TheToolbarsStayDockedAtFullWidth) {
  QApplication::processEvents();
  TDock97* dock = form_->Dock971();
  struct Case {
    TToolbar97* toolbar;
    int row;
  };
  for (const Case& c : {Case{form_->Toolbar971(), 0}, Case{form_->tbFormat(), 1}}) {
    SCOPED_TRACE(c.toolbar->objectName().toStdString());
    EXPECT_EQ(c.toolbar->DockRow(), c.row);
    EXPECT_EQ(c.toolbar->width(), dock->width());
    const QPoint grip(3, c.toolbar->height() / 2);
    const QPoint intoSheet = c.toolbar->mapFromGlobal(form_->F1()->mapToGlobal(QPoint(300, 300)));
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
      QMouseEvent e(type, QPointF(at), QPointF(c.toolbar->mapToGlobal(at)), button, buttons,
                    Qt::NoModifier);
      QApplication::sendEvent(c.toolbar, &e);
    };
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, intoSheet, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(c.toolbar->cursor().shape(), Qt::ForbiddenCursor);
    send(QEvent::MouseButtonRelease, intoSheet, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_TRUE(c.toolbar->Docked());
    EXPECT_EQ(c.toolbar->FloatingParent(), nullptr);
    EXPECT_TRUE(c.toolbar->isVisible());
    EXPECT_EQ(c.toolbar->DockRow(), c.row);
  }
  EXPECT_FALSE(form_->tbFormat()->ShowCaption());
  testing::SaveScreenshot(form_->grab().toImage(), "designer-toolbars.png");
}

// Open a sample, copy a defined cell, start a new roster, type captions, paste everything into
// the data row, insert a data row from the row header menu, save under a new name; the roster
// is stored and fills in the main window.
TEST_F(DesignerFormTest, SendAndReceiveFollowTheirRightsAndOpenTheirWizards) {
  struct Case {
    std::vector<std::string> rights;
    bool send, receive;
  };
  const Case cases[] = {{{"206060"}, true, false}, {{"206070"}, false, true}, {{}, false, false}};
  Privilege()->IsAdmin = false;
  for (const Case& c : cases) {
    Privilege()->FuncIDs = c.rights;
    form_->hide();
    form_->show();
    EXPECT_EQ(Action("actFileSend")->isEnabled(), c.send);
    EXPECT_EQ(Action("actFileRecive")->isEnabled(), c.receive);
  }
  Privilege()->FuncIDs = {"206060", "206070"};
  form_->hide();
  form_->show();
  bool sendShown = false, receiveShown = false;
  testing::WhenShown<TfrmTolvarenSend>([&](TfrmTolvarenSend& wizard) {
    sendShown = wizard.RosterTree(0)->Items().GetFirstNode() != nullptr;
    wizard.voWizard()->CancelButton()->click();
  });
  Action("actFileSend")->trigger();
  testing::WhenShown<TfrmTolvarenRecive>([&](TfrmTolvarenRecive& wizard) {
    receiveShown = true;
    wizard.voWizard()->CancelButton()->click();
  });
  Action("actFileRecive")->trigger();
  EXPECT_TRUE(sendShown);
  EXPECT_TRUE(receiveShown);
}

TEST_F(DesignerFormTest, ARosterDesignedByHandIsStoredAndFills) {
  form_->OpenRoster(RosterId("人员名单"));
  EXPECT_EQ(form_->Info().MCName, "人员名单");
  EXPECT_EQ(Sheet().ColHeading(3), "3");
  Sheet().SetSelection(6, 2, 6, 2);  // [基本情况.姓名]
  Action("acCellCopy")->trigger();

  Action("actFileNew")->trigger();
  EXPECT_TRUE(form_->Info().IsNew());
  EXPECT_EQ(form_->Info().Items.Count(), 0u);
  Type(4, 1, QStringLiteral("姓名"));
  Type(4, 2, QStringLiteral("又名"));
  EXPECT_EQ(Sheet().Text(4, 1), "姓名");
  EXPECT_TRUE(form_->Info().Modified);

  Sheet().SetSelection(6, 1, 6, 2);
  form_->pmPaste()->actions()[0]->trigger();  // "全部"
  EXPECT_EQ(form_->Info().Items.Count(), 2u);
  EXPECT_EQ(Sheet().Text(6, 1), "姓名");

  RightClickRowHeading(6);
  EXPECT_EQ(Sheet().Selection(0), (CellRange{6, 1, 6, kSheetMaxCols}));
  ASSERT_TRUE(form_->pmRowHeader()->isVisible());
  form_->pmRowHeader()->actions()[0]->trigger();  // "插入行"
  form_->pmRowHeader()->hide();
  EXPECT_EQ(form_->Info().Bands[bndFooter].TopRow, 8);
  EXPECT_EQ(form_->Info().MaxRow, 9);

  testing::WhenShown<TfrmTolvarenOpenSave>([](TfrmTolvarenOpenSave& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("保存名册"));
    dialog.edtName()->setText(QStringLiteral("  手工名册 "));
    dialog.Button1()->click();
  });
  Action("actFileSave")->trigger();
  EXPECT_EQ(Messages(), List{"提示:保存完毕"});
  const int mcid = form_->Info().MCID;
  ASSERT_GT(mcid, 0);
  EXPECT_FALSE(form_->Info().Modified);

  const std::string id = std::to_string(mcid);
  EXPECT_EQ(Rows("SELECT MCName, MaxRow, MaxCol, OwnerUser, UseModal FROM Pub_MCExInfo WHERE "
                 "MCID = " +
                 id),
            List{"手工名册|9|10|SA|,人员管理,"});  // a new roster keeps the texts it had
  EXPECT_EQ(
      Rows("SELECT Row, Col, ExprType FROM Pub_MCEXCondition WHERE MCID = " + id + " ORDER BY Col"),
      (List{"7|1|0", "7|2|0"}));
  // The stored layout reads back with its captions and markers.
  TF1Book6 stored;
  TMCExInfo info(&stored);
  ASSERT_TRUE(info.LoadRosterInfo(mcid));
  EXPECT_EQ(stored.Text(4, 2), "又名");
  EXPECT_EQ(stored.Text(7, 1), "姓名");
  EXPECT_NE(stored.FindObject("Footer"), 0);
  EXPECT_EQ(info.Bands[bndData].TopRow, 5);

  // The main window fills it: a person takes the two data rows, the name in the second.
  TfrmTolvarenMain main;
  main.SetListCondition("1=1");
  main.SelectRoster(mcid);
  main.actVUVOpenExecute();
  std::string persons;
  List names;
  for (const auto& row : Rows("SELECT TOP 2 PersonID, A0101 FROM A01 ORDER BY DispOrder")) {
    const auto bar = row.find('|');
    persons += (persons.empty() ? "'" : ",'") + row.substr(0, bar) + "'";
    names.push_back(row.substr(bar + 1));
  }
  main.Session().PersonSourceText = persons;
  main.Action(QStringLiteral("actVUVReFill"))->trigger();
  TF1Book6& filled = main.Session().F1Book();
  List column;
  for (int row = 1; row <= filled.MaxRow(); ++row)
    if (!filled.FormattedText(row, 2).empty()) column.push_back(filled.FormattedText(row, 2));
  std::sort(names.begin(), names.end());
  List expected = {"又名"};
  expected.insert(expected.end(), names.begin(), names.end());
  std::sort(column.begin() + 1, column.end());
  EXPECT_EQ(column, expected);
}

TEST_F(DesignerFormTest, TheMainWindowOpensWhatTheDesignerSaved) {
  form_->close();
  TfrmTolvarenMain main;
  main.SetListCondition("1=1");
  const int before = main.cboVUV()->count();
  testing::WhenModal([](QWidget* w) {
    auto* designer = qobject_cast<TfrmTolvarenDesign*>(w);
    ASSERT_NE(designer, nullptr);
    EXPECT_TRUE(designer->isModal());
    EXPECT_TRUE(designer->Info().IsNew());
    designer->Sheet().SetText(2, 1, "新的名册");
    designer->Info().Modified = true;
    testing::WhenShown<TfrmTolvarenOpenSave>([](TfrmTolvarenOpenSave& dialog) {
      dialog.edtName()->setText(QStringLiteral("从主窗口新建"));
      dialog.Button1()->click();
    });
    designer->Action(QStringLiteral("actFileSave"))->trigger();
    designer->close();
  });
  main.Action(QStringLiteral("actVUVNew"))->trigger();
  EXPECT_EQ(main.cboVUV()->count(), before + 1);
  EXPECT_EQ(main.cboVUV()->currentText(), QStringLiteral("从主窗口新建"));
  EXPECT_EQ(main.Session().Info().MCName, "从主窗口新建");
  EXPECT_EQ(main.Session().F1Book().Text(2, 1), "新的名册");
}

// Two rosters of one name: the designer's caption shows the id, the save-as list opens on the
// roster being edited (never on its namesake), and a namesake the user did not pick is never
// replaced.
TEST_F(DesignerFormTest, SaveAsStartsOnTheEditedRosterAndReplacesOnlyWhatTheUserPicked) {
  const int first = RosterId("人员名单");
  Exec(
      "INSERT INTO Pub_MCExInfo (OwnerUser, MCID, MCOrder, MCName, ClsID, IsPublic, MaxRow, "
      "MaxCol, ShowGridLine, ShowZeroValue, UseModal, BandSetup, [Range]) SELECT 'SA', 90, 90, "
      "MCName, ClsID, 1, MaxRow, MaxCol, ShowGridLine, ShowZeroValue, UseModal, BandSetup, "
      "[Range] FROM Pub_MCExInfo WHERE MCID = " +
      std::to_string(first));
  const std::string firstLayout =
      "SELECT MaxRow, BandSetup, Descript FROM Pub_MCExInfo WHERE MCID = " + std::to_string(first);
  const List before = Rows(firstLayout);
  const std::string question = "”已经存在，要替换吗?\n替换后它原来的定义和保存的数据都不再保留。";

  form_->OpenRoster(90);
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("高级花名册设计器 - 人员名单（编号 90）"));
  Type(4, 1, QStringLiteral("改过的"));
  host_->Clear();
  host_->ScriptAnswers({true});
  testing::WhenShown<TfrmTolvarenOpenSave>([](TfrmTolvarenOpenSave& dialog) {
    ASSERT_EQ(dialog.lbItems()->selectedItems().size(), 1);
    EXPECT_EQ(dialog.lbItems()->selectedItems().front()->text(),
              QStringLiteral("人员名单（编号 90，SA）"));
    testing::SaveScreenshot(dialog.grab().toImage(), "save-as-edited-roster.png");
    dialog.Button1()->click();
  });
  Action("actFileSaveAs")->trigger();
  ASSERT_FALSE(host_->Events().empty());
  EXPECT_EQ(host_->Events().front().text, "花名册“人员名单（编号 90，SA）" + question);
  EXPECT_EQ(Rows("SELECT MCID FROM Pub_MCExInfo WHERE MCName = '人员名单' ORDER BY MCID"),
            (List{std::to_string(first), "90"}));
  EXPECT_EQ(Rows(firstLayout), before);
  EXPECT_EQ(form_->Info().MCID, 90);

  // A new roster saved under the name: nothing is chosen until the user picks a row.
  host_->ScriptAnswers({false});
  Action("actFileNew")->trigger();
  host_->Clear();
  testing::WhenShown<TfrmTolvarenOpenSave>([](TfrmTolvarenOpenSave& dialog) {
    EXPECT_TRUE(dialog.lbItems()->selectedItems().isEmpty());
    dialog.edtName()->setText(QStringLiteral("人员名单"));
    dialog.lbItems()->setFocus();  // the list makes a row current on focus: no choice
    dialog.Button1()->click();
    EXPECT_TRUE(dialog.isVisible());
    dialog.Button2()->click();
  });
  Action("actFileSaveAs")->trigger();
  ASSERT_EQ(host_->Events().size(), 1u);
  EXPECT_NE(host_->Events().front().text.find("请在列表中点选要替换的一个"), std::string::npos);
  EXPECT_EQ(Rows(firstLayout), before);
  EXPECT_TRUE(form_->Info().IsNew());
}

TEST_F(DesignerFormTest, ClosingAsksAndACancelledSaveAsKeepsTheWindow) {
  Type(4, 1, QStringLiteral("改"));
  host_->ScriptYesNoCancel({Answer::Yes});
  testing::WhenShown<TfrmTolvarenOpenSave>(
      [](TfrmTolvarenOpenSave& dialog) { dialog.Button2()->click(); });
  EXPECT_FALSE(form_->close());
  EXPECT_TRUE(form_->isVisible());
  EXPECT_TRUE(form_->Info().Modified);
  EXPECT_EQ(Sheet().Text(4, 1), "改");

  host_->ScriptYesNoCancel({Answer::No});
  EXPECT_TRUE(form_->close());
}

// "新建" and "打开" close the cell dialog with the roster it was left on: its "保存" would
// otherwise write that cell's definition into the next roster.
TEST_F(DesignerFormTest, TheCellDialogGoesWithTheRosterThatIsLeft) {
  OpenWithCellDialog("人员名单", 6, 2);
  ASSERT_TRUE(IsCondDefVisible());
  // It leaves the cell it defines uncovered.
  QWidget* viewport = form_->F1()->viewport();
  const SheetGeometry::Rect cell =
      SheetGeometry(Sheet(), viewport->width(), viewport->height()).RangeRect({6, 2, 6, 2});
  ASSERT_FALSE(cell.Empty());
  EXPECT_FALSE(CondDefWindow()->frameGeometry().intersects(
      QRect(viewport->mapToGlobal(QPoint(cell.x, cell.y)), QSize(cell.width, cell.height))));

  Action("actFileNew")->trigger();
  EXPECT_TRUE(form_->Info().IsNew());
  EXPECT_FALSE(IsCondDefVisible());

  // On a new roster, "打开" of a roster deleted while the list was shown leaves a new roster
  // again: the dialog on the roster that was left closes all the same.
  Sheet().SetSelection(6, 2, 6, 2);
  Action("ActCondDef")->trigger();
  ASSERT_TRUE(IsCondDefVisible());
  testing::WhenShown<TfrmTolvarenOpenSave>([this](TfrmTolvarenOpenSave& dialog) {
    dialog.lbItems()->setCurrentRow(0);
    Exec("DELETE FROM Pub_MCExInfo WHERE MCName = N'" +
         dialog.lbItems()->currentItem()->text().toStdString() + "'");
    dialog.Button1()->click();
  });
  host_->Clear();
  Action("actFileOpen")->trigger();
  EXPECT_EQ(Messages(), List{"提示:花名册不存在（可能已被删除），现在新建一个花名册"});
  EXPECT_TRUE(form_->Info().IsNew());
  EXPECT_FALSE(IsCondDefVisible());
  form_.reset();  // before the lists it was given
}

// After "名册属性" closes over the open cell dialog, the designer is the active window again, so
// that its shortcuts (Ctrl+S) reach it.
TEST_F(DesignerFormTest, ThePropertyDialogGivesTheDesignerBackItsKeys) {
  OpenWithCellDialog("人员名单", 6, 2);
  ASSERT_TRUE(IsCondDefVisible());
  CondDefWindow()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(CondDefWindow()));
  testing::WhenShown<TfrmTolvarenDesignProperty>(
      [](TfrmTolvarenDesignProperty& dialog) { dialog.btnOK()->click(); });
  Action("ActMCProperty")->trigger();
  EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  EXPECT_EQ(QApplication::focusWidget(), form_->F1());
  host_->Clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(Messages(), List{"提示:保存完毕"});
  form_.reset();  // before the lists it was given
}

// A definition pasted or cleared under the open cell dialog shows in it at once; what the user
// typed there and did not save stays while the cell's definition does not change.
TEST_F(DesignerFormTest, TheCellDialogShowsWhatAPasteOrAClearMadeOfItsCell) {
  OpenWithCellDialog("人员名单", 6, 5);
  ASSERT_TRUE(IsCondDefVisible());
  TfrmTolvarenCondDef* dialog = CondDefWindow();
  ASSERT_FALSE(dialog->mmFieldExpr()->toPlainText().isEmpty());
  Action("ActeditClearCond")->trigger();
  EXPECT_EQ(form_->Info().Items.Find(6, 5), nullptr);
  EXPECT_TRUE(dialog->mmFieldExpr()->toPlainText().isEmpty());

  // Copy (6,4) and paste its definition into (6,5), the dialog's cell, as 编辑 → 粘贴 → 条件.
  Sheet().SetSelection(6, 4, 6, 4);
  Action("acCellCopy")->trigger();
  Sheet().SetSelection(6, 5, 6, 5);
  Action("ActCondDef")->trigger();
  EXPECT_TRUE(dialog->mmFieldExpr()->toPlainText().isEmpty());
  const QString copied = QStringLiteral("[基本情况.出生日期]");
  dialog->mmFieldExpr()->setPlainText(QStringLiteral("[基本情况.姓名]"));  // typed, not saved
  Action("ActEditPasteCond")->trigger();
  ASSERT_NE(form_->Info().Items.Find(6, 5), nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("定义条件 6 行, 5 列"));
  EXPECT_EQ(dialog->mmFieldExpr()->toPlainText(), copied);
  testing::SaveScreenshot(dialog->grab().toImage(), "cell-dialog-after-paste.png");

  // A change that leaves the cell's definition as it was keeps what the dialog shows.
  dialog->mmFieldExpr()->setPlainText(QStringLiteral("[基本情况.姓名]"));
  Action("ActEditClearFormat")->trigger();
  EXPECT_EQ(dialog->mmFieldExpr()->toPlainText(), QStringLiteral("[基本情况.姓名]"));
  form_.reset();  // before the lists it was given
}

// Ctrl+V of filled cells over the salary roster's data row and totals: asked first; yes takes
// the defined cells' place, and the pasted merge does not cover the data row.
TEST_F(DesignerFormTest, CtrlVOverDefinedCellsAsksAndReplacesThemWhole) {
  form_->OpenRoster(RosterId("工资统计表"));
  TF1Book6 filled;
  for (int row = 1; row <= 3; ++row)
    for (int col = 1; col <= 3; ++col)
      filled.SetText(row, col, "EDITED-" + std::to_string(row) + std::to_string(col));
  filled.SetSelection(1, 1, 1, 3);
  CellFormat merge = TF1Book6::BlankFormat();
  merge.merge.Set(true);
  filled.ApplyFormat(merge);
  filled.SetSelection(1, 1, 3, 3);
  TF1BookView filledView(filled);  // copied as the user copies in another window
  filledView.CopyToClipboard(false);
  // A band the program copies for itself afterwards (as a fill does) is not what Ctrl+V takes.
  TF1Book6 band;
  band.SetText(1, 1, "BAND");
  band.SetSelection(1, 1, 1, 1);
  band.Copy();
  const std::size_t before = form_->Info().Items.Count();
  ASSERT_NE(form_->Info().Items.Find(8, 3), nullptr);  // "总值"

  for (const bool yes : {false, true}) {
    host_->Clear();
    host_->SetDefaultAnswer(yes);
    Sheet().SetSelection(6, 2, 6, 2);
    form_->F1()->setFocus();
    QTest::keyClick(form_->F1(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_FALSE(host_->Events().empty());
    EXPECT_EQ(host_->Events().front().kind, HeadlessUiHost::Event::Kind::Question);
    // Rows 6 to 8 of columns 2 to 4: 姓名, 工资额, 年薪 and the totals 总值 of 工资额 and 年薪.
    EXPECT_EQ(form_->Info().Items.Count(), yes ? before - 5 : before);
    EXPECT_EQ(Sheet().Text(8, 3), yes ? "EDITED-32" : "[总值]");
    EXPECT_FALSE(Sheet().MergedArea(6, 2).has_value());
  }
}

TEST_F(DesignerFormTest, DeleteAndPasteKeysGoToTheCellEditorWhileItIsOpen) {
  QApplication::clipboard()->setText(QStringLiteral("X"));
  Sheet().SetText(4, 1, "abc");
  Sheet().SetSelection(4, 1, 4, 1);
  form_->F1()->setFocus();
  form_->F1()->StartEdit(false, true, true);
  ASSERT_TRUE(form_->F1()->IsEditing());
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, form_->F1());
  int deletes = 0;
  int pastes = 0;
  QObject::connect(Action("ActEditClearValueFormat"), &QAction::triggered, [&] { ++deletes; });
  QObject::connect(Action("ActEditPasteValueFormat"), &QAction::triggered, [&] { ++pastes; });
  QTest::keyClick(editor, Qt::Key_Home);
  QTest::keyClick(editor, Qt::Key_Delete);
  QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(deletes, 0);
  EXPECT_EQ(pastes, 0);
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(Sheet().Text(4, 1), "Xbc");  // the editor deleted and pasted

  // With no editor the Delete key asks before clearing.
  host_->ScriptAnswers({false});
  QTest::keyClick(form_->F1(), Qt::Key_Delete);
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(Sheet().Text(4, 1), "Xbc");
}

TEST_F(DesignerFormTest, TheDialogsShowAndReturnTheirRecords) {
  // The roster list opens on the current roster.
  TRosterListRecord open;
  open.Name = "人员名单";
  std::string chosen;
  testing::WhenShown<TfrmTolvarenOpenSave>([&chosen](TfrmTolvarenOpenSave& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("打开名册"));
    EXPECT_FALSE(dialog.edtName()->isVisible());
    EXPECT_EQ(dialog.lbItems()->currentItem()->text(), QStringLiteral("人员名单"));
    dialog.lbItems()->setCurrentRow(1);
    chosen = dialog.lbItems()->currentItem()->text().toStdString();
    dialog.Button1()->click();
  });
  ASSERT_TRUE(ShowRosterList(open));
  EXPECT_EQ(Rows("SELECT MCName FROM Pub_MCExInfo WHERE MCID = " + std::to_string(open.MCID)),
            List{chosen});

  TRosterPropertyRecord record;
  record.Name = "名册";
  record.MaxRow = 12;
  record.MaxCol = 6;
  record.UseModal = ",人员管理,保险管理,";
  PropertyPageMemory() = 1;
  testing::WhenShown<TfrmTolvarenDesignProperty>([](TfrmTolvarenDesignProperty& dialog) {
    EXPECT_EQ(dialog.Pages()->currentIndex(), 1);
    EXPECT_EQ(dialog.lbModal()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(dialog.lbModal()->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(dialog.lbModal()->item(3)->checkState(), Qt::Checked);
    EXPECT_EQ(dialog.udRow()->maximum(), kSheetMaxRows);
    EXPECT_EQ(dialog.lblSortDesc()->text(), QStringLiteral("默认人员顺序"));
    dialog.lbModal()->item(0)->setCheckState(Qt::Unchecked);
    dialog.udRow()->setValue(50000);
    dialog.Pages()->setCurrentIndex(0);
    dialog.btnOK()->click();
  });
  ASSERT_TRUE(ShowRosterProperty(record));
  EXPECT_EQ(record.UseModal, ",保险管理,");
  EXPECT_EQ(record.MaxRow, 50000);
  EXPECT_EQ(PropertyPageMemory(), 0);
}

// "人员顺序" opens on the roster's own order, which stays when the user picks none; a module's
// roster keeps the public flag it was stored with.
TEST_F(DesignerFormTest, ThePropertyDialogOpensTheSortOnTheRostersOrder) {
  TRosterPropertyRecord record;
  record.Name = "名册";
  record.MaxRow = 12;
  record.MaxCol = 6;
  record.IsPublic = true;
  record.SortFields = "<~condrowcount=~1~><~fieldid0=~A0101~><~sortway0=~DESC~>";
  for (const ModuleMode mode : {ModuleMode::Roster, ModuleMode::ZP}) {
    SetModuleMode(mode);
    testing::WhenShown<TfrmTolvarenDesignProperty>([mode](TfrmTolvarenDesignProperty& dialog) {
      EXPECT_EQ(dialog.cbxPublic()->isChecked(), true);
      EXPECT_EQ(dialog.cbxPublic()->isEnabled(), mode == ModuleMode::Roster);
      dialog.Pages()->setCurrentIndex(1);
      if (mode == ModuleMode::ZP)
        testing::SaveScreenshot(dialog.grab().toImage(), "designer-property-module.png");
      dialog.btnSort()->click();
      EXPECT_EQ(dialog.lblSortDesc()->text(), QStringLiteral("指定的人员顺序"));
      dialog.btnOK()->click();
    });
    TRosterPropertyRecord answer = record;
    ASSERT_TRUE(ShowRosterProperty(answer));
    EXPECT_EQ(siblings_->sortOrderShown, record.SortFields);
    EXPECT_EQ(answer.SortFields, record.SortFields);
  }
  SetModuleMode(ModuleMode::Roster);
}

// Report windows that change the settings as a user would: page setup sets a row count per page,
// the preview leaves them or, when asked, changes them too.
class ChangingReportWindows : public ReportWindows {
 public:
  int previewRows = 0;  // 0: the preview changes nothing
  void Preview(TvoF1BookReport& report) override {
    if (previewRows) report.SetRowCountPerPage(previewRows);
  }
  bool PageSetup(TvoF1BookReport& report) override {
    report.SetRowCountPerPage(17);
    return true;
  }
};

TEST_F(DesignerFormTest, PageSetupAndPreviewKeepTheSettingsInTheRoster) {
  auto windows = std::make_shared<ChangingReportWindows>();
  const auto previous = SetCurrentReportWindows(windows);
  form_->OpenRoster(RosterId("工资统计表"));

  Action("ActFilePrintSetup")->trigger();
  EXPECT_NE(form_->Info().PrintSetup.find("<~rowcountperpage=~17~>"), std::string::npos)
      << form_->Info().PrintSetup;
  EXPECT_TRUE(form_->Info().Modified);
  EXPECT_EQ(form_->Designer().Report().MaxCol(), form_->Info().MaxCol);

  form_->Info().Modified = false;
  Action("ActFilePreview")->trigger();
  EXPECT_FALSE(form_->Info().Modified);  // nothing changed in the preview
  windows->previewRows = 21;
  Action("ActFilePreview")->trigger();
  EXPECT_TRUE(form_->Info().Modified);
  EXPECT_NE(form_->Info().PrintSetup.find("<~rowcountperpage=~21~>"), std::string::npos);
  SetCurrentReportWindows(previous);
}

// The picture of the README and the guide: a sample roster with its band markers, the column
// headings and both toolbars.
TEST_F(DesignerFormTest, Screenshot) {
  form_->OpenRoster(RosterId("工资统计表"));
  form_->resize(960, 560);
  QApplication::processEvents();
  const QImage image = form_->grab().toImage();
  ASSERT_FALSE(image.isNull());
  testing::SaveScreenshot(image, "designer.png");
  EXPECT_EQ(Sheet().ColHeading(1), "1");
  EXPECT_NE(Sheet().FindObject("Data"), 0);
}

// Pictures of the two dialogs, in save mode and on each page.
TEST_F(DesignerFormTest, DialogScreenshots) {
  TRosterListRecord save;
  save.IsSave = true;
  save.Name = "人员名单";
  testing::WhenShown<TfrmTolvarenOpenSave>([](TfrmTolvarenOpenSave& dialog) {
    testing::SaveScreenshot(dialog.grab().toImage(), "designer-roster-list.png");
    EXPECT_EQ(dialog.edtName()->text(), QStringLiteral("人员名单"));
    dialog.Button2()->click();
  });
  EXPECT_FALSE(ShowRosterList(save));

  TRosterPropertyRecord record;
  record.Name = "人员名单";
  record.Descript = "姓名、性别、出生日期";
  record.UseModal = ",人员管理,";
  PropertyPageMemory() = 0;
  testing::WhenShown<TfrmTolvarenDesignProperty>([](TfrmTolvarenDesignProperty& dialog) {
    testing::SaveScreenshot(dialog.grab().toImage(), "designer-property-1.png");
    dialog.Pages()->setCurrentIndex(1);
    testing::SaveScreenshot(dialog.grab().toImage(), "designer-property-2.png");
    dialog.btnCancel()->click();
  });
  EXPECT_FALSE(ShowRosterProperty(record));
  EXPECT_EQ(PropertyPageMemory(), 1);  // the page that was open
}

}  // namespace
}  // namespace tolvaren
