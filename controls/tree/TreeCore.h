#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "controls/Colors.h"
#include "controls/tree/TreeNode.h"
#include "controls/tree/TreePrintOptions.h"
#include "controls/tree/TreeTypes.h"

namespace tolvaren {

// The tree's timers, by their fixed numbers.
enum class TreeTimer { SelectionChange = 1, AutoScroll = 2, DragExpand = 3, EditStart = 4 };

// Everything of the tree view that is not painting or window events: the hidden root and the
// nodes, selection, check-state propagation, sorting, updating and the notifications the nodes
// send. The widget derives from it and overrides the view hooks; tests use it headless.
class TDCTreeCore {
 public:
  using NodeEvent = std::function<void(TDCTreeCore& sender, TDCTreeNode* node)>;
  using AllowEvent = std::function<void(TDCTreeCore& sender, TDCTreeNode* node, bool& allow)>;

  TDCTreeCore();
  virtual ~TDCTreeCore();
  TDCTreeCore(const TDCTreeCore&) = delete;
  TDCTreeCore& operator=(const TDCTreeCore&) = delete;

  TDCTreeNodes& Items() { return *items_; }
  const TDCTreeNodes& Items() const { return *items_; }
  TDCTreeNode* HiddenRoot() const { return root_.get(); }

  // Node classes: new nodes are made with the current one.
  const TDCNodeClass& NodeClass() const { return *nodeClass_; }
  void SetNodeClass(const TDCNodeClass& nodeClass) { nodeClass_ = &nodeClass; }
  const TDCNodeClass& DefaultNodeClass() const { return *defaultNodeClass_; }
  void SetDefaultNodeClass(const TDCNodeClass& nodeClass) { defaultNodeClass_ = &nodeClass; }

