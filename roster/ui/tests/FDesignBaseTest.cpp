/*
 * Tests the shared roster design form: each formatting action's caption, hint, category and
 * shortcut, how the actions are laid out on the format toolbar and in the main menu, and what
 * triggering them does to the sheet's selection. Actions are run by name through the fixture's
 * Trigger, by clicking toolbar buttons or by key presses on the sheet. CountingForm tallies the
 * FormatChanged calls so that each test can check which actions report a change. Refusals are read
 * back from the headless host's message list.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "controls/toolbars/Dock97.h"
#include "controls/toolbars/Toolbar97.h"
#include "controls/toolbars/ToolbarButton97.h"
#include "foundation/seams/HeadlessUiHost.h"
#include "platform/sheet/view/TF1BookView.h"
#include "platform/sheet/view/tests/TestApp.h"
#include "roster/ui/FDesignBase.h"
#include "testsupport/CallScope.h"

namespace tolvaren {
namespace {

// A window built on the base form counts the formatting actions, as the designer does to mark
// its roster modified.
class CountingForm : public TfrmFDesignBase {
 public:
  using TfrmFDesignBase::TfrmFDesignBase;
  // Only FormatChanged raises this count, so it stays at zero for actions that never report a
  // formatting change.
  int changes = 0;

 protected:
  void FormatChanged() override { ++changes; }
};

// Members are built in declaration order, so the application exists before the host, the call
// scope and the form are created.
class FDesignBase : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opens the call scope on the headless host, so that messages from actions can later be read
    // back through host->Messages().
    call = std::make_unique<testsupport::CallScope>(nullptr, host);
    form.show();
  }
  // Ends the call scope here, while the form and host are still alive; both are destroyed only
  // afterwards with the fixture.
  void TearDown() override { call.reset(); }

  // A missing action fails with its name, and the ASSERT returns only from this helper, not from
  // the calling test.
  void Trigger(const char* name) {
    QAction* a = form.ActionNamed(QString::fromUtf8(name));
    ASSERT_NE(a, nullptr) << name;
    a->trigger();
  }
  TF1Book6& sheet() { return form.Sheet(); }

  QApplication& app = testing::TestApp();
  std::shared_ptr<HeadlessUiHost> host = std::make_shared<HeadlessUiHost>();
  std::unique_ptr<testsupport::CallScope> call;
  CountingForm form;
};

// Table order must match ActionList1's order exactly; an empty category or shortcut is expected to
// read back as an empty string.
TEST_F(FDesignBase, ActionsCarryTheirCaptionsHintsCategoriesAndShortcuts) {
  struct Case {
    const char* name;
    const char* category;
    const char* caption;
    const char* hint;
    const char* shortcut;
  };
  const Case cases[] = {
      {"acLineAll", "Line", "全部", "全部边线", ""},
      {"acLineInside", "Line", "内部", "内部边线", ""},
      {"acLineRect", "Line", "边框", "边框线", ""},
      {"acLineNone", "Line", "无", "无边线", ""},
      {"acLineLeft", "Line", "左", "左边线", ""},
      {"acLineTop", "Line", "上", "上边线", ""},
      {"acLineRight", "Line", "右", "右边线", ""},
      {"acLineBottom", "Line", "下", "下边线", ""},
      {"acMergAll", "Format", "合并", "合并单元格", ""},
      {"acMergCancel", "Format", "取消", "取消合并", ""},
      {"acInsertRow", "Format", "插入行", "插入行", ""},
      {"acinsertCol", "Format", "插入列", "插入列", ""},
      {"acDeleteRow", "Format", "删除行", "删除行", ""},
      {"acDeleteCol", "Format", "删除列", "删除列", ""},
      {"acBreakLine", "Format", "折行", "自动折行", ""},
      {"acCellFont", "Edit", "字体", "字体", ""},
      {"acCellCopy", "Edit", "复制", "复制", "Ctrl+C"},
      {"acCellCut", "Edit", "剪切", "剪切", "Ctrl+X"},
      {"acCellPatse", "Edit", "粘贴", "粘贴", "Ctrl+V"},
      {"acCellPatseValue", "Edit", "粘贴值", "粘贴值", ""},
      {"acCellClear", "Edit", "删除", "删除", "Ctrl+D"},
      {"acHAlignLeft", "", "靠左", "靠左", ""},
      {"acHAlignCenter", "", "居中", "水平居中", ""},
      {"acHAlignRight", "", "靠右", "靠右", ""},
      {"acVAligntop", "", "靠上", "靠上", ""},
      {"acVAlignCenter", "", "居中", "垂直居中", ""},
      {"acVAlignBottom", "", "靠下", "靠下", ""},
  };
  // Checking the count first keeps the indexing in the loop within ActionList1.
  ASSERT_EQ(form.ActionList1().size(), static_cast<qsizetype>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    QAction* a = form.ActionList1()[static_cast<qsizetype>(i)];
    EXPECT_EQ(a->objectName(), QString::fromUtf8(c.name));
    EXPECT_EQ(a->property("Category").toString(), QString::fromUtf8(c.category)) << c.name;
    EXPECT_EQ(a->text(), QString::fromUtf8(c.caption)) << c.name;
    EXPECT_EQ(a->toolTip(), QString::fromUtf8(c.hint)) << c.name;
    EXPECT_EQ(a->shortcut().toString(), QString::fromUtf8(c.shortcut)) << c.name;
  }
}

// Each toolbar control that is not a button, i.e. a separator, is recorded as "|", so the joined
// string shows the grouping as well as the order.
TEST_F(FDesignBase, ToolbarAndMenusHoldTheActionsInOrder) {
  QStringList toolbar;
  for (QWidget* w : form.tbFormat()->OrderedControls()) {
    auto* b = qobject_cast<TToolbarButton97*>(w);
    toolbar << (b ? b->Action()->objectName() : QStringLiteral("|"));
    if (b) {
      EXPECT_TRUE(b->Caption().isEmpty() || b->DisplayMode() == TButtonDisplayMode::dmGlyphOnly);
      EXPECT_GE(b->ImageIndex(), 0) << b->Action()->objectName().toStdString();
    }
  }
  EXPECT_EQ(toolbar.join(' '),
            QStringLiteral("acLineAll acLineInside acLineRect acLineNone acLineLeft acLineTop "
                           "acLineRight acLineBottom | acBreakLine acCellFont | acMergAll "
                           "acMergCancel | acHAlignLeft acHAlignCenter acHAlignRight | "
                           "acVAligntop acVAlignCenter acVAlignBottom"));
  // The format toolbar is expected to be docked on Dock971.
  EXPECT_EQ(form.tbFormat()->DockedTo(), form.Dock971());

  // Declared as a std::function so the lambda can call itself on submenus, which it writes as
  // caption[items]; separators become "|" and plain actions their object names.
  std::function<QString(QMenu*)> describe = [&](QMenu* menu) {
    QStringList items;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) {
        items << QStringLiteral("|");
      } else if (a->menu()) {
        items << a->text() + QStringLiteral("[") + describe(a->menu()) + QStringLiteral("]");
      } else {
        items << a->objectName();
      }
    }
    return items.join(' ');
  };
  QStringList menus;
  // Each top-level menu action is expected to carry a submenu, because describe dereferences the
  // menu it is given.
  for (QAction* top : form.MainMenu1()->actions())
    menus << top->text() + QStringLiteral(": ") + describe(top->menu());
  EXPECT_EQ(menus.join('\n').toStdString(),
            "编辑(&E): acCellCopy acCellPatse acCellPatseValue acCellClear | acinsertCol "
            "acInsertRow acDeleteCol acDeleteRow\n"
            "格式(&O): acCellFont | 边线(&L)[acLineAll acLineNone acLineRect acLineInside "
            "acLineTop acLineBottom acLineLeft acLineRight] 水平对齐[acHAlignLeft acHAlignCenter "
            "acHAlignRight] 垂直对齐[acVAligntop acVAlignCenter acVAlignBottom] | acMergAll "
            "acMergCancel | acBreakLine");
}

// SetSelection takes top row, left column, bottom row and right column, so this selects the 2x2
// block from (2,2) to (3,3).
TEST_F(FDesignBase, FormatActionsWorkOnTheSelectionAndAreReported) {
  sheet().SetSelection(2, 2, 3, 3);
  QTest::mouseClick(form.tbFormat()->findChild<TToolbarButton97*>(QStringLiteral("tbacLineRect")),
                    Qt::LeftButton);
  EXPECT_EQ(sheet().StyleAt(2, 2).borders[kSideTop].style, 1);
  EXPECT_EQ(sheet().StyleAt(3, 3).borders[kSideRight].style, 1);
  // Line actions toggle: a second acLineRect clears the outline that the button click drew.
  Trigger("acLineRect");
  EXPECT_EQ(sheet().StyleAt(2, 2).borders[kSideTop].style, 0);
  Trigger("acLineLeft");
  // Triggering twice sets and then clears the left lines, so (3,2) ends with none.
  Trigger("acLineLeft");
  EXPECT_EQ(sheet().StyleAt(3, 2).borders[kSideLeft].style, 0);
  Trigger("acLineAll");
  // For the 2x2 block, the bottom of (2,2) is the inside line between rows 2 and 3.
  EXPECT_EQ(sheet().StyleAt(2, 2).borders[kSideBottom].style, 1);  // inside line
  Trigger("acHAlignRight");
  Trigger("acVAlignCenter");
  Trigger("acBreakLine");
  const CellStyle& s = sheet().StyleAt(3, 3);
  EXPECT_EQ(s.hAlign, kHAlignRight);
  EXPECT_EQ(s.vAlign, kVAlignCenter);
  EXPECT_TRUE(s.wrap);
  Trigger("acMergAll");
  EXPECT_EQ(sheet().MergedArea(3, 3), (CellRange{2, 2, 3, 3}));
  Trigger("acMergCancel");
  EXPECT_FALSE(sheet().MergedArea(3, 3).has_value());
  // Ten counted changes: rect twice, left twice, all, two alignments, wrap, merge and unmerge.
  EXPECT_EQ(form.changes, 10);

  // Column headings selected: merging does nothing.
  sheet().SetSelection(1, 2, kSheetMaxRows, 3);
  Trigger("acMergAll");
  EXPECT_FALSE(sheet().MergedArea(1, 2).has_value());
}

// The callback gets the preset font and edits it in place; it accepts only on its first call, so
// the second opening acts as a cancel.
TEST_F(FDesignBase, FontActionPresetsTheDialogAndWritesGb2312) {
  sheet().SetSelection(1, 1, 1, 2);
  std::vector<FontChoice> presets;
  form.SetFontDialog([&](FontChoice& f) {
    presets.push_back(f);
    f.name = "黑体";
    f.size = 16;
    f.bold = true;
    f.charset = 0;
    return presets.size() == 1;
  });
  Trigger("acCellFont");
  // The first preset is the default font of the selected cells.
  EXPECT_EQ(presets[0].name, "宋体");
  EXPECT_EQ(presets[0].size, 10);
  EXPECT_EQ(sheet().StyleAt(1, 2).fontName, "黑体");
  EXPECT_EQ(sheet().StyleAt(1, 2).fontSize, 16);
  // Although the dialog returned charset 0, the action writes kChineseCharset.
  EXPECT_EQ(sheet().StyleAt(1, 2).fontCharset, kChineseCharset);
  EXPECT_EQ(form.changes, 1);
  Trigger("acCellFont");  // cancelled
  // The second preset is bold, so the dialog opens on the font written the first time.
  EXPECT_TRUE(presets[1].bold);
  EXPECT_EQ(form.changes, 1);
}

// With whole row 1 selected, inserting shifts "keep" from row 3 to row 4; inserting column 1 then
// moves it to column 2, and the deletes bring it back to (3,1).
TEST_F(FDesignBase, RowsAndColumnsInsertAndDeleteAndRefusalsAreTold) {
  sheet().SetText(3, 1, "keep");
  sheet().SetSelection(1, 1, 1, kSheetMaxCols);
  Trigger("acInsertRow");
  EXPECT_EQ(sheet().Text(4, 1), "keep");
  sheet().SetSelection(1, 1, kSheetMaxRows, 1);
  Trigger("acinsertCol");
  EXPECT_EQ(sheet().Text(4, 2), "keep");
  Trigger("acDeleteCol");
  sheet().SetSelection(2, 1, 2, kSheetMaxCols);
  Trigger("acDeleteRow");
  EXPECT_EQ(sheet().Text(3, 1), "keep");
  EXPECT_TRUE(host->Messages().empty());

  // The sheet refuses to delete several blocks at once.
  sheet().SetSelection(5, 1, 5, kSheetMaxCols);
  // AddSelection adds a second block, so the delete covers two separate row ranges.
  sheet().AddSelection(1, 1, 1, kSheetMaxCols);
  Trigger("acDeleteRow");
  ASSERT_EQ(host->Messages().size(), 1u);
  EXPECT_EQ(host->Messages()[0].text, "请先撤消合并的单元格");
  EXPECT_EQ(host->Messages()[0].caption, "提示");
  EXPECT_EQ(sheet().Text(3, 1), "keep");

  // Nothing is pushed off the end of the sheet.
  sheet().SetText(kSheetMaxRows, 1, "end");
  sheet().SetSelection(1, 1, 1, kSheetMaxCols);
  Trigger("acInsertRow");
  ASSERT_EQ(host->Messages().size(), 2u);
  EXPECT_EQ(host->Messages()[1].text, "表格末尾已有内容，不能在此插入");
  EXPECT_EQ(sheet().Text(3, 1), "keep");
  // Row and column inserts and deletes never raise FormatChanged here, so the count stays at zero.
  EXPECT_EQ(form.changes, 0);
}

TEST_F(FDesignBase, ClipboardActionsAndClear) {
  sheet().SetText(1, 1, "12");
  sheet().SetText(1, 2, "姓名");
  sheet().SetSelection(1, 1, 1, 2);
  Trigger("acCellCopy");
  sheet().SetSelection(5, 1, 5, 1);
  // Pasting at (5,1) fills (5,1) and (5,2) and keeps the numeric type of "12".
  Trigger("acCellPatse");
  EXPECT_EQ(sheet().Text(5, 2), "姓名");
  EXPECT_EQ(sheet().CellType(5, 1), kCellNumber);
  sheet().SetSelection(6, 1, 6, 1);
  // The value-only paste writes the first copied cell's text.
  Trigger("acCellPatseValue");
  EXPECT_EQ(sheet().Text(6, 1), "12");
  // A paste that would run off the sheet fails without a word.
  sheet().SetSelection(1, kSheetMaxCols, 1, kSheetMaxCols);
  Trigger("acCellPatse");
  EXPECT_EQ(sheet().Text(1, kSheetMaxCols), "");
  EXPECT_TRUE(host->Messages().empty());
  sheet().SetSelection(5, 1, 6, 2);
  Trigger("acCellClear");
  EXPECT_EQ(sheet().Text(5, 2), "");
  EXPECT_EQ(sheet().Text(6, 1), "");
}

// The double click opens the cell editor on the existing text; the checks expect in-cell editing
// and arrow keys that leave the editor.
TEST_F(FDesignBase, DoubleClickEditsTheCellKeepingItsText) {
  sheet().SetText(2, 2, "原文");
  sheet().SetSelection(2, 2, 2, 2);
  sheet().DblClick(2, 2);
  EXPECT_TRUE(form.F1()->IsEditing());
  const auto& e = sheet().Editing();
  EXPECT_FALSE(e.clear);
  EXPECT_TRUE(e.inCell);
  EXPECT_TRUE(e.arrowsExit);
  EXPECT_EQ(e.text, "原文");
}

TEST_F(FDesignBase, ShortcutsFromTheSheetRunTheActions) {
  // Key presses reach the actions' shortcuts only once the window is active and the sheet has
  // focus.
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.F1()->setFocus();
  sheet().SetText(1, 1, "12");
  sheet().SetSelection(1, 1, 1, 1);
  QTest::keyClick(form.F1(), Qt::Key_C, Qt::ControlModifier);
  sheet().SetSelection(2, 1, 2, 1);
  QTest::keyClick(form.F1(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(sheet().Text(2, 1), "12");
  // Ctrl+D clears only the selected cell (2,1), leaving the copied source cell (1,1) unchanged.
  QTest::keyClick(form.F1(), Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(sheet().Text(2, 1), "");
  EXPECT_EQ(sheet().Text(1, 1), "12");
}

}  // namespace
}  // namespace tolvaren
