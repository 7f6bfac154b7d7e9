/*
 * Tests of the tree view widget that drive it with simulated input on a shown window. Each test
 * builds a ViewFixture, fills the tree's items, sends mouse, key, wheel or drag events to the
 * viewport or to the tree, and then checks node state, handler logs, timers and grabbed pixels.
 * ViewFixture turns nodes into click points through RowTop and RowLayout, so each click lands
 * where the view itself lays the row out. Timers are checked with TimerArmed and TimerInterval and
 * then fired by hand with FireTimer rather than waited on. Many tests compare a handler log to an
 * exact sequence, so the order of events is part of what they check.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "controls/tests/TreeTestApp.h"
#include "controls/tests/TreeTestTree.h"
#include "controls/tree/TreeView.h"
#include "platform/text/QtText.h"

namespace tolvaren {
namespace {

// A shown, focused tree on the offscreen platform.
struct ViewFixture {
  // This member is built before the constructor body calls TestApp, so it relies on the global
  // test environment having already made the application.
  TDCTree tree;
  // Filled by Log as "<what> <node text>", with "nil" for a null node, so handler order can be
  // compared as one vector.
  std::vector<std::string> log;

  // The default size holds every row of the small trees here; tests that need a scroll range or
  // cut-off text pass a smaller size.
  explicit ViewFixture(QSize size = QSize(220, 160)) {
    test::TestApp();
    tree.resize(size);
    tree.show();
    tree.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&tree));
  }
  // RowTop is empty for a node that is not in view; the expectation then fails, and the layout
  // falls back to top 0 so the test goes on instead of crashing.
  TDCRowLayout Row(TDCTreeNode* node) {
    const std::optional<int> top = tree.RowTop(node);
    EXPECT_TRUE(top.has_value());
    return tree.RowLayout(node, top.value_or(0));
  }
  // The centre of the expand button column, where a single click toggles expansion.
  QPoint Button(TDCTreeNode* node) { return Row(node).ButtonColumn().center(); }
  // Four pixels into the text part at its vertical centre, so the point stays on the label even
  // for short text. For example, a text part from x 40 gives a click at x 44.
  QPoint Label(TDCTreeNode* node) {
    const QRect text = Row(node).TextPart();
    return QPoint(text.x() + 4, text.center().y());
  }
  // Only the viewport is grabbed, so pixel coordinates are the same viewport coordinates that
  // RowLayout gives and that the clicks use.
  QImage Shot() { return tree.viewport()->grab().toImage(); }
  void Log(const char* what, TDCTreeNode* node) {
    log.push_back(std::string(what) + " " + (node ? node->Text().toStdString() : "nil"));
  }
};

// Mouse events go to the viewport, while key events in these tests go to the tree itself.
QWidget* Viewport(TDCTree& tree) {
  return tree.viewport();
}

TEST(TreeView, ExpandAndCollapseByMouseAndKeys) {
  ViewFixture f;
  TDCTree& tree = f.tree;
  TDCTreeNode* lazy = tree.Items().AddChild(nullptr, "lazy");
  TDCTreeNode* other = tree.Items().AddChild(nullptr, "other");
  lazy->SetHasChildren(true);
  tree.OnExpanding = [&](TDCTreeCore& t, TDCTreeNode* n, bool&) {
    f.Log("expanding", n);
    if (n->Count() == 0) t.Items().AddChild(n, "child");
  };
  tree.OnExpanded = [&](TDCTreeCore&, TDCTreeNode* n) { f.Log("expanded", n); };
  tree.OnCollapsed = [&](TDCTreeCore&, TDCTreeNode* n) { f.Log("collapsed", n); };
  tree.OnDblClick = [&](TDCCustomTreeView&) { f.log.push_back("dblclick"); };

  // The handler adds "child" only while lazy has no children, so expanding shows three rows: lazy,
  // child, other.
  QTest::mouseClick(Viewport(tree), Qt::LeftButton, {}, f.Button(lazy));
  EXPECT_TRUE(lazy->Expanded());
  EXPECT_EQ(tree.RowCount(), 3);
  QTest::mouseClick(Viewport(tree), Qt::LeftButton, {}, f.Button(lazy));
  EXPECT_FALSE(lazy->Expanded());
  // Collapsing logs only "collapsed" because no collapsing handler is set.
  EXPECT_EQ(f.log, (std::vector<std::string>{"expanding lazy", "expanded lazy", "collapsed lazy"}));

  f.log.clear();
  // A real double click: press and release, then the double-click press.
  QTest::mouseClick(Viewport(tree), Qt::LeftButton, {}, f.Label(lazy));
  QTest::mouseDClick(Viewport(tree), Qt::LeftButton, {}, f.Label(lazy));
  // OnDblClick runs before the expansion it causes. The first click has already selected lazy, and
  // lazy gets no second child because Count is now 1.
  EXPECT_EQ(f.log, (std::vector<std::string>{"dblclick", "expanding lazy", "expanded lazy"}));
  EXPECT_EQ(tree.Selected(), lazy);

  // Left collapses an expanded node. Right expands a collapsed node, and on an expanded node it
  // moves to the first child; Left on that child goes back to the parent.
  QTest::keyClick(&tree, Qt::Key_Left);
  EXPECT_FALSE(lazy->Expanded());
  QTest::keyClick(&tree, Qt::Key_Right);
  EXPECT_TRUE(lazy->Expanded());
  QTest::keyClick(&tree, Qt::Key_Right);
  ASSERT_NE(tree.Selected(), nullptr);
  EXPECT_EQ(tree.Selected()->Text(), "child");
  QTest::keyClick(&tree, Qt::Key_Left);
  EXPECT_EQ(tree.Selected(), lazy);
  // '-' collapses and '+' expands the selected node.
  QTest::keyClick(&tree, '-');
  EXPECT_FALSE(lazy->Expanded());
  QTest::keyClick(&tree, '+');
  EXPECT_TRUE(lazy->Expanded());
  // End selects the last visible row, which is other because child sits above it.
  QTest::keyClick(&tree, Qt::Key_End);
  EXPECT_EQ(tree.Selected(), other);
  QTest::keyClick(&tree, Qt::Key_Left);  // a collapsed top-level node: nothing
  EXPECT_EQ(tree.Selected(), other);
}

TEST(TreeView, ADoubleClickOnTheIndentCollapsesThatColumnsAncestor) {
  for (bool selectedInside : {false, true}) {
    SCOPED_TRACE(selectedInside);
    ViewFixture f;
    TDCTree& tree = f.tree;
    TDCTreeNode* a = tree.Items().AddChild(nullptr, "a");
    TDCTreeNode* b = tree.Items().AddChild(a, "b");
    TDCTreeNode* c = tree.Items().AddChild(b, "c");
    TDCTreeNode* x = tree.Items().AddChild(nullptr, "x");
    a->Expand(false);
    b->Expand(false);
    tree.SetSelected(selectedInside ? c : x);
    int changes = 0;
    tree.OnChange = [&](TDCTreeCore&, TDCTreeNode*) { ++changes; };
    const TDCRowLayout row = f.Row(c);
    // A point in the indent column of c's row that belongs to the top level, half an indent in.
    // For example, indentLeft 2 and Indent 16 give x 10, so the double click collapses a, not b.
    const QPoint inFirstColumn(row.indentLeft + tree.Indent() / 2, f.Label(c).y());
    QTest::mouseDClick(Viewport(tree), Qt::LeftButton, {}, inFirstColumn);
    EXPECT_FALSE(a->Expanded());
    EXPECT_TRUE(b->Expanded());
    // When the selection was inside the collapsed subtree it moves up to a and OnChange fires
    // once; otherwise x stays selected and nothing changes.
    EXPECT_EQ(tree.Selected(), selectedInside ? a : x);
    EXPECT_EQ(changes, selectedInside ? 1 : 0);
  }
}

TEST(TreeView, CheckBoxesOfAllCheckTrees) {
  ViewFixture f;
  TDCTree& tree = f.tree;
  tree.SetCheckBoxesType(ctAll);
  TDCTreeNode* a = tree.Items().AddChild(nullptr, ToQString("工资"));
  TDCTreeNode* b = tree.Items().AddChild(nullptr, ToQString("人员"));
  int clicks = 0;
  tree.OnCheckClick = [&](TDCTreeCore&, TDCTreeNode* n) {
    ++clicks;
    EXPECT_EQ(n, a);
  };
  const TDCRowLayout row = f.Row(a);
  // The drawn square inside the row's check column; only a click inside it toggles the check.
  const QRect square = tree.CheckBoxRect(row);
  QTest::mouseClick(Viewport(tree), Qt::LeftButton, {}, square.center());
  EXPECT_TRUE(a->Checked());
  EXPECT_EQ(clicks, 1);
  // Beside the square, inside the check column: no toggle.
  QTest::mouseClick(Viewport(tree), Qt::LeftButton, {}, QPoint(row.checkLeft, square.center().y()));
  EXPECT_TRUE(a->Checked());
  EXPECT_EQ(clicks, 1);
  // The check box is drawn: the square differs between the states.
  const QImage checked = f.Shot().copy(square);
  a->SetChecked(false);
  const QImage unchecked = f.Shot().copy(square);
  EXPECT_NE(checked, unchecked);
  tree.SetSelected(b);
  // Cleared because the handler expects node a and would fail when Space toggles b.
  tree.OnCheckClick = nullptr;
  QTest::keyClick(&tree, Qt::Key_Space);
  EXPECT_TRUE(b->Checked());
}

TEST(TreeView, WheelAndScrollPositions) {
  // A 100-pixel-high view with 30 rows gives a vertical scroll range.
  ViewFixture f(QSize(200, 100));
  TDCTree& tree = f.tree;
  for (int i = 0; i < 30; ++i) tree.Items().AddChild(nullptr, QString("node %1").arg(i));
  QScrollBar* bar = tree.verticalScrollBar();
  // The scroll bar's range and page step mirror the tree's own scroll values.
  EXPECT_EQ(bar->maximum(), tree.MaxTopIndex());
  EXPECT_EQ(bar->pageStep(), tree.PageRows());
  auto wheel = [&](int delta) {
    const QPoint pos(20, 20);
    QWheelEvent event(pos, Viewport(tree)->mapToGlobal(pos), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewport(tree), &event);
  };
  // A delta of 60 is half of a standard 120 notch, so the first call does not scroll. The second
  // call completes the notch and scrolls by wheelScrollLines rows.
  wheel(-60);
  EXPECT_EQ(tree.TopIndex(), 0);
  wheel(-60);
  EXPECT_EQ(tree.TopIndex(), QApplication::wheelScrollLines());
  EXPECT_EQ(bar->value(), tree.TopIndex());
  // Setting the bar scrolls the tree, so the link between bar and TopIndex works both ways.
  bar->setValue(10);
  EXPECT_EQ(tree.TopIndex(), 10);
  EXPECT_EQ(tree.TopItem()->Text(), "node 10");
  bar->setValue(bar->maximum());
  // At the maximum position, the last visible node sits on the last full row of the page.
  EXPECT_EQ(tree.Items().GetLastVisibleNode(),
            tree.Items().GetVisibleNode(tree.TopIndex() + tree.PageRows() - 1));
  tree.SetSelected(tree.TopItem());
  // Home selects the first node and scrolls it back into view, moving the bar to 0.
  QTest::keyClick(&tree, Qt::Key_Home);
  EXPECT_EQ(tree.Selected()->Text(), "node 0");
  EXPECT_EQ(tree.TopIndex(), 0);
  EXPECT_EQ(bar->value(), 0);
  // Horizontal: a wide node gives a range; Ctrl+End goes to the far right.
  tree.Items().AddChild(nullptr, QString(80, 'W'));
  EXPECT_GT(tree.horizontalScrollBar()->maximum(), 0);
  QTest::keyClick(&tree, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(tree.HorzOffset(), tree.MaxHorzOffset());
  EXPECT_EQ(tree.horizontalScrollBar()->value(), tree.HorzOffset());
}

// Reads a pixel just inside the right and top edges of the text part, where the fill behind the
// label is expected rather than glyphs, so it tells highlight from window colour.
QRgb TextPixel(ViewFixture& f, TDCTreeNode* node) {
  const QRect text = f.Row(node).TextPart();
  return f.Shot().pixel(text.right() - 1, text.y() + 2);
}

TEST(TreeView, RightClickSelect) {
  ViewFixture f;
  TDCTree& tree = f.tree;
  tree.SetRightClickSelect(true);
  TDCTreeNode* a = tree.Items().AddChild(nullptr, "aaaa");
  TDCTreeNode* b = tree.Items().AddChild(nullptr, "bbbb");
  tree.setFocus();
  tree.SetSelected(a);
  const QRgb highlight = ResolveColor(clHighlight, tree.palette()).rgb();
  const QRgb window = ResolveColor(clWindow, tree.palette()).rgb();
  // ASSERT rather than EXPECT, because the later pixel checks mean nothing unless the selected row
  // is drawn highlighted.
  ASSERT_EQ(TextPixel(f, a), highlight);

  // Left unchanged, the action shows the clicked node selected until the button is released.
  QTest::mousePress(Viewport(tree), Qt::RightButton, {}, f.Label(b));
  // During the press the selection itself stays on a, while b is drawn highlighted and a is drawn
  // plain.
  EXPECT_EQ(tree.Selected(), a);
  EXPECT_EQ(TextPixel(f, b), highlight);
  EXPECT_EQ(TextPixel(f, a), window);
  QTest::mouseRelease(Viewport(tree), Qt::RightButton, {}, f.Label(b));
  // Releasing the button brings back the drawing of the real selection.
  EXPECT_EQ(TextPixel(f, a), highlight);
  EXPECT_EQ(TextPixel(f, b), window);

  // The condition dialog's handler selects the node itself: it is drawn selected at once.
  tree.OnRightClickNode = [](TDCCustomTreeView&, TDCTreeNode* node, TRightClickAction&) {
    node->SetSelected(true);
  };
  QTest::mousePress(Viewport(tree), Qt::RightButton, {}, f.Label(b));
  EXPECT_EQ(tree.Selected(), b);
  EXPECT_EQ(TextPixel(f, b), highlight);
  EXPECT_EQ(TextPixel(f, a), window);
  QTest::mouseRelease(Viewport(tree), Qt::RightButton, {}, f.Label(b));
  EXPECT_EQ(TextPixel(f, b), highlight);

  // rcaSelect makes the right click select the node for real.
  tree.OnRightClickNode = [](TDCCustomTreeView&, TDCTreeNode*, TRightClickAction& action) {
    action = rcaSelect;
  };
  QTest::mouseClick(Viewport(tree), Qt::RightButton, {}, f.Label(a));
  EXPECT_EQ(tree.Selected(), a);
  // With rcaNone the press does not even draw b as selected.
  tree.OnRightClickNode = [](TDCCustomTreeView&, TDCTreeNode*, TRightClickAction& action) {
    action = rcaNone;
  };
  QTest::mousePress(Viewport(tree), Qt::RightButton, {}, f.Label(b));
  EXPECT_EQ(TextPixel(f, b), window);
  QTest::mouseRelease(Viewport(tree), Qt::RightButton, {}, f.Label(b));
}

TEST(TreeView, SelectionColoursFollowTheFocus) {
  ViewFixture f;
  TDCTree& tree = f.tree;
  TDCTreeNode* a = tree.Items().AddChild(nullptr, "aaaa");
  TDCTreeNode* b = tree.Items().AddChild(nullptr, "bbbb");
  tree.OnChanging = [&](TDCTreeCore&, TDCTreeNode* n, bool&) { f.Log("changing", n); };
  tree.OnChange = [&](TDCTreeCore&, TDCTreeNode* n) { f.Log("change", n); };
  QLineEdit other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  // While another window holds the focus, the tree keeps having no selection.
  EXPECT_EQ(tree.Selected(), nullptr);
  tree.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&tree));
  tree.setFocus();
  // Taking the focus without a selected node selects the top row.
  EXPECT_EQ(tree.Selected(), a);
  // Selecting on focus goes through the same changing and change handlers as any other selection.
  EXPECT_EQ(f.log, (std::vector<std::string>{"changing aaaa", "change aaaa"}));
  EXPECT_EQ(TextPixel(f, a), ResolveColor(clHighlight, tree.palette()).rgb());
  (void)b;
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(tree.hasFocus());
  // With HideSelection on, an unfocused tree draws its selection in the window colour; with it
  // off, in the button face colour.
  EXPECT_EQ(TextPixel(f, a), ResolveColor(clWindow, tree.palette()).rgb());  // HideSelection
  tree.SetHideSelection(false);
  EXPECT_EQ(TextPixel(f, a), ResolveColor(clBtnFace, tree.palette()).rgb());
}

TEST(TreeView, EditingStartsValidatesAndCancels) {
  ViewFixture f;
  TDCTree& tree = f.tree;
  TDCTreeNode* a = tree.Items().AddChild(nullptr, "alpha");
  TDCTreeNode* b = tree.Items().AddChild(nullptr, "beta");
  tree.setFocus();
  // Appending "!" makes the result show that the text the handler returns is the one stored.
  tree.OnEdited = [&](TDCCustomTreeView&, TDCTreeNode* n, QString& text) {
    f.Log("edited", n);
    text += "!";
  };
  tree.OnAfterEditing = [&](TDCCustomTreeView&, TDCTreeNode* n, bool cancelled) {
    f.Log(cancelled ? "after cancelled" : "after accepted", n);
  };
  // On "bad", the handler replaces the text and asks for a retry, which keeps the editor open.
  tree.OnValidateEditText = [&](TDCCustomTreeView&, TDCTreeNode*, QString& text,
                                TDCValidateCode& code) {
    if (text == "bad") {
      text = "better";
      code = vcRetry;
    }
  };

  // A click on the selected node's text starts editing 750 ms later.
  QTest::mouseClick(Viewport(tree), Qt::LeftButton, {}, f.Label(a));
  // A click on a node that is not yet selected only selects it.
  EXPECT_FALSE(tree.TimerArmed(TreeTimer::EditStart));  // it was not selected before
  QTest::mouseClick(Viewport(tree), Qt::LeftButton, {}, f.Label(a));
  ASSERT_TRUE(tree.TimerArmed(TreeTimer::EditStart));
  EXPECT_EQ(tree.TimerInterval(TreeTimer::EditStart), 750);
  // Fired by hand, so the test does not wait the 750 ms.
  tree.FireTimer(TreeTimer::EditStart);
  ASSERT_TRUE(tree.IsEditing());
  auto* editor = qobject_cast<QLineEdit*>(tree.Editor()->Widget());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->text(), "alpha");
  EXPECT_TRUE(editor->hasFocus());

  // Retry keeps the editor open with the handler's text.
  editor->selectAll();
  QTest::keyClicks(editor, "bad");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_TRUE(tree.IsEditing());
  EXPECT_EQ(editor->text(), "better");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_FALSE(tree.IsEditing());
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(a->Text(), "better!");
  // "edited" appears once, so the retried Return did not reach OnEdited. The handler saw the old
  // text "alpha", while the after-editing handler sees the stored "better!".
  EXPECT_EQ(f.log, (std::vector<std::string>{"edited alpha", "after accepted better!"}));
  EXPECT_TRUE(tree.hasFocus());

  // Escape cancels; Enter on unchanged text changes nothing.
  f.log.clear();
  // EditText starts editing at once without the timer, and the same editor widget from before is
  // reused.
  tree.EditText(b);
  QTest::keyClicks(editor, "zzz");
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(b->Text(), "beta");
  tree.EditText(b);
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(b->Text(), "beta");
  // Return on unchanged text counts as accepted but calls no OnEdited.
  EXPECT_EQ(f.log, (std::vector<std::string>{"after cancelled beta", "after accepted beta"}));

  // Clicking elsewhere in the tree accepts the edit.
  f.log.clear();
  tree.EditText(b);
  QTest::keyClicks(editor, "ta2");
  QTest::mouseClick(Viewport(tree), Qt::LeftButton, {}, f.Label(a));
  EXPECT_FALSE(tree.IsEditing());
  // "ta2" replaced "beta" entirely, so the editor opens with its whole text selected; the handler
  // then adds "!".
  EXPECT_EQ(b->Text(), "ta2!");
  EXPECT_EQ(tree.Selected(), a);
  QApplication::processEvents();  // the release posted while the editor lost the focus
  EXPECT_FALSE(editor->isVisible());

  // A double click never starts editing.
  QTest::mouseClick(Viewport(tree), Qt::LeftButton, {}, f.Label(b));
  QTest::mouseDClick(Viewport(tree), Qt::LeftButton, {}, f.Label(b));
  QTest::mouseRelease(Viewport(tree), Qt::LeftButton, {}, f.Label(b));
  EXPECT_FALSE(tree.TimerArmed(TreeTimer::EditStart));
}

TEST(TreeView, EditorsNeverOutliveTheirNode) {
  ViewFixture f;
  TDCTree& tree = f.tree;
  TDCTreeNode* a = tree.Items().AddChild(nullptr, "alpha");
  tree.Items().AddChild(nullptr, "beta");
  std::vector<bool> cancels;
  tree.OnAfterEditing = [&](TDCCustomTreeView&, TDCTreeNode*, bool cancelled) {
    cancels.push_back(cancelled);
  };
  // Retry would keep the edit open; deleting the node cancels it anyway.
  tree.OnValidateEditText = [](TDCCustomTreeView&, TDCTreeNode*, QString&, TDCValidateCode& code) {
    code = vcRetry;
  };
  tree.EditText(a);
  ASSERT_TRUE(tree.IsEditing());
  QWidget* editor = tree.Editor()->Widget();
  // Freeing the node ends the edit as cancelled, even though the validate handler would ask for a
  // retry.
  a->Free();
  EXPECT_FALSE(tree.IsEditing());
  EXPECT_EQ(tree.EditNode(), nullptr);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(cancels, (std::vector<bool>{true}));

  // After a is freed, index 0 is "beta".
  tree.EditText(tree.Items()[0]);
  ASSERT_TRUE(tree.IsEditing());
  tree.Items().Clear();
  EXPECT_FALSE(tree.IsEditing());
  EXPECT_EQ(cancels, (std::vector<bool>{true, true}));

  // A refused selection edits nothing; a read-only tree never shows an editor.
  TDCTreeNode* c = tree.Items().AddChild(nullptr, "c");
  TDCTreeNode* d = tree.Items().AddChild(nullptr, "d");
  tree.SetSelected(c);
  tree.OnChanging = [](TDCTreeCore&, TDCTreeNode*, bool& allow) { allow = false; };
  // Editing d first needs d selected; OnChanging refuses that, so no edit starts.
  tree.EditText(d);
  EXPECT_FALSE(tree.IsEditing());
  tree.OnChanging = nullptr;
  tree.SetReadOnly(true);
  tree.EditText(c);
  EXPECT_FALSE(tree.IsEditing());
  tree.setFocus();
  // Even a click on the already selected c arms no edit timer once the tree is read-only.
  QTest::mouseClick(Viewport(tree), Qt::LeftButton, {}, f.Label(c));
  EXPECT_FALSE(tree.TimerArmed(TreeTimer::EditStart));
}

TEST(TreeView, ToolTipForCutOffText) {
  ViewFixture f(QSize(140, 100));
  TDCTree& tree = f.tree;
  TDCTreeNode* fits = tree.Items().AddChild(nullptr, "short");
  TDCTreeNode* cut =
      tree.Items().AddChild(nullptr, ToQString("这是一个很长的节点名称，窗口显示不下"));
  ASSERT_NE(tree.ToolTip()->TipWindow(), nullptr);
  QTest::mouseMove(Viewport(tree), f.Label(fits));
  EXPECT_FALSE(tree.ToolTip()->TipWindow()->isVisible());
  QTest::mouseMove(Viewport(tree), f.Label(cut));
  ASSERT_TRUE(tree.ToolTip()->TipWindow()->isVisible());
  EXPECT_EQ(tree.ToolTip()->Node(), cut);
  const QPoint textOrigin = Viewport(tree)->mapToGlobal(tree.NodeTextOrigin(cut));
  // The offset of 2,2 is the tip's text margin, so the tip's text lies exactly over the node's
  // text.
  EXPECT_EQ(tree.ToolTip()->TipWindow()->pos() + QPoint(2, 2), textOrigin);
  // A click on the tip selects the node as a click on the tree would.
  QTest::mouseClick(tree.ToolTip()->TipWindow(), Qt::LeftButton, {}, QPoint(10, 5));
  EXPECT_EQ(tree.Selected(), cut);
  // y 90 is below both rows, so no node is under the mouse and the tip hides.
  QTest::mouseMove(Viewport(tree), QPoint(5, 90));
  EXPECT_FALSE(tree.ToolTip()->TipWindow()->isVisible());
}

}  // namespace
}  // namespace tolvaren

namespace tolvaren {
namespace {

TEST(TreeView, MultiLineNodesMeasureDrawAndEditOverSeveralLines) {
  ViewFixture f;
  TDCTree& tree = f.tree;
  TDCTreeNode* one = tree.Items().AddChild(nullptr, "one line");
  TDCTreeNode* two = tree.Items().AddChild(nullptr, "first\nsecond");
  // Measured before multi-line mode, so the newline does not yet add height.
  const int single = tree.NodeHeight(two);
  tree.SetMultiLineNodes(true);
  EXPECT_EQ(tree.NodeHeight(one), single);
  // More than 8 pixels taller shows that the second line is counted.
  EXPECT_GT(tree.NodeHeight(two), single + 8);
  tree.setFocus();
  tree.EditText(two);
  ASSERT_TRUE(tree.IsEditing());
  auto* memo = qobject_cast<QPlainTextEdit*>(tree.Editor()->Widget());
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->toPlainText(), "first\nsecond");
  memo->moveCursor(QTextCursor::End);
  // Ctrl+Return inserts a line break in the memo; a plain Return ends the edit.
  QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
  QTest::keyClicks(memo, "third");
  QTest::keyClick(memo, Qt::Key_Return);
  EXPECT_FALSE(tree.IsEditing());
  EXPECT_EQ(two->Text(), "first\nsecond\nthird");
  // The stored three-line text is measured again, so the row grows past two single heights.
  EXPECT_GT(tree.NodeHeight(two), single * 2);
}

}  // namespace
}  // namespace tolvaren

namespace tolvaren {
namespace {

TEST(TreeView, DraggedNodesMarkTheDropTargetAndExpandIt) {
  ViewFixture f;
  TDCTree& tree = f.tree;
  TDCTree source;
  TDCTreeNode* folder = tree.Items().AddChild(nullptr, "folder");
  tree.Items().AddChild(folder, "inside");
  TDCTreeNode* other = tree.Items().AddChild(nullptr, "other");
  std::vector<std::string> drops;
  tree.OnDragOver = [&](TDCCustomTreeView&, TDCCustomTreeView* from, TDCTreeNode* target,
                        bool& accept) { accept = from == &source && target != other; };
  tree.OnDragDrop = [&](TDCCustomTreeView&, TDCCustomTreeView* from, TDCTreeNode* target) {
    EXPECT_EQ(from, &source);
    drops.push_back(target->Text().toStdString());
  };
  QMimeData data;
  // The drag data names the source tree by its address and the process by its id, separated by a
  // space; the view checks both before accepting.
  data.setData(TDCCustomTreeView::kDragFormat,
               QByteArray::number(quintptr(&source)) + ' ' +
                   QByteArray::number(QCoreApplication::applicationPid()));
  auto send = [&](QEvent::Type type, QPoint pos) {
    if (type == QEvent::DragEnter) {
      QDragEnterEvent e(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(Viewport(tree), &e);
      return e.isAccepted();
    }
    if (type == QEvent::Drop) {
      QDropEvent e(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(Viewport(tree), &e);
      return e.isAccepted();
    }
    QDragMoveEvent e(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Viewport(tree), &e);
    return e.isAccepted();
  };
  EXPECT_TRUE(send(QEvent::DragEnter, f.Label(folder)));
  EXPECT_EQ(tree.DropTarget(), folder);
  // The drop target is drawn selected while the drag is over it.
  EXPECT_TRUE(tree.DrawnSelected(folder));
  EXPECT_EQ(tree.TimerInterval(TreeTimer::DragExpand), tree.DragExpandDelay());
  tree.FireTimer(TreeTimer::DragExpand);
  EXPECT_TRUE(folder->Expanded());
  // The handler refuses other, yet the node under the mouse still becomes the drop target.
  EXPECT_FALSE(send(QEvent::DragMove, f.Label(other)));
  EXPECT_EQ(tree.DropTarget(), other);
  EXPECT_TRUE(send(QEvent::Drop, f.Label(folder)));
  EXPECT_EQ(drops, (std::vector<std::string>{"folder"}));
  // The drop clears the drop target.
  EXPECT_EQ(tree.DropTarget(), nullptr);
  // Data that names no live tree of this process is refused.
  QMimeData stale;
  stale.setData(TDCCustomTreeView::kDragFormat, "12345 1");
  QDragEnterEvent e(f.Label(folder), Qt::MoveAction, &stale, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Viewport(tree), &e);
  EXPECT_FALSE(e.isAccepted());
  // A negative delay raises ControlError with "Invalid value".
  EXPECT_EQ(test::ErrorOf([&] { tree.SetDragExpandDelay(-5); }), "Invalid value");
}

}  // namespace
}  // namespace tolvaren

namespace tolvaren {
namespace {

TEST(TreeView, MultiSelectByClicksAndRubberBand) {
  ViewFixture f(QSize(220, 200));
  TDCTree& tree = f.tree;
  tree.SetMultiSelect(true);
  std::vector<TDCTreeNode*> n;
  for (const char* t : {"a", "b", "c", "d", "e"}) n.push_back(tree.Items().AddChild(nullptr, t));
  auto selected = [&] {
    std::string out;
    for (TDCTreeNode* node : n) out += node->Selected() ? node->Text().toStdString() : ".";
    return out;
  };
  QTest::mouseClick(Viewport(tree), Qt::LeftButton, {}, f.Label(n[0]));
  // A Ctrl click adds c without moving the anchor away from a.
  QTest::mouseClick(Viewport(tree), Qt::LeftButton, Qt::ControlModifier, f.Label(n[2]));
  EXPECT_EQ(selected(), "a.c..");
  QTest::mouseClick(Viewport(tree), Qt::LeftButton, Qt::ShiftModifier, f.Label(n[3]));
  EXPECT_EQ(selected(), "abcd.");  // from the anchor a
  EXPECT_EQ(tree.Selected(), n[3]);
  // Shift+Down extends the range from the anchor by one row, down to e.
  QTest::keyClick(&tree, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(selected(), "abcde");
  // A band from below the last row up into c selects exactly the rows it touches.
  const QPoint from(100, 190), to(100, f.Row(n[2]).top + 2);
  QTest::mousePress(Viewport(tree), Qt::LeftButton, {}, from);
  QTest::mouseMove(Viewport(tree), to);
  // The band replaces the earlier selection of all five rows rather than adding to it.
  EXPECT_EQ(selected(), "..cde");
  QTest::mouseMove(Viewport(tree), QPoint(100, f.Row(n[4]).top + 2));
  // Shrinking the band deselects rows it no longer touches.
  EXPECT_EQ(selected(), "....e");
  QTest::mouseRelease(Viewport(tree), Qt::LeftButton, {}, to);
  EXPECT_EQ(selected(), "....e");
}

}  // namespace
}  // namespace tolvaren
