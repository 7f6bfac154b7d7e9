/*
 * Gives the tree's nodes their links, walks and property setters, and gives the node collection
 * its ownership, indexing, adding, batching and copying. Node classes are kept in a name registry
 * that starts with the base class; AddNode creates each node through the tree's current class
 * factory, which the OnGetNodeClass hook may swap for that one creation. The collection owns every
 * node in a map keyed by its own pointer. The tree links the node under a hidden root whose parent
 * is null. Setters that change a row's size clear the node's cached metrics, tell the tree through
 * NodeMeasureChanged and repaint. BeginUpdate and EndUpdate share the tree's update counter, which
 * setters and the view check before redrawing.
 */
#include "controls/tree/TreeNode.h"

#include <cstdlib>
#include <map>

#include "controls/ControlError.h"
#include "controls/tree/TreeCore.h"

namespace tolvaren {

namespace {

std::map<std::string, const TDCNodeClass*, std::less<>>& Registry() {
  // The map's std::less<> lets FindNodeClass look up a string_view without building a std::string.
  // The base class is entered on first use.
  static std::map<std::string, const TDCNodeClass*, std::less<>> registry{
      {TDCTreeNodeClass().name, &TDCTreeNodeClass()}};
  return registry;
}

}  // namespace

const TDCNodeClass& TDCTreeNodeClass() {
  static const TDCNodeClass nodeClass{
      "TDCTreeNode", [](TDCTreeNodes& owner) { return std::make_unique<TDCTreeNode>(owner); }};
  return nodeClass;
}

void RegisterNodeClass(const TDCNodeClass& nodeClass) {
  // Registering a name again replaces the earlier entry. Only a pointer is stored, so the class
  // must live as long as the registry.
  Registry()[nodeClass.name] = &nodeClass;
}

const TDCNodeClass* FindNodeClass(std::string_view name) {
  const auto& registry = Registry();
  const auto found = registry.find(name);
  return found == registry.end() ? nullptr : found->second;
}

// ---------------------------------------------------------------------------------------------
// TDCTreeNode

TDCTreeNode::TDCTreeNode(TDCTreeNodes& owner) : owner_(owner), color_(owner.Tree().Color()) {}

TDCTreeNode::~TDCTreeNode() = default;

TDCTreeCore& TDCTreeNode::Tree() const {
  return owner_.Tree();
}

TDCTreeNode* TDCTreeNode::Parent() const {
  // Hides the internal hidden root: a top-level node reports no parent.
  return (parent_ != nullptr && parent_->parent_ != nullptr) ? parent_ : nullptr;
}

int TDCTreeNode::Level() const {
  int level = 0;
  // Counts public parents only, so top-level nodes are level 0.
  for (const TDCTreeNode* p = Parent(); p != nullptr; p = p->Parent()) ++level;
  return level;
}

bool TDCTreeNode::HasAsParent(const TDCTreeNode* ancestor) const {
  if (ancestor == nullptr) return false;
  // Walks internal links, so the hidden root counts as an ancestor of every linked node.
  for (const TDCTreeNode* p = parent_; p != nullptr; p = p->parent_) {
    if (p == ancestor) return true;
  }
  return false;
}

TDCTreeNode* TDCTreeNode::GetNext() const {
  if (firstChild_ != nullptr) return firstChild_;
  // With no children, climbs until some ancestor has a next sibling. The loop stops before the
  // hidden root, whose parent is null.
  for (const TDCTreeNode* n = this; n != nullptr && n->parent_ != nullptr; n = n->parent_) {
    if (n->next_ != nullptr) return n->next_;
  }
  return nullptr;
}

TDCTreeNode* TDCTreeNode::GetPrev() const {
  // The previous node is the deepest last descendant of the previous sibling, or the parent when
  // there is none.
  if (prev_ == nullptr) return Parent();
  TDCTreeNode* n = prev_;
  while (n->lastChild_ != nullptr) n = n->lastChild_;
  return n;
}

TDCTreeNode* TDCTreeNode::GetNextVisible() const {
  // A collapsed node's children are skipped; an expanded one steps depth-first like GetNext.
  if (expanded_) return GetNext();
  for (const TDCTreeNode* n = this; n != nullptr && n->parent_ != nullptr; n = n->parent_) {
    if (n->next_ != nullptr) return n->next_;
  }
  return nullptr;
}

TDCTreeNode* TDCTreeNode::GetPrevVisible() const {
  if (prev_ == nullptr) return Parent();
  TDCTreeNode* n = prev_;
  while (n->lastChild_ != nullptr && n->expanded_) n = n->lastChild_;
  return n;
}

bool TDCTreeNode::IsVisible() const {
  // The hidden root is among the checked ancestors, so its expanded_ flag gates every node.
  if (parent_ == nullptr) return false;
  for (const TDCTreeNode* p = parent_; p != nullptr; p = p->parent_) {
    if (!p->expanded_) return false;
  }
  return true;
}

void TDCTreeNode::Invalidate(TreeNodePart part) {
  // Unlinked nodes and the hidden root request no repaint, and none is requested while the tree is
  // being destroyed.
  if (parent_ != nullptr && !Tree().Destroying()) Tree().InvalidateNode(this, part);
}

void TDCTreeNode::SetAllowGrayed(bool value) {
  allowGrayed_ = value;
  // Clearing AllowGrayed turns a grayed node unchecked through the tree's state path.
  if (!value && state_ == cbGrayed) SetState(cbUnchecked);
}

void TDCTreeNode::SetExpanded(bool value) {
  if (value == expanded_) return;
  if (value) {
    Expand(false);
  } else {
    Collapse(false);
  }
}

const TDCFont& TDCTreeNode::Font() {
  // The copy is made only when the node has none; reading Font does not stop the node from
  // following the tree's font.
  if (!font_) font_ = std::make_unique<TDCFont>(Tree().Font());
  return *font_;
}

const TDCFont& TDCTreeNode::FontInUse() const {
  // A node with parentFont_ set, or with no font of its own, draws in the tree's font.
  return (parentFont_ || !font_) ? Tree().Font() : *font_;
}

void TDCTreeNode::SetFont(const TDCFont& font) {
  // Setting the font in use again changes nothing and keeps the node following the tree.
  if (font == FontInUse()) return;
  font_ = std::make_unique<TDCFont>(font);
  parentFont_ = false;
  metrics_ = {};
  Tree().NodeMeasureChanged(this);
  Invalidate(TreeNodePart::Row);
}

void TDCTreeNode::SetParentFont(bool value) {
  // A font read while the node followed the tree may be older than the tree's font now.
  if (value) {
    // Following the tree drops the own font. Leaving it takes a fresh copy of the tree's font
    // unless the node already used one of its own.
    font_.reset();
  } else if (parentFont_ || !font_) {
    font_ = std::make_unique<TDCFont>(Tree().Font());
  }
  parentFont_ = value;
  metrics_ = {};
  Tree().NodeMeasureChanged(this);
  Invalidate(TreeNodePart::Row);
}

void TDCTreeNode::SetHasChildren(bool value) {
  hasChildren_ = value;
  Invalidate(TreeNodePart::Button);
}

void TDCTreeNode::SetImageIndex(int value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  Invalidate(TreeNodePart::Image);
}

void TDCTreeNode::SetOverlayIndex(int value) {
  if (value == overlayIndex_) return;
  overlayIndex_ = value;
  Invalidate(TreeNodePart::Image);
}

void TDCTreeNode::SetSelectedIndex(int value) {
  if (value == selectedIndex_) return;
  selectedIndex_ = value;
  Invalidate(TreeNodePart::Image);
}

void TDCTreeNode::SetStateIndex(int value) {
  if (value == stateIndex_) return;
  // Only a change of sign adds or removes the state column: -1 to 2 relays the row, while 2 to 3
  // only repaints the image.
  const bool columnChanges = (value < 0) != (stateIndex_ < 0);
  stateIndex_ = value;
  if (columnChanges) {
    metrics_ = {};
    Tree().NodeMeasureChanged(this);
    Invalidate(TreeNodePart::Row);
  } else {
    Invalidate(TreeNodePart::StateImage);
  }
}

void TDCTreeNode::SetNodeType(TDCNodeType value) {
  if (value == nodeType_) return;
  // The check box is repainted before the change, while the old type still sets its area.
  Invalidate(TreeNodePart::CheckBox);
  const TDCNodeType old = nodeType_;
  nodeType_ = value;
  if (parent_ != nullptr) {
    // A radio node that changes type stops being its parent's checked radio; a checked node that
    // becomes a radio is made the parent's checked radio through the tree.
    if (old == ntRadioButton && parent_->checkedRadio_ == this) parent_->checkedRadio_ = nullptr;
    if (value == ntRadioButton && state_ == cbChecked) Tree().SetRadioChecked(this);
  }
  // Radio nodes have no grayed state.
  if (value == ntRadioButton && state_ == cbGrayed) state_ = cbUnchecked;
  if (IsVisible() && !owner_.Updating()) {
    metrics_ = {};
    Tree().NodeMeasureChanged(this);
    Invalidate(TreeNodePart::Row);
  }
}

void TDCTreeNode::SetState(TCheckBoxState value) {
  Tree().StateChanged(this, value);
}

void TDCTreeNode::SetText(const QString& value) {
  if (value == text_) return;
  text_ = value;
  // The width is always remeasured. Sorting by text may move the node among its siblings.
  metrics_.widthValid = false;
  TDCTreeCore& tree = Tree();
  if (tree.SortType() == stText || tree.SortType() == stBoth) tree.Reposition(this);
  if (tree.MultiLineNodes()) {
    metrics_.heightValid = false;
    tree.NodeMeasureChanged(this);
    // With multi-line nodes the height can change, so every row from this node down is repainted.
    if (!tree.Destroying()) tree.InvalidateFrom(this);
  } else if (IsVisible() && !owner_.Updating()) {
    Invalidate(TreeNodePart::Text);
    tree.NodeMeasureChanged(this);
  }
}

void TDCTreeNode::SetColor(TColor value) {
  color_ = value;
  parentColor_ = false;
  Invalidate(TreeNodePart::Text);
}

void TDCTreeNode::SetParentColor(bool value) {
  parentColor_ = value;
  // Following the tree copies its colour as it is at this moment.
  if (value) color_ = Tree().Color();
  Invalidate(TreeNodePart::Text);
}

void TDCTreeNode::SetData(std::intptr_t value) {
  if (value == data_) return;
  data_ = value;
  TDCTreeCore& tree = Tree();
  // Data sorting repositions the node only when a compare handler is set.
  if ((tree.SortType() == stData || tree.SortType() == stBoth) && tree.OnCompare) {
    tree.Reposition(this);
  }
}

void TDCTreeNode::SetSelected(bool value) {
  Tree().NodeSelectedChanged(this, value);
}

bool TDCTreeNode::Focused() const {
  return Tree().selected_ == this;
}

bool TDCTreeNode::DropTarget() const {
  return Tree().dropTarget_ == this;
}

void TDCTreeNode::Expand(bool recurse) {
  Tree().ExpandNode(this, recurse);
}

void TDCTreeNode::Collapse(bool recurse) {
  Tree().CollapseNode(this, recurse);
}

void TDCTreeNode::ToggleState() {
  // Nodes without a type and read-only nodes never change state.
  if (nodeType_ == ntNone || readOnly_) return;
  TCheckBoxState next = cbUnchecked;
  switch (state_) {
    case cbUnchecked:
      next = cbChecked;
      break;
    case cbChecked:
      // A checked box becomes grayed only when it allows gray and the tree does not auto-check. A
      // checked radio stays checked; other checked nodes become unchecked.
      if (allowGrayed_ && nodeType_ == ntCheckBox && !Tree().AutoCheck()) {
        next = cbGrayed;
      } else if (nodeType_ == ntRadioButton) {
        next = cbChecked;
      }
      break;
    case cbGrayed:
      next = cbUnchecked;
      break;
  }
  SetState(next);
}

void TDCTreeNode::MakeVisible() {
  Tree().MakeNodeVisible(this);
}

bool TDCTreeNode::AlphaSort(const TDCCompareFn& compare, std::intptr_t data) {
  Tree().SortChildren(this, compare, data);
  // Always reports success.
  return true;
}

void TDCTreeNode::Assign(const TDCTreeNode& source) {
  SetChecked(source.Checked());
  SetData(source.data_);
  SetAllowGrayed(source.allowGrayed_);
  SetParentColor(source.parentColor_);
  // The colour is set after SetParentColor, so that an own colour is not replaced by the tree's.
  if (!source.parentColor_) SetColor(source.color_);
  SetExpanded(source.expanded_);
  // The has-children flag is copied only for a source without real children; otherwise the copied
  // children already exist.
  if (source.firstChild_ == nullptr) SetHasChildren(source.hasChildren_);
  SetImageIndex(source.imageIndex_);
  SetNodeType(source.nodeType_);
  SetOverlayIndex(source.overlayIndex_);
  SetParentFont(source.parentFont_);
  SetReadOnly(source.readOnly_);
  SetSelectedIndex(source.selectedIndex_);
  SetState(source.state_);
  SetStateIndex(source.stateIndex_);
  SetText(source.text_);
  // SetParentFont(false) has made a copy of the tree font; SetFont then sets the source's font.
  if (!source.parentFont_) SetFont(source.FontInUse());
}

void TDCTreeNode::Free() {
  Tree().DeleteNode(this);
}

void TDCTreeNode::MoveTo(TDCTreeNode* destination, TDCNodeAddMode mode, bool expandTo) {
  Tree().MoveNode(this, destination, mode, expandTo);
}

// ---------------------------------------------------------------------------------------------
// TDCTreeNodes

TDCTreeNodes::TDCTreeNodes(TDCTreeCore& tree) : tree_(tree) {}

TDCTreeNodes::~TDCTreeNodes() = default;

int TDCTreeNodes::Count() const {
  // Counts every node at every depth; the hidden root is not included.
  return tree_.HiddenRoot()->totalCount_;
}

// The node at position index of a depth-first walk in which each node stands for itself and
// (count of the node) rows after it. A one-entry cache makes stepping by one constant time.
TDCTreeNode* TDCTreeNodes::Locate(int index, Walk walk) {
  const bool visible = walk == Walk::Visible;
  TDCTreeNode*& cacheNode = visible ? visibleCacheNode_ : cacheNode_;
  int& cacheIndex = visible ? visibleCacheIndex_ : cacheIndex_;
  TDCTreeNode* root = tree_.HiddenRoot();
  // Indexes past the matching count on the hidden root throw.
  if (index < 0 || index >= (visible ? root->visibleCount_ : root->totalCount_)) {
    throw ControlError::IndexOutOfBounds(index);
  }
  // A request at the cached index or one step from it moves the cache by one link instead of
  // descending from the root.
  if (cacheNode != nullptr && std::abs(index - cacheIndex) <= 1) {
    if (index > cacheIndex)
      cacheNode = visible ? cacheNode->GetNextVisible() : cacheNode->GetNext();
    if (index < cacheIndex)
      cacheNode = visible ? cacheNode->GetPrevVisible() : cacheNode->GetPrev();
    cacheIndex = index;
    return cacheNode;
  }
  int p = 0;
  TDCTreeNode* child = root->firstChild_;
  // Each node passed counts as one row plus the rows below it. Example: A with children A1 and A2,
  // then B: index 2 steps into A, passes A1 and stops at A2, while index 3 skips A's two rows and
  // lands on B.
  while (child != nullptr && p != index) {
    ++p;
    const int below = visible ? child->visibleCount_ : child->totalCount_;
    if (index < p + below) {
      child = child->firstChild_;
    } else {
      p += below;
      child = child->next_;
    }
  }
  cacheNode = child;
  cacheIndex = index;
  return child;
}

TDCTreeNode* TDCTreeNodes::Item(int index) {
  return Locate(index, Walk::All);
}

TDCTreeNode* TDCTreeNodes::GetVisibleNode(int index) {
  return Locate(index, Walk::Visible);
}

void TDCTreeNodes::ClearCache() {
  cacheNode_ = nullptr;
  cacheIndex_ = -1;
  visibleCacheNode_ = nullptr;
  visibleCacheIndex_ = -1;
}

TDCTreeNode* TDCTreeNodes::Add(TDCTreeNode* sibling, const QString& s) {
  // The new node goes last among the sibling's siblings; a null sibling adds a top-level node.
  return AddNode(sibling != nullptr ? sibling->Parent() : nullptr, s, amChildLast, 0);
}

TDCTreeNode* TDCTreeNodes::AddChild(TDCTreeNode* parent, const QString& s) {
  return AddNode(parent, s, amChildLast, 0);
}

TDCTreeNode* TDCTreeNodes::AddNode(TDCTreeNode* node, const QString& s, TDCNodeAddMode mode,
                                   std::intptr_t data) {
  // A node from another collection throws, as does any mode past amInsertBefore.
  if (node != nullptr && &node->owner_ != this) throw ControlError::InvalidNode();
  if (mode > amInsertBefore) throw ControlError::InvalidValue();
  // The new node shifts depth-first positions, so the index caches are dropped first.
  tree_.InvalidateIndexCaches();
  const TDCNodeClass* remembered = &tree_.NodeClass();
  if (tree_.OnGetNodeClass) {
    int level = 0;
    if (node != nullptr)
      level = node->Level() + ((mode == amChildLast || mode == amChildFirst) ? 1 : 0);
    const TDCNodeClass* nodeClass = remembered;
    tree_.OnGetNodeClass(tree_, level, nodeClass);
    if (nodeClass != nullptr) tree_.SetNodeClass(*nodeClass);
  }
  std::unique_ptr<TDCTreeNode> created;
  try {
    created = tree_.CreateNode(tree_.NodeClass());
  } catch (...) {
    // The tree's node class is put back whether creation succeeds or throws, so the hook's choice
    // covers only this one node.
    tree_.SetNodeClass(*remembered);
    throw;
  }
  tree_.SetNodeClass(*remembered);
  TDCTreeNode* added = Adopt(std::move(created));
  tree_.Link(added, node, mode);
  // Text and data are stored directly, so no sort repositioning or repaint from SetText or SetData
  // takes place; NodeAdded follows.
  added->text_ = s;
  added->data_ = data;
  tree_.NodeAdded(added);
  return added;
}

TDCTreeNode* TDCTreeNodes::Adopt(std::unique_ptr<TDCTreeNode> node) {
  TDCTreeNode* raw = node.get();
  // The map holds the only owning pointer; the returned raw pointer stays valid until Release or
  // erase.
  nodes_.emplace(raw, std::move(node));
  return raw;
}

std::unique_ptr<TDCTreeNode> TDCTreeNodes::Release(TDCTreeNode* node) {
  auto found = nodes_.find(node);
  // An unknown node yields null; otherwise ownership moves to the caller.
  if (found == nodes_.end()) return nullptr;
  std::unique_ptr<TDCTreeNode> owned = std::move(found->second);
  nodes_.erase(found);
  return owned;
}

void TDCTreeNodes::BeginUpdate() {
  ++tree_.updateCount_;
}

void TDCTreeNodes::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored. Only the call that brings the count
  // back to zero runs EndUpdateDone.
  if (tree_.updateCount_ == 0) return;
  if (--tree_.updateCount_ == 0) tree_.EndUpdateDone();
}

