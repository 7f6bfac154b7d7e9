/*
 * Tests an image list of fixed-size cells: a masked strip is cut into cells, and the colour key
 * becomes transparent. A single change signal is emitted for the whole add, and drawing by index
 * ignores indices past the end. After a deletion, reads past the end raise a ControlError naming
 * the bad index.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>

#include "controls/ControlError.h"
#include "controls/images/ImageList.h"
#include "controls/tests/TreeTestApp.h"

namespace tolvaren {
namespace {

TEST(TreeImageList, SplitsStripsMasksAndSignalsChanges) {
  test::TestApp();
  TImageList list(4, 4);
  QSignalSpy changed(&list, &TImageList::Changed);
  QImage strip(12, 4, QImage::Format_RGB32);
  strip.fill(Qt::red);
  // Column 5 of the 12-wide strip is column 1 of the second 4x4 cell, which is why Image(1) is
  // checked at x = 1.
  for (int y = 0; y < 4; ++y) strip.setPixel(4 + 1, y, qRgb(255, 0, 255));
  // The result is the index of the first added cell; three cells come in but Changed fires once.
  EXPECT_EQ(list.AddMasked(strip, QColor(255, 0, 255)), 0);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(qAlpha(list.Image(1).pixel(1, 0)), 0);
  EXPECT_EQ(qAlpha(list.Image(1).pixel(0, 0)), 255);

  QImage target(8, 8, QImage::Format_RGB32);
  target.fill(Qt::white);
  {
    QPainter painter(&target);
    list.Draw(painter, 2, 2, 1);
    // Drawing an index past the end is silently skipped, unlike Image(), which throws.
    list.Draw(painter, 0, 0, 7);  // outside the list: nothing
  }
  EXPECT_EQ(target.pixel(2, 2), qRgb(255, 0, 0));
  // Target x 3 is cell column 1, the masked one, so the white background shows through.
  EXPECT_EQ(target.pixel(3, 2), qRgb(255, 255, 255));  // the masked column
  EXPECT_EQ(target.pixel(0, 0), qRgb(255, 255, 255));

  list.Delete(0);
  EXPECT_EQ(list.Count(), 2);
  try {
    list.Image(2);
    FAIL();
  } catch (const ControlError& e) {
    EXPECT_STREQ(e.what(), "Index out of bounds (2)");
  }
}

}  // namespace
}  // namespace tolvaren
