#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QTest>

#include "controls/ControlError.h"
#include "controls/tests/TreeTestApp.h"
#include "controls/tests/TreeTestTree.h"
#include "controls/tree/TreeToolTip.h"

namespace tolvaren {
namespace {

// A stand-in for the tree window: each node a row of 18 pixels whose text part starts at
// x = 20; it records the clicks that reach it.
class FakeTreeWindow : public QWidget, public TreeToolTipHost {
 public:
  explicit FakeTreeWindow(test::TestTree& tree) : tree_(tree) {
    resize(120, 60);
    setFont(TDCFont().ToQFont());
  }
  QWidget* ClientWidget() override { return this; }
  QRect NodeTextPart(TDCTreeNode* node) override {
    const int width = QFontMetrics(NodeFont(node)).horizontalAdvance(node->Text()) + 2;
    return QRect(20, Row(node) * 18, width, 18);
  }
  QPoint NodeTextOrigin(TDCTreeNode* node) override { return QPoint(21, Row(node) * 18 + 2); }
  QFont NodeFont(TDCTreeNode*) override { return font(); }
  bool MultiLineNodes() const override { return false; }
  TDCTreeNode* EditingNode() const override { return editing; }

  TDCTreeNode* editing = nullptr;
  std::vector<QPoint> presses;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    presses.push_back(event->position().toPoint());
  }

 private:
  int Row(TDCTreeNode* node) { return tree_.RowIndex(node); }
  test::TestTree& tree_;
};

TEST(TreeToolTip, ShowsCutOffTextOverTheNodeAndForwardsClicks) {
  test::TestApp();
  test::TestTree tree;
  TDCTreeNode* shortNode = tree.Items().AddChild(nullptr, "fits");
  TDCTreeNode* longNode =
      tree.Items().AddChild(nullptr, QString::fromUtf8("一个很长很长的节点文字，窗口放不下"));
  FakeTreeWindow window(tree);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  TDCTreeToolTip tip(window);
  tip.SetParent(&window);
  tip.CreateTipWindow();
  tip.SetInitialDelay(0);
  int shows = 0, hides = 0;
  tip.OnShow = [&](TDCToolTip&) { ++shows; };
  tip.OnHide = [&](TDCToolTip&) { ++hides; };

  tip.ShowNode(shortNode);
  EXPECT_FALSE(tip.TipWindow()->isVisible());
  EXPECT_EQ(tip.Node(), nullptr);

  tip.ShowNode(longNode);
  ASSERT_TRUE(tip.TipWindow()->isVisible());
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(tip.Node(), longNode);
  // The tip's text lies exactly over the node's text.
  const QPoint textOnScreen = window.mapToGlobal(window.NodeTextOrigin(longNode));
  EXPECT_EQ(tip.TipWindow()->pos() + QPoint(TDCTipWindow::kTextMargin, TDCTipWindow::kTextMargin),
            textOnScreen);
  EXPECT_GT(tip.TipWindow()->width(), window.width() - 20);
  // The tool rectangle is the text part clipped at the client's right edge.
  EXPECT_EQ(tip.ToolRect(), QRect(20, 18, 100, 18));

  // A click on the tip reaches the tree at the same place.
  const QPoint onTip(30, 8);
  QTest::mouseClick(tip.TipWindow(), Qt::LeftButton, {}, onTip);
  ASSERT_EQ(window.presses.size(), 1u);
  EXPECT_EQ(window.presses[0], window.mapFromGlobal(tip.TipWindow()->mapToGlobal(onTip)));

  // Moving to no item hides the tip and forgets the tool.
  tip.ShowNode(nullptr);
  EXPECT_FALSE(tip.TipWindow()->isVisible());
  EXPECT_EQ(hides, 1);
  EXPECT_FALSE(tip.HasTool(1));

  // No tip for the node being edited; a node that goes is forgotten.
  window.editing = longNode;
  tip.ShowNode(longNode);
  EXPECT_FALSE(tip.TipWindow()->isVisible());
  window.editing = nullptr;
  tip.ShowNode(nullptr);
  tip.ShowNode(longNode);
  EXPECT_TRUE(tip.TipWindow()->isVisible());
  tip.Forget(longNode);
  EXPECT_FALSE(tip.TipWindow()->isVisible());
  EXPECT_EQ(tip.Node(), nullptr);
}

TEST(TreeToolTip, NoParentWindowIsAnError) {
  test::TestApp();
  TDCToolTip tip;
  try {
    tip.CreateTipWindow();
    FAIL();
  } catch (const ControlError& e) {
    EXPECT_STREQ(e.what(), "Error creating window");
  }
}

}  // namespace
}  // namespace tolvaren

namespace tolvaren {
namespace {

TEST(TreeToolTip, PlainToolTipFollowsTheMouseOverItsTools) {
  test::TestApp();
  QWidget owner;
  owner.resize(200, 100);
  owner.setMouseTracking(true);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  TDCToolTip tip;
  tip.SetParent(&owner);
  tip.CreateTipWindow();
  tip.SetInitialDelay(0);
  tip.AddTool(7, QRect(10, 10, 50, 20), "seven");
  std::vector<std::string> log;
  tip.OnShow = [&](TDCToolTip&) { log.push_back("show"); };
  tip.OnHide = [&](TDCToolTip&) { log.push_back("hide"); };
  QTest::mouseMove(&owner, QPoint(100, 50));
  EXPECT_FALSE(tip.TipWindow()->isVisible());  // not active yet
  tip.Activate(true);
  QTest::mouseMove(&owner, QPoint(20, 15));
  EXPECT_TRUE(tip.TipWindow()->isVisible());
  QTest::mouseMove(&owner, QPoint(100, 50));
  EXPECT_FALSE(tip.TipWindow()->isVisible());
  EXPECT_EQ(log, (std::vector<std::string>{"show", "hide"}));
  tip.RemoveTool(7);
  QTest::mouseMove(&owner, QPoint(20, 15));
  EXPECT_FALSE(tip.TipWindow()->isVisible());
}

}  // namespace
}  // namespace tolvaren