  // Properties the nodes depend on.
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool value);
  TDCCheckBoxesType CheckBoxesType() const { return checkBoxesType_; }
  void SetCheckBoxesType(TDCCheckBoxesType value);
  TSortType SortType() const { return sortType_; }
  void SetSortType(TSortType value);
  TDCSortOrder SortOrder() const { return sortOrder_; }
  void SetSortOrder(TDCSortOrder value);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool value);
  bool SelectOnlySiblings() const { return selectOnlySiblings_; }
  void SetSelectOnlySiblings(bool value);
  bool MultiLineNodes() const { return multiLineNodes_; }
  void SetMultiLineNodes(bool value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  const TDCFont& Font() const { return font_; }
  void SetFont(const TDCFont& value);
  TDCTreePrintOptions& PrintOptions() { return printOptions_; }
  int ChangeDelay() const { return changeDelay_; }
  void SetChangeDelay(int value);
  bool SortingActive() const;

  // Selection: Selected is the focused node (during an update, the one deferred to its end).
  TDCTreeNode* Selected() const;
  void SetSelected(TDCTreeNode* node);
  const std::vector<TDCTreeNode*>& Selection() const { return selection_; }
  TDCTreeNode* RangeAnchor() const { return anchor_; }
  void SetRangeAnchor(TDCTreeNode* node) { anchor_ = node; }
  TDCTreeNode* DropTarget() const { return dropTarget_; }
  void SetDropTarget(TDCTreeNode* node);

  // The first visible row, and the visible row index of a node (-1 when not visible).
  TDCTreeNode* TopItem() const { return topNode_; }
  virtual void SetTopItem(TDCTreeNode* node);
  int RowIndex(const TDCTreeNode* node) const;
  int TopIndex() const;

  // Nodes the view refers to; deleting a node forgets it in every one of them.
  TDCTreeNode* PendingMakeVisible() const { return pendingMakeVisible_; }
  TDCTreeNode* HotNode() const { return hotNode_; }
  TDCTreeNode* RightClickNode() const { return rightClickNode_; }
  TDCTreeNode* MouseDownNode() const { return mouseDownNode_; }
  TDCTreeNode* DragNode() const { return dragNode_; }
  TDCTreeNode* EditNode() const { return editNode_; }

  // Timers: the view runs them; tests fire them by hand.
  bool TimerArmed(TreeTimer id) const { return timers_.count(id) != 0; }
  int TimerInterval(TreeTimer id) const;
  void FireTimer(TreeTimer id);

  // Sorting with the tree's comparison (OnCompare, else DefaultCompare).
  int CompareNodes(TDCTreeNode* node1, TDCTreeNode* node2, std::intptr_t data);

  bool Destroying() const { return destroying_; }

  // Events.
  AllowEvent OnExpanding, OnCollapsing, OnChanging;
  NodeEvent OnExpanded, OnCollapsed, OnAfterInsert, OnDeletion, OnStateChanged, OnChange,
      OnSelectionChanged, OnCheckClick;
  std::function<void(TDCTreeCore& sender, TDCTreeNode* node, TCheckBoxState& state)>
      OnStateChanging;
  std::function<void(TDCTreeCore& sender, TDCTreeNode* node1, TDCTreeNode* node2,
                     std::intptr_t data, int& compare)>
      OnCompare;
  std::function<void(TDCTreeCore& sender, int level, const TDCNodeClass*& nodeClass)>
      OnGetNodeClass;

 protected:
  // View hooks; the headless core does nothing in them.
  virtual void PrepareChildren(TDCTreeNode* node) {}
  virtual int DefaultCompare(const TDCTreeNode* node1, const TDCTreeNode* node2) const;
  virtual std::unique_ptr<TDCTreeNode> CreateNode(const TDCNodeClass& nodeClass);
  virtual void InvalidateNode(TDCTreeNode* node, TreeNodePart part) {}
  virtual void InvalidateFrom(TDCTreeNode* node) {}
  virtual void InvalidateAll() {}
  // Rows were added, removed, re-measured or re-ordered: recompute widths and scroll bars.
  virtual void LayoutChanged() {}
  virtual void NodeMeasureChanged(TDCTreeNode* node) {}
  virtual void ScrollIntoView(TDCTreeNode* node) {}
  virtual void EndEditing(bool cancel) {}
  virtual void CancelPendingEdit() { StopTimer(TreeTimer::EditStart); }
  // The node is about to go: the view forgets it where only the view knows it.
  virtual void ForgetNode(TDCTreeNode* node) {}
  virtual void TimerStarted(TreeTimer id, int ms) {}
  virtual void TimerStopped(TreeTimer id) {}
  virtual void TimerElapsed(TreeTimer id);
  virtual void UpdateToolTip() {}

  void StartTimer(TreeTimer id, int ms);
  void StopTimer(TreeTimer id);
  // Frees every node without the per-node clean-up; the view's destructor calls it first.
  void DestroyNodes();

  void SetHotNode(TDCTreeNode* node) { hotNode_ = node; }
  void SetRightClickNode(TDCTreeNode* node) { rightClickNode_ = node; }
  void SetMouseDownNode(TDCTreeNode* node) { mouseDownNode_ = node; }
  void SetDragNode(TDCTreeNode* node) { dragNode_ = node; }
  void SetEditNode(TDCTreeNode* node) { editNode_ = node; }
  void SelectionChanged();

 private:
  friend class TDCTreeNode;
  friend class TDCTreeNodes;
  friend class TDCTreeStream;

  // Linking and counters.
  void Link(TDCTreeNode* node, TDCTreeNode* destination, TDCNodeAddMode mode);
  void Unlink(TDCTreeNode* node);
  void AddCounts(TDCTreeNode* node);
  void RemoveCounts(TDCTreeNode* node);
  void RecountVisible(TDCTreeNode* node);
  void NodeAdded(TDCTreeNode* node);
  void DeleteNode(TDCTreeNode* node);
  void DeleteSubtree(TDCTreeNode* node);
  void ForgetEverywhere(TDCTreeNode* node);
  void Reposition(TDCTreeNode* node);
  void SortChildren(TDCTreeNode* parent, const TDCCompareFn& compare, std::intptr_t data);
  void SortAll(TDCTreeNode* node);
  void EndUpdateDone();
  void StateChanged(TDCTreeNode* node, TCheckBoxState value);
  void RecomputeParentState(TDCTreeNode* parent);
  void SetRadioChecked(TDCTreeNode* node);
  void NodeSelectedChanged(TDCTreeNode* node, bool value);
  void InvalidateIndexCaches();
  void ExpandNode(TDCTreeNode* node, bool recurse);
  void CollapseNode(TDCTreeNode* node, bool recurse);
  void ExpandDescendants(TDCTreeNode* node);
  void CollapseDescendants(TDCTreeNode* node);
  void MakeNodeVisible(TDCTreeNode* node);
  void MoveNode(TDCTreeNode* node, TDCTreeNode* destination, TDCNodeAddMode mode, bool expandTo);
  void SelectRaw(TDCTreeNode* node, bool value);
  // The rows next to a subtree, outside it: for a new selection, top row or anchor.
  TDCTreeNode* NeighbourOutside(TDCTreeNode* node) const;

  std::unique_ptr<TDCTreeNodes> items_;
  std::unique_ptr<TDCTreeNode> root_;
  const TDCNodeClass* nodeClass_;
  const TDCNodeClass* defaultNodeClass_;
  int updateCount_ = 0;

  bool autoCheck_ = false;
  TDCCheckBoxesType checkBoxesType_ = ctNone;
  TSortType sortType_ = stNone;
  TDCSortOrder sortOrder_ = soAscending;
  bool multiSelect_ = false;
  bool selectOnlySiblings_ = false;
  bool multiLineNodes_ = false;
  bool readOnly_ = false;
  TColor color_ = clWindow;
  TDCFont font_;
  TDCTreePrintOptions printOptions_{font_};
  int changeDelay_ = 0;

  std::vector<TDCTreeNode*> selection_;
  TDCTreeNode* selected_ = nullptr;
  TDCTreeNode* deferredSelection_ = nullptr;
  bool selectionDeferred_ = false;
  int selectionHold_ = 0;
  bool selectionPending_ = false;
  TDCTreeNode* anchor_ = nullptr;
  TDCTreeNode* dropTarget_ = nullptr;
  TDCTreeNode* topNode_ = nullptr;
  mutable int topIndex_ = -1;  // cache of RowIndex(topNode_); -1 when unknown
  TDCTreeNode* pendingMakeVisible_ = nullptr;
  TDCTreeNode* hotNode_ = nullptr;
  TDCTreeNode* rightClickNode_ = nullptr;
  TDCTreeNode* mouseDownNode_ = nullptr;
  TDCTreeNode* dragNode_ = nullptr;
  TDCTreeNode* editNode_ = nullptr;
  int propagatingDown_ = 0;
  int propagatingUp_ = 0;
  bool destroying_ = false;
  std::map<TreeTimer, int> timers_;
};

}  // namespace tolvaren
