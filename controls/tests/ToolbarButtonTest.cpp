#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

#include "controls/images/ImageList.h"
#include "controls/tests/EditTestApp.h"
#include "controls/toolbars/ToolbarButton97.h"

namespace tolvaren {
namespace {

using testing::PixelAt;

// The application's activity as the controls see it; active again at the end of a test.
struct ApplicationState {
  static void Set(bool active) {
    emit qGuiApp->applicationStateChanged(active ? Qt::ApplicationActive : Qt::ApplicationInactive);
  }
  ~ApplicationState() { Set(true); }
};

QImage Filled(QColor color) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter(&image).fillRect(2, 2, 12, 12, color);
  return image;
}

// The leftmost column holding a pixel of the colour, -1 without one.
int LeftmostOf(const QImage& image, QColor color) {
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (PixelAt(image, x, y) == color) return x;
  return -1;
}

// The leftmost column of the caption's (smoothed, dark grey) ink, -1 without any.
int CaptionLeft(const QImage& image) {
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y) {
      const QColor c = PixelAt(image, x, y);
      if (std::max({c.red(), c.green(), c.blue()}) < 110) return x;
    }
  return -1;
}

class ButtonForm : public ::testing::Test {
 protected:
  void SetUp() override {
    form.resize(300, 80);
    edit = new QLineEdit(&form);
    edit->setGeometry(0, 40, 100, 24);
    form.show();
    QCoreApplication::processEvents();
  }
  TToolbarButton97* Make(const QString& caption = {}) {
    auto* b = new TToolbarButton97(&form);
    b->resize(60, 22);
    b->SetCaption(caption);
    b->show();
    return b;
  }

  testing::QtAppGuard guard;
  QWidget form;
  QLineEdit* edit = nullptr;
};

TEST_F(ButtonForm, PicturesFromAnImageList) {
  TImageList images(16, 16);
  images.Add(Filled(Qt::red));
  images.Add(Filled(Qt::blue));
  auto* b = Make(QStringLiteral("条件"));
  b->SetImages(&images);
  b->SetImageIndex(1);
  EXPECT_EQ(b->StateImage(TButtonState::bsUp), images.Image(1));
  QImage shot = b->grab().toImage();
  EXPECT_NE(LeftmostOf(shot, Qt::blue), -1);
  const int captionWithPicture = CaptionLeft(shot);
  EXPECT_GT(captionWithPicture, LeftmostOf(shot, Qt::blue));

  // The list changes: the button shows the new picture.
  images.Replace(1, Filled(Qt::green));
  EXPECT_EQ(LeftmostOf(b->grab().toImage(), Qt::blue), -1);
  EXPECT_NE(LeftmostOf(b->grab().toImage(), Qt::green), -1);

  // No picture for -1 or an index past the list, yet the caption keeps its place beside the
  // picture's room; without the list the caption is centred alone.
  for (int index : {-1, 2}) {
    b->SetImageIndex(index);
    shot = b->grab().toImage();
    EXPECT_EQ(LeftmostOf(shot, Qt::green), -1) << index;
    EXPECT_EQ(CaptionLeft(shot), captionWithPicture) << index;
  }
  b->SetImages(nullptr);
  EXPECT_LT(CaptionLeft(b->grab().toImage()), captionWithPicture);

  // A glyph strip set while a list is in use keeps NumGlyphs at 1; a deleted list lets go.
  auto list = std::make_unique<TImageList>(16, 16);
  list->Add(Filled(Qt::red));
  b->SetImages(list.get());
  b->SetImageIndex(0);
  QImage strip(80, 16, QImage::Format_RGB32);
  strip.fill(Qt::magenta);  // a QImage starts with whatever memory held
  strip.setPixel(0, 15, qRgb(255, 255, 255));  // the bottom-left colour is the transparent one
  b->SetGlyph(strip);
  EXPECT_EQ(b->NumGlyphs(), 1);
  list.reset();
  EXPECT_EQ(b->Images(), nullptr);
  EXPECT_NE(LeftmostOf(b->grab().toImage(), Qt::magenta), -1);  // paints the glyph now
}

TEST_F(ButtonForm, AGlyphMaskDecidesTransparency) {
  auto* b = Make();
  QImage glyph(16, 16, QImage::Format_RGB32);
  glyph.fill(Qt::red);  // the corner colour: all of it transparent without a mask
  b->SetGlyph(glyph);
  EXPECT_EQ(LeftmostOf(b->grab().toImage(), Qt::red), -1);
  QImage mask(16, 16, QImage::Format_RGB32);
  mask.fill(Qt::white);
  QPainter(&mask).fillRect(4, 4, 8, 8, Qt::black);
  b->SetGlyphMask(mask);
  const QImage shot = b->grab().toImage();
  const int left = LeftmostOf(shot, Qt::red);
  EXPECT_NE(left, -1);
  EXPECT_EQ(PixelAt(shot, left - 1, 11), b->palette().color(QPalette::Button));
}

