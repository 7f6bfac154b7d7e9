#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QRect>
#include <QSize>
#include <QString>

#include "controls/Colors.h"
#include "controls/tree/TreeNode.h"
#include "controls/tree/TreePrintOptions.h"
#include "controls/tree/TreeTypes.h"

namespace tolvaren {

// The tree's timers, by their fixed numbers.
enum class TreeTimer { SelectionChange = 1, AutoScroll = 2, DragExpand = 3, EditStart = 4 };

class TImageList;

// Hit-test flags, by their fixed bit numbers.
enum THitTest : std::uint16_t {
  htNowhere = 1u << 0,
  htAbove = 1u << 1,
  htBelow = 1u << 2,
  htToLeft = 1u << 3,
  htToRight = 1u << 4,
  htOnItem = 1u << 5,
  htOnIndent = 1u << 6,
  htOnButton = 1u << 7,
  htOnCheckBox = 1u << 8,
  htOnStateIcon = 1u << 9,
  htOnIcon = 1u << 10,
  htOnLabel = 1u << 11,
  htOnRight = 1u << 12,
};
using THitTests = std::uint16_t;

struct TDCHitInfo {
  THitTests flags = 0;
  TDCTreeNode* node = nullptr;
};

enum TRowSelectType : std::uint8_t { rtPartial, rtFull };

// The parts of one row, left to right, in client coordinates; each part runs from its left
// edge to the next part's.
struct TDCRowLayout {
  int top = 0;
  int height = 0;
  int indentLeft = 0;
  int buttonLeft = 0;
  int checkLeft = 0;
  int stateLeft = 0;
  int imageLeft = 0;
  int textLeft = 0;
  int textRight = 0;  // left + text width, or the client's right edge with RowSelect

  int Bottom() const { return top + height; }
  QRect Part(int left, int right) const { return QRect(left, top, right - left, height); }
  QRect ButtonColumn() const { return Part(buttonLeft, checkLeft); }
  QRect CheckPart() const { return Part(checkLeft, stateLeft); }
  QRect StatePart() const { return Part(stateLeft, imageLeft); }
  QRect ImagePart() const { return Part(imageLeft, textLeft); }
  QRect TextPart() const { return Part(textLeft, textRight); }
};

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

  // Row layout and scrolling.
  int Indent() const { return indent_; }
  void SetIndent(int value);
  bool ShowButtons() const { return showButtons_; }
  void SetShowButtons(bool value);
  bool ShowLines() const { return showLines_; }
  void SetShowLines(bool value);
  bool ShowRoot() const { return showRoot_; }
  void SetShowRoot(bool value);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool value);
  TRowSelectType RowSelectType() const { return rowSelectType_; }
  void SetRowSelectType(TRowSelectType value);
  TImageList* Images() const { return images_; }
  virtual void SetImages(TImageList* images);
  TImageList* StateImages() const { return stateImages_; }
  virtual void SetStateImages(TImageList* images);
  QSize ClientSize() const { return clientSize_; }
  void SetClientSize(QSize size);
  int HorzOffset() const { return horzOffset_; }
  void SetHorzOffset(int offset);
  int MaxHorzOffset();

  // Cached measurements of a node's row.
  int NodeHeight(TDCTreeNode* node);
  int NodeTextWidth(TDCTreeNode* node);
  TDCRowLayout RowLayout(TDCTreeNode* node, int top);
  // The top of the node's row in the client area, or nothing when the row is above the top
  // row or the node is hidden.
  std::optional<int> RowTop(TDCTreeNode* node);
  QRect CheckBoxRect(const TDCRowLayout& row) const;
  TDCHitInfo GetHitTestInfoAt(int x, int y);
  int WidestRow();
  int RowCount() const;
  // Whole rows that fit in the client area from the top row down (at least 1).
  int PageRows();
  int MaxTopIndex();
  void ScrollRows(int delta);
  void ScrollToRow(int index);
  void FullExpand();
  void FullCollapse();

  // Keyboard: key presses (Qt key codes) and typed characters. True when handled.
  bool KeyDown(int key, bool ctrl, bool shift, bool keypad = false);
  bool KeyChar(char32_t ch);
  // Mouse wheel delta, in 1/120 notches.
  void Wheel(int delta, int linesPerNotch);
  // The clock of the type-ahead search, in milliseconds.
  void SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
  const QString& TypeAheadText() const { return typeAhead_; }
  // Selects the visible rows from the anchor to node, the others deselected.
  void SelectRange(TDCTreeNode* node);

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
  // Rows were added, removed, re-measured or re-ordered, or the view scrolled: the scroll bars
  // and the window follow.
  virtual void ScrollBarsChanged() {}
  virtual void Scrolled(int rowsDown, int pixelsRight) {}
  // The node's text measured by its editor class (the multi-line editor does; mode 0 height,
  // 1 width); nothing leaves the measuring to the view.
  virtual std::optional<int> EditorMeasure(TDCTreeNode* node, int mode) { return std::nullopt; }
  virtual int TextHeight(const TDCFont& font);
  virtual int TextWidth(const TDCFont& font, const QString& text);
  virtual QSize CheckBoxSize() const;
  virtual void ScrollIntoView(TDCTreeNode* node);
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
  void LayoutChanged();
  void NodeMeasureChanged(TDCTreeNode* node);
  bool TypeAhead(char32_t ch);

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

  int indent_ = 19;
  bool showButtons_ = true;
  bool showLines_ = true;
  bool showRoot_ = true;
  bool rowSelect_ = false;
  TRowSelectType rowSelectType_ = rtPartial;
  TImageList* images_ = nullptr;
  TImageList* stateImages_ = nullptr;
  QSize clientSize_;
  int horzOffset_ = 0;
  int widest_ = -1;  // -1: to be measured
  std::function<std::int64_t()> clock_;
  std::int64_t lastTypeAhead_ = 0;
  bool typedBefore_ = false;
  QString typeAhead_;
  int wheelDelta_ = 0;
};

}  // namespace tolvaren
