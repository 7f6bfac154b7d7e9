/*
 * Tests the wizard button bar and the repeating button. The plain layout helpers are checked
 * against fixed numbers. The WizardPages fixture collects every bar event in one string, so each
 * test compares the exact order of Next requests, page changes and finishes. NeverButtonTiming
 * drives the repeating button from a hand-advanced ManualTimerSource, so ticks happen only inside
 * clock.Advance calls and the counts are exact.
 */
#include <gtest/gtest.h>

#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

#include "controls/tests/EditTestApp.h"
#include "controls/wizard/NeverButton.h"
#include "controls/wizard/WizardBar.h"

namespace tolvaren {
namespace {

// Each row pairs a page index and page count with the expected button-state triple; index -1 with
// count 0 is the case with no pages at all.
TEST(WizardLogic, ButtonsByPage) {
  struct Case {
    int index, count;
    WizardButtonState expected;
  };
  const Case cases[] = {
      {0, 1, {false, true, true}}, {0, 3, {false, true, false}}, {1, 3, {true, true, false}},
      {2, 3, {true, true, true}},  {-1, 0, {true, true, true}},
  };
  // The streamed index/count labels the row that failed.
  for (const Case& c : cases) {
    EXPECT_EQ(WizardButtonsFor(c.index, c.count), c.expected) << c.index << "/" << c.count;
  }
}

// Face 386 x 34 with 75 x 23 buttons: cancel sits flush right at 386 - 75 = 311, and next is 10
// pixels left of it at 226. Back touches next at 151, and help leaves another 10-pixel gap at 66.
// Every top is 34 - 23 = 11.
TEST(WizardLogic, ButtonsSitAtTheBottomRight) {
  const QSize b(75, 23);
  WizardButtonRects r = LayoutWizardButtons({386, 34}, b, b, b, b, false);
  EXPECT_EQ(r.cancel, QRect(311, 11, 75, 23));
  EXPECT_EQ(r.next, QRect(226, 11, 75, 23));
  EXPECT_EQ(r.back, QRect(151, 11, 75, 23));
  EXPECT_EQ(r.help, QRect(66, 11, 75, 23));
  // With the last flag true, help moves to the far left edge.
  r = LayoutWizardButtons({386, 34}, b, b, b, b, true);
  EXPECT_EQ(r.help.left(), 0);
}

// A bar over three (or one) named pages, recording its events.
class WizardPages : public ::testing::Test {
 protected:
  // A template, so the same wiring serves both TvoWizard and TQXWizard. Next records itself and
  // then answers with allowNext, so a test can refuse the page turn by clearing that flag.
  template <class Bar>
  void Wire(Bar& bar) {
    bar.OnNextClick = [this](bool& allow) {
      events += "next;";
      allow = allowNext;
    };
    bar.OnBackClick = [this](bool&) { events += "back;"; };
    bar.OnFinishClick = [this] { events += "finish;"; };
    bar.OnPageChange = [this] { events += "page;"; };
  }
  // Pages get the object names page0, page1, ..., which ActivePageName reports back.
  static void AddPages(QStackedWidget& stack, int n) {
    for (int i = 0; i < n; ++i) {
      auto* page = new QWidget;
      page->setObjectName(QStringLiteral("page%1").arg(i));
      stack.addWidget(page);
    }
  }

