// Row layout, hit tests, scrolling and the keyboard of the tree view: the parts of the view
// that need no window.
#include <algorithm>
#include <chrono>

#include <QFontMetrics>
#include <Qt>

#include "controls/ControlError.h"
#include "controls/images/ImageList.h"
#include "controls/tree/TreeCanvas.h"
#include "controls/tree/TreeCore.h"

namespace tolvaren {

namespace {

// m + 2 for an even measure, m + 3 for an odd one.
int RoundMeasure(int m) {
  // Example: a font height of 13 gives 13 + 2 = 15 in NodeHeight, which is odd, so the result is
  // 18.
  return ((m + 1) | 1) + 1;
}

bool StartsWithFolded(const QString& text, const QString& prefix) {
  // An empty prefix always matches; a text shorter than the prefix never does.
  if (text.size() < prefix.size()) return false;
  for (qsizetype i = 0; i < prefix.size(); ++i) {
    // Compares UTF-16 code units. Only ASCII a-z are folded to upper case, so other letters must
    // match exactly.
    char16_t a = text[i].unicode(), b = prefix[i].unicode();
    if (a >= 'a' && a <= 'z') a = char16_t(a - 32);
    if (b >= 'a' && b <= 'z') b = char16_t(b - 32);
    if (a != b) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Properties

void TDCTreeCore::SetIndent(int value) {
  // Negative indents throw; zero is allowed and puts the button and check columns at the same x.
  if (value < 0) throw ControlError::InvalidValue();
  if (value == indent_) return;
  indent_ = value;
  // The indent moves every column, so the cached widest row and the scroll limits must be
  // recomputed.
  LayoutChanged();
  InvalidateAll();
}

void TDCTreeCore::SetShowButtons(bool value) {
  // Buttons and lines only change what is drawn, not any column position, so no layout pass is
  // needed.
  showButtons_ = value;
  InvalidateAll();
}

void TDCTreeCore::SetShowLines(bool value) {
  showLines_ = value;
  InvalidateAll();
}

void TDCTreeCore::SetShowRoot(bool value) {
  if (value == showRoot_) return;
  showRoot_ = value;
  // Showing the root adds one indent column to every row, so widths and the horizontal limit
  // change.
  LayoutChanged();
  InvalidateAll();
}

void TDCTreeCore::SetRowSelect(bool value) {
  rowSelect_ = value;
  // With row select on, RowLayout stretches textRight to the client width, which changes where
  // hits fall.
  LayoutChanged();
  InvalidateAll();
}

void TDCTreeCore::SetRowSelectType(TRowSelectType value) {
  rowSelectType_ = value;
  InvalidateAll();
}

void TDCTreeCore::SetImages(TImageList* images) {
  images_ = images;
  // GetNext walks depth-first, so every node's cached height is cleared: the image height is part
  // of each row's minimum height.
  for (TDCTreeNode* n = root_->firstChild_; n != nullptr; n = n->GetNext()) n->metrics_ = {};
  LayoutChanged();
  InvalidateAll();
}

void TDCTreeCore::SetStateImages(TImageList* images) {
  stateImages_ = images;
  // The state image column adds width to rows whose state index is in range.
  LayoutChanged();
  InvalidateAll();
}

void TDCTreeCore::SetClientSize(QSize size) {
  if (size == clientSize_) return;
  // The top-row limit and the horizontal limit both depend on the client size.
  clientSize_ = size;
  LayoutChanged();
}

// ---------------------------------------------------------------------------------------------
// Measuring

int TDCTreeCore::TextHeight(const TDCFont& font) {
  return TDCTextMetrics::FontHeight(font);
}

int TDCTreeCore::TextWidth(const TDCFont& font, const QString& text) {
  // Two pixels are added to the measured advance; NodeTextWidth then rounds the sum again.
  return QFontMetrics(font.ToQFont()).horizontalAdvance(text) + 2;
}

QSize TDCTreeCore::CheckBoxSize() const {
  return TDCTextMetrics::CheckBoxSize();
}

int TDCTreeCore::NodeHeight(TDCTreeNode* node) {
  TDCNodeMetrics& m = node->metrics_;
  if (!m.heightValid) {
    // An editor measure, when present, replaces the font-based height; the result is cached until
    // metrics_ is cleared.
    const std::optional<int> measured = EditorMeasure(node, 0);
    int height = RoundMeasure(measured ? *measured : TextHeight(node->FontInUse()) + 2);
    // The image height is rounded up to even: 15 becomes 16, 16 stays 16. The row is never shorter
    // than 4 pixels.
    if (images_ != nullptr) height = std::max(height, (images_->Height() + 1) & ~1);
    m.height = std::max(height, 4);
    m.heightValid = true;
  }
  return m.height;
}

int TDCTreeCore::NodeTextWidth(TDCTreeNode* node) {
  TDCNodeMetrics& m = node->metrics_;
  if (!m.widthValid) {
    const std::optional<int> measured = EditorMeasure(node, 1);
    // Example: a text advance of 40 plus 2 gives 42, which is even, so the cached width is 44.
    m.textWidth = RoundMeasure(measured ? *measured : TextWidth(node->FontInUse(), node->text_));
    m.widthValid = true;
  }
  return m.textWidth;
}

TDCRowLayout TDCTreeCore::RowLayout(TDCTreeNode* node, int top) {
  TDCRowLayout row;
  row.top = top;
  row.height = NodeHeight(node);
  const int level = node->Level();
  // Example: with showRoot_ off, a level-2 node gets one indent column before its button; level-1
  // and level-0 nodes get none.
  const int columns = level == 0 ? 0 : (showRoot_ ? level : level - 1);
  row.indentLeft = -horzOffset_;
  row.buttonLeft = row.indentLeft + columns * indent_;
  // A top-level node without showRoot_ has no button column, so its check column starts where its
  // button column would.
  row.checkLeft = row.buttonLeft + ((level == 0 && !showRoot_) ? 0 : indent_);
  const bool check = checkBoxesType_ != ctNone && node->nodeType_ != ntNone;
  // The check box column appears only when the tree has check boxes and this node has a type; it
  // is the box width plus 4 pixels.
  row.stateLeft = row.checkLeft + (check ? CheckBoxSize().width() + 4 : 0);
  // The state column is taken only for an index inside the state image list; other indexes add no
  // width.
  const bool state = stateImages_ != nullptr && node->stateIndex_ >= 0 &&
                     node->stateIndex_ < stateImages_->Count();
  row.imageLeft = row.stateLeft + (state ? stateImages_->Width() : 0);
  row.textLeft = row.imageLeft + (images_ != nullptr ? images_->Width() + 3 : 0);
  row.textRight = row.textLeft + NodeTextWidth(node);
  // Row select widens the label part to at least the client width, so a click to the right of a
  // short text still lands on the label.
  if (rowSelect_) row.textRight = std::max(row.textRight, clientSize_.width());
  return row;
}

QRect TDCTreeCore::CheckBoxRect(const TDCRowLayout& row) const {
  const QSize box = CheckBoxSize();
  const QRect part = row.CheckPart();
  // Integer halving centres the box, so an odd leftover puts the extra pixel on the right or
  // bottom.
  return QRect(part.x() + (part.width() - box.width()) / 2,
               part.y() + (part.height() - box.height()) / 2, box.width(), box.height());
}

std::optional<int> TDCTreeCore::RowTop(TDCTreeNode* node) {
  // Null, hidden, or no top row yields no position, as does any row above the first shown row.
  if (node == nullptr || topNode_ == nullptr || !node->IsVisible()) return std::nullopt;
  if (RowIndex(node) < TopIndex()) return std::nullopt;
  // Rows past the bottom answer a value at or below the client's bottom edge.
  int y = 0;
  // Sums the heights of the rows from the top row down to the node. Once the sum reaches the
  // client height the walk stops, so a far-off row costs only one screen of steps.
  for (TDCTreeNode* n = topNode_; n != nullptr && n != node; n = n->GetNextVisible()) {
    y += NodeHeight(n);
    if (y >= clientSize_.height() && clientSize_.height() > 0)
      return std::max(y, clientSize_.height());
  }
  // The top row itself gives 0.
  return y;
}

TDCHitInfo TDCTreeCore::GetHitTestInfoAt(int x, int y) {
  TDCHitInfo info;
  const int width = clientSize_.width(), height = clientSize_.height();
  // Outside points get only direction flags, combined for corners, and no node.
  if (x < 0 || y < 0 || x >= width || y >= height) {
    if (y < 0) info.flags |= htAbove;
    if (y >= height) info.flags |= htBelow;
    if (x < 0) info.flags |= htToLeft;
    if (x >= width) info.flags |= htToRight;
    return info;
  }
  int top = 0;
  // Walks the shown rows from the top until the point's row is found or the client bottom is
  // passed.
  for (TDCTreeNode* n = topNode_; n != nullptr && top < height; n = n->GetNextVisible()) {
    const int rowHeight = NodeHeight(n);
    if (y < top + rowHeight) {
      const TDCRowLayout row = RowLayout(n, top);
      info.node = n;
      if (x < row.buttonLeft) {
        info.flags = htOnIndent;
      } else if (x < row.checkLeft) {
        // The button band counts as a button only for nodes that have children; otherwise it is
        // indent.
        info.flags = n->hasChildren_ ? htOnButton : htOnIndent;
      } else if (x < row.stateLeft) {
        // Inside the check column only the centred box hits; the margin around it gives flags 0
        // while still naming the node.
        info.flags = CheckBoxRect(row).contains(x, y) ? htOnCheckBox : 0;
      } else if (x < row.imageLeft) {
        info.flags = htOnStateIcon | htOnItem;
      } else if (x < row.textLeft) {
        info.flags = htOnIcon | htOnItem;
      } else if (x < row.textRight) {
        info.flags = htOnLabel | htOnItem;
      } else {
        info.flags = htOnRight | htOnItem;
      }
      return info;
    }
    top += rowHeight;
  }
  // Below the last row the result names no node.
  info.flags = htNowhere;
  return info;
}

int TDCTreeCore::WidestRow() {
  if (widest_ < 0) {
    // textRight is measured with no scroll offset and no row-select stretch, so the cache holds
    // each row's true right edge; both fields are restored after the walk.
    const int saved = horzOffset_;
    const bool savedRowSelect = rowSelect_;
    horzOffset_ = 0;
    rowSelect_ = false;
    widest_ = 0;
    // Only visible rows count. The result stays cached until LayoutChanged or NodeMeasureChanged
    // sets widest_ to -1.
    for (TDCTreeNode* n = root_->firstChild_; n != nullptr; n = n->GetNextVisible()) {
      widest_ = std::max(widest_, RowLayout(n, 0).textRight);
    }
    horzOffset_ = saved;
    rowSelect_ = savedRowSelect;
  }
  return widest_;
}

// ---------------------------------------------------------------------------------------------
// Scrolling

int TDCTreeCore::RowCount() const {
  return root_->visibleCount_;
}

int TDCTreeCore::PageRows() {
  int rows = 0, y = 0;
  // Counts only the rows that fit wholly below the top row; a partly shown last row is not
  // counted, but the answer is at least 1.
  for (TDCTreeNode* n = topNode_; n != nullptr; n = n->GetNextVisible()) {
    y += NodeHeight(n);
    if (y > clientSize_.height()) break;
    ++rows;
  }
  return std::max(rows, 1);
}

int TDCTreeCore::MaxTopIndex() {
  const int rows = RowCount();
  if (rows == 0) return 0;
  // With no client height the last row may become the top row.
  if (clientSize_.height() <= 0) return rows - 1;
  int fitting = 0, y = 0;
  // Counts the rows that fit wholly from the bottom up. Example: 10 rows with the last 4 fitting
  // gives a largest top index of 6, so the last row sits at the bottom edge.
  for (TDCTreeNode* n = items_->GetLastVisibleNode(); n != nullptr; n = n->GetPrevVisible()) {
    y += NodeHeight(n);
    if (y > clientSize_.height()) break;
    ++fitting;
  }
  return rows - std::max(fitting, 1);
}

void TDCTreeCore::ScrollToRow(int index) {
  if (RowCount() == 0) return;
  // The clamp keeps the top row from leaving blank space below the last row.
  index = std::clamp(index, 0, MaxTopIndex());
  const int old = TopIndex();
  // A missing top node forces the assignment even when the index is unchanged.
  if (index == old && topNode_ != nullptr) return;
  // An open editor is ended before the rows under it move.
  EndEditing(false);
  topNode_ = items_->GetVisibleNode(index);
  topIndex_ = index;
  // Scrolled gets the change in rows; SetHorzOffset passes pixels in the second argument.
  Scrolled(index - old, 0);
  ScrollBarsChanged();
}

void TDCTreeCore::ScrollRows(int delta) {
  if (delta != 0) ScrollToRow(TopIndex() + delta);
}

int TDCTreeCore::MaxHorzOffset() {
  return std::max(0, WidestRow() - clientSize_.width());
}

void TDCTreeCore::SetHorzOffset(int offset) {
  // The largest offset is the widest row minus the client width, or 0 when every row fits.
  offset = std::clamp(offset, 0, MaxHorzOffset());
  if (offset == horzOffset_) return;
  EndEditing(false);
  const int delta = offset - horzOffset_;
  horzOffset_ = offset;
  Scrolled(0, delta);
  ScrollBarsChanged();
}

void TDCTreeCore::ScrollIntoView(TDCTreeNode* node) {
  // Nothing scrolls during an update batch or while the client has no height.
  if (node == nullptr || clientSize_.height() <= 0 || updateCount_ > 0) return;
  const int index = RowIndex(node);
  if (index < 0) return;
  // A node above the top row becomes the new top row.
  if (topNode_ == nullptr || index < TopIndex()) {
    ScrollToRow(index);
    return;
  }
  const std::optional<int> top = RowTop(node);
  // A row already shown in full needs no scroll.
  if (top && *top + NodeHeight(node) <= clientSize_.height()) return;
  // The node becomes the last row that fits.
  int y = NodeHeight(node);
  int first = index;
  // Example: client 100, node height 20, rows above 30 and 40: the sum goes 20, 50, 90, then 110
  // stops, so the top row is two rows above the node.
  for (TDCTreeNode* n = node->GetPrevVisible(); n != nullptr; n = n->GetPrevVisible()) {
    y += NodeHeight(n);
    if (y > clientSize_.height()) break;
    --first;
  }
  ScrollToRow(first);
}

void TDCTreeCore::LayoutChanged() {
  // The widest-row cache is dropped even during an update, so WidestRow remeasures when it is next
  // asked.
  widest_ = -1;
  if (updateCount_ > 0 || destroying_) return;
  // If the top row was collapsed away or removed, the view restarts at the first top-level node.
  if (topNode_ == nullptr || !topNode_->IsVisible()) {
    topNode_ = root_->firstChild_;
    topIndex_ = -1;
  }
  // Rows removed near the end could leave blank space at the bottom; the top row is pulled back to
  // the largest allowed index.
  if (topNode_ != nullptr && TopIndex() > MaxTopIndex()) {
    topIndex_ = MaxTopIndex();
    topNode_ = items_->GetVisibleNode(topIndex_);
  }
  horzOffset_ = std::clamp(horzOffset_, 0, MaxHorzOffset());
  ScrollBarsChanged();
}

void TDCTreeCore::NodeMeasureChanged(TDCTreeNode* node) {
  widest_ = -1;
  // Only a visible node's size change affects the scroll bars; hidden nodes just lose the cached
  // widest row.
  if (updateCount_ == 0 && !destroying_ && node->IsVisible()) ScrollBarsChanged();
}

void TDCTreeCore::FullExpand() {
  // Expands every top-level node with recursion, so the whole tree opens.
  for (TDCTreeNode* n = root_->firstChild_; n != nullptr; n = n->next_) n->Expand(true);
}

void TDCTreeCore::FullCollapse() {
  for (TDCTreeNode* n = root_->firstChild_; n != nullptr; n = n->next_) n->Collapse(true);
}

void TDCTreeCore::Wheel(int delta, int linesPerNotch) {
  wheelDelta_ += delta;
  // Partial wheel deltas add up: two deltas of 60 make one notch. Division truncates toward zero,
  // so -130 gives -1 notch and keeps -10.
  const int notches = wheelDelta_ / 120;
  wheelDelta_ -= notches * 120;
  // A positive delta scrolls toward the top.
  if (notches != 0) ScrollRows(-notches * linesPerNotch);
}

// ---------------------------------------------------------------------------------------------
// Keyboard

void TDCTreeCore::SelectRange(TDCTreeNode* node) {
  if (node == nullptr) return;
  // Without an anchor, the focused node anchors the range; with neither, the range is the node
  // alone.
  TDCTreeNode* anchor = anchor_ != nullptr ? anchor_ : (selected_ != nullptr ? selected_ : node);
  int from = RowIndex(anchor), to = RowIndex(node);
  if (from < 0 || to < 0) return;
  if (from > to) std::swap(from, to);
  // selectionHold_ makes the SelectRaw calls below report as one SelectionChanged at the end, and
  // only when no outer hold is active.
  ++selectionHold_;
  // Iterates over a copy because SelectRaw changes selection_; nodes outside the row range are
  // deselected.
  for (TDCTreeNode* n : std::vector<TDCTreeNode*>(selection_)) {
    const int row = RowIndex(n);
    if (row < from || row > to) {
      SelectRaw(n, false);
      selectionPending_ = true;
    }
  }
  TDCTreeNode* n = items_->GetVisibleNode(from);
  for (int row = from; row <= to && n != nullptr; ++row, n = n->GetNextVisible()) {
    // With selectOnlySiblings_, rows whose parent differs from the anchor's parent are left out of
    // the range.
    if (!n->selected_ && !(selectOnlySiblings_ && n->parent_ != anchor->parent_)) {
      SelectRaw(n, true);
      selectionPending_ = true;
    }
  }
  TDCTreeNode* old = selected_;
  selected_ = node;
  // The anchor is kept so that later shift moves extend from the same row.
  anchor_ = anchor;
  if (old != nullptr) old->Invalidate(TreeNodePart::Row);
  node->Invalidate(TreeNodePart::Row);
  ScrollIntoView(node);
  --selectionHold_;
  if (selectionPending_ && selectionHold_ == 0) {
    selectionPending_ = false;
    SelectionChanged();
  }
}

bool TDCTreeCore::KeyDown(int key, bool ctrl, bool shift, bool keypad) {
  if (updateCount_ > 0) return false;
  // Ctrl keys move the view only and leave the selection unchanged; horizontal steps are 5 pixels.
  if (ctrl) {
    switch (key) {
      case Qt::Key_Up:
        ScrollRows(-1);
        return true;
      case Qt::Key_Down:
        ScrollRows(1);
        return true;
      case Qt::Key_PageUp:
        ScrollRows(-PageRows());
        return true;
      case Qt::Key_PageDown:
        ScrollRows(PageRows());
        return true;
      case Qt::Key_Left:
        SetHorzOffset(horzOffset_ - 5);
        return true;
      case Qt::Key_Right:
        SetHorzOffset(horzOffset_ + 5);
        return true;
      case Qt::Key_Home:
        SetHorzOffset(0);
        return true;
      case Qt::Key_End:
        SetHorzOffset(MaxHorzOffset());
        return true;
      case Qt::Key_Asterisk:
        // Only the keypad asterisk expands everything; the other asterisk is left to KeyChar.
        if (!keypad) return false;
        FullExpand();
        return true;
      default:
        return false;
    }
  }
  TDCTreeNode* current = selected_;
  // Without a focused node no move key applies.
  if (current == nullptr) return false;
  TDCTreeNode* target = nullptr;
  const int height = clientSize_.height();
  switch (key) {
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
      const bool down = key == Qt::Key_PageDown;
      // Counts the current row's height plus each row passed. The first row in the chosen
      // direction is always taken, so a page key moves at least one row even when rows are taller
      // than the client.
      int used = NodeHeight(current);
      for (TDCTreeNode* n = down ? current->GetNextVisible() : current->GetPrevVisible();
           n != nullptr; n = down ? n->GetNextVisible() : n->GetPrevVisible()) {
        used += NodeHeight(n);
        // Example: client 100, rows of 30: used goes 60, 90, then 120 stops, so the target is two
        // rows away.
        if (target != nullptr && used > height) break;
        target = n;
      }
      if (target == nullptr) target = current;
      break;
    }
    case Qt::Key_Home:
      target = items_->GetFirstNode();
      break;
    case Qt::Key_End:
      target = items_->GetLastVisibleNode();
      break;
    case Qt::Key_Up:
      target = current->GetPrevVisible();
      break;
    case Qt::Key_Down:
      target = current->GetNextVisible();
      break;
    case Qt::Key_Left:
      // Left collapses an open node with children; otherwise it moves to the parent, which is null
      // for a top-level node.
      if (current->expanded_ && current->firstChild_ != nullptr) {
        current->Collapse(false);
        return true;
      }
      target = current->Parent();
      break;
    case Qt::Key_Right:
      // Right on an open node goes to its first child. A closed node that has children is expanded
      // instead of moving.
      if (current->expanded_) {
        target = current->firstChild_;
      } else if (current->hasChildren_) {
        current->Expand(false);
        return true;
      }
      break;
    default:
      return false;
  }
  // A key with no target, such as Up on the first row, is still consumed.
  if (target == nullptr) return true;
  // Shift extends the selection only for vertical moves in a multi-select tree; Left and Right
  // always move the focus alone.
  const bool extends = shift && multiSelect_ && key != Qt::Key_Left && key != Qt::Key_Right;
  if (extends) {
    SelectRange(target);
  } else {
    SetSelected(target);
  }
  return true;
}

bool TDCTreeCore::KeyChar(char32_t ch) {
  // Characters are ignored while an editor is open, during an update, or with no focused node.
  if (editNode_ != nullptr || updateCount_ > 0 || selected_ == nullptr) return false;
  switch (ch) {
    case U'+':
      selected_->Expand(false);
      return true;
    case U'-':
      selected_->Collapse(false);
      return true;
    case U'*':
      selected_->Expand(true);
      return true;
    default:
      break;
  }
  // Space toggles the check of a node that has a type and then reports the click; for other nodes
  // space goes to type-ahead.
  if (ch == U' ' && selected_->nodeType_ != ntNone) {
    TDCTreeNode* node = selected_;
    node->ToggleState();
    if (OnCheckClick) OnCheckClick(*this, node);
    return true;
  }
  // Control characters and punctuation up to '-' are not searched.
  if (ch == U' ' || ch > U'-') return TypeAhead(ch);
  return false;
}

bool TDCTreeCore::TypeAhead(char32_t ch) {
  if (items_->Count() == 0) return false;
  // An injected clock, when set, replaces the steady clock.
  const std::int64_t now = clock_ ? clock_()
                                  : std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count();
  QString search = QString::fromUcs4(&ch, 1);
  // A key within 500 ms of the previous one extends the search text; a slower key starts a new
  // search.
  if (typedBefore_ && now - lastTypeAhead_ < 501) search = typeAhead_ + search;
  typedBefore_ = true;
  lastTypeAhead_ = now;
  // The search starts at the focused node itself, so it stays focused while its text still matches
  // the longer prefix.
  TDCTreeNode* start = selected_ != nullptr ? selected_ : items_->GetFirstNode();
  TDCTreeNode* found = nullptr;
  for (TDCTreeNode* n = start; n != nullptr && found == nullptr; n = n->GetNextVisible()) {
    if (StartsWithFolded(n->text_, search)) found = n;
  }
  // Wraps to the first node and stops at the starting node, so each visible node is tested at most
  // once.
  for (TDCTreeNode* n = items_->GetFirstNode(); n != nullptr && n != start && found == nullptr;
       n = n->GetNextVisible()) {
    if (StartsWithFolded(n->text_, search)) found = n;
  }
  // A miss still counts as a keypress for timing, but it neither stores the search text nor moves
  // the focus.
  if (found == nullptr) return true;
  typeAhead_ = search;
  SetSelected(found);
  return true;
}

}  // namespace tolvaren
