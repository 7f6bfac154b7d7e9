/*
 * Exercises the node collection of a tree control: adding, moving, freeing, expanding, checking,
 * sorting, selecting and copying nodes, with each test building a fresh TestTree and asserting on
 * node shapes, states and event order. CheckInvariants walks the whole tree from the hidden root
 * and rebuilds the preorder list, the visible-row list and the per-node counts. It then compares
 * them with what the collection keeps incrementally, including its index lookups and neighbour
 * links. The randomized test calls it after every operation, so bookkeeping drift shows at the
 * step that caused it. Errors are compared by message text through ErrorOf.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "controls/ControlError.h"
#include "controls/tests/TreeTestTree.h"
#include "platform/text/QtText.h"

namespace tolvaren {
namespace {

using test::Shape;
using test::TestTree;

using test::ErrorOf;

// Recounts everything the tree keeps incrementally and compares.
void CheckInvariants(TestTree& tree) {
  // The two lists are filled by Walk::Visit. Every later check compares the collection's own
  // answers against them entry by entry.
  TDCTreeNodes& items = tree.Items();
  std::vector<TDCTreeNode*> preorder;
  std::vector<TDCTreeNode*> visible;
  // A local struct with a static member gives a recursive helper inside the function, which a
  // plain lambda cannot easily be.
  struct Walk {
    // Returns the number of visible rows below parent, summed over the children as 1 plus each
    // child's VisibleCount. It sets total to the number of all descendants. It appends every child
    // to all in preorder, and to rows only while shown says every ancestor is expanded.
    static int Visit(TDCTreeNode* parent, bool shown, std::vector<TDCTreeNode*>& all,
                     std::vector<TDCTreeNode*>& rows, int& total) {
      int count = 0, visibleRows = 0;
      total = 0;
      for (TDCTreeNode* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        // The sibling chain must start and end exactly at the parent's first and last child links.
        EXPECT_EQ(c->GetPrevSibling() == nullptr, c == parent->GetFirstChild());
        EXPECT_EQ(c->GetNextSibling() == nullptr, c == parent->GetLastChild());
        ++count;
        all.push_back(c);
        if (shown) rows.push_back(c);
        int childTotal = 0;
        // A child's subtree counts as shown only if this level is shown and the child is expanded,
        // so a collapsed child's descendants go into all but never into rows.
        const int childRows = Visit(c, shown && c->Expanded(), all, rows, childTotal);
        total += 1 + childTotal;
        // A collapsed node must report 0 visible descendants even when it has children. For an
        // expanded node with two leaf children, childRows is 2, so VisibleCount must be 2 and the
        // node adds 3 rows.
        EXPECT_EQ(c->VisibleCount(), c->Expanded() ? childRows : 0);
        visibleRows += 1 + c->VisibleCount();
        // HasChildren may be true without any child for nodes filled on expansion, so only one
        // direction is checked. A childless node, however, must never stay expanded.
        if (c->GetFirstChild() != nullptr) {
          EXPECT_TRUE(c->HasChildren());
        } else {
          EXPECT_FALSE(c->Expanded());
        }
      }
      EXPECT_EQ(parent->Count(), count);
      EXPECT_EQ(parent->TotalCount(), total);
      return visibleRows;
    }
  };
  int total = 0;
  // The hidden root is treated as shown, so its visible rows are exactly the top-level rows plus
  // whatever their expanded subtrees show.
  const int rows = Walk::Visit(tree.HiddenRoot(), true, preorder, visible, total);
  ASSERT_EQ(items.Count(), int(preorder.size()));
  EXPECT_EQ(tree.HiddenRoot()->VisibleCount(), rows);
  ASSERT_EQ(rows, int(visible.size()));
  // Index lookups, forwards, backwards and jumping, through the one-entry caches.
  for (int i = 0; i < int(preorder.size()); ++i) ASSERT_EQ(items.Item(i), preorder[std::size_t(i)]);
  // Stepping down by three from the end asks for indexes that are neither the previously returned
  // one nor next to it.
  for (int i = int(preorder.size()) - 1; i >= 0; i -= 3)
    ASSERT_EQ(items[i], preorder[std::size_t(i)]);
  for (int i = 0; i < int(visible.size()); ++i) {
    ASSERT_EQ(items.GetVisibleNode(i), visible[std::size_t(i)]);
    // RowIndex must be the inverse of GetVisibleNode for every shown row.
    ASSERT_EQ(tree.RowIndex(visible[std::size_t(i)]), i);
  }
  // Preorder neighbours must link both ways through GetNext and GetPrev, across level changes too.
  for (std::size_t i = 0; i + 1 < preorder.size(); ++i) {
    ASSERT_EQ(preorder[i]->GetNext(), preorder[i + 1]);
    ASSERT_EQ(preorder[i + 1]->GetPrev(), preorder[i]);
  }
  // Visible neighbours must link both ways, skipping the rows hidden under collapsed nodes.
  for (std::size_t i = 0; i + 1 < visible.size(); ++i) {
    ASSERT_EQ(visible[i]->GetNextVisible(), visible[i + 1]);
    ASSERT_EQ(visible[i + 1]->GetPrevVisible(), visible[i]);
  }
  EXPECT_EQ(items.GetLastNode(), preorder.empty() ? nullptr : preorder.back());
  EXPECT_EQ(items.GetLastVisibleNode(), visible.empty() ? nullptr : visible.back());
  // The top row and every remembered node are alive and the top row is shown.
  const std::set<TDCTreeNode*> alive(preorder.begin(), preorder.end());
  // A null top row is allowed only for an empty tree.
  if (tree.TopItem() != nullptr) {
    EXPECT_TRUE(tree.TopItem()->IsVisible());
    EXPECT_EQ(tree.TopIndex(), tree.RowIndex(tree.TopItem()));
  } else {
    EXPECT_TRUE(preorder.empty());
  }
  // Any of these remembered pointers still naming a freed node would be missing from alive and
  // fail here.
  for (TDCTreeNode* n :
       {tree.Selected(), tree.RangeAnchor(), tree.DropTarget(), tree.HotNode(),
        tree.RightClickNode(), tree.MouseDownNode(), tree.DragNode(), tree.PendingMakeVisible()}) {
    EXPECT_TRUE(n == nullptr || alive.count(n) != 0);
  }
  // Every node in the selection list must be alive and carry its own Selected flag.
  for (TDCTreeNode* n : tree.Selection()) {
    EXPECT_TRUE(alive.count(n));
    EXPECT_TRUE(n->Selected());
  }
}

// Runs six rounds of 400 random steps. Odd rounds use multi-select, rounds 4 and 5 sort by text,
// and round 5 sorts descending. The fixed seed makes any failure reproducible.
TEST(TreeNodes, RandomOperationsKeepCountersAndCaches) {
  std::mt19937 rng(20021001);
  int largest = 0, deepest = 0;
  for (int round = 0; round < 6; ++round) {
    TestTree tree;
    tree.SetMultiSelect(round % 2 == 1);
    if (round >= 4) tree.SetSortType(stText);
    if (round == 5) tree.SetSortOrder(soDescending);
    // Draws a random existing node, or null when the tree is empty. Null also serves as the
    // top-level destination for adding and moving.
    auto pick = [&]() -> TDCTreeNode* {
      const int count = tree.Items().Count();
      if (count == 0) return nullptr;
      return tree.Items()[int(rng() % unsigned(count))];
    };
    for (int step = 0; step < 400; ++step) {
      TDCTreeNode* node = pick();
      const QString text = QString::number(rng() % 50);
      // Five of the fourteen cases add a node while only case 3 and case 11 free one, so the trees
      // tend to grow.
      switch (rng() % 14) {
        case 12:
        case 13:
        case 0:
        case 1:
        case 2:
          // rng() % 5 gives the values 0 to 4 cast to TDCNodeAddMode. A null node adds relative to
          // the top level.
          tree.Items().AddNode(node, text, TDCNodeAddMode(rng() % 5), 0);
          break;
        case 3:
          if (node) node->Free();
          break;
        case 4:
          if (node) node->Expand(rng() % 4 == 0);
          break;
        case 5:
          if (node) node->Collapse(rng() % 4 == 0);
          break;
        case 6:
          if (node) {
            TDCTreeNode* destination = pick();
            try {
              // Moves into the node's own subtree and other refused combinations throw
              // ControlError. It is swallowed so the walk continues, and the invariants are still
              // checked after the refused move.
              node->MoveTo(destination, TDCNodeAddMode(rng() % 5), rng() % 2 == 0);
            } catch (const ControlError&) {
            }
          }
          break;
        case 7:
          if (node) node->SetText(text);
          break;
        case 8:
          tree.SetSelected(node);
          break;
        case 9:
          if (node) {
            node->SetSelected(rng() % 2 == 0);
            // Points the remembered nodes at random nodes so that later frees must clear or move
            // them, which CheckInvariants verifies.
            tree.SetDropTarget(pick());
            tree.SetHotNode(pick());
            tree.SetRightClickNode(pick());
            tree.SetMouseDownNode(pick());
            tree.SetDragNode(pick());
          }
          break;
        case 10:
          if (node) node->AlphaSort();
          break;
        case 11:
          // Frees, asks for visibility and adds inside one update. pick draws from the current
          // collection, so it never returns the node just freed. A pending MakeVisible target must
          // stay alive for CheckInvariants.
          tree.Items().BeginUpdate();
          if (node) node->Free();
          if (TDCTreeNode* other = pick()) other->MakeVisible();
          tree.Items().AddChild(pick(), text);
          tree.Items().EndUpdate();
          break;
      }
      CheckInvariants(tree);
      // Records the largest node count and the level of the last preorder node, a lower bound on
      // the depth reached.
      largest = std::max(largest, tree.Items().Count());
      if (TDCTreeNode* last = tree.Items().GetLastNode())
        deepest = std::max(deepest, last->Level());
      // Stops at the first step that broke an invariant to avoid cascades of follow-on failures.
      // The extra failure names the round and step for reproduction.
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "round " << round << " step " << step;
        return;
      }
    }
  }
  // The walk reached sizeable, nested trees.
  EXPECT_GT(largest, 30);
  // These thresholds make sure the random walk did not stay on trivial flat trees.
  EXPECT_GT(deepest, 3);
}

// Builds a(b,c) for each case and adds N relative to b or to null. With null, SiblingFirst puts N
// first at top level, while ChildLast and InsertBefore append it last there. Because b has no
// children, ChildFirst and ChildLast give the same shape.
TEST(TreeNodes, AddModesPlaceTheNewNode) {
  struct Case {
    TDCNodeAddMode mode;
    bool relativeToB;  // else nil
    const char* shape;
  } cases[] = {
      {amSiblingLast, true, "a(b,c,N)"},   {amSiblingFirst, true, "a(N,b,c)"},
      {amChildLast, true, "a(b(N),c)"},    {amChildFirst, true, "a(b(N),c)"},
      {amInsertBefore, true, "a(N,b,c)"},  {amSiblingLast, false, "a(b,c),N"},
      {amSiblingFirst, false, "N,a(b,c)"}, {amChildLast, false, "a(b,c),N"},
      {amInsertBefore, false, "a(b,c),N"},
  };
  for (const Case& c : cases) {
    TestTree tree;
    TDCTreeNode* a = tree.Items().AddChild(nullptr, "a");
    TDCTreeNode* b = tree.Items().AddChild(a, "b");
    tree.Items().AddChild(a, "c");
    tree.Items().AddNode(c.relativeToB ? b : nullptr, "N", c.mode, 7);
    EXPECT_EQ(Shape(tree.HiddenRoot()), c.shape) << int(c.mode);
    CheckInvariants(tree);
  }
  TestTree tree;
  // Add with null creates a top-level node. Such a node reports no parent and level 0, so the
  // hidden root never shows through.
  TDCTreeNode* top = tree.Items().Add(nullptr, "x");
  tree.Items().AddChild(nullptr, "y");
  EXPECT_EQ(Shape(tree.HiddenRoot()), "x,y");
  EXPECT_EQ(top->Parent(), nullptr);
  EXPECT_EQ(top->Level(), 0);
}

// Each message carries the offending index. GetVisibleNode(2) fails because the two top-level
// nodes give only two rows.
TEST(TreeNodes, IndexOutOfBoundsNamesTheIndex) {
  TestTree tree;
  tree.Items().AddChild(nullptr, "a");
  tree.Items().AddChild(nullptr, "b");
  EXPECT_EQ(ErrorOf([&] { tree.Items().Item(2); }), "Index out of bounds (2)");
  EXPECT_EQ(ErrorOf([&] { tree.Items().Item(-1); }), "Index out of bounds (-1)");
  EXPECT_EQ(ErrorOf([&] { tree.Items().GetVisibleNode(2); }), "Index out of bounds (2)");
}

// r1 and r2 share the top-level group, while child sits under r1 in a group of its own. Checking
// r2 therefore unchecks r1 but leaves child checked.
TEST(TreeNodes, RadioButtonsFormOneGroupPerParent) {
  TestTree tree;
  TDCTreeNode* r1 = tree.Items().AddChild(nullptr, "1");
  TDCTreeNode* r2 = tree.Items().AddChild(nullptr, "2");
  TDCTreeNode* child = tree.Items().AddChild(r1, "c");
  for (TDCTreeNode* n : {r1, r2, child}) n->SetNodeType(ntRadioButton);
  r1->SetChecked(true);
  child->SetChecked(true);  // another group
  r2->SetChecked(true);
  EXPECT_EQ(r1->State(), cbUnchecked);
  EXPECT_EQ(r2->State(), cbChecked);
  EXPECT_EQ(child->State(), cbChecked);
  // A radio button refuses the grayed state, and toggling a checked one leaves it checked.
  r2->SetState(cbGrayed);
  EXPECT_EQ(r2->State(), cbChecked);
  r2->ToggleState();
  EXPECT_EQ(r2->State(), cbChecked);
  // A checked radio button moved into another group takes over there.
  r2->MoveTo(child, amInsertBefore);
  EXPECT_EQ(child->State(), cbUnchecked);
  EXPECT_EQ(r2->State(), cbChecked);
}

// Each cycle lists the state after each successive toggle, starting from unchecked. With
// AllowGrayed the first case runs checked, grayed, unchecked, checked. AutoCheck skips grayed, a
// read-only box stays unchecked, ntNone never changes, and a radio button stays checked.
TEST(TreeNodes, ToggleCycles) {
  struct Case {
    TDCNodeType type;
    bool allowGrayed, autoCheck, readOnly;
    std::vector<TCheckBoxState> cycle;
  } cases[] = {
      {ntCheckBox, true, false, false, {cbChecked, cbGrayed, cbUnchecked, cbChecked}},
      {ntCheckBox, true, true, false, {cbChecked, cbUnchecked, cbChecked}},
      {ntCheckBox, false, false, false, {cbChecked, cbUnchecked}},
      {ntCheckBox, false, false, true, {cbUnchecked, cbUnchecked}},
      {ntNone, false, false, false, {cbUnchecked}},
      {ntRadioButton, true, false, false, {cbChecked, cbChecked}},
  };
  for (const Case& c : cases) {
    TestTree tree;
    tree.SetAutoCheck(c.autoCheck);
    TDCTreeNode* n = tree.Items().AddChild(nullptr, "n");
    n->SetNodeType(c.type);
    n->SetAllowGrayed(c.allowGrayed);
    n->SetReadOnly(c.readOnly);
    for (TCheckBoxState expected : c.cycle) {
      n->ToggleState();
      EXPECT_EQ(n->State(), expected) << int(c.type) << c.allowGrayed << c.autoCheck;
    }
  }
  TestTree tree;
  TDCTreeNode* n = tree.Items().AddChild(nullptr, "n");
  n->SetNodeType(ntCheckBox);
  // Turning AllowGrayed off on a grayed box drops it to unchecked.
  n->SetState(cbGrayed);
  n->SetAllowGrayed(false);
  EXPECT_EQ(n->State(), cbUnchecked);
}

// With ctAll every node is a check box and AutoCheck links parents and children. Checking top
// checks all five nodes.
TEST(TreeNodes, AutoCheckPropagatesBothWays) {
  TestTree tree;
  tree.SetCheckBoxesType(ctAll);
  tree.SetAutoCheck(true);
  TDCTreeNode* top = tree.Items().AddChild(nullptr, "top");
  TDCTreeNode* mid = tree.Items().AddChild(top, "mid");
  TDCTreeNode* leaf1 = tree.Items().AddChild(mid, "1");
  TDCTreeNode* leaf2 = tree.Items().AddChild(mid, "2");
  TDCTreeNode* other = tree.Items().AddChild(top, "other");
  EXPECT_EQ(leaf1->NodeType(), ntCheckBox);
  std::vector<std::string> changes;
  tree.OnStateChanged = [&](TDCTreeCore&, TDCTreeNode* n) {
    changes.push_back(n->Text().toStdString());
  };
  top->SetChecked(true);
  for (TDCTreeNode* n : {top, mid, leaf1, leaf2, other}) EXPECT_EQ(n->State(), cbChecked);
  // Each child's descendants before the child, the node itself last.
  EXPECT_EQ(changes, (std::vector<std::string>{"1", "2", "mid", "other", "top"}));
  // With one of mid's two children unchecked, mid turns grayed, and so does top above it.
  leaf2->SetChecked(false);
  EXPECT_EQ(mid->State(), cbGrayed);
  EXPECT_EQ(top->State(), cbGrayed);
  // mid now has both children unchecked and becomes unchecked, but top stays grayed because other
  // is still checked.
  leaf1->SetChecked(false);
  EXPECT_EQ(mid->State(), cbUnchecked);
  EXPECT_EQ(top->State(), cbGrayed);

  // Turning AutoCheck on recomputes parents from their children.
  TestTree later;
  later.SetCheckBoxesType(ctAll);
  TDCTreeNode* p = later.Items().AddChild(nullptr, "p");
  later.Items().AddChild(p, "c1")->SetChecked(true);
  later.Items().AddChild(p, "c2")->SetChecked(true);
  // Without AutoCheck the parent ignores its children until the option is switched on.
  EXPECT_EQ(p->State(), cbUnchecked);
  later.SetAutoCheck(true);
  EXPECT_EQ(p->State(), cbChecked);
}

// OnStateChanging receives the requested state by reference, so a handler can replace it. Here a
// request for checked ends as grayed.
TEST(TreeNodes, StateChangingMayChangeTheValue) {
  TestTree tree;
  TDCTreeNode* n = tree.Items().AddChild(nullptr, "n");
  n->SetNodeType(ntCheckBox);
  int calls = 0;
  tree.OnStateChanging = [&](TDCTreeCore&, TDCTreeNode*, TCheckBoxState& s) {
    ++calls;
    if (s == cbChecked) s = cbGrayed;
  };
  n->SetChecked(true);
  EXPECT_EQ(n->State(), cbGrayed);
  n->SetState(cbGrayed);  // asked also when nothing changes
  EXPECT_EQ(calls, 2);
}

// empty claims children but gets none from OnExpanding, so it does not expand and OnExpanded is
// not raised for it. lazy gets its child from the handler and expands. Three rows show: empty,
// lazy and its child.
TEST(TreeNodes, ExpandingRunsEventsAndHandlersMayAddChildren) {
  TestTree tree;
  TDCTreeNode* lazy = tree.Items().AddChild(nullptr, "lazy");
  TDCTreeNode* empty = tree.Items().AddChild(nullptr, "empty");
  lazy->SetHasChildren(true);
  empty->SetHasChildren(true);
  std::vector<std::string> log;
  tree.OnExpanding = [&](TDCTreeCore& t, TDCTreeNode* n, bool&) {
    log.push_back("expanding " + n->Text().toStdString());
    if (n == lazy && n->Count() == 0) t.Items().AddChild(n, "child");
  };
  tree.OnExpanded = [&](TDCTreeCore&, TDCTreeNode* n) {
    log.push_back("expanded " + n->Text().toStdString());
  };
  empty->Expand(false);
  EXPECT_FALSE(empty->Expanded());
  lazy->SetExpanded(true);
  EXPECT_TRUE(lazy->Expanded());
  EXPECT_EQ(log, (std::vector<std::string>{"expanding empty", "expanding lazy", "expanded lazy"}));
  EXPECT_EQ(tree.HiddenRoot()->VisibleCount(), 3);

  bool allow = false;
  // OnCollapsing vetoes through its bool reference. The first collapse is refused and the second,
  // after allow is set, goes through.
  tree.OnCollapsing = [&](TDCTreeCore&, TDCTreeNode*, bool& a) { a = allow; };
  lazy->Collapse(false);
  EXPECT_TRUE(lazy->Expanded());
  allow = true;
  tree.SetSelected(lazy->GetFirstChild());
  lazy->Collapse(false);
  EXPECT_FALSE(lazy->Expanded());
  EXPECT_EQ(tree.Selected(), lazy);  // the hidden selection went to the collapsed node
  CheckInvariants(tree);
}

// OnExpanded reports the deeper node b before a. A recursive collapse also collapses b, leaving
// only a shown.
TEST(TreeNodes, RecursiveExpandAndCollapse) {
  TestTree tree;
  TDCTreeNode* a = tree.Items().AddChild(nullptr, "a");
  TDCTreeNode* b = tree.Items().AddChild(a, "b");
  tree.Items().AddChild(b, "c");
  std::vector<std::string> expanded;
  tree.OnExpanded = [&](TDCTreeCore&, TDCTreeNode* n) {
    expanded.push_back(n->Text().toStdString());
  };
  a->Expand(true);
  EXPECT_EQ(expanded, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(tree.HiddenRoot()->VisibleCount(), 3);
  a->Collapse(true);
  EXPECT_FALSE(b->Expanded());
  EXPECT_EQ(tree.HiddenRoot()->VisibleCount(), 1);
  CheckInvariants(tree);
}

TEST(TreeNodes, DeletingForgetsTheNodeEverywhere) {
  std::vector<TDCTreeNode*> deleted;  // outlives the tree, which reports its nodes when it goes
  TestTree tree;
  tree.SetMultiSelect(true);
  TDCTreeNode* a = tree.Items().AddChild(nullptr, "a");
  TDCTreeNode* b = tree.Items().AddChild(a, "b");
  TDCTreeNode* c = tree.Items().AddChild(a, "c");
  TDCTreeNode* d = tree.Items().AddChild(nullptr, "d");
  a->Expand(false);
  tree.SetSelected(b);
  c->SetSelected(true);
  tree.SetRangeAnchor(c);
  tree.SetDropTarget(c);
  tree.SetHotNode(c);
  tree.SetRightClickNode(b);
  tree.SetMouseDownNode(c);
  tree.SetDragNode(b);
  tree.OnDeletion = [&](TDCTreeCore&, TDCTreeNode* n) {
    EXPECT_EQ(n->Parent(), nullptr);  // already unlinked
    EXPECT_EQ(n->GetNextSibling(), nullptr);
    deleted.push_back(n);
  };
  // Freeing a reports its children b and c before a itself. Selection and range anchor move to d,
  // the next row, while hover, drop, drag and click pointers are cleared. The test tree's
  // forgotten list ends with one entry per freed node.
  a->Free();
  EXPECT_EQ(deleted, (std::vector<TDCTreeNode*>{b, c, a}));
  EXPECT_EQ(tree.Selected(), d);
  EXPECT_EQ(tree.RangeAnchor(), d);  // moves to the neighbouring row
  EXPECT_EQ(tree.DropTarget(), nullptr);
  EXPECT_EQ(tree.HotNode(), nullptr);
  EXPECT_EQ(tree.RightClickNode(), nullptr);
  EXPECT_EQ(tree.MouseDownNode(), nullptr);
  EXPECT_EQ(tree.DragNode(), nullptr);
  EXPECT_EQ(tree.TopItem(), d);
  EXPECT_EQ(tree.Selection(), (std::vector<TDCTreeNode*>{d}));
  EXPECT_EQ(tree.forgotten.size(), 3u);
  CheckInvariants(tree);

  // The last child leaves its parent without HasChildren and Expanded.
  TDCTreeNode* only = tree.Items().AddChild(d, "only");
  d->Expand(false);
  only->Free();
  EXPECT_FALSE(d->HasChildren());
  EXPECT_FALSE(d->Expanded());

  // A selection deferred during an update never points at a freed node.
  TDCTreeNode* e = tree.Items().AddChild(nullptr, "e");
  TDCTreeNode* f = tree.Items().AddChild(nullptr, "f");
  tree.SetSelected(e);
  // Even inside an update, freeing the selected node moves the selection to the neighbour at once.
  // Freeing the pending MakeVisible target clears that request.
  tree.Items().BeginUpdate();
  e->Free();
  EXPECT_EQ(tree.Selected(), f);
  f->MakeVisible();
  f->Free();
  EXPECT_EQ(tree.Selected(), d);
  EXPECT_EQ(tree.PendingMakeVisible(), nullptr);
  tree.Items().EndUpdate();
  EXPECT_EQ(tree.Selected(), d);
  CheckInvariants(tree);
}

// Each refused move must leave the shape untouched: a into its own child b, a beside itself, null
// with a child mode, and a node of another tree.
TEST(TreeNodes, MoveToRefusesBadDestinations) {
  TestTree tree;
  TestTree other;
  TDCTreeNode* a = tree.Items().AddChild(nullptr, "a");
  TDCTreeNode* b = tree.Items().AddChild(a, "b");
  TDCTreeNode* x = other.Items().AddChild(nullptr, "x");
  struct Case {
    TDCTreeNode* destination;
    TDCNodeAddMode mode;
    const char* message;
  } cases[] = {
      {b, amChildLast, "Trying move to child"},
      {a, amSiblingLast, "Invalid operation"},
      {nullptr, amChildFirst, "Invalid operation"},
      {x, amChildLast, "Invalid Node"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { a->MoveTo(c.destination, c.mode); }), c.message);
    EXPECT_EQ(Shape(tree.HiddenRoot()), "a(b)");
  }
  TDCTreeNode* c = tree.Items().AddChild(nullptr, "c");
  // After this move a loses its only child and so HasChildren, and the destination c ends up
  // expanded, as the assertions check.
  b->MoveTo(c, amChildLast, true);
  EXPECT_EQ(Shape(tree.HiddenRoot()), "a,c(b)");
  EXPECT_FALSE(a->HasChildren());
  EXPECT_TRUE(c->Expanded());
  a->MoveTo(nullptr, amSiblingLast);
  EXPECT_EQ(Shape(tree.HiddenRoot()), "c(b),a");
  CheckInvariants(tree);
}

// Data numbers the children 1 to 7 in insertion order, so equal keys show their original order.
// The letters b1 B5 b7 keep that order under both ascending and descending sort.
TEST(TreeNodes, SortingKeepsEqualSiblingsInOrderBothWays) {
  for (TDCSortOrder order : {soAscending, soDescending}) {
    TestTree tree;
    TDCTreeNode* p = tree.Items().AddChild(nullptr, "p");
    const char* texts[] = {"b", "A", "c", "a", "B", "中", "b"};
    std::intptr_t data = 0;
    for (const char* t : texts) tree.Items().AddNode(p, ToQString(t), amChildLast, ++data);
    tree.SetSortOrder(order);
    p->AlphaSort();
    std::string got;
    for (TDCTreeNode* n = p->GetFirstChild(); n; n = n->GetNextSibling()) {
      got += n->Text().toStdString() + std::to_string(n->Data()) + " ";
    }
    // ASCII letters fold; Chinese sorts after ASCII in code page 936 order.
    EXPECT_EQ(got, order == soAscending ? "A2 a4 b1 B5 b7 c3 中6 " : "中6 c3 b1 B5 b7 A2 a4 ");
  }
}

TEST(TreeNodes, SortedTreesPlaceNewAndRenamedNodes) {
  TestTree tree;
  tree.SetSortType(stText);
  for (const char* t : {"m", "c", "x", "a"}) tree.Items().AddChild(nullptr, t);
  EXPECT_EQ(Shape(tree.HiddenRoot()), "a,c,m,x");
  // Index 0 holds a, so renaming it to z moves it last. Index 3 then holds z, and renaming it to b
  // moves it first.
  tree.Items()[0]->SetText("z");
  EXPECT_EQ(Shape(tree.HiddenRoot()), "c,m,x,z");
  tree.Items()[3]->SetText("b");
  EXPECT_EQ(Shape(tree.HiddenRoot()), "b,c,m,x");

  // Data sorting needs OnCompare; during an update the tree sorts once at the end.
  TestTree byData;
  byData.SetSortType(stData);
  byData.OnCompare = [](TDCTreeCore&, TDCTreeNode* a, TDCTreeNode* b, std::intptr_t, int& r) {
    r = int(a->Data() - b->Data());
  };
  byData.Items().BeginUpdate();
  // Additions inside the update stay in insertion order, and the sort happens at EndUpdate.
  for (int d : {3, 1, 2}) byData.Items().AddNode(nullptr, QString::number(d), amChildLast, d);
  EXPECT_EQ(Shape(byData.HiddenRoot()), "3,1,2");
  byData.Items().EndUpdate();
  EXPECT_EQ(Shape(byData.HiddenRoot()), "1,2,3");
  // Changing Data on a data-sorted tree re-sorts at once. The node shown as 1 gets 9 and moves
  // last.
  byData.Items()[0]->SetData(9);
  EXPECT_EQ(Shape(byData.HiddenRoot()), "2,3,1");
}

// A selection change raises changing, then selection, then change. A handler refusing b stops the
// change after the changing event.
TEST(TreeNodes, SelectionNotificationsComeInOrder) {
  TestTree tree;
  TDCTreeNode* a = tree.Items().AddChild(nullptr, "a");
  TDCTreeNode* b = tree.Items().AddChild(nullptr, "b");
  std::vector<std::string> log;
  tree.OnChanging = [&](TDCTreeCore&, TDCTreeNode* n, bool& allow) {
    log.push_back("changing");
    allow = n != b;
  };
  tree.OnSelectionChanged = [&](TDCTreeCore&, TDCTreeNode*) { log.push_back("selection"); };
  tree.OnChange = [&](TDCTreeCore&, TDCTreeNode*) { log.push_back("change"); };
  tree.SetSelected(a);
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "selection", "change"}));
  log.clear();
  tree.SetSelected(b);  // refused
  EXPECT_EQ(tree.Selected(), a);
  EXPECT_EQ(log, (std::vector<std::string>{"changing"}));

  // Without MultiSelect a node's Selected goes through the tree: one selected node.
  tree.OnChanging = nullptr;
  b->SetSelected(true);
  EXPECT_EQ(tree.Selected(), b);
  EXPECT_FALSE(a->Selected());

  log.clear();
  // With a delay, OnChange fires at once while OnSelectionChanged waits for the timer. Firing it
  // delivers the event and disarms the timer, and a negative delay is refused, keeping 300.
  tree.SetChangeDelay(300);
  tree.SetSelected(a);
  EXPECT_EQ(log, (std::vector<std::string>{"change"}));
  EXPECT_EQ(tree.TimerInterval(TreeTimer::SelectionChange), 300);
  tree.FireTimer(TreeTimer::SelectionChange);
  EXPECT_EQ(log, (std::vector<std::string>{"change", "selection"}));
  EXPECT_FALSE(tree.TimerArmed(TreeTimer::SelectionChange));
  EXPECT_EQ(ErrorOf([&] { tree.SetChangeDelay(-1); }), "Invalid value");
  EXPECT_EQ(tree.ChangeDelay(), 300);
}

// The first selected node fixes the sibling group, so child under a is refused and b, a's sibling,
// is accepted.
TEST(TreeNodes, SelectOnlySiblingsRefusesOtherParents) {
  TestTree tree;
  tree.SetMultiSelect(true);
  tree.SetSelectOnlySiblings(true);
  TDCTreeNode* a = tree.Items().AddChild(nullptr, "a");
  TDCTreeNode* b = tree.Items().AddChild(nullptr, "b");
  TDCTreeNode* child = tree.Items().AddChild(a, "child");
  a->SetSelected(true);
  child->SetSelected(true);
  b->SetSelected(true);
  EXPECT_EQ(tree.Selection(), (std::vector<TDCTreeNode*>{a, b}));
  tree.SetMultiSelect(false);
  EXPECT_TRUE(tree.Selection().empty());  // no focused node to keep
}

// ctAll turns existing and new nodes into check boxes, and switching to ctCustom keeps the types
// they already have.
TEST(TreeNodes, CheckBoxesAllMakesEveryNodeACheckBox) {
  TestTree tree;
  TDCTreeNode* before = tree.Items().AddChild(nullptr, "before");
  tree.SetCheckBoxesType(ctAll);
  TDCTreeNode* after = tree.Items().AddChild(before, "after");
  EXPECT_EQ(before->NodeType(), ntCheckBox);
  EXPECT_EQ(after->NodeType(), ntCheckBox);
  tree.SetCheckBoxesType(ctCustom);
  EXPECT_EQ(after->NodeType(), ntCheckBox);
}

TEST(TreeNodes, AssignCopiesNodesAndProperties) {
  TestTree source;
  TDCTreeNode* a = source.Items().AddChild(nullptr, "a");
  TDCTreeNode* b = source.Items().AddChild(a, "b");
  a->Expand(false);
  b->SetImageIndex(3);
  b->SetNodeType(ntCheckBox);
  b->SetChecked(true);
  b->SetColor(clRed);
  TDCFont font;
  font.height = -20;
  b->SetFont(font);
  TestTree copy;
  copy.Items().AddChild(nullptr, "old");
  // Assign replaces the old node and copies expansion, image index, check state, colour and font.
  // The copied colour and font end with ParentColor and ParentFont false.
  copy.Items().Assign(source.Items());
  EXPECT_EQ(Shape(copy.HiddenRoot()), "a(b)");
  TDCTreeNode* cb = copy.Items()[1];
  EXPECT_TRUE(copy.Items()[0]->Expanded());
  EXPECT_EQ(cb->ImageIndex(), 3);
  EXPECT_TRUE(cb->Checked());
  EXPECT_EQ(cb->Color(), clRed);
  EXPECT_FALSE(cb->ParentColor());
  EXPECT_EQ(cb->FontInUse().height, -20);
  EXPECT_FALSE(cb->ParentFont());
  CheckInvariants(copy);
}

TEST(TreeNodes, LeavingTheParentFontCopiesTheTreesFontOfNow) {
  TestTree tree;
  TDCTreeNode* node = tree.Items().AddChild(nullptr, "n");
  EXPECT_EQ(node->Font().height, -12);  // reading makes a copy while the node follows the tree
  TDCFont larger;
  larger.height = -24;
  // Leaving the parent font copies the tree's font of this moment (-24), not the size read
  // earlier. A node with a font of its own keeps it (-30) when asked again.
  tree.SetFont(larger);
  node->SetParentFont(false);
  EXPECT_EQ(node->FontInUse().height, -24);
  // A node with a font of its own keeps it.
  TDCFont own;
  own.height = -30;
  node->SetFont(own);
  node->SetParentFont(false);
  EXPECT_EQ(node->FontInUse().height, -30);
}

}  // namespace
}  // namespace tolvaren

namespace tolvaren {
namespace {

// Setting a footer font clears ParentFooterFont, and only the header font follows the tree font.
// The print font stays default until SetParentPrintFont is true. Assign carries the title, the
// footer font and its flag over to the copy.
TEST(TreeNodes, PrintOptionsFollowTheTreeFontOnlyForTheHeader) {
  test::TestTree tree;
  TDCTreePrintOptions& print = tree.PrintOptions();
  TDCFont footer;
  footer.height = -30;
  print.SetFooterFont(footer);
  EXPECT_FALSE(print.ParentFooterFont());
  TDCFont big;
  big.height = -20;
  tree.SetFont(big);
  EXPECT_EQ(print.HeaderFont(), big);
  EXPECT_EQ(print.PrintFont(), TDCFont());  // only the header follows
  EXPECT_EQ(print.FooterFont(), footer);
  print.SetParentPrintFont(true);
  EXPECT_EQ(print.PrintFont(), big);
  TDCTreePrintOptions copy(TDCFont{});
  print.title = "t";
  copy.Assign(print);
  EXPECT_EQ(copy.title, "t");
  EXPECT_EQ(copy.FooterFont(), footer);
  EXPECT_FALSE(copy.ParentFooterFont());
}

}  // namespace
}  // namespace tolvaren
