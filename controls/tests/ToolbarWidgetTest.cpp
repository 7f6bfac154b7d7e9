/*
 * Drives the docking toolbar widgets and their buttons with synthetic mouse and key events on
 * shown windows. DockForm builds a top dock holding a captioned four-button toolbar in row 0 and a
 * three-button glyph-only toolbar in row 1, arranged in one pass between BeginUpdate and
 * EndUpdate. The tests drag, float, close and resize these bars and check their pixel geometry.
 * ToolbarButtons puts single TToolbarButton97 buttons on a plain host to check drop-down menus,
 * linked actions, groups, modal results, repeating and the limits on settings. MakeGlyph supplies
 * the 16 by 16 pictures, keyed on magenta.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "controls/ControlError.h"
#include "controls/tests/EditTestApp.h"
#include "controls/toolbars/Dock97.h"
#include "controls/toolbars/Toolbar97.h"
#include "controls/toolbars/ToolbarButton97.h"

namespace tolvaren {
namespace {

using testing::PixelAt;
using testing::SendMouse;

// A 16 x 16 glyph: a coloured shape on magenta (the transparent colour).
QImage MakeGlyph(QColor ink, int shape) {
  // The magenta fill makes the bottom-left pixel, which the buttons take as the transparent
  // colour, magenta.
  QImage g(16, 16, QImage::Format_RGB32);
  g.fill(QColor(255, 0, 255));
  QPainter p(&g);
  p.setPen(Qt::black);
  p.setBrush(ink);
  if (shape == 0) p.drawRect(2, 2, 11, 11);
  if (shape == 1) p.drawEllipse(2, 2, 11, 11);
  // Shapes 0 to 2 stay within rows 1 to 14, so the bottom-left pixel stays magenta; any other
  // shape number draws nothing on the background.
  if (shape == 2) p.drawPolygon(QPolygon({QPoint(8, 1), QPoint(14, 14), QPoint(1, 14)}));
  return g;
}

// A form with a top dock holding two toolbars, the way the roster designer has them.
class DockForm : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    dock = new TDock97(&form);
    layout->addWidget(dock);
    layout->addStretch();
    // As a form loads: the rows are arranged once everything is in.
    dock->BeginUpdate();
    main = new TToolbar97(dock);
    main->setWindowTitle(QStringLiteral("常用"));
    main->SetDragHandleStyle(TDragHandleStyle::dhSingle);
    const char16_t* captions[] = {u"打开", u"预览", u"条件", u"属性"};
    for (int i = 0; i < 4; ++i) {
      // The separator goes in before the third button, giving the order button, button, separator,
      // button, button.
      if (i == 2) new TToolbarSep97(main);
      auto* b = new TToolbarButton97(main);
      b->resize(55, 22);
      b->SetCaption(QString::fromUtf16(captions[i]));
      // i % 3 cycles through rectangle, ellipse, triangle and rectangle across the four buttons.
      b->SetGlyph(MakeGlyph(QColor::fromHsv(i * 80, 200, 230), i % 3));
    }
    format = new TToolbar97(dock);
    // format goes into row 1, below main, which sits at y 0.
    format->SetDockRow(1);
    format->SetDragHandleStyle(TDragHandleStyle::dhSingle);
    for (int i = 0; i < 3; ++i) {
      auto* b = new TToolbarButton97(format);
      // Without captions these buttons are 23 wide, which gives the 69 (3 × 23) expected below.
      b->SetDisplayMode(TButtonDisplayMode::dmGlyphOnly);
      b->SetGlyph(MakeGlyph(QColor::fromHsv(200 + i * 50, 180, 220), i));
    }
    dock->EndUpdate();
    form.resize(400, 160);
    form.show();
    QCoreApplication::processEvents();
  }

  // Turns a dock-local point into screen coordinates, which is what Drag takes as its target.
  QPoint DockGlobal(int x, int y) const { return dock->mapToGlobal(QPoint(x, y)); }
  // Press on a tool window at a local point, move to a global point, release there.
  static void Drag(TCustomToolWindow97* w, QPoint from, QPoint toGlobal,
                   Qt::KeyboardModifiers mods = Qt::NoModifier) {
    SendMouse(w, QEvent::MouseButtonPress, from);
    // The target is mapped back into the dragged window, because SendMouse takes local positions
    // even when they fall outside the window.
    const QPoint local = w->mapFromGlobal(toGlobal);
    // The move carries the left button, and the release has no button left; the modifiers go with
    // both, which is how Ctrl keeps a window from docking below.
    SendMouse(w, QEvent::MouseMove, local, Qt::NoButton, Qt::LeftButton, mods);
    SendMouse(w, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton, mods);
    QCoreApplication::processEvents();
  }

  testing::QtAppGuard guard;
  QWidget form;
  TDock97* dock = nullptr;
  TToolbar97* main = nullptr;
  TToolbar97* format = nullptr;
};

TEST_F(DockForm, TwoToolbarsSitInTheirRows) {
  // Handle 6 + frames 2 + 2; buttons 4 x 55 and a separator of 6.
  EXPECT_EQ(main->geometry(), QRect(0, 0, 10 + 226, 26));
  EXPECT_EQ(format->geometry(), QRect(0, 26, 10 + 69, 26));
  EXPECT_EQ(dock->height(), 52);
  // OrderedControls lists the children in placement order, separator included, so there are five.
  const QList<QWidget*> controls = main->OrderedControls();
  ASSERT_EQ(controls.size(), 5);
  // The controls start after the 2-pixel frame and the 6-pixel handle, at x 8 and y 2.
  EXPECT_EQ(controls[0]->pos(), QPoint(8, 2));
  // Two 55-wide buttons put the separator at 8 + 110, and the next button follows it at 8 + 116.
  EXPECT_EQ(controls[2]->geometry(), QRect(8 + 110, 2, 6, 22));  // the separator
  EXPECT_EQ(controls[3]->pos(), QPoint(8 + 116, 2));

  // A hidden toolbar gives up its row; an empty dock is 0 thick, 1 with FixAlign.
  format->setVisible(false);
  EXPECT_EQ(dock->height(), 26);
  main->setVisible(false);
  EXPECT_EQ(dock->height(), 0);
  dock->SetFixAlign(true);
  EXPECT_EQ(dock->height(), 1);
}

TEST_F(DockForm, FullSizeToolbarsFillTheDock) {
  // Full-size bars span the 400-pixel dock and each keeps a row of its own, so format ends up at y
  // 26 although it asks for row 0.
  main->SetFullSize(true);
  format->SetFullSize(true);
  format->SetDockRow(0);
  EXPECT_EQ(main->geometry(), QRect(0, 0, 400, 26));
  EXPECT_EQ(format->geometry(), QRect(0, 26, 400, 26));
}

TEST_F(DockForm, DraggingMovesAToolbarToANewRowAndBack) {
  // Drop the second toolbar on the first row's start: a new row opens before it.
  Drag(format, {3, 10}, DockGlobal(40, 1));
  // The drop point (40, 1) is at the very top of row 0, which opens a new row ahead of main; main
  // moves down to row 1 at y 26.
  EXPECT_EQ(format->DockRow(), 0);
  EXPECT_EQ(main->DockRow(), 1);
  EXPECT_EQ(format->geometry().top(), 0);
  EXPECT_EQ(main->geometry().top(), 26);

  // Into the middle of the first row, to the right of the other toolbar.
  Drag(main, {3, 10}, DockGlobal(300, 12));
  // Dropping at x 300 at row 0's height places main beside format in that row, so the dock shrinks
  // back to one 26-pixel row.
  EXPECT_EQ(main->DockRow(), 0);
  EXPECT_EQ(format->DockRow(), 0);
  EXPECT_EQ(main->geometry().top(), 0);
  EXPECT_GE(main->geometry().left(), format->geometry().right() + 1);
  EXPECT_EQ(dock->height(), 26);

  // Escape cancels a drag.
  SendMouse(format, QEvent::MouseButtonPress, {3, 10});
  // Escape pressed during the drag leaves format in row 0 even though the button is released
  // afterwards.
  SendMouse(format, QEvent::MouseMove, format->mapFromGlobal(DockGlobal(40, 40)), Qt::NoButton);
  QTest::keyClick(format, Qt::Key_Escape);
  SendMouse(format, QEvent::MouseButtonRelease, {3, 10}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(format->DockRow(), 0);
}

TEST_F(DockForm, DraggingAwayFloatsAndADoubleClickDocksAgain) {
  const QPoint away = DockGlobal(150, 120);
  // The point (150, 120) lies below the 52-pixel dock, so the bar floats.
  Drag(format, {3, 10}, away);
  ASSERT_FALSE(format->Docked());
  QWidget* floating = format->FloatingParent();
  ASSERT_NE(floating, nullptr);
  EXPECT_TRUE(floating->isVisible());
  // The floating window keeps the pressed point (3, 10) under the pointer.
  EXPECT_EQ(floating->geometry().topLeft(), away - QPoint(3, 10));
  // Frame 4 a side and a 15-pixel caption around the floating layout (4 + 69 + 4 by 2 + 22 + 1).
  EXPECT_EQ(floating->size(), QSize(77 + 8, 25 + 8 + 15));
  // The contents start inside the 4-pixel frame and below the 15-pixel caption, at 4 + 15 = 19.
  EXPECT_EQ(format->contentsRect().topLeft(), QPoint(4, 19));
  // The dock keeps only main's row.
  EXPECT_EQ(dock->height(), 26);

  // The floating window's caption drags it back into the dock.
  SendMouse(format, QEvent::MouseButtonDblClick, {20, 8});
  QCoreApplication::processEvents();
  // The double-click at y 8 hit the caption, above the contents that start at 19, and docked the
  // bar again.
  EXPECT_TRUE(format->Docked());
  EXPECT_EQ(format->DockedTo(), dock);
  EXPECT_EQ(dock->height(), 26);
}

TEST_F(DockForm, ACannotFloatToolbarStaysWhereItWas) {
  // With dmCannotFloat, the pointer shows ForbiddenCursor outside the dock, and the release leaves
  // the bar docked in row 1.
  format->SetDockMode(TToolWindowDockMode::dmCannotFloat);
  SendMouse(format, QEvent::MouseButtonPress, {3, 10});
  SendMouse(format, QEvent::MouseMove, format->mapFromGlobal(DockGlobal(150, 140)), Qt::NoButton);
  EXPECT_EQ(format->cursor().shape(), Qt::ForbiddenCursor);
  SendMouse(format, QEvent::MouseButtonRelease, format->mapFromGlobal(DockGlobal(150, 140)),
            Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(format->Docked());
  EXPECT_EQ(format->DockRow(), 1);

  // Ctrl keeps a window from docking: it floats instead.
  Drag(main, {3, 10}, DockGlobal(60, 40), Qt::ControlModifier);
  EXPECT_FALSE(main->Docked());
}

TEST_F(DockForm, FloatingCloseAndResize) {
  // Floating main is its 226-pixel contents plus the 4-pixel layout margins and 8 for the frames
  // across, and 25 plus 23 for the frame and caption down: 242 by 48.
  Drag(main, {3, 10}, DockGlobal(100, 120));
  ASSERT_FALSE(main->Docked());
  QWidget* floating = main->FloatingParent();
  const QRect before = floating->geometry();
  EXPECT_EQ(before.size(), QSize(4 + 226 + 4 + 8, 25 + 23));

  // Drag the right edge inwards: the toolbar snaps to two rows of two buttons and a separator.
  const QPoint edge(main->width() - 2, 30);
  SendMouse(main, QEvent::MouseButtonPress, edge);
  SendMouse(main, QEvent::MouseMove, edge - QPoint(100, 0), Qt::NoButton);
  SendMouse(main, QEvent::MouseButtonRelease, edge - QPoint(100, 0), Qt::LeftButton, Qt::NoButton);
  QCoreApplication::processEvents();
  // FloatRightX turns positive once a wrap is chosen; the window narrows and grows taller, and its
  // top-left corner stays put because only the right edge moved.
  EXPECT_GT(main->FloatRightX(), 0);
  EXPECT_LT(floating->width(), before.width());
  EXPECT_GT(floating->height(), before.height());
  EXPECT_EQ(floating->geometry().topLeft(), before.topLeft());

  // Close button: moving off before releasing does nothing; a refusing query keeps it open.
  const QPoint close = main->FloatingCloseRect().center();
  // Moving 40 pixels off the close button before the release cancels the close, so the bar stays
  // visible.
  int closed = 0;
  main->OnClose = [&] { ++closed; };
  SendMouse(main, QEvent::MouseButtonPress, close);
  SendMouse(main, QEvent::MouseMove, close + QPoint(-40, 0), Qt::NoButton);
  SendMouse(main, QEvent::MouseButtonRelease, close + QPoint(-40, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(main->isVisible());
  // A query that sets canClose to false also keeps the window open.
  main->OnCloseQuery = [](bool& canClose) { canClose = false; };
  SendMouse(main, QEvent::MouseButtonPress, close);
  SendMouse(main, QEvent::MouseButtonRelease, close, Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(main->isVisible());
  main->OnCloseQuery = nullptr;
  SendMouse(main, QEvent::MouseButtonPress, close);
  SendMouse(main, QEvent::MouseButtonRelease, close, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(floating->isVisible());
  // Only the third attempt closes the window, so OnClose ran once.
  EXPECT_EQ(closed, 1);
}

TEST_F(DockForm, GuardsAgainstWrongParents) {
  // A separator created outside a toolbar throws ControlError from its constructor.
  EXPECT_THROW(TToolbarSep97 sep(&form), ControlError);
  try {
    // A dock created inside a toolbar throws from its constructor; the message is checked word for
    // word.
    TDock97 inner(main);
    FAIL();
  } catch (const ControlError& e) {
    EXPECT_STREQ(e.what(),
                 "A TDock97 control cannot be placed inside a tool window or another TDock97");
  }
  // This dock refuses dpLeft with ControlError.
  EXPECT_THROW(dock->SetPosition(TDockPosition::dpLeft), ControlError);
  EXPECT_EQ(TDock97::Version(), QStringLiteral("Toolbar97 version 1.78"));
}

TEST_F(DockForm, ScreenshotOfTheDock) {
  // blTop adds one line above the rows, making the dock 26 + 26 + 1 = 53 high.
  dock->SetBoundLines(blTop);
  auto* split = new TToolbarButton97(main);
  split->resize(55, 22);
  split->SetCaption(QStringLiteral("删除"));
  split->SetGlyph(MakeGlyph(QColor(220, 60, 60), 0));
  QMenu menu;
  menu.addAction(QStringLiteral("清除内容"));
  split->SetDropdownMenu(&menu);
  // Combo mode adds 11 pixels of arrow, so main grows by 55 + 11 = 66 for this button and by 55
  // for the disabled one.
  split->SetDropdownCombo(true);
  auto* disabled = new TToolbarButton97(main);
  disabled->resize(55, 22);
  disabled->SetCaption(QStringLiteral("粘贴"));
  disabled->SetGlyph(MakeGlyph(QColor(60, 160, 60), 1));
  disabled->setEnabled(false);
  split->show();  // children added to a shown toolbar are shown by hand, as in any widget
  disabled->show();
  QCoreApplication::processEvents();
  QEvent leave(QEvent::Leave);  // no hover look in the picture
  for (auto* b : form.findChildren<TToolbarButton97*>()) QApplication::sendEvent(b, &leave);
  const QImage shot = form.grab(QRect(0, 0, 400, dock->height() + 8)).toImage();
  EXPECT_EQ(dock->height(), 53);
  EXPECT_EQ(main->width(), 10 + 226 + 66 + 55);
  EXPECT_EQ(PixelAt(shot, 100, 0), form.palette().color(QPalette::Dark));  // the bound line
  // The single grip strip of the first toolbar: highlight on its left, shadow on its right.
  EXPECT_EQ(PixelAt(shot, 3, 10), form.palette().color(QPalette::Light));
  EXPECT_EQ(PixelAt(shot, 5, 10), form.palette().color(QPalette::Dark));
  // The picture is written, at twice its size, only when TOLVAREN_SCREENSHOT_DIR is set; otherwise
  // the test just checks the pixels.
  if (const QByteArray dir = qgetenv("TOLVAREN_SCREENSHOT_DIR"); !dir.isEmpty())
    shot.scaled(shot.size() * 2).save(QDir(QString::fromLocal8Bit(dir)).filePath("toolbars.png"));
}

// Buttons on their own.
class ToolbarButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    host.resize(300, 40);
    host.show();
    QCoreApplication::processEvents();
  }
  static void Click(QWidget* w, QPoint at) {
    SendMouse(w, QEvent::MouseButtonPress, at);
    SendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }

  testing::QtAppGuard guard;
  QWidget host;
};

TEST_F(ToolbarButtons, SplitButtonArrowDropsTheMenuWithoutAClick) {
  TToolbarButton97 b(&host);
  b.resize(55, 22);
  const int before = b.width();
  QMenu menu;
  menu.addAction(QStringLiteral("全部"));
  int clicks = 0;
  b.OnClick = [&] { ++clicks; };
  b.SetDropdownMenu(&menu);
  b.SetDropdownCombo(true);
  // Combo mode widens the button by 11 pixels for the arrow part.
  EXPECT_EQ(b.width(), before + 11);
  b.show();

  // A press 3 pixels from the right edge lands on the arrow: the menu shows without OnClick, and
  // the button stays down until the menu hides.
  SendMouse(&b, QEvent::MouseButtonPress, {b.width() - 3, 10});
  EXPECT_TRUE(menu.isVisible());
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(b.State(), TButtonState::bsDown);
  menu.hide();
  EXPECT_EQ(b.State(), TButtonState::bsUp);

  // A click on the main part fires OnClick and does not open the menu.
  Click(&b, {10, 10});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(menu.isVisible());

  // Released outside: nothing fires.
  SendMouse(&b, QEvent::MouseButtonPress, {10, 10});
  SendMouse(&b, QEvent::MouseMove, {100, 10}, Qt::NoButton);
  // Moving off while pressed lifts the button, and a release outside fires nothing.
  EXPECT_EQ(b.State(), TButtonState::bsUp);
  SendMouse(&b, QEvent::MouseButtonRelease, {100, 10}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(clicks, 1);

  // A plain drop-down button clicks first, then drops the menu.
  TToolbarButton97 plain(&host);
  plain.OnClick = [&] { ++clicks; };
  plain.SetDropdownMenu(&menu);
  plain.show();
  // Without combo mode, a press anywhere on the button both clicks and opens the menu.
  SendMouse(&plain, QEvent::MouseButtonPress, {5, 5});
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(menu.isVisible());
  menu.hide();
}

TEST_F(ToolbarButtons, ADisabledActionGreysItsButton) {
  QPixmap icon(16, 16);
  icon.fill(Qt::transparent);
  {
    QPainter p(&icon);
    p.fillRect(4, 4, 8, 8, Qt::black);
  }
  // The button takes its caption and picture from the action, and a click triggers the action.
  QAction action(QIcon(icon), QStringLiteral("条件"));
  int executed = 0;
  QObject::connect(&action, &QAction::triggered, [&] { ++executed; });
  TToolbarButton97 b(&host);
  b.resize(55, 22);
  b.SetAction(&action);
  b.show();
  EXPECT_EQ(b.Caption(), QStringLiteral("条件"));
  Click(&b, {10, 10});
  EXPECT_EQ(executed, 1);

  const QPalette pal = b.palette();
  QImage image = b.grab().toImage();
  // Black pixels from the action's icon show that the enabled glyph is drawn in its own ink.
  bool blackInk = false;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) blackInk |= PixelAt(image, x, y) == QColor(Qt::black);
  EXPECT_TRUE(blackInk);

  // Disabling the action disables the button and switches it to the embossed disabled image, one
  // pixel larger.
  action.setEnabled(false);
  EXPECT_FALSE(b.isEnabled());
  EXPECT_EQ(b.State(), TButtonState::bsDisabled);
  EXPECT_EQ(b.StateImage(TButtonState::bsDisabled).size(), QSize(17, 17));
  image = b.grab().toImage();
  int shadowPixels = 0;
  bool anyBlack = false;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = PixelAt(image, x, y);
      anyBlack |= c == QColor(Qt::black);
      shadowPixels += c == pal.color(QPalette::Dark);
    }
  EXPECT_FALSE(anyBlack);  // neither glyph nor caption keeps its ink
  // The 8 by 8 black square alone gives 64 shadow pixels, so more than that means the caption is
  // drawn in shadow too.
  EXPECT_GT(shadowPixels, 8 * 8);
  // A click on the disabled button does not trigger the action.
  Click(&b, {10, 10});
  EXPECT_EQ(executed, 1);
}

TEST_F(ToolbarButtons, AGroupKeepsOneButtonDown) {
  std::vector<std::unique_ptr<TToolbarButton97>> group;
  for (int i = 0; i < 3; ++i) {
    // Same parent, group index 1 and 25-pixel steps, so clicking one button lifts the others.
    group.push_back(std::make_unique<TToolbarButton97>(&host));
    group.back()->move(i * 25, 0);
    group.back()->SetGroupIndex(1);
    group.back()->show();
  }
  Click(group[0].get(), {5, 5});
  EXPECT_TRUE(group[0]->Down());
  Click(group[1].get(), {5, 5});
  EXPECT_FALSE(group[0]->Down());
  EXPECT_TRUE(group[1]->Down());
  // The down button of a group reports bsExclusive.
  EXPECT_EQ(group[1]->State(), TButtonState::bsExclusive);
  Click(group[1].get(), {5, 5});  // no AllowAllUp: it stays down
  EXPECT_TRUE(group[1]->Down());
  // AllowAllUp set on one member shows on the others too, so a second click can now lift group[1].
  group[2]->SetAllowAllUp(true);
  EXPECT_TRUE(group[0]->AllowAllUp());
  Click(group[1].get(), {5, 5});
  EXPECT_FALSE(group[1]->Down());
  // Without a group index a button never stays down, also when it leaves a group it held
  // down without AllowAllUp.
  TToolbarButton97 lone(&host);
  lone.SetDown(true);
  EXPECT_FALSE(lone.Down());
  lone.SetGroupIndex(2);
  lone.SetDown(true);
  ASSERT_TRUE(lone.Down());
  // Going back to group 0 lifts the button that group 2 held down.
  lone.SetGroupIndex(0);
  EXPECT_FALSE(lone.Down());
}

TEST_F(ToolbarButtons, AModalResultClosesTheDialogAfterTheClick) {
  QDialog dialog(&host);
  TToolbarButton97 b(&dialog);
  b.SetModalResult(QDialog::Accepted);
  dialog.show();
  b.show();
  bool visibleInClick = false;
  // The handler records whether the dialog is still shown while OnClick runs; the modal result
  // closes it only afterwards, as accepted.
  b.OnClick = [&] { visibleInClick = dialog.isVisible(); };
  Click(&b, {5, 5});
  EXPECT_TRUE(visibleInClick);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ToolbarButtons, RepeatingFiresAtOnceThenAfterTheDelayThenEveryInterval) {
  // The button's timers run on this clock, so only Advance moves them.
  ManualTimerSource clock;
  TToolbarButton97 b(&host, clock);
  b.SetRepeating(true);
  b.show();
  int clicks = 0;
  b.OnClick = [&] { ++clicks; };
  QCursor::setPos(b.mapToGlobal(QPoint(5, 5)));
  SendMouse(&b, QEvent::MouseButtonPress, {5, 5});
  // The press clicks at once; the first repeat waits 400, so 399 gives nothing and one more gives
  // the second click.
  EXPECT_EQ(clicks, 1);
  clock.Advance(399);
  EXPECT_EQ(clicks, 1);
  clock.Advance(1);
  EXPECT_EQ(clicks, 2);
  clock.Advance(250);
  // After that, a click comes every 100: at 500 and at 600, inside the 250 advanced, which makes
  // 4.
  EXPECT_EQ(clicks, 4);
  SendMouse(&b, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
  clock.Advance(1000);
  EXPECT_EQ(clicks, 4);  // a repeating button does not click again on release
}

TEST_F(ToolbarButtons, CaptionAndArrowSettings) {
  TToolbarButton97 b(&host);
  b.SetMargin(-5);
  // A margin of -5 is stored as -1.
  EXPECT_EQ(b.Margin(), -1);
  b.SetNumGlyphs(9);
  // A count of 9 is held at 5, and an 80 by 16 strip also gives 5.
  EXPECT_EQ(b.NumGlyphs(), 5);
  b.SetGlyph(QImage(80, 16, QImage::Format_RGB32));
  EXPECT_EQ(b.NumGlyphs(), 5);
  b.SetGlyph(QImage());  // clearing the glyph
  // Clearing the glyph resets the count to 1.
  EXPECT_EQ(b.NumGlyphs(), 1);
  b.SetDropdownArrowWidth(3);
  // An arrow width of 3 is raised to 7.
  EXPECT_EQ(b.DropdownArrowWidth(), 7);
}

}  // namespace
}  // namespace tolvaren
