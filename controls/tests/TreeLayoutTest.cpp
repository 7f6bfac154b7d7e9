/*
 * Tests tree layout, hit testing, keyboard and character handling, type-ahead and scrolling
 * against a test tree with fixed metrics and an injectable clock. Each case builds a fresh Fixture
 * so earlier setups cannot leak into the next. In the fixture only a is expanded, giving nine
 * visible rows: a, a1, a2, b, c, d, e, f, g. With 18-pixel rows in a 90-pixel client, five rows
 * fit in a page. The expected numbers below are traced from these metrics.
 */
#include <gtest/gtest.h>

#include <QKeySequence>

#include "controls/ControlError.h"
#include "controls/images/ImageList.h"
#include "controls/tests/TreeTestApp.h"
#include "controls/tests/TreeTestTree.h"
#include "platform/text/Cp936.h"
#include "platform/text/QtText.h"

namespace tolvaren {
namespace {

// Fixed metrics: text height 13 (14 rounded to even), 6 pixels a character, 13-pixel check
// boxes; the row height of a single-line node is then 18.
class MetricTree : public test::TestTree {
 public:
  MetricTree() {
    // Type-ahead timing reads this clock, so tests advance `now` by hand instead of sleeping.
    SetClock([this] { return now; });
    SetClientSize(QSize(200, 90));  // five rows
  }
  std::int64_t now = 10000;