  testing::QtAppGuard guard;
  std::string events;
  bool allowNext = true;
};

// Three pages: two Next clicks reach the last page, where Next shows the finish caption, and a
// third click finishes without asking OnNextClick.
TEST_F(WizardPages, NotebookBarTurnsPagesAndFinishes) {
  QStackedWidget book;
  AddPages(book, 3);
  TvoWizard bar;
  Wire(bar);
  bar.SetNoteBook(&book);
  EXPECT_EQ(bar.NextButton()->objectName(), QStringLiteral("voWizardNext"));
  EXPECT_TRUE(bar.NextButton()->isDefault());
  EXPECT_FALSE(bar.BackButton()->isEnabled());
  EXPECT_EQ(bar.NextButton()->text(), QStringLiteral("下一步 >"));

  bar.NextButton()->click();
  EXPECT_EQ(bar.GetPageIndex(), 1);
  EXPECT_EQ(bar.ActivePageName(), QStringLiteral("page1"));
  EXPECT_TRUE(bar.BackButton()->isEnabled());
  bar.NextButton()->click();
  EXPECT_EQ(bar.NextButton()->text(), QStringLiteral("完成"));
  bar.NextButton()->click();  // the last page asks no OnNextClick
  EXPECT_EQ(events, "next;page;next;page;finish;");

  events.clear();
  bar.BackButton()->click();
  EXPECT_EQ(bar.GetPageIndex(), 1);
  EXPECT_EQ(bar.NextButton()->text(), QStringLiteral("下一步 >"));
  bar.SetPageIndex(1);  // the current page: nothing
  // Index 7 is past the last page and records no event.
  bar.SetPageIndex(7);
  // With Next refused, the index stays put and only "next;" is recorded.
  allowNext = false;
  bar.NextButton()->click();
  EXPECT_EQ(bar.GetPageIndex(), 1);
  EXPECT_EQ(events, "back;page;next;");

  // A caption set on the last page waits until the Next caption shows again.
  bar.SetPageIndex(2);
  bar.SetCaptionOfNext(QStringLiteral("继续"));
  EXPECT_EQ(bar.NextButton()->text(), QStringLiteral("完成"));
  bar.SetPageIndex(0);
  EXPECT_EQ(bar.NextButton()->text(), QStringLiteral("继续"));
}

// A single page is both first and last: Back is off and one click finishes at once.
TEST_F(WizardPages, OnePageFinishesAtOnce) {
  QStackedWidget book;
  AddPages(book, 1);
  TvoWizard bar;
  Wire(bar);
  bar.SetNoteBook(&book);
  EXPECT_FALSE(bar.BackButton()->isEnabled());
  EXPECT_EQ(bar.NextButton()->text(), QStringLiteral("完成"));
  bar.NextButton()->click();
  EXPECT_EQ(events, "finish;");
}

// Bar 400 x 48 with a 7-pixel inset: cancel sits at 400 - 7 - 75 = 318, and both buttons have top
// 48 - 7 - 23 = 18. Help, aligned left, starts at x 7.
TEST_F(WizardPages, WithoutPagesBackAndNextAreOff) {
  TQXWizard bar;
  bar.resize(400, 48);
  bar.show();
  EXPECT_EQ(bar.GetPageIndex(), -1);
  EXPECT_FALSE(bar.BackButton()->isEnabled());
  EXPECT_FALSE(bar.NextButton()->isEnabled());
  EXPECT_EQ(bar.NextButton()->text(), QStringLiteral("完成"));
  EXPECT_FALSE(bar.HelpButton()->isVisible());
  bar.SetHelpVisible(true);
  bar.SetHelpLeftAlign(true);
  EXPECT_TRUE(bar.HelpButton()->isVisible());
  EXPECT_EQ(bar.HelpButton()->geometry(), QRect(7, 18, 75, 23));
  EXPECT_EQ(bar.CancelButton()->geometry(), QRect(318, 18, 75, 23));
  // Rows 7 and 8 hold a dark-over-light line across the bar, sampled here at x 100.
  const QImage image = bar.grab().toImage();
  EXPECT_EQ(testing::PixelAt(image, 100, 7), bar.palette().color(QPalette::Dark));
  EXPECT_EQ(testing::PixelAt(image, 100, 8), bar.palette().color(QPalette::Light));
}

// The bar hides the tab widget's tabs, and setting the page that is already current records
// nothing.
TEST_F(WizardPages, PageControlBarHidesTabsAndFinishesOnTheLastSheet) {
  QTabWidget pc;
  for (int i = 0; i < 3; ++i) pc.addTab(new QWidget, QStringLiteral("第%1步").arg(i + 1));
  pc.show();
  TQXWizard bar;
  Wire(bar);
  bar.SetPageControl(&pc);
  EXPECT_FALSE(pc.tabBar()->isVisible());
  bar.SetPageIndex(0);
  EXPECT_EQ(events, "");

  // The sheet turned behind the bar's back: the last sheet still finishes.
  pc.setCurrentIndex(2);
  allowNext = false;
  bar.NextButton()->click();
  EXPECT_EQ(events, "finish;");
  // A refused Next on another sheet does not finish.
  events.clear();
  bar.SetPageIndex(1);
  bar.NextButton()->click();
  EXPECT_EQ(events, "page;next;");
  EXPECT_EQ(pc.currentIndex(), 1);
}

// The repeating button on a hand-driven clock.
class NeverButtonTiming : public ::testing::Test {
 protected:
  // Each test gets a fresh 20 x 20 button on the shared clock; OnNeverClick counts repeats and
  // answers with keepGoing.
  void SetUp() override {
    button = std::make_unique<TQXNeverButton>(nullptr, clock);
    button->resize(20, 20);
    button->OnClick = [this] { ++clicks; };
    button->OnNeverClick = [this](bool& allow) {
      ++nevers;
      allow = keepGoing;
    };
  }
  // Press, move and release are sent as synthetic mouse events at local points; {40, 5} lies
  // outside the 20 x 20 button.
  void Press() { testing::SendMouse(button.get(), QEvent::MouseButtonPress, {5, 5}); }
  void Release(QPoint at = {5, 5}) {
    testing::SendMouse(button.get(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  void MoveTo(QPoint at) {
    testing::SendMouse(button.get(), QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
  }

  testing::QtAppGuard guard;
  ManualTimerSource clock;
  std::unique_ptr<TQXNeverButton> button;
  int clicks = 0;
  int nevers = 0;
  bool keepGoing = true;
};

// Released at 99 ms, before any tick: the release alone fires one repeat event and the click, and
// later time adds nothing.
TEST_F(NeverButtonTiming, ReleasedBeforeTheFirstTickFiresOnce) {
  Press();
  clock.Advance(99);
  Release();
  EXPECT_EQ(nevers, 1);
  EXPECT_EQ(clicks, 1);
  clock.Advance(500);
  EXPECT_EQ(nevers, 1);
}

// With a 50 ms interval, 260 ms held gives ticks at 50, 100, 150, 200 and 250, so 5 repeats. The
// release adds none but still clicks.
TEST_F(NeverButtonTiming, HeldItFiresEveryTickAndNotOnRelease) {
  button->SetClickInterval(50);
  Press();
  clock.Advance(260);
  EXPECT_EQ(nevers, 5);
  Release();
  EXPECT_EQ(nevers, 5);
  EXPECT_EQ(clicks, 1);
}

// Refusing on the first repeat stops any further ticks for the rest of the press.
TEST_F(NeverButtonTiming, AHandlerThatDoesNotAllowStopsTheRepeat) {
  keepGoing = false;
  Press();
  clock.Advance(1000);
  EXPECT_EQ(nevers, 1);
  Release();
  EXPECT_EQ(nevers, 1);
}

// While the pointer is outside, no tick fires; moving back in resumes them, and a release outside
// never clicks.
TEST_F(NeverButtonTiming, OutsideTheButtonNothingFires) {
  Press();
  MoveTo({40, 5});
  clock.Advance(300);
  EXPECT_EQ(nevers, 0);
  MoveTo({5, 5});
  clock.Advance(100);
  EXPECT_EQ(nevers, 1);
  MoveTo({40, 5});
  Release({40, 5});
  EXPECT_EQ(clicks, 0);

  // Released outside before the first tick: no event at all.
  Press();
  MoveTo({40, 5});
  Release({40, 5});
  EXPECT_EQ(nevers, 1);
  EXPECT_EQ(clicks, 0);
}

// A linked action supplies the caption, runs on click and passes its enabled state to the button.
TEST_F(NeverButtonTiming, ALinkedActionBecomesTheClick) {
  QAction action(QStringLiteral("上移"));
  int executed = 0;
  QObject::connect(&action, &QAction::triggered, [&] { ++executed; });
  TQXNeverButton plain(nullptr, clock);
  plain.resize(20, 20);
  plain.SetAction(&action);
  EXPECT_EQ(plain.text(), QStringLiteral("上移"));
  testing::SendMouse(&plain, QEvent::MouseButtonPress, {5, 5});
  testing::SendMouse(&plain, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(executed, 1);
  action.setEnabled(false);
  EXPECT_FALSE(plain.isEnabled());

  // The action replaces a click set before it; one set after it stays.
  button->SetAction(&action);
  action.setEnabled(true);
  Press();
  Release();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(executed, 2);
  button->OnClick = [this] { ++clicks; };
  Press();
  Release();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(executed, 2);
}

}  // namespace
}  // namespace tolvaren