TEST_F(ButtonForm, DialogKeysClickDefaultAndCancel) {
  auto* ok = Make(QStringLiteral("确定"));
  auto* cancel = Make(QStringLiteral("取消"));
  ok->SetDefault(true);
  cancel->SetCancel(true);
  int oks = 0, cancels = 0;
  ok->OnClick = [&] { ++oks; };
  cancel->OnClick = [&] { ++cancels; };
  edit->setFocus();

  // Keys the line edit lets pass reach the buttons; held modifiers stop them.
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
  QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Escape);
  QTest::keyClick(edit, Qt::Key_Escape, Qt::AltModifier);
  EXPECT_EQ(oks, 2);
  EXPECT_EQ(cancels, 1);

  // A widget that takes Enter itself keeps it; a disabled or hidden button takes nothing.
  QPlainTextEdit text(&form);
  text.show();
  QTest::keyClick(&text, Qt::Key_Return);
  EXPECT_EQ(oks, 2);
  ok->setEnabled(false);
  cancel->hide();
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(oks, 2);
  EXPECT_EQ(cancels, 1);
}

TEST_F(ButtonForm, TheAmpersandLetterClicks) {
  auto* open = Make(QStringLiteral("打开(&O)"));
  auto* save = Make(QStringLiteral("保存&&关闭"));  // "&&" is a plain "&"
  int opens = 0, saves = 0;
  open->OnClick = [&] { ++opens; };
  save->OnClick = [&] { ++saves; };
  form.setFocus();
  QTest::keyClick(&form, Qt::Key_O, Qt::AltModifier);
  QTest::keyClick(&form, Qt::Key_O);  // nothing took it: the letter alone does too
  QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
  QTest::keyClick(&form, Qt::Key_A, Qt::AltModifier);
  EXPECT_EQ(opens, 2);
  QTest::keyClick(edit, Qt::Key_O);  // typed into the line edit
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(edit->text(), QStringLiteral("o"));
  open->SetDisplayMode(TButtonDisplayMode::dmGlyphOnly);  // no caption, no accelerator
  QTest::keyClick(&form, Qt::Key_O, Qt::AltModifier);
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(saves, 0);
}

TEST_F(ButtonForm, TheActionLinkFollowsWhileTheValuesAgree) {
  QAction action(QStringLiteral("加粗"));
  action.setCheckable(true);
  action.setChecked(true);
  action.setProperty("ImageIndex", 2);
  action.setProperty("HelpContext", 7);
  auto* b = Make();
  b->SetGroupIndex(1);
  b->SetAllowAllUp(true);
  b->SetAction(&action);
  EXPECT_TRUE(b->Down());
  EXPECT_EQ(b->ImageIndex(), 2);
  EXPECT_EQ(b->HelpContext(), 7);

  action.setChecked(false);
  action.setProperty("ImageIndex", 3);
  action.setProperty("HelpContext", 8);
  EXPECT_FALSE(b->Down());
  EXPECT_EQ(b->ImageIndex(), 3);
  EXPECT_EQ(b->HelpContext(), 8);

  // Values the button changed on its own stay.
  b->SetImageIndex(5);
  b->SetHelpContext(1);
  action.setProperty("ImageIndex", 4);
  action.setProperty("HelpContext", 9);
  EXPECT_EQ(b->ImageIndex(), 5);
  EXPECT_EQ(b->HelpContext(), 1);

  // Set values are not taken over when an action is linked.
  auto* other = Make();
  other->SetImageIndex(1);
  other->SetAction(&action);
  EXPECT_EQ(other->ImageIndex(), 1);
  EXPECT_EQ(other->HelpContext(), 9);
  EXPECT_EQ(other->Caption(), QStringLiteral("加粗"));
}

TEST_F(ButtonForm, NoHoverLookWhileTheApplicationIsInactive) {
  ApplicationState state;
  auto* b = Make(QStringLiteral("预览"));
  const QColor face = b->palette().color(QPalette::Button);
  const QColor light = b->palette().color(QPalette::Light);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(b->mapToGlobal(QPoint(5, 5))));
  QEvent leave(QEvent::Leave);

  ApplicationState::Set(false);
  QApplication::sendEvent(b, &enter);
  EXPECT_FALSE(b->MouseIn());
  EXPECT_EQ(PixelAt(b->grab().toImage(), 0, 10), face);  // no border

  ApplicationState::Set(true);
  testing::SendMouse(b, QEvent::MouseMove, {6, 6}, Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(b->MouseIn());
  EXPECT_EQ(b->State(), TButtonState::bsMouseIn);
  EXPECT_EQ(PixelAt(b->grab().toImage(), 0, 10), light);

  ApplicationState::Set(false);  // deactivation is a leave
  EXPECT_FALSE(b->MouseIn());
  EXPECT_EQ(b->State(), TButtonState::bsUp);

  b->SetShowBorderWhenInactive(true);
  QApplication::sendEvent(b, &enter);
  EXPECT_TRUE(b->MouseIn());
  ApplicationState::Set(true);
  ApplicationState::Set(false);
  EXPECT_TRUE(b->MouseIn());
  QApplication::sendEvent(b, &leave);
  EXPECT_FALSE(b->MouseIn());
}

}  // namespace
}  // namespace tolvaren