 protected:
  int TextHeight(const TDCFont&) override { return 14; }
  // Width is 6 per character plus 2: "a" measures 8, "a1" measures 14.
  int TextWidth(const TDCFont&, const QString& text) override { return 6 * int(text.size()) + 2; }
  QSize CheckBoxSize() const override { return QSize(13, 13); }
};

using test::ErrorOf;

// a(a1,a2(x)),b,c,d,e,f,g: eleven nodes, a expanded.
struct Fixture {
  MetricTree tree;
  TDCTreeNode *a, *a1, *a2, *x, *b, *g;
  Fixture() {
    TDCTreeNodes& items = tree.Items();
    a = items.AddChild(nullptr, "a");
    a1 = items.AddChild(a, "a1");
    a2 = items.AddChild(a, "a2");
    x = items.AddChild(a2, "x");
    b = items.AddChild(nullptr, "b");
    for (const char* t : {"c", "d", "e", "f"}) items.AddChild(nullptr, t);
    g = items.AddChild(nullptr, "g");
    // With false, a2 stays collapsed, which keeps x hidden (RowCount is 9) and lets "right
    // expands" act on a2.
    a->Expand(false);
  }
};

// Order matches the `parts` vectors in RowGeometry's cases.
std::vector<int> Parts(const TDCRowLayout& r) {
  return {r.top,       r.height,    r.indentLeft, r.buttonLeft, r.checkLeft,
          r.stateLeft, r.imageLeft, r.textLeft,   r.textRight};
}

TEST(TreeLayout, RowGeometry) {
  TImageList images(16, 21), states(10, 10);
  // A 16x21 image; row height then becomes 22 rather than 18, the image being taller than the text
  // row.
  images.Add(QImage(16, 21, QImage::Format_ARGB32));
  states.Add(QImage(10, 10, QImage::Format_ARGB32));
  struct Case {
    const char* name;
    std::function<void(Fixture&)> setup;
    bool child;              // a1, else a
    std::vector<int> parts;  // top, height, indent, button, check, state, image, text, right
  } cases[] = {
      {"top level", [](Fixture&) {}, false, {0, 18, 0, 0, 19, 19, 19, 19, 29}},
      {"level 1", [](Fixture&) {}, true, {0, 18, 0, 19, 38, 38, 38, 38, 54}},
      {"no root column",
       [](Fixture& f) { f.tree.SetShowRoot(false); },
       true,
       {0, 18, 0, 0, 19, 19, 19, 19, 35}},
      {"top level without root column",
       [](Fixture& f) { f.tree.SetShowRoot(false); },
       false,
       {0, 18, 0, 0, 0, 0, 0, 0, 10}},
      {"check box",
       [](Fixture& f) { f.tree.SetCheckBoxesType(ctAll); },
       false,
       {0, 18, 0, 0, 19, 36, 36, 36, 46}},
      {"custom, no check box",
       [](Fixture& f) { f.tree.SetCheckBoxesType(ctCustom); },
       false,
       {0, 18, 0, 0, 19, 19, 19, 19, 29}},
      {"images",
       [&](Fixture& f) { f.tree.SetImages(&images); },
       false,
       {0, 22, 0, 0, 19, 19, 19, 38, 48}},
      {"state image",
       [&](Fixture& f) {
         f.tree.SetStateImages(&states);
         f.a->SetStateIndex(0);
       },
       false,
       {0, 18, 0, 0, 19, 19, 29, 29, 39}},
      {"state index outside the list",
       [&](Fixture& f) {
         f.tree.SetStateImages(&states);
         // The state list holds only one image, so index 1 gets no state column.
         f.a->SetStateIndex(1);
       },
       false,
       {0, 18, 0, 0, 19, 19, 19, 19, 29}},
      {"row select",
       [](Fixture& f) { f.tree.SetRowSelect(true); },
       false,
       {0, 18, 0, 0, 19, 19, 19, 19, 200}},
      {"scrolled",
       [](Fixture& f) {
         // A long node makes the content wider than the client so a horizontal offset can apply;
         // every part then moves 7 pixels left.
         f.tree.Items().AddChild(nullptr, QString(60, 'w'));
         f.tree.SetHorzOffset(7);
       },
       false,
       {0, 18, -7, -7, 12, 12, 12, 12, 22}},
  };
  for (const Case& c : cases) {
    Fixture f;
    c.setup(f);
    EXPECT_EQ(Parts(f.tree.RowLayout(c.child ? f.a1 : f.a, 0)), c.parts) << c.name;
  }
  // Even measures grow by 2, odd ones by 3: 6 * 3 + 2 = 20 gives 22, 6 * 2 + 3 = 15 gives 18.
  Fixture f;
  f.a->SetText("abc");
  EXPECT_EQ(f.tree.NodeTextWidth(f.a), 22);
  f.a->SetText("ab ");
  // With a trailing space, the expected width is the same 22 as for "abc".
  EXPECT_EQ(f.tree.NodeTextWidth(f.a), 22);
}

TEST(TreeLayout, HitTests) {
  Fixture f;
  f.tree.SetCheckBoxesType(ctCustom);
  f.a1->SetNodeType(ntCheckBox);
  // Rows: a 0-17, a1 18-35 (check part 38..55, square 40..52 x 20..32), a2 36-53, b 54-71,
  // c 72-89; the client is 200 x 90.
  struct Case {
    int x, y;
    THitTests flags;
    TDCTreeNode* node;
  } cases[] = {
      {5, 5, htOnButton, f.a},
      {5, 60, htOnIndent, f.b},
      {25, 5, htOnLabel | htOnItem, f.a},
      {100, 5, htOnRight | htOnItem, f.a},
      {5, 20, htOnIndent, f.a1},
      {25, 40, htOnButton, f.a2},
      {45, 25, htOnCheckBox, f.a1},
      {39, 25, 0, f.a1},
      {45, 34, 0, f.a1},
      {60, 25, htOnLabel | htOnItem, f.a1},
      {-1, 5, htToLeft, nullptr},
      {5, -1, htAbove, nullptr},
      {200, 95, htBelow | htToRight, nullptr},
  };
  for (const Case& c : cases) {
    const TDCHitInfo hit = f.tree.GetHitTestInfoAt(c.x, c.y);
    EXPECT_EQ(hit.flags, c.flags) << c.x << "," << c.y;
    EXPECT_EQ(hit.node, c.node) << c.x << "," << c.y;
  }
  f.tree.Items().Clear();
  f.tree.Items().AddChild(nullptr, "only");
  // y 50 is inside the client but below the only row, giving htNowhere rather than htBelow.
  EXPECT_EQ(f.tree.GetHitTestInfoAt(5, 50).flags, htNowhere);
  EXPECT_EQ(f.tree.GetHitTestInfoAt(5, 50).node, nullptr);
}

TEST(TreeLayout, KeyTable) {
  struct Case {
    const char* name;
    int key;
    bool ctrl, shift;
    std::function<TDCTreeNode*(Fixture&)> start;
    std::function<void(Fixture&)> check;
  } cases[] = {
      {"down", Qt::Key_Down, false, false, [](Fixture& f) { return f.a; },
       [](Fixture& f) { EXPECT_EQ(f.tree.Selected(), f.a1); }},
      {"up from a first child", Qt::Key_Up, false, false, [](Fixture& f) { return f.a1; },
       [](Fixture& f) { EXPECT_EQ(f.tree.Selected(), f.a); }},
      {"home", Qt::Key_Home, false, false, [](Fixture& f) { return f.b; },
       [](Fixture& f) { EXPECT_EQ(f.tree.Selected(), f.a); }},
      {"end", Qt::Key_End, false, false, [](Fixture& f) { return f.a; },
       [](Fixture& f) {
         EXPECT_EQ(f.tree.Selected(), f.g);
         // Nine rows with five in view leave the top at 9 - 5 = 4.
         EXPECT_EQ(f.tree.TopIndex(), 4);  // g is the last of five rows in view
       }},
      {"page down", Qt::Key_PageDown, false, false, [](Fixture& f) { return f.a; },
       [](Fixture& f) { EXPECT_EQ(f.tree.Selected()->Text(), "c"); }},
      {"page up at the top", Qt::Key_PageUp, false, false, [](Fixture& f) { return f.a; },
       [](Fixture& f) { EXPECT_EQ(f.tree.Selected(), f.a); }},
      {"left collapses", Qt::Key_Left, false, false, [](Fixture& f) { return f.a; },
       [](Fixture& f) {
         EXPECT_FALSE(f.a->Expanded());
         EXPECT_EQ(f.tree.Selected(), f.a);
       }},
      {"left goes to the parent", Qt::Key_Left, false, false, [](Fixture& f) { return f.a2; },
       [](Fixture& f) { EXPECT_EQ(f.tree.Selected(), f.a); }},
      {"left on a collapsed top-level node", Qt::Key_Left, false, false,
       [](Fixture& f) { return f.b; }, [](Fixture& f) { EXPECT_EQ(f.tree.Selected(), f.b); }},
      {"right expands", Qt::Key_Right, false, false, [](Fixture& f) { return f.a2; },
       [](Fixture& f) {
         EXPECT_TRUE(f.a2->Expanded());
         EXPECT_EQ(f.tree.Selected(), f.a2);
       }},
      {"right goes to the first child", Qt::Key_Right, false, false, [](Fixture& f) { return f.a; },
       [](Fixture& f) { EXPECT_EQ(f.tree.Selected(), f.a1); }},
      {"right without children", Qt::Key_Right, false, false, [](Fixture& f) { return f.b; },
       [](Fixture& f) { EXPECT_EQ(f.tree.Selected(), f.b); }},
      {"ctrl down scrolls", Qt::Key_Down, true, false, [](Fixture& f) { return f.a; },
       [](Fixture& f) {
         // Ctrl scrolls the view by one row and leaves the selection alone.
         EXPECT_EQ(f.tree.TopItem(), f.a1);
         EXPECT_EQ(f.tree.Selected(), f.a);
       }},
      {"ctrl page down", Qt::Key_PageDown, true, false, [](Fixture& f) { return f.a; },
       [](Fixture& f) { EXPECT_EQ(f.tree.TopIndex(), 4); }},
      {"ctrl home scrolls to the left", Qt::Key_Home, true, false,
       [](Fixture& f) {
         f.tree.Items().AddChild(nullptr, QString(60, 'w'));
         f.tree.SetHorzOffset(30);
         return f.b;
       },
       [](Fixture& f) {
         EXPECT_EQ(f.tree.HorzOffset(), 0);
         EXPECT_EQ(f.tree.Selected(), f.b);
       }},
      {"ctrl right", Qt::Key_Right, true, false,
       [](Fixture& f) {
         f.tree.Items().AddChild(nullptr, QString(60, 'w'));
         return f.b;
       },
       [](Fixture& f) { EXPECT_EQ(f.tree.HorzOffset(), 5); }},
      {"shift extends with multi-select", Qt::Key_Down, false, true,
       [](Fixture& f) {
         f.tree.SetMultiSelect(true);
         return f.a1;
       },
       [](Fixture& f) {
         EXPECT_EQ(f.tree.Selected(), f.a2);
         EXPECT_TRUE(f.a1->Selected());
         EXPECT_TRUE(f.a2->Selected());
       }},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.tree.SetSelected(c.start(f));
    // Each handled key returns true; SCOPED_TRACE then tags the case's checks with its name.
    EXPECT_TRUE(f.tree.KeyDown(c.key, c.ctrl, c.shift)) << c.name;
    SCOPED_TRACE(c.name);
    c.check(f);
  }
  Fixture f;
  f.tree.SetSelected(f.b);
  // With b selected, a2 also ends up expanded, so this key's effect reaches beyond the selected
  // node.
  EXPECT_TRUE(f.tree.KeyDown(Qt::Key_Asterisk, true, false, true));
  EXPECT_TRUE(f.a2->Expanded());
  f.tree.Items().BeginUpdate();
  // Between BeginUpdate and EndUpdate, KeyDown reports the key as not handled.
  EXPECT_FALSE(f.tree.KeyDown(Qt::Key_Down, false, false));
  f.tree.Items().EndUpdate();
}

TEST(TreeLayout, TypeAheadComparesCharacters) {
  Fixture f;
  MetricTree& tree = f.tree;
  TDCTreeNode* ab = tree.Items().AddChild(nullptr, "Abc");
  TDCTreeNode* blank = tree.Items().AddChild(nullptr, " blank");
  tree.SetSelected(f.a);
  tree.KeyChar(U'a');
  // Type-ahead may match the already selected node, so it stays put.
  EXPECT_EQ(tree.Selected(), f.a);  // the selected node itself matches
  tree.now += 300;
  // 300 ms falls within the type-ahead window and 501 ms falls outside it. "aB" is compared
  // ignoring case and matches "Abc" (a1 and a2 fail at the second character), while TypeAheadText
  // keeps the typed case.
  tree.KeyChar(U'B');
  EXPECT_EQ(tree.Selected(), ab);
  EXPECT_EQ(tree.TypeAheadText(), "aB");
  tree.now += 501;
  tree.KeyChar(U'b');  // too late: "b" alone, searched from the selected node and wrapping
  EXPECT_EQ(tree.Selected(), f.b);
  tree.now += 10;
  tree.KeyChar(U'z');  // "bz" matches nothing: no change
  EXPECT_EQ(tree.Selected(), f.b);
  tree.now += 10;
  tree.KeyChar(U' ');  // "b " after the last success "b": no match either
  tree.now += 1000;
  // After a long pause the space starts a fresh search on its own and finds " blank"; b is not a
  // check-box node, so there is nothing to toggle.
  tree.KeyChar(U' ');
  EXPECT_EQ(tree.Selected(), blank);

  // Characters whose code page 936 bytes differ only in an ASCII letter's case never match.
  const QString lower = QString::fromStdString(cp936::ToUtf8("\x81\x61"));
  const QString upper = QString::fromStdString(cp936::ToUtf8("\x81\x41"));
  // Guards the premise: the two conversions must yield different characters for the check below to
  // mean anything.
  ASSERT_NE(lower, upper);
  TDCTreeNode* chinese = tree.Items().AddChild(nullptr, lower + ToQString("甲"));
  tree.SetSelected(f.a);
  tree.now += 1000;
  tree.KeyChar(upper.at(0).unicode());
  // The upper character does not match the node's first character, so the selection stays on a.
  EXPECT_EQ(tree.Selected(), f.a);
  tree.now += 1000;
  tree.KeyChar(lower.at(0).unicode());
  EXPECT_EQ(tree.Selected(), chinese);
}

TEST(TreeLayout, CharactersExpandCollapseAndToggle) {
  Fixture f;
  MetricTree& tree = f.tree;
  tree.SetSelected(f.a2);
  tree.KeyChar(U'+');
  EXPECT_TRUE(f.a2->Expanded());
  tree.KeyChar(U'-');
  EXPECT_FALSE(f.a2->Expanded());
  tree.SetSelected(f.a);
  tree.KeyChar(U'-');
  // '-' first collapses a; '*' then expands a together with its descendants, shown by a2.
  tree.KeyChar(U'*');
  EXPECT_TRUE(f.a->Expanded());
  EXPECT_TRUE(f.a2->Expanded());
  int clicks = 0;
  tree.OnCheckClick = [&](TDCTreeCore&, TDCTreeNode*) { ++clicks; };
  f.b->SetNodeType(ntCheckBox);
  tree.SetSelected(f.b);
  // On a check-box node, space toggles Checked and calls OnCheckClick exactly once.
  tree.KeyChar(U' ');
  EXPECT_TRUE(f.b->Checked());
  EXPECT_EQ(clicks, 1);
}

TEST(TreeLayout, WheelAndScrolling) {
  Fixture f;
  MetricTree& tree = f.tree;
  EXPECT_EQ(tree.RowCount(), 9);  // x is hidden
  EXPECT_EQ(tree.PageRows(), 5);
  // 90 / 18 = 5 page rows, so the top can be at most 9 - 5 = 4.
  EXPECT_EQ(tree.MaxTopIndex(), 4);
  tree.Wheel(-60, 3);
  EXPECT_EQ(tree.TopIndex(), 0);
  // Wheel deltas accumulate: the first -60 moves nothing, the second completes 120 and scrolls the
  // given 3 rows.
  tree.Wheel(-60, 3);
  EXPECT_EQ(tree.TopIndex(), 3);
  // -240 asks for six rows down from 3; the top is clamped to the last page, 4.
  tree.Wheel(-240, 3);
  EXPECT_EQ(tree.TopIndex(), 4);  // at most the last page
  tree.Wheel(120, 3);
  EXPECT_EQ(tree.TopIndex(), 1);
  // Selecting a row out of view scrolls it in, at the bottom or at the top.
  tree.SetSelected(f.a);
  EXPECT_EQ(tree.TopIndex(), 0);
  // g is row 8; bringing it into view puts it on the bottom row, giving top 8 - 4 = 4. a1 at row
  // 1, above the window, becomes the top row.
  tree.SetSelected(f.g);
  EXPECT_EQ(tree.TopIndex(), 4);
  tree.SetSelected(f.a1);
  EXPECT_EQ(tree.TopIndex(), 1);
  // Collapsing above the top keeps the window full.
  f.a->Collapse(false);
  EXPECT_EQ(tree.Selected(), f.a);
  EXPECT_LE(tree.TopIndex(), tree.MaxTopIndex());
  EXPECT_EQ(ErrorOf([&] { tree.SetIndent(-1); }), "Invalid value");
}

}  // namespace
}  // namespace tolvaren
