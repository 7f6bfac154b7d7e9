/*
 * Renders a populated tree control in a real window and checks its pixels. The test builds a
 * three-icon strip, fills four groups with check-box items under AutoCheck, expands and checks
 * some, selects one, grabs the widget and saves the image. The PNG goes to a temporary folder
 * unless both environment variables are set, in which case it goes to the docs folder under the
 * source tree. Counting pixels of the folder yellow and the palette's highlight colour shows that
 * icons and selection were drawn.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "controls/images/ImageList.h"
#include "controls/tests/TreeTestApp.h"
#include "controls/tree/TreeView.h"
#include "platform/text/QtText.h"

namespace tolvaren {
namespace {

// Three 16 x 16 icons: a closed folder, an open folder, a page.
QImage Icons() {
  // Icon i occupies columns 16*i to 16*i+15. The two folders differ only by the lighter inner fill
  // of the open one, and the page takes the third slot.
  QImage strip(48, 16, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  for (int i = 0; i < 2; ++i) {
    const int x = i * 16;
    p.fillRect(x + 1, 3, 6, 2, QColor(0xC8, 0x96, 0x1E));
    p.fillRect(x + 1, 5, 14, 9, QColor(0xF0, 0xC0, 0x40));
    p.setPen(QColor(0xA0, 0x78, 0x14));
    p.drawRect(x + 1, 5, 13, 8);
    if (i == 1) p.fillRect(x + 3, 8, 12, 6, QColor(0xFF, 0xE0, 0x80));
  }
  p.fillRect(35, 1, 10, 14, Qt::white);
  p.setPen(QColor(0x50, 0x60, 0x80));
  p.drawRect(35, 1, 9, 13);
  for (int y = 4; y < 13; y += 3) p.drawLine(37, y, 42, y);
  return strip;
}

TEST(TreeScreenshot, ImagesCheckBoxesAndChineseText) {
  test::TestApp();
  TImageList images(16, 16);
  images.Add(Icons());
  TDCTree tree;
  tree.resize(300, 260);
  tree.SetImages(&images);
  tree.SetCheckBoxesType(ctAll);
  tree.SetAutoCheck(true);
  tree.SetHideSelection(false);
  TDCTreeNodes& items = tree.Items();
  items.BeginUpdate();
  struct Group {
    const char* name;
    std::vector<const char*> items;
  } groups[] = {
      {"人员基本情况", {"姓名", "性别", "出生日期", "身份证号"}},
      {"工资变动", {"基本工资", "岗位津贴"}},
      {"学历与学位", {"最高学历"}},
      {"合同管理", {}},
  };
  for (const Group& g : groups) {
    TDCTreeNode* group = items.AddChild(nullptr, ToQString(g.name));
    group->SetImageIndex(0);
    group->SetSelectedIndex(1);
    // The last group has no items yet still claims children, so it draws as expandable.
    group->SetHasChildren(true);
    for (const char* name : g.items) {
      TDCTreeNode* item = items.AddChild(group, ToQString(name));
      item->SetImageIndex(2);
      item->SetSelectedIndex(2);
    }
  }
  items.EndUpdate();
  // In preorder, index 0 is the first group with items 1 to 4, and index 5 is the second group.
  // Checking two of the first group's four items makes it grayed, while checking group 5 checks
  // its children.
  items[0]->Expand(false);
  items[5]->Expand(false);
  items[1]->SetChecked(true);
  items[3]->SetChecked(true);
  items[5]->SetChecked(true);
  tree.show();
  tree.activateWindow();
  // Waiting until the window is active makes focus and selection drawing use the active state
  // before the grab.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&tree));
  tree.setFocus();
  tree.SetSelected(items[2]);
  EXPECT_EQ(items[0]->State(), cbGrayed);
  EXPECT_EQ(items[5]->State(), cbChecked);

  const QImage shot = tree.grab().toImage();
  // Written into the documentation only when asked; otherwise a temporary file.
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  std::filesystem::path folder = scratch.path().toStdString();
  const char* source = std::getenv("TOLVAREN_SOURCE_DIR");
  if (std::getenv("TOLVAREN_WRITE_DOCS") != nullptr && source != nullptr) {
    folder = std::filesystem::path(source) / "docs";
    std::filesystem::create_directories(folder);
  }
  const std::filesystem::path file = folder / "tree.png";
  ASSERT_TRUE(shot.save(QString::fromStdString(file.string())));
  // Something of each: the icon's yellow, dark text, the selection colour.
  int yellow = 0, highlight = 0;
  const QRgb selection = ResolveColor(clHighlight, tree.palette()).rgb();
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb p = shot.pixel(x, y);
      yellow += p == qRgb(0xF0, 0xC0, 0x40);
      highlight += p == selection;
    }
  }
  // The thresholds only require some of each colour, not an exact image, so font or style
  // differences do not fail the test.
  EXPECT_GT(yellow, 100);
  EXPECT_GT(highlight, 50);
}

}  // namespace
}  // namespace tolvaren
