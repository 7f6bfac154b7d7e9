/*
 * Checks the frame painting helpers pixel by pixel on small RGB32 images. Each image is first
 * filled with a marker colour, so a pixel still holding it was never painted. The tests cover how
 * DrawLine leaves out its end point and which colour wins at corners when one ring is drawn. They
 * also check each frame style's two ring colours and how far DrawStyleFrame and DrawFrameRings
 * shrink the rectangle, on all sides or only the chosen ones.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "controls/Lines.h"
#include "controls/edits/FramePainter.h"
#include "controls/tests/EditTestApp.h"

namespace tolvaren {
namespace {

using testing::FixedPalette;
using testing::PixelAt;

// The marker colour appears in no palette or frame colour used here, so it can only mean an
// untouched pixel; kBackground is the edit background passed to DrawEditFrame.
const QColor kMarker(1, 2, 3);
const QColor kBackground(250, 240, 230);

QImage Blank(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(kMarker);
  return image;
}

TEST(EditFramePainter, LinesLeaveOutTheirEndPoint) {
  QImage image = Blank(8, 8);
  {
    QPainter p(&image);
    DrawLine(p, 1, 0, 5, 0, Qt::black);
    // The end point is left out in either direction: (1,0)-(5,0) paints x 1 to 4, and the upward
    // line from y 6 to 1 paints y 6 down to 2.
    DrawLine(p, 6, 6, 6, 1, Qt::black);  // drawn upwards
  }
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(PixelAt(image, x, 0), x >= 1 && x < 5 ? QColor(Qt::black) : kMarker) << x;
  for (int y = 0; y < 8; ++y)
    EXPECT_EQ(PixelAt(image, 6, y), y >= 2 && y <= 6 ? QColor(Qt::black) : kMarker) << y;
}

TEST(EditFramePainter, OneRingPutsTheLowerRightColourOnTheTwoCrossCorners) {
  QImage image = Blank(6, 5);
  FrameRect inner;
  {
    QPainter p(&image);
    // Rectangles are right- and bottom-exclusive: {0, 0, 6, 5} covers the whole 6 x 5 image, and
    // one ring shrinks it to {1, 1, 5, 4}.
    inner = DrawFrameLines(p, {0, 0, 6, 5}, Qt::red, Qt::blue, kAllSides);
  }
  EXPECT_EQ(inner, (FrameRect{1, 1, 5, 4}));
  EXPECT_EQ(PixelAt(image, 0, 0), QColor(Qt::red));
  EXPECT_EQ(PixelAt(image, 0, 3), QColor(Qt::red));
  EXPECT_EQ(PixelAt(image, 0, 4), QColor(Qt::blue));  // bottom line drawn after the left one
  // The top-right (5, 0) and bottom-left (0, 4) corners take blue because the lower-right lines
  // are drawn after the upper-left ones.
  EXPECT_EQ(PixelAt(image, 5, 0), QColor(Qt::blue));
  EXPECT_EQ(PixelAt(image, 5, 4), QColor(Qt::blue));
  EXPECT_EQ(PixelAt(image, 1, 1), kMarker);
}

// Colours of the four columns x = 0, 1 (left rings) and x = 19, 18 (right rings) at the middle
// row of a 20 x 10 edit frame, and how far the style shrinks the rectangle.
TEST(EditFramePainter, EveryStyleDrawsItsRingColours) {
  const QPalette pal = FixedPalette();
  const QColor shadow = pal.color(QPalette::Dark), highlight = pal.color(QPalette::Light),
               text = pal.color(QPalette::ButtonText), light3d = pal.color(QPalette::Midlight),
               dark3d = pal.color(QPalette::Shadow), red(255, 0, 0), bg = kBackground;
  struct Case {
    TFrameStyle style;
    QColor left1, left2, right1, right2;
    int shrink;
  };
  // Shrink is 0 for no frame, 1 for single-ring styles whose inner ring shows the background, and
  // 2 for two-ring styles; fsFlat paints its ring in the frame colour red passed below.
  const Case cases[] = {
      {TFrameStyle::fsNone, bg, bg, bg, bg, 0},
      {TFrameStyle::fsFlat, red, bg, red, bg, 1},
      {TFrameStyle::fsGroove, shadow, highlight, highlight, shadow, 2},
      {TFrameStyle::fsBump, highlight, shadow, shadow, highlight, 2},
      {TFrameStyle::fsLowered, shadow, text, highlight, light3d, 2},
      {TFrameStyle::fsButtonDown, text, shadow, text, shadow, 2},
      {TFrameStyle::fsRaised, light3d, highlight, text, shadow, 2},
      {TFrameStyle::fsButtonUp, highlight, light3d, dark3d, shadow, 2},
      {TFrameStyle::fsStatus, shadow, bg, highlight, bg, 1},
      {TFrameStyle::fsPopup, highlight, bg, shadow, bg, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    QImage image = Blank(20, 10);
    FrameRect inner;
    {
      QPainter p(&image);
      DrawEditFrame(p, 20, 10, c.style, kBackground, red, kAllSides, pal);
      // Drawn at an offset outside the 20 x 10 image, so only its returned rectangle is checked
      // and the pixels from DrawEditFrame are left untouched.
      inner = DrawStyleFrame(p, {30, 30, 50, 40}, c.style, kAllSides, pal);  // off the image
    }
    EXPECT_EQ(PixelAt(image, 0, 5), c.left1);
    EXPECT_EQ(PixelAt(image, 1, 5), c.left2);
    EXPECT_EQ(PixelAt(image, 19, 5), c.right1);
    EXPECT_EQ(PixelAt(image, 18, 5), c.right2);
    EXPECT_EQ(PixelAt(image, 2, 5), kMarker);  // the client area is left alone
    EXPECT_EQ(inner, (FrameRect{30 + c.shrink, 30 + c.shrink, 50 - c.shrink, 40 - c.shrink}));
  }
}

TEST(EditFramePainter, GrooveOnTwoSidesClosesItsOpenEnds) {
  const QPalette pal = FixedPalette();
  const QColor shadow = pal.color(QPalette::Dark), highlight = pal.color(QPalette::Light);
  QImage image = Blank(20, 10);
  {
    QPainter p(&image);
    DrawEditFrame(p, 20, 10, TFrameStyle::fsGroove, kBackground, Qt::red, sdLeft | sdTop, pal);
  }
  EXPECT_EQ(PixelAt(image, 0, 0), shadow);
  EXPECT_EQ(PixelAt(image, 1, 1), highlight);
  // Where a drawn side meets an open one, the groove's outer shadow runs into the corner pixel, so
  // (19, 0) and (0, 9) close the ends.
  EXPECT_EQ(PixelAt(image, 18, 0), shadow);
  EXPECT_EQ(PixelAt(image, 19, 0), shadow);  // corner pixel ends the top groove
  EXPECT_EQ(PixelAt(image, 19, 1), highlight);
  EXPECT_EQ(PixelAt(image, 0, 9), shadow);  // corner pixel ends the left groove
  EXPECT_EQ(PixelAt(image, 1, 9), highlight);
  // The open sides keep the two background rings.
  for (int y = 2; y < 10; ++y) {
    EXPECT_EQ(PixelAt(image, 19, y), kBackground) << y;
    EXPECT_EQ(PixelAt(image, 18, y), kBackground) << y;
  }
  for (int x = 2; x < 18; ++x) {
    EXPECT_EQ(PixelAt(image, x, 9), kBackground) << x;
    EXPECT_EQ(PixelAt(image, x, 8), kBackground) << x;
  }
  EXPECT_EQ(PixelAt(image, 2, 2), kMarker);
}

TEST(EditFramePainter, StyleShrinksOnlyTheSidesItDraws) {
  QImage image = Blank(20, 10);
  QPainter p(&image);
  const FrameRect r = DrawStyleFrame(p, {0, 0, 20, 10}, TFrameStyle::fsButtonUp, sdRight | sdBottom,
                                     FixedPalette());
  // Two rings on the right and bottom only: 20 - 2 = 18 and 10 - 2 = 8, while left and top stay 0.
  EXPECT_EQ(r, (FrameRect{0, 0, 18, 8}));
  // Three rings on the left move only the left edge, from 0 to 3.
  const FrameRect rings = DrawFrameRings(p, {0, 0, 20, 10}, Qt::red, Qt::red, 3, sdLeft);
  EXPECT_EQ(rings, (FrameRect{3, 0, 20, 10}));
}

}  // namespace
}  // namespace tolvaren
