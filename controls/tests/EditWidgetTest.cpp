/*
 * Drives the framed line edits TvoEdit2 and TQXEdit with real key, focus and input-method events.
 * It covers frame styles that follow the focus, Enter acting as Tab, key filtering by data format,
 * date clean-up and default dates, and a mask that is not filled holding the focus. The EditForm
 * fixture shows and activates a form of three boxes that share one fixed today, then gives the
 * focus to the first box. Each test moves the focus itself, so what a box holds depends on the
 * order of the setFocus calls in that test. A last test puts two boxes on a wizard page to weigh
 * Enter against the bar's default Next button.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialog>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include "controls/ControlError.h"
#include "controls/edits/QxEdit.h"
#include "controls/edits/VoEdit.h"
#include "controls/tests/EditTestApp.h"
#include "controls/wizard/WizardBar.h"

namespace tolvaren {
namespace {

using testing::PixelAt;

// Every box reads this day through its today provider, so the default-date and invalid-date cases
// can expect 2024-03-09 whatever the machine's clock says.
const QDate kToday(2024, 3, 9);

// A form of two or three boxes in tab order, shown and active.
class EditForm : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&form);
    first = new TvoEdit2(&form);
    second = new TvoEdit2(&form);
    masked = new TQXEdit(&form);
    for (FramedLineEdit* e :
         {static_cast<FramedLineEdit*>(first), static_cast<FramedLineEdit*>(second),
          static_cast<FramedLineEdit*>(masked)}) {
      e->SetTodayProvider([] { return kToday; });
      layout->addWidget(e);
    }
    form.resize(200, 100);
    form.show();
    form.activateWindow();
    // Focus changes, and with them the frame styles and exited signals, only happen in an active
    // window; the assertion stops the test here rather than letting the focus checks below fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Tab is used as the focus reason because the focus-out checks below show that window switches
    // and popups are treated differently.
    first->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
  }

  // One key at a time, letting posted characters come back before the next key.
  static void Type(QWidget* w, const QString& keys) {
    for (QChar k : keys) {
      // The key strings write Backspace as \b and Return as \r; every other character is clicked
      // as its Latin-1 key.
      if (k == u'\b')
        QTest::keyClick(w, Qt::Key_Backspace);
      else if (k == u'\r')
        QTest::keyClick(w, Qt::Key_Return);
      else
        QTest::keyClick(w, k.toLatin1());
      QCoreApplication::processEvents();
    }
  }

  testing::QtAppGuard guard;
  QWidget form;
  TvoEdit2* first = nullptr;
  TvoEdit2* second = nullptr;
  TQXEdit* masked = nullptr;
};

TEST_F(EditForm, FrameFollowsFocusBetweenControls) {
  const QPalette pal = form.palette();
  ASSERT_TRUE(first->hasFocus());
  // A focused box draws fsButtonDown and an unfocused one fsGroove; the pixels at columns 0 and 1
  // of row 10 tell the two frames apart by their outer and inner edge colours.
  EXPECT_EQ(first->CurrentFrameStyle(), TFrameStyle::fsButtonDown);
  EXPECT_EQ(second->CurrentFrameStyle(), TFrameStyle::fsGroove);
  QImage image = first->grab().toImage();
  EXPECT_EQ(PixelAt(image, 0, 10), pal.color(QPalette::ButtonText));
  EXPECT_EQ(PixelAt(image, 1, 10), pal.color(QPalette::Dark));

  QSignalSpy exits(first, &FramedLineEdit::exited);
  second->setFocus(Qt::TabFocusReason);
  // Moving the focus with Tab emits exited exactly once from the box that is left.
  EXPECT_EQ(exits.count(), 1);
  EXPECT_EQ(first->CurrentFrameStyle(), TFrameStyle::fsGroove);
  image = first->grab().toImage();
  EXPECT_EQ(PixelAt(image, 0, 10), pal.color(QPalette::Dark));
  EXPECT_EQ(PixelAt(image, 1, 10), pal.color(QPalette::Light));

  // Switching windows or opening a popup is no exit.
  QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(second, &away);
  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(second, &popup);
  // Neither focus-out reason takes the focused look off the second box.
  EXPECT_EQ(second->CurrentFrameStyle(), TFrameStyle::fsButtonDown);
}

TEST_F(EditForm, MaskedBoxAppliesNewFocusStylesAtOnce) {
  // On the unfocused masked box, the lost-focus style is drawn at once, as the pixel check shows;
  // the focus style only appears once the box gains the focus.
  masked->SetFrameStyleLostFocus(TFrameStyle::fsFlat);
  EXPECT_EQ(masked->CurrentFrameStyle(), TFrameStyle::fsFlat);
  masked->SetFrameStyleFocus(TFrameStyle::fsRaised);  // not focused: only stored
  EXPECT_EQ(masked->CurrentFrameStyle(), TFrameStyle::fsFlat);
  const QImage image = masked->grab().toImage();
  EXPECT_EQ(PixelAt(image, 0, 10), QColor(255, 0, 0));
  masked->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(masked->CurrentFrameStyle(), TFrameStyle::fsRaised);
  // The plain box only stores.
  first->SetFrameStyleFocus(TFrameStyle::fsLowered);
  // first lost the focus when masked took it, so it is still drawn as fsGroove and the new focus
  // style is only kept.
  EXPECT_EQ(first->CurrentFrameStyle(), TFrameStyle::fsGroove);
}

TEST_F(EditForm, EnterMovesToTheNextControl) {
  // The digits pass the integer filter, and Return, with Enter as Tab on, hands the focus on
  // without adding to the text.
  first->SetDataFormat(TDataFormat::xdfInteger);
  Type(first, QStringLiteral("12\r"));
  EXPECT_TRUE(second->hasFocus());
  EXPECT_EQ(first->text(), QStringLiteral("12"));

  second->SetEnterAsTab(false);
  Type(second, QStringLiteral("\r"));
  EXPECT_TRUE(second->hasFocus());
}

TEST_F(EditForm, KeysTypedIntoTheWidgetsAreFiltered) {
  first->SetDataFormat(TDataFormat::xdfDate);
  // Only digits are typed; the dashes appear as the eight digits fill their places, giving ten
  // characters.
  Type(first, QStringLiteral("20031231"));
  EXPECT_EQ(first->text(), QStringLiteral("2003-12-31"));
  EXPECT_TRUE(first->isModified());
  // The two Backspaces leave the full date alone and only step the cursor back from 10 to 8.
  Type(first, QStringLiteral("\b\b"));
  EXPECT_EQ(first->text(), QStringLiteral("2003-12-31"));
  EXPECT_EQ(first->cursorPosition(), 8);

  masked->SetDataFormat(TEditDataFormat::edfDateYYYYMM);
  masked->setFocus(Qt::TabFocusReason);
  // As the expected text shows, after 2003 the 5 becomes month 05, and the last 2 finds all seven
  // places of YYYY-MM taken.
  Type(masked, QStringLiteral("200352"));
  EXPECT_EQ(masked->text(), QStringLiteral("2003-05"));

  second->SetDataFormat(TDataFormat::xdfNumber);
  second->setFocus(Qt::TabFocusReason);
  // The second point and the letter are dropped, leaving the sign, one point and the digits.
  Type(second, QStringLiteral("-1.2.5x"));
  EXPECT_EQ(second->text(), QStringLiteral("-1.25"));
}

TEST_F(EditForm, DeleteInADateBoxOnlyClearsAWholeSelection) {
  first->SetDataFormat(TDataFormat::xdfDate);
  first->setText(QStringLiteral("2003-05-07"));
  first->setCursorPosition(0);
  // With the cursor at the start, Delete removes nothing from a date box.
  QTest::keyClick(first, Qt::Key_Delete);
  EXPECT_EQ(first->text(), QStringLiteral("2003-05-07"));
  first->selectAll();
  // Only with every character selected does Delete empty the box, and the emptying counts as a
  // change.
  QTest::keyClick(first, Qt::Key_Delete);
  EXPECT_EQ(first->text(), QString());
  EXPECT_TRUE(first->isModified());
}

TEST_F(EditForm, ClipboardKeysAreDiscardedInFilteredBoxesOnly) {
  QApplication::clipboard()->setText(QStringLiteral("99"));
  first->SetDataFormat(TDataFormat::xdfInteger);
  // Ctrl+V never reaches the filtered integer box, so its text stays empty.
  QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(first->text(), QString());
  // Pasting through the edit's own paste command still works; the exit cleans up.
  QApplication::clipboard()->setText(QStringLiteral("1.2.3"));
  // paste() goes around the key filter, so the invalid 1.2.3 lands in the box unchanged.
  first->paste();
  EXPECT_EQ(first->text(), QStringLiteral("1.2.3"));
  // The modified flag is cleared first to show that leaving the box both empties the invalid
  // number and marks the box modified again.
  first->setModified(false);
  second->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(first->text(), QString());
  EXPECT_TRUE(first->isModified());

  QApplication::clipboard()->setText(QStringLiteral("ab"));
  // second has no data format set in this test, so the same key pastes freely.
  QTest::keyClick(second, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(second->text(), QStringLiteral("ab"));
}

TEST_F(EditForm, ComposedTextGoesThroughTheFilter) {
  first->SetDataFormat(TDataFormat::xdfInteger);
  // At least one of the three conditions must fail for the integer box: its input method is off,
  // or it does not report the plain format.
  EXPECT_FALSE(first->testAttribute(Qt::WA_InputMethodEnabled) &&
               first->inputMethodQuery(Qt::ImEnabled).toBool() &&
               first->DataFormat() == TDataFormat::xdfNormal);
  QInputMethodEvent composed;
  // The commit string mixes a full-width digit and a Chinese character with ASCII digits; only 1
  // and 3 get through the integer filter.
  composed.setCommitString(QStringLiteral("1２中3"));
  QApplication::sendEvent(first, &composed);
  EXPECT_EQ(first->text(), QStringLiteral("13"));

  second->setFocus(Qt::TabFocusReason);
  QInputMethodEvent chinese;
  chinese.setCommitString(QStringLiteral("中文"));
  QApplication::sendEvent(second, &chinese);
  // A box with no format set takes composed Chinese text unchanged.
  EXPECT_EQ(second->text(), QStringLiteral("中文"));

  masked->SetDataFormat(TEditDataFormat::edfDate);
  masked->setFocus(Qt::TabFocusReason);
  QInputMethodEvent date;
  date.setCommitString(QStringLiteral("20035"));
  QApplication::sendEvent(masked, &date);
  // Lets the masked box handle what the commit posts before its text is read, just as Type does
  // after each key.
  QCoreApplication::processEvents();
  EXPECT_EQ(masked->text(), QStringLiteral("2003-05"));
}

TEST_F(EditForm, DatesAreNormalisedWhenLeaving) {
  first->SetDataFormat(TDataFormat::xdfDate);
  // The date format limits the box to ten characters, the length of YYYY-MM-DD.
  EXPECT_EQ(first->maxLength(), 10);
  first->setText(QStringLiteral("1850-06-07"));
  QSignalSpy exits(first, &FramedLineEdit::exited);
  QString seenOnExit;
  // The slot reads the text while exited is being emitted, which proves the date is cleaned up
  // before the signal goes out.
  QObject::connect(first, &FramedLineEdit::exited, [&] { seenOnExit = first->text(); });
  second->setFocus(Qt::TabFocusReason);
  // A year of 1850 comes out as 1901; the month and day are kept.
  EXPECT_EQ(seenOnExit, QStringLiteral("1901-06-07"));

  first->setFocus(Qt::TabFocusReason);
  first->setText(QStringLiteral("abc"));
  second->setFocus(Qt::TabFocusReason);
  // Text that is no date at all is replaced by the fixed today when the box is left.
  EXPECT_EQ(first->text(), QStringLiteral("2024-03-09"));
}

TEST_F(EditForm, DefaultDateFillsDateBoxesOnly) {
  first->SetUseDefaultDate(true);
  // Asking for a default date while the box is not a date box leaves it empty.
  EXPECT_EQ(first->text(), QString());
  first->SetDataFormat(TDataFormat::xdfDate);  // a later format change does not fill
  EXPECT_EQ(first->text(), QString());
  first->SetUseDefaultDate(true);
  // Only a request made after the date format is in place fills the box with today.
  EXPECT_EQ(first->text(), QStringLiteral("2024-03-09"));

  masked->SetDataFormat(TEditDataFormat::edfDateYYYYMM);
  // The year-and-month format allows seven characters, YYYY-MM.
  EXPECT_EQ(masked->maxLength(), 7);
  masked->SetUseDefaultDate(true);
  // The year-and-month format gets no default date; the full date format gets one once it is asked
  // for again.
  EXPECT_EQ(masked->text(), QString());
  masked->SetDataFormat(TEditDataFormat::edfDate);
  masked->SetUseDefaultDate(true);
  EXPECT_EQ(masked->text(), QStringLiteral("2024-03-09"));
}

TEST_F(EditForm, AMaskThatIsNotFilledKeepsTheFocus) {
  masked->SetEditMask(QStringLiteral("9999"));
  // The mask 9999 asks for four digits, and the two typed below leave it unfilled.
  masked->SetDataFormat(TEditDataFormat::edfInteger);  // a mask turns the filters off
  masked->setFocus(Qt::TabFocusReason);
  Type(masked, QStringLiteral("12"));
  try {
    // ValidateEdit reports the unfilled mask by throwing ControlError with a fixed message, not by
    // returning a flag.
    masked->ValidateEdit();
    FAIL() << "no error";
  } catch (const ControlError& e) {
    EXPECT_STREQ(e.what(), "输入的值无效.  按 ESC 放弃！");
  }
  QSignalSpy failed(masked, &TQXCustomMaskEdit::validationFailed);
  QSignalSpy exits(masked, &FramedLineEdit::exited);
  // Tabbing away runs the same check: validationFailed fires once, exited never fires, and the
  // focus stays on the masked box.
  first->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(failed.count(), 1);
  EXPECT_EQ(exits.count(), 0);
  EXPECT_TRUE(masked->hasFocus());
  // Escape gives the input up.
  QTest::keyClick(masked, Qt::Key_Escape);
  // Escape drops the partial input and leaves the box empty.
  EXPECT_EQ(masked->text(), QString());
}

// In the roster wizard the boxes sit above a bar whose Next is the default button. The box
// that turns Enter into Tab keeps the key: Enter moves on to the next box and never turns the
// page; a box without Enter as Tab leaves Enter to the default button.
TEST(EditInWizard, EnterAsTabWinsOverTheDefaultNextButton) {
  // This test builds its own dialog, so it only needs the application, not the EditForm fixture.
  testing::EnsureQtApp();
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* pages = new QTabWidget(&dialog);
  auto* page0 = new QWidget;
  auto* pageLayout = new QVBoxLayout(page0);
  auto* count = new TvoEdit2(page0);
  count->SetDataFormat(TDataFormat::xdfInteger);
  auto* from = new TvoEdit2(page0);
  pageLayout->addWidget(count);
  pageLayout->addWidget(from);
  pages->addTab(page0, QStringLiteral("1"));
  pages->addTab(new QWidget, QStringLiteral("2"));
  auto* bar = new TQXWizard(&dialog);
  bar->SetPageControl(pages);
  bar->SetNextDefault(true);
  layout->addWidget(pages);
  layout->addWidget(bar);
  dialog.resize(400, 200);
  dialog.show();
  dialog.activateWindow();
  // As in the fixture, the dialog has to be active before Enter and the focus can be checked.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  count->setFocus(Qt::TabFocusReason);

  QTest::keyClick(count, Qt::Key_5);
  QTest::keyClick(count, Qt::Key_Return);
  QCoreApplication::processEvents();
  // The page stays at 0: the integer box took Enter and moved the focus on to from.
  EXPECT_EQ(pages->currentIndex(), 0);
  EXPECT_TRUE(from->hasFocus());

  from->SetEnterAsTab(false);
  QTest::keyClick(from, Qt::Key_Return);
  QCoreApplication::processEvents();
  // With Enter as Tab off, the key reaches the default Next button, which turns the wizard to page
  // 1.
  EXPECT_EQ(pages->currentIndex(), 1);
}

}  // namespace
}  // namespace tolvaren
