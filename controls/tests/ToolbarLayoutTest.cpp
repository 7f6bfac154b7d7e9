/*
 * Checks the pure layout rules behind the toolbars without showing any widget. Lists of toolbar
 * items are laid out docked across, stacked vertically or wrapped as a floating window. A
 * requested right edge becomes a wrap width, and from that come the distinct floating sizes a bar
 * can take. A sizer then snaps a dragged window edge between those sizes. The button tests place
 * glyph, caption and drop-down arrow, shorten captions that do not fit, count the pictures in a
 * glyph strip, and build the up, down and disabled images from a strip, a mask or an image-list
 * picture. Every expected rectangle below is a hand-traced number.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "controls/tests/EditTestApp.h"
#include "controls/toolbars/ButtonGlyph.h"
#include "controls/toolbars/Dock97.h"
#include "controls/toolbars/ToolbarLayout.h"

namespace tolvaren {
namespace {

// A visible item that is not a separator and has a fixed size; it is 22 high unless another height
// is given.
ToolbarItem Button(int w, int h = 22) {
  return {false, true, QSize(w, h)};
}
// A visible separator with no fixed size; its two 6s give its extent, and the vertical case below
// lowers sizeVert to 4.
ToolbarItem Sep() {
  return {true, true, {}, 6, 6};
}

TEST(ToolbarLayout, DockedControlsFollowEachOtherCentredAcross) {
  std::vector<ToolbarItem> items{Button(23), Sep(), Button(55, 16), Button(30)};
  items[3].visible = false;
  // Across, the items run from x 0 and each is centred in the 22-pixel row, so the 16-high button
  // sits at y (22 - 16) / 2 = 3 and the separator takes the full height. The hidden fourth button
  // gets no room: 23 + 6 + 55 = 84.
  ToolbarPlacement p = LayoutToolbar(items, ToolbarOrientation::Horizontal, 0);
  EXPECT_EQ(p.rects[0], QRect(0, 0, 23, 22));
  EXPECT_EQ(p.rects[1], QRect(23, 0, 6, 22));
  EXPECT_EQ(p.rects[2], QRect(29, 3, 55, 16));
  EXPECT_EQ(p.clientSize, QSize(84, 22));
  // While designing, hidden items take their room too: 84 + 30 = 114.
  p = LayoutToolbar(items, ToolbarOrientation::Horizontal, 0, true);  // designing
  EXPECT_EQ(p.clientSize, QSize(114, 22));

  items[1].sizeVert = 4;
  // Vertically, the items stack downwards and the width is that of the widest item, 55. The
  // separator now uses its sizeVert of 4, so the height is 22 + 4 + 16 = 42.
  p = LayoutToolbar(items, ToolbarOrientation::Vertical, 0);
  EXPECT_EQ(p.rects[1], QRect(0, 22, 55, 4));
  EXPECT_EQ(p.rects[2], QRect(0, 26, 55, 16));
  EXPECT_EQ(p.clientSize, QSize(55, 42));

  // An empty bar still has an 8 by 8 client area, and a lone separator stretches to that 8-pixel
  // height.
  EXPECT_EQ(LayoutToolbar({}, ToolbarOrientation::Horizontal, 0).clientSize, QSize(8, 8));
  EXPECT_EQ(LayoutToolbar({Sep()}, ToolbarOrientation::Horizontal, 0).rects[0], QRect(0, 0, 6, 8));
}

TEST(ToolbarLayout, FloatingToolbarWrapsAtSeveralWidths) {
  // Five 23 by 22 buttons. A floating layout adds 4 pixels at each side, 2 above and 1 below the
  // rows, and 4 between rows, so one row is 4 + 115 + 4 = 123 wide and 2 + 22 + 1 = 25 high.
  const std::vector<ToolbarItem> items(5, Button(23));
  struct Case {
    int floatRightX;
    QSize size;
    int rows;
  };
  // At a limit of 100, four buttons fit (4 + 92 + 4); at 99 only three fit, giving 77 wide in 2
  // rows; at 60 two fit, giving 54 wide in rows of 2, 2 and 1. At 31 or less there is one per row,
  // 31 by 2 + 5 * 22 + 4 * 4 + 1 = 129. A limit of 0 means no wrapping, and 200 fits all five in
  // one row.
  const Case cases[] = {
      {0, {123, 25}, 1}, {200, {123, 25}, 1}, {100, {100, 51}, 2}, {99, {77, 51}, 2},
      {60, {54, 77}, 3}, {31, {31, 129}, 5},  {10, {31, 129}, 5},
  };
  for (const Case& c : cases) {
    const ToolbarPlacement p =
        LayoutToolbar(items, ToolbarOrientation::Floating, FloatWrapWidth(items, c.floatRightX));
    EXPECT_EQ(p.clientSize, c.size) << c.floatRightX;
    EXPECT_EQ(static_cast<int>(p.rowTops.size()), c.rows) << c.floatRightX;
  }
  const ToolbarPlacement p =
      LayoutToolbar(items, ToolbarOrientation::Floating, FloatWrapWidth(items, 60));
  // With two per row, the third button opens the second row at the left margin of 4 and the row
  // top 2 + 22 + 4 = 28.
  EXPECT_EQ(p.rects[2], QRect(4, 28, 23, 22));
  EXPECT_EQ(p.rowTops[1], 28);
}

TEST(ToolbarLayout, PotentialSizesListEachDistinctLayoutOnce) {
  const std::vector<ToolbarItem> items(5, Button(23));
  // Each row count appears once, with its narrowest layout. Two rows come out 77 wide (3 + 2
  // buttons), not 100 (4 + 1). Four rows never occur, because two per row already needs three rows
  // and one per row needs five.
  EXPECT_EQ(GetPotentialSizes(items),
            (std::vector<QSize>{{123, 25}, {77, 51}, {54, 77}, {31, 129}}));
  // With no items, the one size is the 8-wide minimum by 2 + 8 + 1 = 11.
  EXPECT_EQ(GetPotentialSizes({}), (std::vector<QSize>{{8, 11}}));
}

class ToolbarSizing : public ::testing::Test {
 protected:
  // The window sizes for the five-button bar, widest first as GetPotentialSizes lists them:
  // 131x48, 85x74, 62x100 and 39x152.
  std::vector<QSize> WindowSizes() {
    std::vector<QSize> out;
    for (QSize s : GetPotentialSizes(std::vector<ToolbarItem>(5, Button(23))))
      out.push_back(s + QSize(8, 23));  // frame 4 a side, caption 15
    return out;
  }
};

TEST_F(ToolbarSizing, RightEdgeSnapsToTheNextLayout) {
  const QRect orig(100, 100, 131, 48);
  // Edge 1 is the right edge here; the fourth argument, 0, is the current wrap width of the
  // single-row layout.
  ToolbarSizer sizer(1, WindowSizes(), orig.size(), 0, 4);
  EXPECT_EQ(sizer.Threshold(), 12);
  // The pointer at x 125 is only 6 inside the 131-pixel width, less than the threshold of 12, so
  // nothing changes and no wrap width is chosen.
  EXPECT_EQ(sizer.Track({125, 10}, orig), orig);  // within the threshold
  EXPECT_EQ(sizer.ChosenWrapWidth(), 0);
  // Shrinking past the threshold picks the widest window no wider than the pointer: at 110 that is
  // 85, whose client width of 77 becomes the wrap width.
  EXPECT_EQ(sizer.Track({110, 10}, orig), QRect(100, 100, 85, 74));
  EXPECT_EQ(sizer.ChosenWrapWidth(), 77);
  // At 70 the widest size that fits is 62, and at 50 it is 39; 39 also stays as the floor when the
  // pointer reaches 1.
  EXPECT_EQ(sizer.Track({70, 10}, orig), QRect(100, 100, 62, 100));
  EXPECT_EQ(sizer.Track({50, 10}, orig), QRect(100, 100, 39, 152));  // the widest that fits
  EXPECT_EQ(sizer.Track({1, 10}, orig), QRect(100, 100, 39, 152));
  // Pulling out to 300 returns to the widest, single-row size.
  EXPECT_EQ(sizer.Track({300, 10}, orig), orig);
}

TEST_F(ToolbarSizing, LeftEdgeMeasuresFromTheRightSide) {
  const QRect orig(100, 100, 85, 74);
  // The left edge keeps the right side fixed at 185 and measures P as the distance from that side
  // to the pointer, 85 - x for these points; 77 is the current wrap width.
  ToolbarSizer sizer(0, WindowSizes(), orig.size(), 77, 4);
  EXPECT_EQ(sizer.Threshold(), 12);
  EXPECT_EQ(sizer.Track({-10, 10}, orig), orig);                     // P = 95: within 12
  // At P = 105 the pointer is 20 past the width, more than 12, so the bar grows to the next wider
  // size, 131, and its left moves to 185 - 131 = 54.
  EXPECT_EQ(sizer.Track({-20, 10}, orig), QRect(54, 100, 131, 48));  // P = 105: growing
  EXPECT_EQ(sizer.ChosenWrapWidth(), 0);
  // Shrinking to P = 65 picks 62, and the left becomes 185 - 62 = 123.
  EXPECT_EQ(sizer.Track({20, 10}, orig), QRect(123, 100, 62, 100));  // P = 65
}

TEST_F(ToolbarSizing, BottomEdgeSortsByHeight) {
  const QRect orig(0, 0, 131, 48);
  ToolbarSizer sizer(5, WindowSizes(), orig.size(), 0, 4);
  // For the bottom edge the sizes are ordered by height, tallest first, so the 152-high
  // single-column size leads.
  EXPECT_EQ(sizer.Sizes().front(), QSize(39, 152));
  // Growing from 48 to 70 snaps out to the next height of at least 70, which is 74, with width 85.
  EXPECT_EQ(sizer.Track({10, 70}, orig), QRect(0, 0, 85, 74));
  EXPECT_EQ(sizer.Track({10, 80}, orig), QRect(0, 0, 62, 100));  // growing snaps outwards
  // The client width 62 - 8 = 54 is the wrap width of the three-row layout.
  EXPECT_EQ(sizer.ChosenWrapWidth(), 54);
  // At 45 the pointer is within 12 of the original 48, so the size goes back to the original and
  // the wrap width to 0.
  EXPECT_EQ(sizer.Track({10, 45}, orig), orig);
  EXPECT_EQ(sizer.ChosenWrapWidth(), 0);  // the single row is the last by height
}

TEST(ToolbarButtonPlacement, GlyphCaptionAndArrow) {
  struct Case {
    const char* name;
    ButtonPlacementInput in;
    QPoint glyph;
    QRect text;
    QPoint arrow;
  };
  using L = TButtonLayout;
  // Each input gives, in order, the button size, glyph size, caption size, arrow width, layout,
  // margin and spacing; the case names show that -1 leaves the margin or spacing free.
  const Case cases[] = {
      {"glyph left",
       {{55, 22}, {16, 16}, {24, 12}, 0, L::blGlyphLeft, -1, 4},
       {6, 3},
       {26, 5, 24, 12},
       {51, 9}},
      {"glyph only",
       {{23, 22}, {16, 16}, {0, 0}, 0, L::blGlyphLeft, -1, 4},
       {4, 3},
       {20, 11, 0, 0},
       {21, 9}},
      {"glyph right",
       {{55, 22}, {16, 16}, {24, 12}, 0, L::blGlyphRight, -1, 4},
       {33, 3},
       {5, 5, 24, 12},
       {50, 9}},
      {"glyph top",
       {{40, 40}, {16, 16}, {24, 12}, 0, L::blGlyphTop, -1, 4},
       {12, 4},
       {8, 24, 24, 12},
       {29, 10}},
      {"glyph bottom",
       {{40, 40}, {16, 16}, {24, 12}, 0, L::blGlyphBottom, -1, 4},
       {12, 20},
       {8, 4, 24, 12},
       {29, 26}},
      {"even spacing",
       {{55, 22}, {16, 16}, {24, 12}, 0, L::blGlyphLeft, -1, -1},
       {5, 3},
       {26, 5, 24, 12},
       {51, 9}},
      {"fixed margin",
       {{55, 22}, {16, 16}, {24, 12}, 0, L::blGlyphLeft, 2, -1},
       {2, 3},
       {24, 5, 24, 12},
       {49, 9}},
      {"drop-down arrow",
       {{40, 22}, {0, 0}, {20, 12}, 9, L::blGlyphTop, -1, 4},
       {6, 11},
       {6, 5, 20, 12},
       {27, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For glyph top, the glyph (16), the spacing (4) and the caption (12) make a 32-pixel column
    // centred in 40, so the glyph starts at y 4 and the caption at 4 + 16 + 4 = 24; across, (40 -
    // 16) / 2 = 12 and (40 - 24) / 2 = 8. With even spacing, the 55 - 16 - 24 = 15 spare pixels
    // split into three gaps of 5, putting the glyph at 5 and the caption at 5 + 16 + 5 = 26.
    const ButtonPlacement p = PlaceGlyphAndCaption(c.in);
    EXPECT_EQ(p.glyph, c.glyph);
    EXPECT_EQ(p.text, c.text);
    EXPECT_EQ(p.arrow, c.arrow);
  }
  ButtonPlacementInput wrap{{55, 22}, {16, 16}, {}, 9, L::blGlyphLeft, -1, 4};
  // Without the flag, the caption may use 46 pixels: the 55 width less the 9-pixel arrow.
  EXPECT_EQ(CaptionMeasureWidth(wrap, false), 46);
  EXPECT_EQ(CaptionMeasureWidth(wrap, true), 46 - 20 - 8);
}

TEST(ToolbarCaption, TooWideCaptionsEndInDotsAndKeepOneCharacter) {
  // Each character measures 6 pixels here, so the lengths can be worked out by hand.
  const auto width = [](const QString& t) { return 6 * static_cast<int>(t.size()); };
  EXPECT_EQ(EllipsizeCaption(QStringLiteral("常用"), width, 40), QStringLiteral("常用"));
  // Ten characters measure 60, more than 40; ABC... is six characters, or 36, while ABCD... would
  // need 42.
  EXPECT_EQ(EllipsizeCaption(QStringLiteral("ABCDEFGHIJ"), width, 40), QStringLiteral("ABC..."));
  // Even though A... needs 24 against the 5 allowed, one character is kept before the dots.
  EXPECT_EQ(EllipsizeCaption(QStringLiteral("ABCDEFGHIJ"), width, 5), QStringLiteral("A..."));
}

TEST(ToolbarGlyph, NumGlyphsFromTheStrip) {
  // In these cases the count is the width divided by the height when the strip splits evenly into
  // one to five square pictures: 80 / 16 = 5 and 32 / 16 = 2. Six pictures, a width that does not
  // divide evenly, or a zero height all give 1.
  EXPECT_EQ(NumGlyphsFor({80, 16}), 5);
  EXPECT_EQ(NumGlyphsFor({96, 16}), 1);
  EXPECT_EQ(NumGlyphsFor({20, 16}), 1);
  EXPECT_EQ(NumGlyphsFor({32, 16}), 2);
  EXPECT_EQ(NumGlyphsFor({0, 0}), 1);  // a cleared glyph
  EXPECT_EQ(NumGlyphsFor({16, 0}), 1);
}

TEST(ToolbarGlyph, StateImages) {
  const QPalette pal = testing::FixedPalette();
  const QColor shadow = pal.color(QPalette::Dark), highlight = pal.color(QPalette::Light);
  // 16 x 16, magenta background (the bottom-left pixel), a few kinds of pixels on row 4.
  QImage glyph(16, 16, QImage::Format_RGB32);
  glyph.fill(QColor(255, 0, 255));
  glyph.setPixel(2, 4, 0xFF000000);  // black ink
  glyph.setPixel(3, 4, 0xFFFFFFFF);  // white: left out
  glyph.setPixel(6, 4, 0xFFC0C0C0);  // silver: left out
  glyph.setPixel(9, 4, 0xFFFF0000);  // red ink
  // The up image takes the bottom-left magenta as its transparent colour, so the corner gets alpha
  // 0 while the red ink keeps its colour; mouse-in draws the same image.
  const QImage up = GlyphStateImage(glyph, 1, TButtonState::bsUp, false, pal);
  EXPECT_EQ(up.size(), QSize(16, 16));
  EXPECT_EQ(qAlpha(up.pixel(0, 0)), 0);
  EXPECT_EQ(QColor(up.pixel(9, 4)), QColor(255, 0, 0));
  EXPECT_EQ(GlyphStateImage(glyph, 1, TButtonState::bsMouseIn, false, pal), up);

  // The disabled image is an embossed copy one pixel larger. Each ink pixel turns to shadow in
  // place and to highlight one pixel right and down, so the black at (2, 4) gives shadow there and
  // highlight at (3, 5). White and silver pixels count as background and stay transparent.
  const QImage disabled = GlyphStateImage(glyph, 1, TButtonState::bsDisabled, false, pal);
  ASSERT_EQ(disabled.size(), QSize(17, 17));
  EXPECT_EQ(QColor(disabled.pixel(2, 4)), shadow);
  EXPECT_EQ(QColor(disabled.pixel(3, 5)), highlight);
  EXPECT_EQ(QColor(disabled.pixel(9, 4)), shadow);
  EXPECT_EQ(QColor(disabled.pixel(10, 5)), highlight);
  EXPECT_EQ(qAlpha(disabled.pixel(3, 4)), 0);
  EXPECT_EQ(qAlpha(disabled.pixel(6, 4)), 0);
  EXPECT_EQ(qAlpha(disabled.pixel(0, 0)), 0);
  // The old disabled style keeps only black as ink, so the red pixel disappears.
  const QImage old = GlyphStateImage(glyph, 1, TButtonState::bsDisabled, true, pal);
  EXPECT_EQ(QColor(old.pixel(2, 4)), shadow);
  EXPECT_EQ(qAlpha(old.pixel(9, 4)), 0);  // only black counts in the old style

  // A strip of two: the second picture is the disabled one, recoloured.
  QImage strip(32, 16, QImage::Format_RGB32);
  strip.fill(QColor(255, 0, 255));
  strip.setPixel(16 + 1, 1, 0xFFFFFFFF);
  strip.setPixel(16 + 2, 1, 0xFF808080);
  strip.setPixel(16 + 3, 1, 0xFF0000FF);
  // With two pictures, the disabled state uses the second one, mapping white to highlight and the
  // mid grey to shadow while other colours, such as the blue, stay as they are.
  const QImage own = GlyphStateImage(strip, 2, TButtonState::bsDisabled, false, pal);
  ASSERT_EQ(own.size(), QSize(17, 17));
  EXPECT_EQ(QColor(own.pixel(1, 1)), highlight);
  EXPECT_EQ(QColor(own.pixel(2, 1)), shadow);
  EXPECT_EQ(QColor(own.pixel(3, 1)), QColor(0, 0, 255));
  // A null glyph gives a null image, not a blank one.
  EXPECT_TRUE(GlyphStateImage(QImage(), 1, TButtonState::bsUp, false, pal).isNull());
}

TEST(ToolbarGlyph, MasksAndImageListPictures) {
  const QPalette pal = testing::FixedPalette();
  const QColor shadow = pal.color(QPalette::Dark);
  // A strip of three whose last two pictures have another bottom-left colour: each normal
  // picture is keyed by its own corner, the disabled one by the strip's (the first picture's).
  QImage strip(48, 16, QImage::Format_RGB32);
  strip.fill(QColor(255, 0, 255));
  QPainter(&strip).fillRect(16, 0, 32, 16, QColor(0, 255, 0));
  strip.setPixel(16 + 4, 4, 0xFFFF00FF);  // magenta inside the second and third pictures
  strip.setPixel(32 + 4, 4, 0xFFFF00FF);
  // The down picture is keyed by its own green corner, so the magenta inside it stays visible.
  const QImage down = GlyphStateImage(strip, 3, TButtonState::bsDown, false, pal);
  EXPECT_EQ(qAlpha(down.pixel(0, 0)), 0);                    // its own green corner colour
  EXPECT_EQ(QColor(down.pixel(4, 4)), QColor(Qt::magenta));  // not keyed here
  const QImage disabled = GlyphStateImage(strip, 3, TButtonState::bsDisabled, false, pal);
  EXPECT_EQ(qAlpha(disabled.pixel(4, 4)), 0);                  // the strip's key colour
  EXPECT_EQ(QColor(disabled.pixel(0, 0)), QColor(0, 255, 0));  // recoloured only if grey

  // A glyph mask replaces the key colour: white is transparent, black opaque, whatever the
  // picture's colours.
  QImage glyph(16, 16, QImage::Format_RGB32);
  glyph.fill(QColor(255, 0, 255));
  glyph.setPixel(5, 5, 0xFF000000);
  QImage mask(16, 16, QImage::Format_RGB32);
  mask.fill(Qt::white);
  mask.setPixel(0, 15, 0xFF000000);  // the corner shows
  mask.setPixel(5, 5, 0xFF000000);
  // The fields are the image, its picture count, its mask and whether it comes from an image list.
  const GlyphSource masked{glyph, 1, mask, false};
  // The mask's black corner makes the magenta corner visible even though magenta is the key
  // colour, and the white mask pixel next to it hides the picture there.
  const QImage up = GlyphStateImage(masked, TButtonState::bsUp, false, pal);
  EXPECT_EQ(QColor(up.pixel(0, 15)), QColor(Qt::magenta));
  EXPECT_EQ(qAlpha(up.pixel(1, 15)), 0);
  const QImage old = GlyphStateImage(masked, TButtonState::bsDisabled, true, pal);
  EXPECT_EQ(QColor(old.pixel(5, 5)), shadow);
  EXPECT_EQ(qAlpha(old.pixel(0, 15)), 0);  // opaque, but not black
  // The embossed style treats every opaque pixel as ink, so the visible magenta corner turns to
  // shadow.
  const QImage embossed = GlyphStateImage(masked, TButtonState::bsDisabled, false, pal);
  EXPECT_EQ(QColor(embossed.pixel(0, 15)), shadow);  // opaque magenta is ink
  EXPECT_EQ(qAlpha(embossed.pixel(1, 15)), 0);

  // An image-list picture is transparent by its alpha; black corners stay ink.
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter(&icon).fillRect(0, 8, 8, 8, Qt::black);
  const GlyphSource listed{icon, 5, {}, true};  // NumGlyphs has no say over a list picture
  // A list picture keeps its own 16 by 16 size despite the count of 5, and its transparency comes
  // from its alpha, not from a corner colour.
  const QImage iconUp = GlyphStateImage(listed, TButtonState::bsMouseIn, false, pal);
  ASSERT_EQ(iconUp.size(), QSize(16, 16));
  EXPECT_EQ(QColor(iconUp.pixel(0, 15)), QColor(Qt::black));
  EXPECT_EQ(qAlpha(iconUp.pixel(15, 0)), 0);
  // When disabled, the black square at columns 0 to 7 and rows 8 to 15 becomes shadow, and its
  // highlight copy reaches (8, 9), one pixel right and down from its corner at (7, 8).
  const QImage iconOff = GlyphStateImage(listed, TButtonState::bsDisabled, true, pal);
  EXPECT_EQ(iconOff.size(), QSize(17, 17));
  EXPECT_EQ(QColor(iconOff.pixel(0, 15)), shadow);
  EXPECT_EQ(QColor(iconOff.pixel(8, 9)), pal.color(QPalette::Light));
}

}  // namespace
}  // namespace tolvaren