bool TDCTreeNodes::Updating() const {
  return tree_.updateCount_ > 0;
}

void TDCTreeNodes::Clear() {
  BeginUpdate();
  try {
    // The edit is closed and the selection cleared before nodes go away, so neither points at a
    // deleted node.
    tree_.EndEditing(true);
    tree_.SetSelected(nullptr);
    while (TDCTreeNode* first = GetFirstNode()) tree_.DeleteNode(first);
  } catch (...) {
    // The update count is balanced even when a deletion throws.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TDCTreeNodes::Assign(const TDCTreeNodes& source) {
  // Assigning a collection to itself would clear the source, so it does nothing.
  if (&source == this) return;
  BeginUpdate();
  const TDCNodeClass* remembered = &tree_.NodeClass();
  try {
    Clear();
    AssignChildren(*source.tree_.HiddenRoot(), nullptr);
  } catch (...) {
    tree_.SetNodeClass(*remembered);
    EndUpdate();
    throw;
  }
  tree_.SetNodeClass(*remembered);
  EndUpdate();
}

void TDCTreeNodes::AssignChildren(const TDCTreeNode& sourceParent, TDCTreeNode* target) {
  for (TDCTreeNode* s = sourceParent.firstChild_; s != nullptr; s = s->next_) {
    // Each copy is created by the same class as its source node.
    tree_.SetNodeClass(s->ClassType());
    TDCTreeNode* copy = AddNode(target, QString(), amChildLast, 0);
    s->Tree().PrepareChildren(s);
    // Children are copied before Assign, so Assign can expand the copy with its children already
    // in place.
    AssignChildren(*s, copy);
    copy->Assign(*s);
  }
}

TDCTreeNode* TDCTreeNodes::GetFirstNode() const {
  return tree_.HiddenRoot()->firstChild_;
}

TDCTreeNode* TDCTreeNodes::GetLastNode() const {
  TDCTreeNode* n = tree_.HiddenRoot()->lastChild_;
  while (n != nullptr && n->lastChild_ != nullptr) n = n->lastChild_;
  return n;
}

TDCTreeNode* TDCTreeNodes::GetLastVisibleNode() const {
  TDCTreeNode* n = tree_.HiddenRoot()->lastChild_;
  while (n != nullptr && n->lastChild_ != nullptr && n->expanded_) n = n->lastChild_;
  return n;
}

}  // namespace tolvaren
