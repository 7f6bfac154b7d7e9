/*
 * Exercises the dock and toolbar widgets through real widget trees. It covers how a vertical dock
 * stacks toolbars into columns and places one dropped by a drag, and how a background tile is
 * painted across dock and toolbars. It also covers how a floated toolbar's window follows its form
 * and the application state, and how it handles resize gestures, close requests and double-clicks.
 * Mouse input is sent as synthetic events straight to the toolbar, and activation is faked by
 * emitting the state signal, so no window manager takes part. The FloatingForm fixture builds a
 * form with a top and a bottom dock and two toolbars on the top one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

#include "controls/tests/EditTestApp.h"
#include "controls/toolbars/Dock97.h"
#include "controls/toolbars/Toolbar97.h"
#include "controls/toolbars/ToolbarButton97.h"

namespace tolvaren {
namespace {

using testing::PixelAt;
using testing::SendMouse;

// Emits the application's state signal directly instead of moving focus, so floating windows see
// activation changes with no real window switch.
void SetApplicationActive(bool active) {
  emit qGuiApp->applicationStateChanged(active ? Qt::ApplicationActive : Qt::ApplicationInactive);
}

// A form that can refuse to close and counts the requests.
class Form : public QWidget {
 public:
  int closeRequests = 0;
  bool refuse = false;

 protected:
  // Counts refused requests too; the tests compare closeRequests with the number of close attempts
  // that were forwarded to the form.
  void closeEvent(QCloseEvent* event) override {
    ++closeRequests;
    event->setAccepted(!refuse);
  }
};

// With separator set, the separator goes before the third button, so three buttons give the order
// button, button, separator, button; the tests index OrderedControls by that order.
TToolbar97* MakeToolbar(TDock97* dock, int buttons, bool separator = false) {
  auto* bar = new TToolbar97(dock);
  bar->SetDragHandleStyle(TDragHandleStyle::dhSingle);
  for (int i = 0; i < buttons; ++i) {
    if (separator && i == 2) new TToolbarSep97(bar);
    new TToolbarButton97(bar);  // 23 x 22
  }
  return bar;
}

// from is local to w while toGlobal is a screen point, mapped back to w's coordinates; the move
// carries no button, and processEvents lets posted events run before the caller reads geometry.
void Drag(TCustomToolWindow97* w, QPoint from, QPoint toGlobal) {
  SendMouse(w, QEvent::MouseButtonPress, from);
  const QPoint local = w->mapFromGlobal(toGlobal);
  SendMouse(w, QEvent::MouseMove, local, Qt::NoButton);
  SendMouse(w, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton);
  QCoreApplication::processEvents();
}

TEST(DockWidgets, AVerticalDockStacksButtonsAndRunsRowsLeftToRight) {
  testing::QtAppGuard guard;
  QWidget form;
  auto* layout = new QHBoxLayout(&form);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* dock = new TDock97(&form, TDockPosition::dpLeft);
  layout->addWidget(dock);
  layout->addStretch();
  dock->BeginUpdate();
  TToolbar97* first = MakeToolbar(dock, 3, true);
  TToolbar97* second = MakeToolbar(dock, 2);
  second->SetDockRow(1);
  dock->EndUpdate();
  form.resize(200, 300);
  form.show();
  QCoreApplication::processEvents();

  // The handle lies on top (2 + 6), the frames 2 a side; a row is 23 + 4 wide.
  EXPECT_EQ(first->geometry(), QRect(0, 0, 27, 4 + 6 + 22 + 22 + 6 + 22));
  // The second toolbar sits in its own column starting at 27, the first column's width; its height
  // is frames 4, handle 6 and two buttons 44, giving 54.
  EXPECT_EQ(second->geometry(), QRect(27, 0, 27, 4 + 6 + 44));
  EXPECT_EQ(dock->width(), 54);
  const QList<QWidget*> controls = first->OrderedControls();
  // Controls start at (2, 8): a 2-pixel frame, then the handle ending at 8. Each button adds 22,
  // so the separator sits at 52 and is 6 tall, and the last button starts at 58.
  EXPECT_EQ(controls[1]->pos(), QPoint(2, 8 + 22));
  EXPECT_EQ(controls[2]->geometry(), QRect(2, 8 + 44, 23, 6));  // the separator spans the row
  EXPECT_EQ(controls[3]->pos(), QPoint(2, 8 + 50));

  const QPalette pal = form.palette();
  const QImage shot = form.grab().toImage();
  // The separator's etched line runs across: shadow above highlight.
  EXPECT_EQ(PixelAt(shot, 12, 8 + 44 + 2), pal.color(QPalette::Dark));
  EXPECT_EQ(PixelAt(shot, 12, 8 + 44 + 3), pal.color(QPalette::Light));
  // The grip strip runs across the top: highlight above shadow.
  EXPECT_EQ(PixelAt(shot, 12, 3), pal.color(QPalette::Light));
  EXPECT_EQ(PixelAt(shot, 12, 5), pal.color(QPalette::Dark));

  // Dropped into the middle of the first column, below the first toolbar: one row.
  Drag(second, {12, 4}, dock->mapToGlobal(QPoint(13, 200)));
  EXPECT_EQ(second->DockRow(), 0);
  EXPECT_EQ(second->x(), 0);
  EXPECT_GE(second->y(), first->geometry().bottom() + 1);
  EXPECT_EQ(dock->width(), 27);
  // Past the last column: a new one at the end.
  Drag(second, {12, 4}, dock->mapToGlobal(QPoint(30, 20)));
  EXPECT_EQ(second->DockRow(), 1);
  EXPECT_EQ(second->x(), 27);
  EXPECT_EQ(dock->width(), 54);
}

TEST(DockWidgets, TheBackgroundIsTiledFromTheClientOriginAcrossDockAndToolbars) {
  testing::QtAppGuard guard;
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* dock = new TDock97(&form);
  layout->addWidget(dock);
  layout->addStretch();
  dock->SetBoundLines(blTop | blLeft);
  TToolbar97* bar = MakeToolbar(dock, 1);
  bar->SetDockPos(30);
  form.resize(200, 100);
  form.show();
  QCoreApplication::processEvents();
  // The top and left bound lines each take one pixel, so DockPos 30 lands at x 31 and the toolbar
  // starts at y 1.
  ASSERT_EQ(bar->pos(), QPoint(31, 1));

  // Twelve colours, none of them the button face; the bottom-left one is the transparent one.
  QImage tile(4, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) tile.setPixel(x, y, qRgb(20 * x, 60 + 40 * y, 90));
  dock->SetBackground(tile);
  const QColor face = form.palette().color(QPalette::Button);
  const auto expected = [&](int x, int y, bool transparent) {
    // The tiling origin is the client origin (1, 1) inside the bound lines; for example, pixel (5,
    // 3) maps to tile (0, 2), the transparent colour, so with transparency on it must show the
    // face.
    const QColor c = tile.pixel((x - 1) % 4, (y - 1) % 3);
    return transparent && c == QColor(tile.pixel(0, 2)) ? face : c;
  };
  const auto check = [&](bool transparent, bool onToolbars) {
    const QImage shot = dock->grab().toImage();
    // The dock beside the toolbar, each position of the tile.
    for (int y = 1; y < 13; ++y)
      for (int x = 1; x < 9; ++x)
        ASSERT_EQ(PixelAt(shot, x, y), expected(x, y, transparent)) << x << "," << y;
    // A second stretch far to the right of the toolbar checks that the tile keeps its phase from
    // the client origin across the dock rather than restarting.
    for (int y = 1; y < 13; ++y)
      for (int x = 100; x < 108; ++x)
        ASSERT_EQ(PixelAt(shot, x, y), expected(x, y, transparent)) << x << "," << y;
    // The toolbar's inner frame ring shows the same tiling, or the face.
    for (int y = 3; y < 20; ++y) {
      // bar->x() + 1 is the toolbar's inner frame ring column in dock coordinates, so the expected
      // colour uses dock coordinates too.
      const int x = bar->x() + 1;
      ASSERT_EQ(PixelAt(shot, x, y), onToolbars ? expected(x, y, transparent) : face) << y;
    }
  };
  check(false, true);
  dock->SetBackgroundTransparent(true);
  check(true, true);
  dock->SetBackgroundTransparent(false);  // the transparent copy goes
  check(false, true);
  // Only the toolbar rings lose the tile here; the dock columns checked above keep it.
  dock->SetBackgroundOnToolbars(false);
  check(false, false);
}

// guard is declared before form, and members are built in declaration order, so the QApplication
// exists before any widget is made.
class FloatingForm : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    top = new TDock97(&form);
    layout->addWidget(top);
    layout->addStretch();
    bottom = new TDock97(&form, TDockPosition::dpBottom);
    layout->addWidget(bottom);
    bar = MakeToolbar(top, 2);
    bar->setWindowTitle(QStringLiteral("格式"));
    other = MakeToolbar(top, 1);
    form.resize(300, 200);
    form.show();
    QCoreApplication::processEvents();
  }
  // Restores the active state after every test, so a test that deactivates the application and
  // then fails does not leave later tests inactive.
  void TearDown() override { SetApplicationActive(true); }
  QWidget* Floating() const { return bar->FloatingParent(); }

  testing::QtAppGuard guard;
  Form form;
  TDock97* top = nullptr;
  TDock97* bottom = nullptr;
  TToolbar97* bar = nullptr;
  TToolbar97* other = nullptr;
};

TEST_F(FloatingForm, TheFloatingWindowFollowsItsFormAndTheApplication) {
  // Docking to nullptr floats the toolbar, which creates the window returned by Floating().
  bar->SetDockedTo(nullptr);
  ASSERT_TRUE(Floating() && Floating()->isVisible());
  SetApplicationActive(false);
  EXPECT_FALSE(Floating()->isVisible());
  EXPECT_FALSE(bar->isHidden());  // still Visible: it comes back
  EXPECT_FALSE(bar->CaptionInactive());
  SetApplicationActive(true);
  EXPECT_TRUE(Floating()->isVisible());

  form.hide();
  EXPECT_FALSE(Floating()->isVisible());
  form.show();
  EXPECT_TRUE(Floating()->isVisible());
  form.showMinimized();
  QCoreApplication::processEvents();
  // Minimising is only checked after pending events have been processed.
  EXPECT_FALSE(Floating()->isVisible());
  form.showNormal();
  QCoreApplication::processEvents();
  EXPECT_TRUE(Floating()->isVisible());

  // Without HideWhenInactive it stays, its caption in the inactive colours.
  bar->SetHideWhenInactive(false);
  // A point one pixel inside the caption is sampled while the application is active, to compare
  // with the colour after deactivation.
  const QPoint inCaption = bar->FloatingCaptionRect().topLeft() + QPoint(1, 1);
  const QColor active = PixelAt(bar->grab().toImage(), inCaption.x(), inCaption.y());
  SetApplicationActive(false);
  EXPECT_TRUE(Floating()->isVisible());
  EXPECT_TRUE(bar->CaptionInactive());
  const QColor inactive = PixelAt(bar->grab().toImage(), inCaption.x(), inCaption.y());
  EXPECT_NE(inactive, active);
  SetApplicationActive(true);
  EXPECT_FALSE(bar->CaptionInactive());

  // On top of every window, while enabled.
  EXPECT_FALSE(Floating()->windowFlags() & Qt::WindowStaysOnTopHint);
  bar->SetFloatingMode(TToolWindowFloatingMode::fmOnTopOfAllForms);
  EXPECT_TRUE(Floating()->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(Floating()->isVisible());
  bar->setEnabled(false);
  EXPECT_FALSE(Floating()->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(Floating()->isVisible());
}

TEST_F(FloatingForm, APressOnTheFloatingWindowActivatesItsForm) {
  bar->SetDockedTo(nullptr);
  QWidget elsewhere;
  elsewhere.show();
  elsewhere.activateWindow();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), &elsewhere);
  // (4, 4) inside the caption rectangle, so the press lands on the caption rather than on a
  // button.
  const QPoint caption = bar->FloatingCaptionRect().topLeft() + QPoint(4, 4);
  SendMouse(bar, QEvent::MouseButtonPress, caption);
  SendMouse(bar, QEvent::MouseButtonRelease, caption, Qt::LeftButton, Qt::NoButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &form);

  elsewhere.activateWindow();
  QCoreApplication::processEvents();
  bar->SetActivateParent(false);
  SendMouse(bar, QEvent::MouseButtonPress, caption);
  SendMouse(bar, QEvent::MouseButtonRelease, caption, Qt::LeftButton, Qt::NoButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &elsewhere);
}

TEST_F(FloatingForm, AResizeEndsWithoutChangeOnEscapeOrASecondPress) {
  // Two extra buttons make four in all, so the toolbar is wide enough that narrowing it by 60
  // pixels forces a wrap.
  new TToolbarButton97(bar);
  new TToolbarButton97(bar);
  QCoreApplication::processEvents();
  bar->SetDockedTo(nullptr);
  const QRect before = Floating()->geometry();
  // Two pixels in from the right edge, on the frame, where a press starts a resize; the move drags
  // it 60 pixels inwards.
  const QPoint edge(bar->width() - 2, 30);
  const QPoint inwards = edge - QPoint(60, 0);
  SendMouse(bar, QEvent::MouseButtonPress, edge);
  SendMouse(bar, QEvent::MouseMove, inwards, Qt::NoButton);
  QTest::keyClick(bar, Qt::Key_Escape);
  SendMouse(bar, QEvent::MouseButtonRelease, inwards, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Floating()->geometry(), before);
  // FloatRightX stays 0 after a cancelled resize; only the accepted one below sets it to a
  // positive wrap width.
  EXPECT_EQ(bar->FloatRightX(), 0);
  SendMouse(bar, QEvent::MouseButtonPress, edge);
  SendMouse(bar, QEvent::MouseMove, inwards, Qt::NoButton);
  SendMouse(bar, QEvent::MouseButtonPress, inwards, Qt::RightButton, Qt::RightButton);  // swallowed
  SendMouse(bar, QEvent::MouseButtonPress, inwards);  // a second left press cancels
  SendMouse(bar, QEvent::MouseButtonRelease, inwards, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Floating()->geometry(), before);
  EXPECT_EQ(bar->FloatRightX(), 0);
  // The same move accepted wraps the toolbar.
  SendMouse(bar, QEvent::MouseButtonPress, edge);
  SendMouse(bar, QEvent::MouseMove, inwards, Qt::NoButton);
  SendMouse(bar, QEvent::MouseButtonRelease, inwards, Qt::LeftButton, Qt::NoButton);
  EXPECT_GT(bar->FloatRightX(), 0);
  EXPECT_LT(Floating()->width(), before.width());
}

TEST_F(FloatingForm, ASeparatorIsEtchedAtItsMiddle) {
  auto* sep = new TToolbarSep97(other);
  new TToolbarButton97(other);
  sep->show();
  QCoreApplication::processEvents();
  // One button in the other toolbar makes the row 22 tall, and the separator takes that height
  // with a width of 6.
  ASSERT_EQ(sep->size(), QSize(6, 22));
  const QImage shot = sep->grab().toImage();
  // Top, middle and bottom rows: the etch is the middle columns 2 and 3 of the six, shadow left of
  // highlight, and column 1 keeps the face.
  for (int y : {0, 11, 21}) {
    EXPECT_EQ(PixelAt(shot, 2, y), form.palette().color(QPalette::Dark));
    EXPECT_EQ(PixelAt(shot, 3, y), form.palette().color(QPalette::Light));
    EXPECT_EQ(PixelAt(shot, 1, y), form.palette().color(QPalette::Button));
  }
}

TEST_F(FloatingForm, CloseRequestsGoToTheForm) {
  form.refuse = true;
  // A docked toolbar's close is forwarded to its form; with refuse set the form stays and the
  // toolbar is not hidden.
  bar->close();  // docked
  EXPECT_EQ(form.closeRequests, 1);
  EXPECT_FALSE(bar->isHidden());
  bar->SetDockedTo(nullptr);
  EXPECT_FALSE(Floating()->close());
  // Both the floating window's close and the toolbar's close forward one request each, bringing
  // the count from 1 to 3.
  bar->close();
  EXPECT_EQ(form.closeRequests, 3);
  EXPECT_TRUE(Floating()->isVisible());
  EXPECT_FALSE(bar->isHidden());
  form.refuse = false;
  // Once the form accepts, it closes and takes the floating window with it, while the toolbar
  // itself is still not marked hidden.
  EXPECT_TRUE(Floating()->close());  // closes along with the form
  EXPECT_EQ(form.closeRequests, 4);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(Floating()->isVisible());
  EXPECT_FALSE(bar->isHidden());
}

TEST_F(FloatingForm, EventsOfDockChangesMovesAndVisibility) {
  std::vector<std::string> log;
  bar->OnDockChanging = [&](TDock97* to) { log.push_back(to ? "changing" : "changing-float"); };
  // The hidden event fires between removal from the old dock and insertion into the new one;
  // without "-shown" in the log, the toolbar was hidden at that point.
  bar->OnDockChangingHidden = [&](TDock97* to) {
    // Hidden, and still where it was.
    log.push_back(std::string("hidden") + (bar->isHidden() ? "" : "-shown") +
                  (to == bottom ? "-bottom"
                   : to         ? "-?"
                                : "-float"));
  };
  bar->OnMove = [&] { log.push_back("move"); };
  bar->OnDockChanged = [&] { log.push_back("changed"); };
  bar->OnVisibleChanged = [&] { log.push_back("visible"); };
  top->OnInsertRemoveBar = [&](bool inserting, TCustomToolWindow97* w) {
    if (w == bar) log.push_back(inserting ? "insert-top" : "remove-top");
  };
  bottom->OnInsertRemoveBar = [&](bool inserting, TCustomToolWindow97* w) {
    if (w == bar) log.push_back(inserting ? "insert-bottom" : "remove-bottom");
  };

  bar->SetDockedTo(bottom);
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "remove-top", "hidden-bottom",
                                           "insert-bottom", "move", "changed"}));
  log.clear();
  bar->setVisible(false);
  // Hiding removes the toolbar from its dock before the visible event, and showing inserts it
  // again; a repeated setVisible(false) logs nothing.
  bar->setVisible(false);  // no change, nothing fires
  bar->setVisible(true);
  EXPECT_EQ(log,
            (std::vector<std::string>{"remove-bottom", "visible", "insert-bottom", "visible"}));
  log.clear();
  bar->SetDockedTo(nullptr);
  // Floating has no insert event, since no dock receives the toolbar.
  EXPECT_EQ(log, (std::vector<std::string>{"changing-float", "remove-bottom", "hidden-float",
                                           "move", "changed"}));
  log.clear();
  Floating()->move(Floating()->pos() + QPoint(10, 0));
  QCoreApplication::processEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"move"}));

  // A docked window moved by the arrangement.
  log.clear();
  bar->SetDockedTo(top);
  // The first position change is cleared, so the log holds only the move caused by the second one;
  // staying in the same dock fires no changing or changed events.
  bar->SetDockPos(200);
  log.clear();
  bar->SetDockPos(100);
  EXPECT_EQ(log, (std::vector<std::string>{"move"}));
}

TEST_F(FloatingForm, ADoubleClickReturnsToTheLastDockOrTheDefaultDock) {
  bar->SetDefaultDock(bottom);
  EXPECT_EQ(bar->LastDock(), top);
  // While docked with UseLastDock, SetLastDock does not override the current dock, so LastDock
  // still reads top.
  bar->SetLastDock(bottom);  // docked with UseLastDock: the current dock stays
  EXPECT_EQ(bar->LastDock(), top);
  bar->SetDockedTo(nullptr);
  SendMouse(bar, QEvent::MouseButtonDblClick, {20, 8});
  EXPECT_EQ(bar->DockedTo(), top);
  // Redocked first in its row, the toolbar pushes the other one along by exactly its own width.
  EXPECT_EQ(bar->DockPos(), 0);  // first in its row
  EXPECT_EQ(other->DockPos(), bar->width());

  bar->SetUseLastDock(false);
  // Turning UseLastDock off clears LastDock, so the next double-click falls back to the default
  // dock and records nothing.
  EXPECT_EQ(bar->LastDock(), nullptr);
  bar->SetDockedTo(nullptr);
  SendMouse(bar, QEvent::MouseButtonDblClick, {20, 8});
  EXPECT_EQ(bar->DockedTo(), bottom);
  EXPECT_EQ(bar->LastDock(), nullptr);
  bar->SetDockedTo(nullptr);
  bar->SetLastDock(top);
  // Setting a last dock turns UseLastDock back on, so the double-click returns to top rather than
  // to the default bottom.
  EXPECT_TRUE(bar->UseLastDock());
  SendMouse(bar, QEvent::MouseButtonDblClick, {20, 8});
  EXPECT_EQ(bar->DockedTo(), top);
}

}  // namespace
}  // namespace tolvaren
