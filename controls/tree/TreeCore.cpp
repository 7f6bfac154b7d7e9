/*
 * Holds the tree model behind the view. Nodes sit in doubly linked sibling lists under a hidden,
 * always-expanded root, and each node carries child, total and visible-row counters. Structural
 * changes pair Link/AddCounts with RemoveCounts/Unlink, so the counters stay right for RowIndex
 * and layout. Selection, check states, sorting and expand/collapse all go through this core, which
 * calls the On... handlers and the view hooks (LayoutChanged, Invalidate...). Work requested while
 * updateCount_ > 0 (selection, MakeNodeVisible, repositioning) is deferred until EndUpdateDone.
 */
#include "controls/tree/TreeCore.h"

#include <algorithm>

#include "controls/ControlError.h"
#include "platform/text/Ascii.h"
#include "platform/text/Cp936.h"

namespace tolvaren {

namespace {

// True when candidate is the subtree's root or one of its descendants. Null is never inside.
bool Inside(const TDCTreeNode* candidate, const TDCTreeNode* subtree) {
  return candidate != nullptr && (candidate == subtree || candidate->HasAsParent(subtree));
}

}  // namespace

// The root is built on the node collection created just before it. It is expanded so that
// visible-row counts of top-level nodes reach it.
TDCTreeCore::TDCTreeCore()
    : items_(std::make_unique<TDCTreeNodes>(*this)),
      nodeClass_(&TDCTreeNodeClass()),
      defaultNodeClass_(&TDCTreeNodeClass()) {
  root_ = std::make_unique<TDCTreeNode>(*items_);
  root_->expanded_ = true;
}

TDCTreeCore::~TDCTreeCore() {
  DestroyNodes();
}

// destroying_ is set first so that DeleteSubtree skips ending an edit and ForgetEverywhere, and
// the selection is emptied without raising SelectionChanged.
void TDCTreeCore::DestroyNodes() {
  destroying_ = true;
  selection_.clear();
  selected_ = nullptr;
  timers_.clear();
  while (TDCTreeNode* first = root_->firstChild_) DeleteSubtree(first);
}

// ---------------------------------------------------------------------------------------------
// Properties

void TDCTreeCore::SetAutoCheck(bool value) {
  // Work is done only when auto-check is switched on with check boxes in use.
  if (value == autoCheck_) return;
  autoCheck_ = value;
  if (!value || checkBoxesType_ == ctNone) return;
  // Bottom-up: every parent takes the state of its check-box children.
  std::vector<TDCTreeNode*> parents;
  for (TDCTreeNode* n = root_->firstChild_; n != nullptr; n = n->GetNext()) {
    if (n->firstChild_ != nullptr) parents.push_back(n);
  }
  ++propagatingUp_;
  // The collected nodes are recomputed in reverse order. propagatingUp_ keeps StateChanged from
  // pushing each recomputed parent's state back down to its children.
  for (auto it = parents.rbegin(); it != parents.rend(); ++it) RecomputeParentState(*it);
  --propagatingUp_;
}

void TDCTreeCore::SetCheckBoxesType(TDCCheckBoxesType value) {
  if (value == checkBoxesType_) return;
  checkBoxesType_ = value;
  // Only ctAll changes node types. Metrics of every node are cleared because check-box width is
  // part of each row's layout.
  if (value == ctAll) {
    for (TDCTreeNode* n = root_->firstChild_; n != nullptr; n = n->GetNext()) {
      n->SetNodeType(ntCheckBox);
    }
  }
  for (TDCTreeNode* n = root_->firstChild_; n != nullptr; n = n->GetNext()) n->metrics_ = {};
  LayoutChanged();
  InvalidateAll();
}

void TDCTreeCore::SetSortType(TSortType value) {
  if (value == sortType_) return;
  sortType_ = value;
  if (SortingActive()) SortAll(root_.get());
}

void TDCTreeCore::SetSortOrder(TDCSortOrder value) {
  if (value == sortOrder_) return;
  sortOrder_ = value;
  if (sortType_ != stNone && SortingActive()) SortAll(root_.get());
}

void TDCTreeCore::SetMultiSelect(bool value) {
  if (value == multiSelect_) return;
  multiSelect_ = value;
  if (value) return;
  bool changed = false;
  // Iterates over a copy because SelectRaw erases from selection_. Only selected_ keeps its mark.
  for (TDCTreeNode* n : std::vector<TDCTreeNode*>(selection_)) {
    if (n != selected_) {
      SelectRaw(n, false);
      changed = true;
    }
  }
  if (changed) SelectionChanged();
}

void TDCTreeCore::SetSelectOnlySiblings(bool value) {
  // Runs even when the value is unchanged. The parent of the first entry in selection_ decides
  // which selected nodes stay.
  selectOnlySiblings_ = value;
  if (!value || selection_.empty()) return;
  TDCTreeNode* parent = selection_.front()->parent_;
  bool changed = false;
  for (TDCTreeNode* n : std::vector<TDCTreeNode*>(selection_)) {
    if (n->parent_ != parent) {
      SelectRaw(n, false);
      changed = true;
    }
  }
  if (changed) SelectionChanged();
}

void TDCTreeCore::SetMultiLineNodes(bool value) {
  if (value == multiLineNodes_) return;
  multiLineNodes_ = value;
  for (TDCTreeNode* n = root_->firstChild_; n != nullptr; n = n->GetNext()) n->metrics_ = {};
  LayoutChanged();
  InvalidateAll();
}

void TDCTreeCore::SetColor(TColor value) {
  color_ = value;
  for (TDCTreeNode* n = root_->firstChild_; n != nullptr; n = n->GetNext()) {
    // Only nodes that follow the tree's colour take the new value. Others keep their own.
    if (n->parentColor_) n->color_ = value;
  }
  InvalidateAll();
}

void TDCTreeCore::SetFont(const TDCFont& value) {
  font_ = value;
  printOptions_.TreeFontChanged(value);
  for (TDCTreeNode* n = root_->firstChild_; n != nullptr; n = n->GetNext()) {
    // Only nodes using the tree font lose their cached metrics.
    if (n->parentFont_) n->metrics_ = {};
  }
  LayoutChanged();
  InvalidateAll();
}

void TDCTreeCore::SetChangeDelay(int value) {
  // Zero makes SelectionChanged report at once. Larger values report through the selection timer.
  if (value < 0) throw ControlError::InvalidValue();
  changeDelay_ = value;
}

bool TDCTreeCore::SortingActive() const {
  // Text sorting is always active. Data sorting counts only when OnCompare is set, because
  // CompareNodes otherwise falls back to comparing text.
  return sortType_ == stText || sortType_ == stBoth ||
         ((sortType_ == stData || sortType_ == stBoth) && OnCompare);
}

// ---------------------------------------------------------------------------------------------
// Structure

void TDCTreeCore::InvalidateIndexCaches() {
  items_->ClearCache();
  // -1 tells TopIndex to recompute the top row's index on next use.
  topIndex_ = -1;
}

// Only rewires pointers; the caller must call AddCounts afterwards. A null destination means the
// top level, and amInsertBefore with no destination links last under the root.
void TDCTreeCore::Link(TDCTreeNode* node, TDCTreeNode* destination, TDCNodeAddMode mode) {
  TDCTreeNode* root = root_.get();
  TDCTreeNode* parent = nullptr;
  TDCTreeNode* before = nullptr;  // link before this sibling; nil: last
  bool first = false;
  switch (mode) {
    case amSiblingLast:
    case amSiblingFirst:
      parent = destination != nullptr ? destination->parent_ : root;
      first = mode == amSiblingFirst;
      break;
    case amChildLast:
    case amChildFirst:
      parent = destination != nullptr ? destination : root;
      first = mode == amChildFirst;
      break;
    case amInsertBefore:
      parent = destination != nullptr ? destination->parent_ : root;
      before = destination;
      break;
  }
  // For example, with children A and B, inserting before B gives prev = A, A.next = node and
  // B.prev = node.
  if (first) before = parent->firstChild_;
  node->parent_ = parent;
  node->next_ = before;
  node->prev_ = before != nullptr ? before->prev_ : parent->lastChild_;
  if (node->prev_ != nullptr) {
    node->prev_->next_ = node;
  } else {
    parent->firstChild_ = node;
  }
  if (before != nullptr) {
    before->prev_ = node;
  } else {
    parent->lastChild_ = node;
  }
}

// Precondition: node is linked. Its own links are cleared, so a second Unlink would dereference a
// null parent.
void TDCTreeCore::Unlink(TDCTreeNode* node) {
  TDCTreeNode* parent = node->parent_;
  if (node->prev_ != nullptr) {
    node->prev_->next_ = node->next_;
  } else {
    parent->firstChild_ = node->next_;
  }
  if (node->next_ != nullptr) {
    node->next_->prev_ = node->prev_;
  } else {
    parent->lastChild_ = node->prev_;
  }
  node->parent_ = node->next_ = node->prev_ = nullptr;
}

// Must run after Link because it reads parent_. Every ancestor's total grows by 1 + node's total.
// For example, a node with 2 visible descendants added under an expanded top-level parent adds 3
// to that parent and to the root.
void TDCTreeCore::AddCounts(TDCTreeNode* node) {
  TDCTreeNode* parent = node->parent_;
  ++parent->childCount_;
  for (TDCTreeNode* a = parent; a != nullptr; a = a->parent_)
    a->totalCount_ += 1 + node->totalCount_;
  // Visible counts stop at the first collapsed ancestor, since a collapsed node's count stays 0.
  for (TDCTreeNode* a = parent; a != nullptr && a->expanded_; a = a->parent_) {
    a->visibleCount_ += 1 + node->visibleCount_;
  }
}

// Must run before Unlink, while parent_ is still set.
void TDCTreeCore::RemoveCounts(TDCTreeNode* node) {
  TDCTreeNode* parent = node->parent_;
  --parent->childCount_;
  for (TDCTreeNode* a = parent; a != nullptr; a = a->parent_)
    a->totalCount_ -= 1 + node->totalCount_;
  for (TDCTreeNode* a = parent; a != nullptr && a->expanded_; a = a->parent_) {
    a->visibleCount_ -= 1 + node->visibleCount_;
  }
}

// Rebuilds the count from the direct children, so their counts must be correct first. Only the
// difference is passed to expanded ancestors.
void TDCTreeCore::RecountVisible(TDCTreeNode* node) {
  int count = 0;
  if (node->expanded_) {
    for (TDCTreeNode* c = node->firstChild_; c != nullptr; c = c->next_)
      count += 1 + c->visibleCount_;
  }
  const int delta = count - node->visibleCount_;
  node->visibleCount_ = count;
  if (delta == 0) return;
  for (TDCTreeNode* a = node->parent_; a != nullptr && a->expanded_; a = a->parent_) {
    a->visibleCount_ += delta;
  }
}

void TDCTreeCore::NodeAdded(TDCTreeNode* node) {
  AddCounts(node);
  TDCTreeNode* parent = node->parent_;
  const bool visible = node->IsVisible();
  // The first visible node added to an empty view becomes the top row.
  if (topNode_ == nullptr && visible) topNode_ = node;
  if (visible) Reposition(node);
  if (parent != root_.get()) {
    parent->hasChildren_ = true;
    parent->Invalidate(TreeNodePart::Button);
  }
  if (checkBoxesType_ == ctAll) node->nodeType_ = ntCheckBox;
  if (visible) {
    NodeMeasureChanged(node);
    LayoutChanged();
    // Repainting starts at the previous sibling when there is one.
    InvalidateFrom(node->prev_ != nullptr ? node->prev_ : node);
  }
  if (OnAfterInsert) OnAfterInsert(*this, node);
}

// Climbs until an ancestor has a next sibling, and returns that sibling only if it is visible. At
// the last top-level subtree it returns null.
TDCTreeNode* TDCTreeCore::NeighbourOutside(TDCTreeNode* node) const {
  for (const TDCTreeNode* n = node; n != nullptr && n != root_.get(); n = n->parent_) {
    if (n->next_ != nullptr) {
      // The next row outside the subtree, when visible.
      return n->next_->IsVisible() ? n->next_ : nullptr;
    }
  }
  return nullptr;
}

void TDCTreeCore::DeleteNode(TDCTreeNode* node) {
  // Null, the root and nodes already being deleted are ignored, which stops re-entry from
  // OnDeletion.
  if (node == nullptr || node == root_.get() || node->deleting_) return;
  if (destroying_) {
    DeleteSubtree(node);
    return;
  }
  // Rows that take over from the subtree, chosen before any of it goes.
  TDCTreeNode* after = NeighbourOutside(node);
  TDCTreeNode* before = node->IsVisible() ? node->GetPrevVisible() : nullptr;
  TDCTreeNode* replacement = after != nullptr ? after : before;
  const bool reselect =
      Inside(selected_, node) || (selectionDeferred_ && Inside(deferredSelection_, node));
  const bool newTop = Inside(topNode_, node);
  const bool moveAnchor = multiSelect_ && Inside(anchor_, node);

  DeleteSubtree(node);

  if (moveAnchor) anchor_ = replacement;
  if (newTop) SetTopItem(replacement);
  if (reselect) {
    // During an update the new selection waits for EndUpdateDone.
    if (updateCount_ > 0) {
      deferredSelection_ = replacement;
      selectionDeferred_ = true;
    } else {
      SetSelected(replacement);
    }
  }
  LayoutChanged();
}

void TDCTreeCore::ForgetEverywhere(TDCTreeNode* node) {
  // Clears each listed pointer that still names the node, so none dangle after it is freed.
  auto forget = [node](TDCTreeNode*& slot) {
    if (slot == node) slot = nullptr;
  };
  forget(pendingMakeVisible_);
  forget(dragNode_);
  forget(rightClickNode_);
  forget(hotNode_);
  forget(anchor_);
  forget(dropTarget_);
  forget(mouseDownNode_);
  forget(deferredSelection_);
  forget(topNode_);
  CancelPendingEdit();
  ForgetNode(node);
  if (selected_ == node) selected_ = nullptr;
  // A selected node is dropped from selection_ and reported as a selection change.
  if (node->selected_) {
    SelectRaw(node, false);
    SelectionChanged();
  }
}

void TDCTreeCore::DeleteSubtree(TDCTreeNode* node) {
  if (!destroying_ && editNode_ != nullptr && Inside(editNode_, node)) EndEditing(true);
  InvalidateIndexCaches();
  node->deleting_ = true;
  while (TDCTreeNode* child = node->firstChild_) DeleteSubtree(child);
  if (!destroying_) ForgetEverywhere(node);
  TDCTreeNode* parent = node->parent_;
  RemoveCounts(node);
  Unlink(node);
  if (parent->checkedRadio_ == node) parent->checkedRadio_ = nullptr;
  // owned keeps the node alive through OnDeletion and the lines below; it is freed when the
  // function returns.
  std::unique_ptr<TDCTreeNode> owned = items_->Release(node);
  if (OnDeletion) OnDeletion(*this, node);
  // An emptied parent loses its expanded state and button, since it has nothing left to show.
  if (parent != root_.get() && parent->firstChild_ == nullptr) {
    parent->expanded_ = false;
    parent->hasChildren_ = false;
    parent->visibleCount_ = 0;
    parent->Invalidate(TreeNodePart::Button);
  }
  node->font_.reset();
}

void TDCTreeCore::MoveNode(TDCTreeNode* node, TDCTreeNode* destination, TDCNodeAddMode mode,
                           bool expandTo) {
  // Rejects a destination in another tree, the node itself, a descendant of the node, a child mode
  // with no destination, and an unknown mode.
  if (destination != nullptr && &destination->owner_ != items_.get()) {
    throw ControlError::InvalidNode();
  }
  if (destination == node) throw ControlError::InvalidOperation();
  if (destination != nullptr && destination->HasAsParent(node)) {
    throw ControlError::TryingMoveToChild();
  }
  if (destination == nullptr && (mode == amChildLast || mode == amChildFirst)) {
    throw ControlError::InvalidOperation();
  }
  if (mode > amInsertBefore) throw ControlError::InvalidValue();
  EndEditing(false);
  InvalidateIndexCaches();
  TDCTreeNode* top = topNode_;
  // The top row is chosen before unlinking, in the same way DeleteNode picks a replacement.
  if (Inside(topNode_, node)) {
    top = NeighbourOutside(node);
    if (top == nullptr) top = node->GetPrevVisible();
  }

  TDCTreeNode* oldParent = node->parent_;
  RemoveCounts(node);
  Unlink(node);
  if (oldParent->checkedRadio_ == node) oldParent->checkedRadio_ = nullptr;
  if (anchor_ == node) anchor_ = nullptr;
  if (oldParent != root_.get() && oldParent->firstChild_ == nullptr) {
    oldParent->expanded_ = false;
    oldParent->hasChildren_ = false;
    oldParent->visibleCount_ = 0;
  }

  Link(node, destination, mode);
  TDCTreeNode* newParent = node->parent_;
  if (newParent != root_.get()) newParent->hasChildren_ = true;
  AddCounts(node);
  // A checked radio button unchecks the checked radio in its new parent, keeping one per parent.
  if (node->nodeType_ == ntRadioButton && node->state_ == cbChecked) SetRadioChecked(node);

  topNode_ = top;
  topIndex_ = -1;
  // Falls back to the first top-level row when the chosen top is gone or hidden.
  if (topNode_ == nullptr || !topNode_->IsVisible()) topNode_ = root_->firstChild_;
  if (SortingActive()) SortChildren(newParent, {}, 0);
  if (expandTo) {
    // Each collapsed ancestor is expanded, starting with the nearest.
    for (TDCTreeNode* a = node->Parent(); a != nullptr; a = a->Parent()) {
      if (!a->expanded_) a->Expand(false);
    }
  }
  LayoutChanged();
  InvalidateAll();
}

// ---------------------------------------------------------------------------------------------
// Updating and sorting

void TDCTreeCore::EndUpdateDone() {
  // Runs the work held back during the update. Sorting comes first, so the deferred selection and
  // the pending MakeNodeVisible scroll to the node's sorted position.
  if (SortingActive()) SortAll(root_.get());
  InvalidateIndexCaches();
  InvalidateAll();
  LayoutChanged();
  if (selectionDeferred_) {
    selectionDeferred_ = false;
    TDCTreeNode* node = deferredSelection_;
    deferredSelection_ = nullptr;
    SetSelected(node);
  }
  UpdateToolTip();
  if (TDCTreeNode* node = pendingMakeVisible_) {
    pendingMakeVisible_ = nullptr;
    MakeNodeVisible(node);
  }
}

int TDCTreeCore::DefaultCompare(const TDCTreeNode* node1, const TDCTreeNode* node2) const {
  // Texts are lowered with ascii::Lower after conversion with toStdString, then compared with
  // cp936::Compare.
  const std::string a = ascii::Lower(node1->Text().toStdString());
  const std::string b = ascii::Lower(node2->Text().toStdString());
  return cp936::Compare(a, b);
}

std::unique_ptr<TDCTreeNode> TDCTreeCore::CreateNode(const TDCNodeClass& nodeClass) {
  // The node is created in this tree's collection but is not linked.
  return nodeClass.create(*items_);
}

int TDCTreeCore::CompareNodes(TDCTreeNode* node1, TDCTreeNode* node2, std::intptr_t data) {
  // A handler's result is used as it is, for text sorting as well. Without one, every sort
  // compares text.
  if (OnCompare) {
    int compare = 0;
    OnCompare(*this, node1, node2, data, compare);
    return compare;
  }
  return DefaultCompare(node1, node2);
}

void TDCTreeCore::Reposition(TDCTreeNode* node) {
  TDCTreeNode* parent = node->parent_;
  // Skipped during updates, because EndUpdateDone sorts everything. Assumes the other siblings are
  // already sorted.
  if (updateCount_ > 0 || !SortingActive() || parent == nullptr || parent->childCount_ < 2) return;
  const int sign = sortOrder_ == soDescending ? -1 : 1;
  auto compare = [&](TDCTreeNode* a, TDCTreeNode* b) { return sign * CompareNodes(a, b, 0); };
  TDCTreeNode* destination = nullptr;
  TDCNodeAddMode mode = amInsertBefore;
  // For example, with siblings A C D and B last, D > B and C > B but A is not, so B goes before C,
  // giving A B C D.
  if (node->prev_ != nullptr && compare(node->prev_, node) > 0) {
    destination = node->prev_;
    while (destination->prev_ != nullptr && compare(destination->prev_, node) > 0) {
      destination = destination->prev_;
    }
  } else if (node->next_ != nullptr && compare(node->next_, node) < 0) {
    TDCTreeNode* last = node->next_;
    while (last->next_ != nullptr && compare(last->next_, node) < 0) last = last->next_;
    destination = last->next_;
    if (destination == nullptr) {
      destination = parent == root_.get() ? nullptr : parent;
      mode = destination == nullptr ? amSiblingLast : amChildLast;
    }
  } else {
    return;
  }
  // Same parent: the counters stay as they are.
  Unlink(node);
  if (mode == amInsertBefore) {
    Link(node, destination, amInsertBefore);
  } else {
    Link(node, parent, amChildLast);
  }
  InvalidateIndexCaches();
  LayoutChanged();
  InvalidateFrom(parent->firstChild_);
}

void TDCTreeCore::SortChildren(TDCTreeNode* parent, const TDCCompareFn& compare,
                               std::intptr_t data) {
  std::vector<TDCTreeNode*> children;
  for (TDCTreeNode* c = parent->firstChild_; c != nullptr; c = c->next_) children.push_back(c);
  if (children.size() > 1) {
    // A compare function passed in overrides CompareNodes.
    auto cmp = [&](TDCTreeNode* a, TDCTreeNode* b) {
      return compare ? compare(a, b, data) : CompareNodes(a, b, data);
    };
    // Stable both ways: equal siblings keep their order also when descending.
    if (sortOrder_ == soDescending) {
      std::stable_sort(children.begin(), children.end(),
                       [&](TDCTreeNode* a, TDCTreeNode* b) { return cmp(a, b) > 0; });
    } else {
      std::stable_sort(children.begin(), children.end(),
                       [&](TDCTreeNode* a, TDCTreeNode* b) { return cmp(a, b) < 0; });
    }
    // Relinks the siblings in sorted order. The parent is unchanged, so no counters change.
    TDCTreeNode* prev = nullptr;
    for (TDCTreeNode* c : children) {
      c->prev_ = prev;
      c->next_ = nullptr;
      if (prev != nullptr) prev->next_ = c;
      prev = c;
    }
    parent->firstChild_ = children.front();
    parent->lastChild_ = children.back();
  }
  // Caches are invalidated even when there is nothing to reorder.
  InvalidateIndexCaches();
  if (updateCount_ == 0) {
    LayoutChanged();
    InvalidateAll();
  }
}

void TDCTreeCore::SortAll(TDCTreeNode* node) {
  SortChildren(node, {}, 0);
  for (TDCTreeNode* c = node->firstChild_; c != nullptr; c = c->next_) {
    // Descends only into nodes flagged hasChildren_.
    if (c->hasChildren_) SortAll(c);
  }
}

// ---------------------------------------------------------------------------------------------
// Check states

void TDCTreeCore::SetRadioChecked(TDCTreeNode* node) {
  TDCTreeNode* parent = node->parent_;
  TDCTreeNode* previous = parent->checkedRadio_;
  parent->checkedRadio_ = node;
  // Keeps one checked radio per parent by unchecking the one before.
  if (previous != nullptr && previous != node) previous->SetState(cbUnchecked);
}

void TDCTreeCore::StateChanged(TDCTreeNode* node, TCheckBoxState value) {
  // OnStateChanging sees the requested value before it is validated.
  if (OnStateChanging) OnStateChanging(*this, node, value);
  if (value > cbGrayed) throw ControlError::InvalidValue();
  if (value == node->state_) return;
  if (node->nodeType_ == ntRadioButton) {
    // A radio button can never be grayed; the request is ignored.
    if (value == cbGrayed) return;
    if (value == cbChecked && node->parent_ != nullptr) {
      TDCTreeNode* previous = node->parent_->checkedRadio_;
      if (previous != nullptr && previous != node) previous->SetState(cbUnchecked);
    }
  }
  node->state_ = value;
  if (node->parent_ != nullptr) {
    if (node->nodeType_ == ntRadioButton && value == cbChecked) {
      node->parent_->checkedRadio_ = node;
    } else if (node->parent_->checkedRadio_ == node) {
      node->parent_->checkedRadio_ = nullptr;
    }
  }
  if (autoCheck_ && node->parent_ != nullptr) {
    // One walk at the outermost change gives every descendant the state, each child's own
    // descendants before the child.
    if (propagatingUp_ == 0 && propagatingDown_ == 0) {
      // While this counter is set, each child's SetState neither starts its own walk nor
      // recomputes its parent. Its parent is recomputed once, below.
      ++propagatingDown_;
      struct Down {
        static void Apply(TDCTreeNode* n, TCheckBoxState v) {
          for (TDCTreeNode* c = n->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            Apply(c, v);
            c->SetState(v);
          }
        }
      };
      try {
        Down::Apply(node, value);
      } catch (...) {
        // The counter is restored before rethrowing, so a failing handler does not lock
        // propagation.
        --propagatingDown_;
        throw;
      }
      --propagatingDown_;
    }
    // Recomputing the parent calls its SetState, which repeats this step for the next ancestor and
    // so climbs the chain.
    if (propagatingDown_ == 0 && node->Parent() != nullptr) {
      ++propagatingUp_;
      try {
        RecomputeParentState(node->Parent());
      } catch (...) {
        --propagatingUp_;
        throw;
      }
      --propagatingUp_;
    }
  }
  node->Invalidate(TreeNodePart::CheckBox);
  if (OnStateChanged) OnStateChanged(*this, node);
}

// Only check-box children count. For example, checked and unchecked together make the parent
// grayed, while all checked make it checked.
void TDCTreeCore::RecomputeParentState(TDCTreeNode* parent) {
  bool any = false;
  bool mixed = false;
  TCheckBoxState common = cbUnchecked;
  for (TDCTreeNode* c = parent->firstChild_; c != nullptr; c = c->next_) {
    if (c->nodeType_ != ntCheckBox) continue;
    if (!any) {
      common = c->state_;
      any = true;
    } else if (c->state_ != common) {
      mixed = true;
    }
  }
  // With no check-box children the parent keeps its state.
  if (!any) return;
  parent->SetState(mixed ? cbGrayed : common);
}

// ---------------------------------------------------------------------------------------------
// Selection

TDCTreeNode* TDCTreeCore::Selected() const {
  // During an update the pending selection is reported as the selected node.
  return (updateCount_ > 0 && selectionDeferred_) ? deferredSelection_ : selected_;
}

void TDCTreeCore::SelectRaw(TDCTreeNode* node, bool value) {
  // Keeps node->selected_ and selection_ in step without raising any event. Deselecting the anchor
  // clears it.
  if (node->selected_ == value) return;
  node->selected_ = value;
  if (value) {
    selection_.push_back(node);
  } else {
    selection_.erase(std::remove(selection_.begin(), selection_.end(), node), selection_.end());
    if (anchor_ == node) anchor_ = nullptr;
  }
  node->Invalidate(TreeNodePart::Row);
}

void TDCTreeCore::SelectionChanged() {
  // While held, only the need to report is remembered. SetSelected reports once when the hold
  // ends.
  if (selectionHold_ > 0) {
    selectionPending_ = true;
    return;
  }
  if (destroying_) return;
  if (changeDelay_ == 0) {
    if (OnSelectionChanged) OnSelectionChanged(*this, selected_);
  } else {
    // The handler runs when the timer elapses, with selected_ as it is at that time.
    StartTimer(TreeTimer::SelectionChange, changeDelay_);
  }
}

void TDCTreeCore::NodeSelectedChanged(TDCTreeNode* node, bool value) {
  // Under the sibling rule, selecting a node outside the first selected node's parent becomes a
  // deselect request, which does nothing for an unselected node.
  if (value && multiSelect_ && selectOnlySiblings_ && !selection_.empty() &&
      selection_.front()->parent_ != node->parent_) {
    value = false;
  }
  if (value == node->selected_) return;
  if (value && !multiSelect_) {
    // A single-selection tree holds one selected node: the focused one.
    SetSelected(node);
    return;
  }
  SelectRaw(node, value);
  SelectionChanged();
}

void TDCTreeCore::SetSelected(TDCTreeNode* node) {
  // A node from another tree raises.
  if (node != nullptr && &node->owner_ != items_.get()) throw ControlError::InvalidNode();
  // Reselecting the current node only restores its mark, without calling OnChanging or OnChange.
  if (node == selected_) {
    if (node != nullptr && !node->selected_) {
      SelectRaw(node, true);
      SelectionChanged();
    }
    return;
  }
  bool allow = true;
  // OnChanging can veto the change before anything is touched.
  if (OnChanging) OnChanging(*this, node, allow);
  if (!allow) return;
  // The hold gathers every SelectRaw below into a single SelectionChanged.
  ++selectionHold_;
  try {
    for (TDCTreeNode* n : std::vector<TDCTreeNode*>(selection_)) {
      if (n != node) {
        SelectRaw(n, false);
        selectionPending_ = true;
      }
    }
    TDCTreeNode* old = selected_;
    selected_ = node;
    if (old != nullptr) old->Invalidate(TreeNodePart::Row);
    if (node != nullptr) {
      MakeNodeVisible(node);
      if (!node->selected_) {
        SelectRaw(node, true);
        selectionPending_ = true;
      }
      // The new node becomes the anchor.
      anchor_ = node;
    }
    EndEditing(false);
  } catch (...) {
    --selectionHold_;
    throw;
  }
  --selectionHold_;
  if (selectionPending_ && selectionHold_ == 0) {
    selectionPending_ = false;
    SelectionChanged();
  }
  // OnChange fires after every allowed change, including a change to null.
  if (OnChange) OnChange(*this, node);
}

void TDCTreeCore::SetDropTarget(TDCTreeNode* node) {
  if (node == dropTarget_) return;
  // Both the old and the new target rows are repainted.
  if (dropTarget_ != nullptr) dropTarget_->Invalidate(TreeNodePart::Row);
  dropTarget_ = node;
  if (node != nullptr) node->Invalidate(TreeNodePart::Row);
}

// ---------------------------------------------------------------------------------------------
// Expanding, collapsing, visibility

void TDCTreeCore::ExpandNode(TDCTreeNode* node, bool recurse) {
  if (!node->hasChildren_) return;
  // OnExpanding can veto only this node. With recurse, descendants are still expanded.
  bool expandIt = !node->expanded_;
  if (expandIt && OnExpanding) OnExpanding(*this, node, expandIt);
  if (!expandIt && !recurse) return;
  InvalidateIndexCaches();
  EndEditing(false);
  // PrepareChildren runs before the firstChild_ test below, so a node with no children stays
  // collapsed.
  PrepareChildren(node);
  bool expandedNow = false;
  if (expandIt && node->firstChild_ != nullptr) {
    node->expanded_ = true;
    expandedNow = true;
  }
  if (recurse) ExpandDescendants(node);
  // Recounted after the descendants, so the count includes their newly shown rows.
  RecountVisible(node);
  if (updateCount_ == 0 && node->IsVisible()) {
    LayoutChanged();
    InvalidateFrom(node);
  }
  if (expandedNow && OnExpanded) OnExpanded(*this, node);
}

void TDCTreeCore::ExpandDescendants(TDCTreeNode* node) {
  for (TDCTreeNode* c = node->firstChild_; c != nullptr; c = c->next_) {
    bool expandedNow = false;
    if (c->hasChildren_ && !c->expanded_) {
      bool allow = true;
      if (OnExpanding) OnExpanding(*this, c, allow);
      if (allow) {
        PrepareChildren(c);
        c->expanded_ = true;
        expandedNow = true;
      }
    }
    // Recursion comes before RecountVisible, so each child sums grandchildren that are already
    // updated.
    ExpandDescendants(c);
    RecountVisible(c);
    if (expandedNow && OnExpanded) OnExpanded(*this, c);
  }
}

void TDCTreeCore::CollapseNode(TDCTreeNode* node, bool recurse) {
  if (!node->hasChildren_) return;
  bool collapseIt = node->expanded_;
  // OnCollapsing can veto only this node. With recurse, descendants are still collapsed.
  if (collapseIt && OnCollapsing) OnCollapsing(*this, node, collapseIt);
  if (!collapseIt && !recurse) return;
  InvalidateIndexCaches();
  EndEditing(false);
  if (collapseIt) node->expanded_ = false;
  if (recurse) CollapseDescendants(node);
  RecountVisible(node);
  // The rows that went out of sight hand the top row and the selection to their ancestor.
  auto visibleAncestor = [](TDCTreeNode* n) {
    while (n != nullptr && !n->IsVisible()) n = n->Parent();
    return n;
  };
  // For example, a selected grandchild of a collapsed node passes the top row or the selection to
  // the nearest ancestor still visible.
  if (topNode_ != nullptr && !topNode_->IsVisible()) {
    topNode_ = visibleAncestor(topNode_);
    topIndex_ = -1;
  }
  if (selected_ != nullptr && !selected_->IsVisible()) SetSelected(visibleAncestor(selected_));
  if (updateCount_ == 0 && node->IsVisible()) {
    LayoutChanged();
    InvalidateFrom(node);
  }
  if (collapseIt && OnCollapsed) OnCollapsed(*this, node);
}

void TDCTreeCore::CollapseDescendants(TDCTreeNode* node) {
  for (TDCTreeNode* c = node->firstChild_; c != nullptr; c = c->next_) {
    bool collapsedNow = false;
    if (c->expanded_) {
      bool allow = true;
      if (OnCollapsing) OnCollapsing(*this, c, allow);
      if (allow) {
        c->expanded_ = false;
        collapsedNow = true;
      }
    }
    CollapseDescendants(c);
    RecountVisible(c);
    if (collapsedNow && OnCollapsed) OnCollapsed(*this, c);
  }
}

void TDCTreeCore::MakeNodeVisible(TDCTreeNode* node) {
  if (node == nullptr) return;
  // During an update only the last request is kept, and EndUpdateDone runs it.
  if (updateCount_ > 0) {
    pendingMakeVisible_ = node;
    return;
  }
  for (TDCTreeNode* a = node->Parent(); a != nullptr; a = a->Parent()) {
    if (!a->expanded_) a->Expand(false);
  }
  ScrollIntoView(node);
}

void TDCTreeCore::SetTopItem(TDCTreeNode* node) {
  // A visible node is scrolled to. Otherwise the node is stored and its index computed on demand.
  if (node != nullptr && node->IsVisible()) {
    ScrollToRow(RowIndex(node));
    return;
  }
  topNode_ = node;
  topIndex_ = -1;
}

int TDCTreeCore::RowIndex(const TDCTreeNode* node) const {
  if (node == nullptr || !node->IsVisible()) return -1;
  int index = 0;
  // Adds the rows of every earlier sibling (1 + its visibleCount_) and 1 for each ancestor's own
  // row. For example, with A expanded over 2 rows and B's first child C, C gets 3 + 1 = 4.
  for (const TDCTreeNode* x = node; x != root_.get(); x = x->parent_) {
    for (const TDCTreeNode* s = x->prev_; s != nullptr; s = s->prev_) index += 1 + s->visibleCount_;
    if (x != node) index += 1;
  }
  return index;
}

int TDCTreeCore::TopIndex() const {
  // Computed lazily and cached until InvalidateIndexCaches.
  if (topIndex_ < 0) topIndex_ = RowIndex(topNode_);
  return topIndex_;
}

// ---------------------------------------------------------------------------------------------
// Timers

int TDCTreeCore::TimerInterval(TreeTimer id) const {
  const auto found = timers_.find(id);
  // -1 means the timer is not running.
  return found == timers_.end() ? -1 : found->second;
}

void TDCTreeCore::StartTimer(TreeTimer id, int ms) {
  // Starting a running timer replaces its interval.
  timers_[id] = ms;
  TimerStarted(id, ms);
}

void TDCTreeCore::StopTimer(TreeTimer id) {
  if (timers_.erase(id) != 0) TimerStopped(id);
}

void TDCTreeCore::FireTimer(TreeTimer id) {
  // Elapses only while TimerArmed allows it.
  if (!TimerArmed(id)) return;
  TimerElapsed(id);
}

void TDCTreeCore::TimerElapsed(TreeTimer id) {
  if (id == TreeTimer::SelectionChange) {
    // Stopped before the handler, so each started delay reports the selection once.
    StopTimer(id);
    if (OnSelectionChanged) OnSelectionChanged(*this, selected_);
  } else {
    StopTimer(id);
  }
}

}  // namespace tolvaren
