/*
 * Implements the tree view widget on a scroll area. Qt events on the viewport go to the core
 * through hit tests, KeyDown, KeyChar and Wheel, and the core's hooks (invalidation, scroll bars,
 * timers, node removal) come back here as viewport repaints and single-shot timers. Painting walks
 * the visible rows from TopItem, laying each out with RowLayout and drawing only the parts the
 * damaged region touches. In-place editors are cached per editor class and tracked by m_editing
 * and m_editor, which EndEdit clears before running its handlers. Drags carry the source tree's
 * address, resolved only against the set of live trees, and the tool tip follows the mouse through
 * TrackToolTip.
 */
#include "controls/tree/TreeView.h"

#include <algorithm>
#include <set>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWheelEvent>

#include "controls/ControlError.h"
#include "controls/Lines.h"
#include "controls/images/ImageList.h"

namespace tolvaren {

namespace {

// The trees of this process, so that a drag names its source tree safely.
std::set<const TDCCustomTreeView*>& LiveTrees() {
  // A function-local static, so the set exists before the first tree is built. The constructor
  // inserts each tree and the destructor erases it, so only the addresses of live trees are in it.
  static std::set<const TDCCustomTreeView*> trees;
  return trees;
}

}  // namespace

TDCCustomTreeView::TDCCustomTreeView(QWidget* parent) : QAbstractScrollArea(parent) {
  LiveTrees().insert(this);
  viewport()->setAcceptDrops(true);
  resize(121, 97);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  horizontalScrollBar()->setSingleStep(5);
  verticalScrollBar()->setSingleStep(1);
  // m_syncingBars is set while ScrollBarsChanged pushes the core's state into the bars, so those
  // setValue calls do not feed back into ScrollToRow or SetHorzOffset.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (!m_syncingBars) ScrollToRow(value);
  });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (!m_syncingBars) SetHorzOffset(value);
  });
  ApplyFrame();
  // The tree itself is the tip's host. The tip is parented to the viewport, so its tools are in
  // viewport coordinates, and its own mouse tracking is off because the tree drives it through
  // ShowNode.
  m_toolTip = std::make_unique<TDCTreeToolTip>(*this);
  m_toolTip->SetMouseTracking(false);
  m_toolTip->SetParent(viewport());
  m_canvas.SetLinePattern(TDCCanvas::kSolid);
}

TDCCustomTreeView::~TDCCustomTreeView() {
  // Erased first, so a drag still in flight no longer resolves to this tree. m_editing false makes
  // EndEdit a no-op. The tip and the timers go before DestroyNodes, so ForgetNode skips the tip
  // and no timer fires on a half-destroyed tree; editors go last.
  LiveTrees().erase(this);
  m_editing = false;
  m_editor = nullptr;
  m_toolTip.reset();
  m_timers.clear();
  DestroyNodes();
  m_editors.clear();
}

// ---------------------------------------------------------------------------------------------
// Properties

void TDCCustomTreeView::Repaint() {
  viewport()->update();
}

QColor TDCCustomTreeView::Resolve(TColor color) const {
  return ResolveColor(color, palette());
}

void TDCCustomTreeView::ApplyFrame() {
  // The border is the frame of the scroll area; the flat look is a plain line.
  if (m_borderStyle == bsNone) {
    setFrameStyle(QFrame::NoFrame);
  } else if (m_flatBorder) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
  } else {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  }
}

void TDCCustomTreeView::SetBorderStyle(TBorderStyle value) {
  m_borderStyle = value;
  ApplyFrame();
}

void TDCCustomTreeView::SetFlatBorder(bool value) {
  m_flatBorder = value;
  ApplyFrame();
}

// Turning hot tracking off repaints the hot node's text before clearing it, so its underline and
// colour go, and it restores the cursor that mouseMoveEvent set.
void TDCCustomTreeView::SetHotTrack(bool value) {
  m_hotTrack = value;
  if (!value) {
    if (HotNode() != nullptr) InvalidateNode(HotNode(), TreeNodePart::Text);
    SetHotNode(nullptr);
    viewport()->unsetCursor();
  }
}

void TDCCustomTreeView::SetToolTips(bool value) {
  // The tip window exists only while the tree is visible. A hidden tree just records the flag, and
  // showEvent creates the window later. The initial delay is set to zero.
  m_toolTips = value;
  if (value && isVisible()) {
    m_toolTip->CreateTipWindow();
    m_toolTip->SetInitialDelay(0);
  } else if (!value) {
    m_toolTip->DestroyTipWindow();
  }
}

void TDCCustomTreeView::SetDragExpandDelay(int value) {
  // Negative delays throw; zero is accepted.
  if (value < 0) throw ControlError::InvalidValue();
  m_dragExpandDelay = value;
}

void TDCCustomTreeView::SetImages(TImageList* images) {
  // The previous list's connections are dropped first, so only the current list notifies. Changed
  // passes the same list to the core again; destruction hands the core null instead of the dead
  // list.
  disconnect(m_imagesChanged);
  disconnect(m_imagesGone);
  if (images != nullptr) {
    m_imagesChanged =
        connect(images, &TImageList::Changed, this, [this] { TDCTreeCore::SetImages(Images()); });
    m_imagesGone =
        connect(images, &QObject::destroyed, this, [this] { TDCTreeCore::SetImages(nullptr); });
  }
  TDCTreeCore::SetImages(images);
}

void TDCCustomTreeView::SetStateImages(TImageList* images) {
  disconnect(m_stateChanged);
  disconnect(m_stateGone);
  if (images != nullptr) {
    m_stateChanged = connect(images, &TImageList::Changed, this,
                             [this] { TDCTreeCore::SetStateImages(StateImages()); });
    m_stateGone = connect(images, &QObject::destroyed, this,
                          [this] { TDCTreeCore::SetStateImages(nullptr); });
  }
  TDCTreeCore::SetStateImages(images);
}

bool TDCCustomTreeView::DrawnSelected(TDCTreeNode* node) const {
  // While a right-click highlight is shown, that node draws selected and the real selection does
  // not. Otherwise a node draws selected when it is selected or is the drop target. Example: with
  // A selected and B right-clicked, B draws selected and A does not until the button is released.
  if (m_rightHighlight != nullptr) {
    if (node == m_rightHighlight) return true;
    if (node == Selected()) return false;
  }
  return node->Selected() || node == DropTarget();
}

// ---------------------------------------------------------------------------------------------
// Core hooks

void TDCCustomTreeView::InvalidateNode(TDCTreeNode* node, TreeNodePart part) {
  // Nothing repaints during an update or for a hidden node. A row with no top, or one starting
  // below the viewport, is skipped. The full row width is repainted whatever part is named.
  if (Items().Updating() || !node->IsVisible()) return;
  const std::optional<int> top = RowTop(node);
  if (!top || *top >= viewport()->height()) return;
  viewport()->update(0, *top, viewport()->width(), NodeHeight(node));
}

void TDCCustomTreeView::InvalidateFrom(TDCTreeNode* node) {
  if (Items().Updating()) return;
  // Repaints from the node's row down to the viewport's bottom. With a null node, or a node whose
  // row has no top, the whole viewport is repainted.
  const std::optional<int> top = node != nullptr ? RowTop(node) : std::nullopt;
  const int y = top ? *top : 0;
  viewport()->update(0, y, viewport()->width(), viewport()->height() - y);
}

void TDCCustomTreeView::InvalidateAll() {
  if (!Items().Updating()) viewport()->update();
}

void TDCCustomTreeView::ScrollBarsChanged() {
  if (Items().Updating()) return;
  // While this flag is set, the valueChanged handlers from the constructor ignore these
  // programmatic changes. A negative TopIndex is shown as 0. The horizontal page is the viewport
  // width less one 5-pixel step, at least 1.
  m_syncingBars = true;
  QScrollBar* v = verticalScrollBar();
  v->setRange(0, MaxTopIndex());
  v->setPageStep(PageRows());
  v->setValue(std::max(0, TopIndex()));
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, MaxHorzOffset());
  h->setPageStep(std::max(1, viewport()->width() - 5));
  h->setValue(HorzOffset());
  m_syncingBars = false;
  viewport()->update();
}

void TDCCustomTreeView::Scrolled(int, int) {
  // After the core scrolls, the open editor moves to its node's new text rect, and the tip is
  // refreshed because another node may now be under the still mouse.
  viewport()->update();
  if (m_editing) PlaceEditor();
  UpdateToolTip();
}

std::optional<int> TDCCustomTreeView::EditorMeasure(TDCTreeNode* node, int mode) {
  // Picks the editor class the same way as EditorFor and PaintText: memo for multi-line nodes,
  // simple otherwise, and OnGetEditorClass may replace it or null it. Only a class that draws text
  // measures; otherwise the result is empty.
  const TDCEditorClass* editorClass =
      TDCTreeCore::MultiLineNodes() ? &TDCTreeMemoEditorClass() : &TDCTreeSimpleEditorClass();
  if (OnGetEditorClass) OnGetEditorClass(*this, node, editorClass);
  if (editorClass == nullptr || !editorClass->drawsText) return std::nullopt;
  TDCTreeEditor* editor = EditorFor(node);
  return editor != nullptr ? editor->MeasureText(node->Text(), mode, node->FontInUse().ToQFont())
                           : std::nullopt;
}

void TDCCustomTreeView::ForgetNode(TDCTreeNode* node) {
  // Clears every pointer this view keeps to a node that is going away. When m_endingNode becomes
  // null here, EndEdit knows a handler freed the node and does not write its text.
  if (m_toolTip) m_toolTip->Forget(node);
  if (m_rightHighlight == node) m_rightHighlight = nullptr;
  if (m_selectedBeforePress == node) m_selectedBeforePress = nullptr;
  if (m_endingNode == node) m_endingNode = nullptr;
  if (m_dragExpandNode == node) m_dragExpandNode = nullptr;
}

QTimer& TDCCustomTreeView::Timer(TreeTimer id) {
  // Timers are created on first use, one per id, and are single-shot; each timeout calls FireTimer
  // with its id.
  std::unique_ptr<QTimer>& timer = m_timers[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    connect(timer.get(), &QTimer::timeout, this, [this, id] { FireTimer(id); });
  }
  return *timer;
}

void TDCCustomTreeView::TimerStarted(TreeTimer id, int ms) {
  // A negative interval starts the timer at 0.
  Timer(id).start(std::max(ms, 0));
}

void TDCCustomTreeView::TimerStopped(TreeTimer id) {
  const auto found = m_timers.find(id);
  if (found != m_timers.end()) found->second->stop();
}

void TDCCustomTreeView::TimerElapsed(TreeTimer id) {
  switch (id) {
    // The delayed edit armed by a second click on the selected node's label in mouseReleaseEvent.
    case TreeTimer::EditStart:
      StopTimer(id);
      EditText(Selected());
      break;
    // Runs while the rubber band's pointer is outside the viewport. Each tick scrolls one row
    // vertically and 5 pixels horizontally, then reapplies the band. The next tick comes sooner
    // the farther out the pointer is: 30 pixels out gives 70 ms, and 99 or more gives 1 ms. Once
    // the pointer is back inside, distance stays 0 and the chain stops.
    case TreeTimer::AutoScroll: {
      StopTimer(id);
      if (!m_rubberBand) break;
      const QRect client = viewport()->rect();
      int distance = 0;
      if (m_bandPointer.y() < 0) {
        ScrollRows(-1);
        distance = std::max(distance, -m_bandPointer.y());
      } else if (m_bandPointer.y() >= client.height()) {
        ScrollRows(1);
        distance = std::max(distance, m_bandPointer.y() - client.height() + 1);
      }
      if (m_bandPointer.x() < 0) {
        SetHorzOffset(HorzOffset() - 5);
        distance = std::max(distance, -m_bandPointer.x());
      } else if (m_bandPointer.x() >= client.width()) {
        SetHorzOffset(HorzOffset() + 5);
        distance = std::max(distance, m_bandPointer.x() - client.width() + 1);
      }
      if (distance > 0) {
        UpdateRubberBand(m_bandPointer);
        StartTimer(id, std::max(1, 100 - distance));
      }
      break;
    }
    case TreeTimer::DragExpand:
      // Expands only if the node the timer was armed for is still the drop target. DragOver clears
      // m_dragExpandNode and stops the timer whenever the target changes.
      StopTimer(id);
      if (m_dragExpandNode != nullptr && m_dragExpandNode == DropTarget()) {
        m_dragExpandNode->Expand(false);
      }
      break;
    default:
      TDCTreeCore::TimerElapsed(id);
      break;
  }
}

void TDCCustomTreeView::UpdateToolTip() {
  // For changes under a still mouse, such as scrolling, repainting or the end of an edit. The
  // global cursor is mapped into viewport coordinates and tracked as if the mouse had moved there.
  if (!m_toolTips || !m_toolTip || !isVisible()) return;
  const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
  TrackToolTip(pos);
}

void TDCCustomTreeView::TrackToolTip(const QPoint& pos) {
  // Does nothing without a tip window, as when the tree is hidden or creation failed. A node is
  // passed only when the point is on its item; indent, button or empty space clear the tip.
  if (!m_toolTips || !m_toolTip || m_toolTip->TipWindow() == nullptr) return;
  const TDCHitInfo hit = GetHitTestInfoAt(pos.x(), pos.y());
  m_toolTip->ShowNode((hit.flags & htOnItem) ? hit.node : nullptr);
}

// ---------------------------------------------------------------------------------------------
// Geometry for the tool tip and the editors

QRect TDCCustomTreeView::NodeTextRect(TDCTreeNode* node) {
  const std::optional<int> top = RowTop(node);
  // Empty when the row has no top or starts below the viewport. Used to place the editor and the
  // menu-key popup.
  if (!top || *top >= viewport()->height()) return QRect();
  return RowLayout(node, *top).TextPart();
}

QRect TDCCustomTreeView::NodeTextPart(TDCTreeNode* node) {
  // Unlike NodeTextRect, rows below the viewport still get a rect. The width is the node's
  // measured text width, not the laid-out part, which is what the host interface gives the tip.
  const std::optional<int> top = RowTop(node);
  if (!top) return QRect();
  const TDCRowLayout row = RowLayout(node, *top);
  return QRect(row.textLeft, row.top, NodeTextWidth(node), row.height);
}

QPoint TDCCustomTreeView::NodeTextOrigin(TDCTreeNode* node) {
  const std::optional<int> top = RowTop(node);
  if (!top) return QPoint();
  const TDCRowLayout row = RowLayout(node, *top);
  TDCCanvas measure;
  measure.font = node->FontInUse().ToQFont();
  // Measures with tfCalcRect in a width of 1 << 20 pixels, so the result's top-left is where the
  // text starts. The part is inset one pixel at the top, left and bottom, the same inset PaintText
  // draws with.
  measure.textFlags =
      TDCCanvas::tfCalcRect | (TDCTreeCore::MultiLineNodes() ? 0 : TDCCanvas::tfSingleLine);
  const QRect part = row.TextPart().adjusted(1, 1, 0, -1);
  return measure.DrawText(node->Text(), QRect(part.x(), part.y(), 1 << 20, part.height()))
      .topLeft();
}

QFont TDCCustomTreeView::NodeFont(TDCTreeNode* node) {
  return node->FontInUse().ToQFont();
}

// ---------------------------------------------------------------------------------------------
// Painting

void TDCCustomTreeView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  if (Items().Updating()) return;  // the final EndUpdate repaints everything
  const QRect client = viewport()->rect();
  const QColor background = Resolve(Color());
  m_canvas.SetPainter(&painter);
  const QRegion& region = event->region();
  int top = 0;
  // Rows are laid out from TopItem downward, each starting at the previous row's bottom, and the
  // loop stops at the viewport's bottom. Rows outside the damaged region are skipped but still
  // advance top.
  for (TDCTreeNode* node = TopItem(); node != nullptr && top < client.height();
       node = node->GetNextVisible()) {
    const TDCRowLayout row = RowLayout(node, top);
    top = row.Bottom();
    if (!region.intersects(QRect(0, row.top, client.width(), row.height))) continue;
    // A full-row selection fills the whole row with the selection colour, but only while focused
    // or when the selection is not hidden.
    const bool fullRow = RowSelect() && RowSelectType() == rtFull && DrawnSelected(node) &&
                         (hasFocus() || !m_hideSelection);
    const QColor rowColor =
        fullRow ? Resolve(hasFocus() ? m_activeSelectedColor : m_inactiveSelectedColor)
                : background;
    painter.fillRect(QRect(0, row.top, client.width(), row.height), rowColor);
    // The part painters read m_rowColor as the background for lines, boxes and the text margin.
    m_rowColor = rowColor;
    if (region.intersects(row.Part(row.indentLeft, row.buttonLeft)))
      PaintIndent(painter, node, row);
    if (region.intersects(row.ButtonColumn())) PaintButton(painter, node, row);
    if (region.intersects(row.CheckPart())) PaintCheckBox(painter, node, row);
    if (region.intersects(row.StatePart())) PaintStateImage(painter, node, row);
    if (region.intersects(row.ImagePart())) PaintImage(painter, node, row);
    if (region.intersects(row.TextPart())) PaintText(painter, node, row);
  }
  // The space below the last row is filled with the background colour.
  if (top < client.height())
    painter.fillRect(QRect(0, top, client.width(), client.height() - top), background);
  m_canvas.SetPainter(nullptr);
  // Not from inside the paint: the tip may show or hide a window.
  QMetaObject::invokeMethod(
      this, [this] { UpdateToolTip(); }, Qt::QueuedConnection);
}

void TDCCustomTreeView::PaintIndent(QPainter& painter, TDCTreeNode* node, const TDCRowLayout& row) {
  if (!ShowLines()) return;
  m_canvas.penColor = Resolve(m_linesColor);
  m_canvas.brushColor = m_rowColor;
  m_canvas.SetLinePattern(TDCCanvas::kDotted);
  // One column per ancestor that has a button column, the nearest at the right.
  int column = (row.buttonLeft - row.indentLeft) / std::max(1, Indent());
  // Walks the ancestors from the parent upward, one column further left each. A line is drawn only
  // where that ancestor has a next sibling, because its branch continues below. Example: with
  // Indent 19 and 38 pixels of indent, the parent's line is at indentLeft + 28 and the
  // grandparent's at indentLeft + 9.
  for (TDCTreeNode* a = node->Parent(); a != nullptr && column > 0; a = a->Parent()) {
    --column;
    if (a->GetNextSibling() != nullptr) {
      const int x = row.indentLeft + column * Indent() + Indent() / 2;
      m_canvas.VertLine(x, row.top, row.Bottom());
    }
  }
}

void TDCCustomTreeView::PaintButton(QPainter& painter, TDCTreeNode* node, const TDCRowLayout& row) {
  const QRect column = row.ButtonColumn();
  if (column.width() <= 0) return;
  const int midX = column.x() + column.width() / 2;
  const int midY = row.top + row.height / 2;
  const bool button = ShowButtons() && node->HasChildren();
  const int m = std::min(column.width() - 2, row.height);
  // The box side steps with the space: m is the smaller of column width - 2 and row height. Below
  // 5 gives 3, below 9 gives 5, below 14 gives 7, otherwise 9. Example: a 19-pixel column and a
  // 16-pixel row give m = 16 and side 9.
  const int side = m < 5 ? 3 : m < 9 ? 5 : m < 14 ? 7 : 9;
  const QRect box(midX - side / 2, midY - side / 2, side, side);
  if (ShowLines()) {
    m_canvas.penColor = Resolve(m_linesColor);
    m_canvas.brushColor = m_rowColor;
    m_canvas.SetLinePattern(TDCCanvas::kDotted);
    // The upper line joins a previous sibling or the parent, so a first root node has none. When
    // there is a button, the vertical lines stop at the box's edges instead of meeting at the
    // middle.
    if (node->GetPrevSibling() != nullptr || node->Parent() != nullptr) {
      m_canvas.VertLine(midX, row.top, button ? box.top() : midY + 1);
    }
    if (node->GetNextSibling() != nullptr) {
      m_canvas.VertLine(midX, button ? box.top() + side : midY, row.Bottom());
    }
    // The horizontal line runs from the box's right edge, or from the middle when there is no
    // button, to the column's right edge.
    m_canvas.HorzLine(button ? box.left() + side : midX, midY, column.x() + column.width());
  }
  if (!button) return;
  painter.fillRect(box, Resolve(clWindow));
  DrawFrame(painter, box, Resolve(m_linesColor));
  // The length of the minus sign: side 3 gives 1, 5 gives 3, and 7 or 9 give 5. A collapsed node
  // adds a vertical stroke of the same length to make a plus.
  const int sign = side < 5 ? 1 : side < 7 ? 3 : 5;
  DrawLine(painter, midX - sign / 2, midY, midX - sign / 2 + sign, midY, Qt::black);
  if (!node->Expanded())
    DrawLine(painter, midX, midY - sign / 2, midX, midY - sign / 2 + sign, Qt::black);
}

void TDCCustomTreeView::PaintCheckBox(QPainter& painter, TDCTreeNode* node,
                                      const TDCRowLayout& row) {
  // There is no check column when stateLeft does not exceed checkLeft.
  if (row.stateLeft <= row.checkLeft) return;
  QStyleOptionButton option;
  option.initFrom(this);
  option.rect = CheckBoxRect(row);
  // The box shows neither focus nor hover taken from the tree widget, and it is always drawn
  // enabled.
  option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
  option.state |= QStyle::State_Enabled;
  switch (node->State()) {
    case cbUnchecked:
      option.state |= QStyle::State_Off;
      break;
    case cbChecked:
      option.state |= QStyle::State_On;
      break;
    case cbGrayed:  // checked and inactive: a grey mark on a button-face square
      option.state |= QStyle::State_On;
      option.palette.setColor(QPalette::Text, Resolve(clBtnShadow));
      option.palette.setColor(QPalette::WindowText, Resolve(clBtnShadow));
      option.palette.setColor(QPalette::Base, Resolve(clBtnFace));
      option.palette.setColor(QPalette::Window, Resolve(clBtnFace));
      break;
  }
  if (m_flatChecks) option.features |= QStyleOptionButton::Flat;
  // Radio nodes get the radio indicator; any other node type gets the check-box indicator.
  const QStyle::PrimitiveElement element = node->NodeType() == ntRadioButton
                                               ? QStyle::PE_IndicatorRadioButton
                                               : QStyle::PE_IndicatorCheckBox;
  style()->drawPrimitive(element, &option, &painter, this);
}

void TDCCustomTreeView::PaintStateImage(QPainter& painter, TDCTreeNode* node,
                                        const TDCRowLayout& row) {
  TImageList* images = StateImages();
  // Drawn only when the layout reserved a state column; the image is centred vertically in the
  // row.
  if (images == nullptr || row.imageLeft <= row.stateLeft) return;
  images->Draw(painter, row.stateLeft, row.top + (row.height - images->Height()) / 2,
               node->StateIndex());
}

void TDCCustomTreeView::PaintImage(QPainter& painter, TDCTreeNode* node, const TDCRowLayout& row) {
  TImageList* images = Images();
  if (images == nullptr) return;
  const bool selected = node->Selected();
  // The index handlers run before the index is read, so any change they make to the node is used
  // in this paint. Selected nodes use OnGetSelectedIndex and SelectedIndex.
  if (selected) {
    if (OnGetSelectedIndex) OnGetSelectedIndex(*this, node);
  } else if (OnGetImageIndex) {
    OnGetImageIndex(*this, node);
  }
  const int index = selected ? node->SelectedIndex() : node->ImageIndex();
  // An index outside the list draws nothing, and the overlay is then skipped too.
  if (index < 0 || index >= images->Count()) return;
  const int y = row.top + (row.height - images->Height()) / 2;
  images->Draw(painter, row.imageLeft, y, index);
  if (node->OverlayIndex() >= 0) images->Draw(painter, row.imageLeft, y, node->OverlayIndex());
}

void TDCCustomTreeView::PaintText(QPainter& painter, TDCTreeNode* node, const TDCRowLayout& row) {
  const QRect part = row.TextPart();
  QColor back = Resolve(node->Color());
  QColor fore = Resolve(node->FontInUse().color);
  // Selection colours apply while focused, or while unfocused when the selection is not hidden. A
  // hidden selection without focus keeps the node's own colours.
  if (DrawnSelected(node)) {
    if (hasFocus()) {
      back = Resolve(m_activeSelectedColor);
      fore = Resolve(m_activeSelectedFontColor);
    } else if (!m_hideSelection) {
      back = Resolve(m_inactiveSelectedColor);
      fore = Resolve(m_inactiveSelectedFontColor);
    }
  }
  QFont font = node->FontInUse().ToQFont();
  // Hot tracking is off for multi-line nodes, as in mouseMoveEvent. The hot node's text uses the
  // active selection colour and is underlined.
  if (m_hotTrack && node == HotNode() && !TDCTreeCore::MultiLineNodes()) {
    fore = Resolve(m_activeSelectedColor);
    font.setUnderline(true);
  }
  // inner leaves one pixel at the top and bottom in the row colour; the whole part is filled with
  // that colour first.
  const QRect inner = part.adjusted(0, 1, 0, -1);
  painter.fillRect(part, m_rowColor);
  m_canvas.font = font;
  m_canvas.textColor = fore;
  m_canvas.brushColor = back;
  m_canvas.fillBackground = true;
  m_canvas.horizontalAlignment = TDCCanvas::HAlign::Left;
  m_canvas.verticalAlignment = TDCCanvas::VAlign::Center;
  bool drawn = false;
  const TDCEditorClass* editorClass =
      TDCTreeCore::MultiLineNodes() ? &TDCTreeMemoEditorClass() : &TDCTreeSimpleEditorClass();
  if (OnGetEditorClass) OnGetEditorClass(*this, node, editorClass);
  // An editor class that draws text gets the first chance. If there is no editor, or its DrawText
  // returns false, the plain single-line path draws instead, one pixel in from the left.
  if (editorClass != nullptr && editorClass->drawsText) {
    painter.fillRect(inner, back);
    if (TDCTreeEditor* editor = EditorFor(node))
      drawn = editor->DrawText(node->Text(), inner, m_canvas);
  }
  if (!drawn) {
    m_canvas.textFlags = TDCCanvas::tfSingleLine;
    painter.fillRect(inner, back);
    m_canvas.DrawText(node->Text(), inner.adjusted(1, 0, 0, 0));
  }
  // The focus rectangle needs both the node's focus and the tree's.
  if (node->Focused() && hasFocus()) {
    m_canvas.penColor = fore;
    m_canvas.brushColor = back;
    m_canvas.DrawFocusRect(inner);
  }
}

// ---------------------------------------------------------------------------------------------
// Window events

void TDCCustomTreeView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The core is given the viewport's size, which excludes the frame and the scroll bars.
  SetClientSize(viewport()->size());
  if (m_editing) PlaceEditor();
}

void TDCCustomTreeView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  SetClientSize(viewport()->size());
  // The tip window is created on show and destroyed on hide, so it exists only while the tree is
  // visible.
  if (m_toolTips) {
    try {
      m_toolTip->CreateTipWindow();
      m_toolTip->SetInitialDelay(0);
    } catch (const ControlError&) {
      // No tip window: the tree shows no tips.
    }
  }
}

void TDCCustomTreeView::hideEvent(QHideEvent* event) {
  // Once the window is gone, TrackToolTip does nothing until the next show.
  if (m_toolTip) m_toolTip->DestroyTipWindow();
  QAbstractScrollArea::hideEvent(event);
}

bool TDCCustomTreeView::viewportEvent(QEvent* event) {
  // Leaving the viewport clears the hot node. The tip is hidden unless the cursor moved onto the
  // tip window itself, which lies over the node's text, so a click on the tip can still reach the
  // tree.
  if (event->type() == QEvent::Leave) {
    if (HotNode() != nullptr) {
      InvalidateNode(HotNode(), TreeNodePart::Text);
      SetHotNode(nullptr);
    }
    const bool overTip = m_toolTip && m_toolTip->TipWindow() != nullptr &&
                         m_toolTip->TipWindow()->isVisible() &&
                         m_toolTip->TipWindow()->geometry().contains(QCursor::pos());
    if (!overTip && m_toolTip) m_toolTip->ShowNode(nullptr);
  }
  return QAbstractScrollArea::viewportEvent(event);
}

bool TDCCustomTreeView::focusNextPrevChild(bool next) {
  // While an edit is open, Tab does not move focus away from the editor.
  return m_editing ? false : QAbstractScrollArea::focusNextPrevChild(next);
}

void TDCCustomTreeView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Gaining focus with nothing selected selects the top visible item, except during an update.
  if (Selected() == nullptr && TopItem() != nullptr && !Items().Updating()) SetSelected(TopItem());
  Repaint();
}

void TDCCustomTreeView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  // Losing focus drops a pending delayed edit and any rubber band, and the repaint switches to the
  // inactive selection colours.
  CancelPendingEdit();
  if (m_rubberBand) EndRubberBand();
  Repaint();
}

void TDCCustomTreeView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    LeftButtonDown(event);
  } else if (event->button() == Qt::RightButton) {
    RightButtonDown(event);
  }
  // Presses are always accepted, so they do not pass to the parent widget.
  event->accept();
}

void TDCCustomTreeView::LeftButtonDown(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // Recorded before taking focus: a second click on the selected label starts an edit only if the
  // tree already had focus (see mouseReleaseEvent).
  m_hadFocusAtPress = hasFocus();
  setFocus(Qt::MouseFocusReason);
  // Any open edit ends and is accepted, not cancelled.
  EndEdit(false);
  m_selectedBeforePress = Selected();
  m_doubleClicked = false;
  const TDCHitInfo hit = GetHitTestInfoAt(pos.x(), pos.y());
  m_mouseDownPoint = pos;
  SetMouseDownNode(hit.node);
  TDCTreeNode* node = hit.node;
  if ((hit.flags & htOnItem) && node != nullptr) {
    // With auto-expand, the previously selected node collapses unless it is an ancestor of the
    // clicked node, and the clicked node toggles.
    if (m_autoExpand) {
      TDCTreeNode* old = m_selectedBeforePress;
      if (old != nullptr && old != node && !node->HasAsParent(old)) old->Collapse(false);
      node->SetExpanded(!node->Expanded());
    }
    if (MultiSelect()) {
      // In a multi-select tree, Ctrl toggles only this node and Shift selects a range, and both
      // return without moving the single selection.
      if (event->modifiers() & Qt::ControlModifier) {
        node->SetSelected(!node->Selected());
        return;
      }
      if (event->modifiers() & Qt::ShiftModifier) {
        SelectRange(node);
        return;
      }
      if (m_allowMultiDrag && node->Selected()) {
        SetSelected(node);
        return;
      }
    }
    SetSelected(node);
  } else if ((hit.flags & htOnCheckBox) && node != nullptr && node->NodeType() != ntNone) {
    node->ToggleState();
    if (OnCheckClick) OnCheckClick(*this, node);
  } else if ((hit.flags & htOnButton) && node != nullptr) {
    node->SetExpanded(!node->Expanded());
  } else if (MultiSelect() && !(hit.flags & htAbove)) {
    CancelPendingEdit();
    m_bandOrigin = pos;
    m_rubberBand = std::make_unique<QRubberBand>(QRubberBand::Rectangle, viewport());
    m_rubberBand->setGeometry(QRect(pos, QSize(1, 1)));
    m_rubberBand->show();
  }
}

void TDCCustomTreeView::RightButtonDown(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  setFocus(Qt::MouseFocusReason);
  CancelPendingEdit();
  const TDCHitInfo hit = GetHitTestInfoAt(pos.x(), pos.y());
  SetRightClickNode(hit.node);
  if (!m_rightClickSelect || hit.node == nullptr) return;
  TDCTreeNode* node = hit.node;
  // The handler may change the action; by default the node is only highlighted.
  TRightClickAction action = rcaHighlight;
  if (OnRightClickNode) OnRightClickNode(*this, node, action);
  if (RightClickNode() != node) return;  // the handler freed it
  if (action == rcaSelect) {
    SetSelected(node);
  } else if (action == rcaHighlight && node != Selected()) {
    // Shown selected until the button is released; a handler that selected the node itself
    // has nothing left to show.
    m_rightHighlight = node;
  }
  Repaint();
}

void TDCCustomTreeView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // The right release ends the highlight and clears the hot node, then opens the popup menu at the
  // release point. contextMenuEvent ignores mouse-triggered menus, so this is the only place they
  // open.
  if (event->button() == Qt::RightButton) {
    if (m_rightHighlight != nullptr) {
      m_rightHighlight = nullptr;
      Repaint();
    }
    if (HotNode() != nullptr) SetHotNode(nullptr);
    if (OnMouseUp) OnMouseUp(*this, event);
    if (m_popupMenu) m_popupMenu->popup(viewport()->mapToGlobal(pos));
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  if (m_rubberBand) {
    EndRubberBand();
  } else {
    const TDCHitInfo hit = GetHitTestInfoAt(pos.x(), pos.y());
    TDCTreeNode* node = MouseDownNode();
    const bool allowed = !ReadOnly() && node != nullptr && !node->ReadOnly();
    // Starts an edit after 750 ms only for a second, unmodified, non-double click on the label of
    // the node that was already selected, in a tree that had focus, when editing is allowed. A
    // double click in that time cancels it.
    if (m_hadFocusAtPress && event->modifiers() == Qt::NoModifier && !m_doubleClicked &&
        (hit.flags & htOnLabel) && hit.node == node && node == m_selectedBeforePress && allowed) {
      StartTimer(TreeTimer::EditStart, 750);
    }
  }
  if (OnMouseUp) OnMouseUp(*this, event);
}

void TDCCustomTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click with another button is treated as a press.
  if (event->button() != Qt::LeftButton) {
    mousePressEvent(event);
    return;
  }
  if (OnDblClick) OnDblClick(*this);
  EndEdit(false);
  const QPoint pos = event->position().toPoint();
  const TDCHitInfo hit = GetHitTestInfoAt(pos.x(), pos.y());
  if ((hit.flags & htOnItem) && hit.node != nullptr) {
    hit.node->SetExpanded(!hit.node->Expanded());
  } else if ((hit.flags & htOnIndent) && hit.node != nullptr) {
    // The ancestor whose level column holds the point.
    const TDCRowLayout row = RowLayout(hit.node, 0);
    // Only horizontal positions matter, so the row is laid out at top 0. Example: with Indent 19
    // and 38 pixels of indent, columns is 2. A click at indentLeft + 5 gives column 0, so the loop
    // climbs two parents to the grandparent.
    const int column = (pos.x() - row.indentLeft) / std::max(1, Indent());
    const int columns = (row.buttonLeft - row.indentLeft) / std::max(1, Indent());
    TDCTreeNode* ancestor = hit.node;
    for (int i = columns; i > column && ancestor != nullptr; --i) ancestor = ancestor->Parent();
    // Collapsing moves the selection to the ancestor only when it lay inside.
    if (ancestor != nullptr && ancestor != hit.node) ancestor->Collapse(false);
  } else {
    LeftButtonDown(event);
  }
  // Set after handling, so the release that follows does not start an edit.
  m_doubleClicked = true;
  CancelPendingEdit();
}

void TDCCustomTreeView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // While a band is open, mouse moves only resize it.
  if (m_rubberBand) {
    UpdateRubberBand(pos);
    return;
  }
  // A drag starts once the pointer has moved startDragDistance (Manhattan) from the press on a
  // node with the left button held, and only when no drag is running.
  if (m_dragEnabled && (event->buttons() & Qt::LeftButton) && MouseDownNode() != nullptr &&
      DragNode() == nullptr &&
      (pos - m_mouseDownPoint).manhattanLength() >= QApplication::startDragDistance()) {
    StartDrag();
    return;
  }
  if (m_hotTrack && !TDCTreeCore::MultiLineNodes()) {
    const TDCHitInfo hit = GetHitTestInfoAt(pos.x(), pos.y());
    TDCTreeNode* hot = (hit.flags & htOnItem) ? hit.node : nullptr;
    if (hot != HotNode()) {
      if (HotNode() != nullptr) InvalidateNode(HotNode(), TreeNodePart::Text);
      SetHotNode(hot);
      if (hot != nullptr) InvalidateNode(hot, TreeNodePart::Text);
    }
    if (hot != nullptr) {
      viewport()->setCursor(Qt::PointingHandCursor);
    } else {
      viewport()->unsetCursor();
    }
  }
  // The tip is tracked on every mouse move that is not a band or a drag start.
  TrackToolTip(pos);
}

void TDCCustomTreeView::UpdateRubberBand(const QPoint& pos) {
  // The unclamped pointer is kept for the auto-scroll timer, which measures how far outside the
  // viewport it is.
  m_bandPointer = pos;
  const QRect client = viewport()->rect();
  const QPoint clamped(std::clamp(pos.x(), 0, client.width() - 1),
                       std::clamp(pos.y(), 0, client.height() - 1));
  const QRect band = QRect(m_bandOrigin, clamped).normalized();
  m_rubberBand->setGeometry(band);
  // The selection is exactly the rows the band touches.
  int top = 0;
  for (TDCTreeNode* n = TopItem(); n != nullptr && top < client.height(); n = n->GetNextVisible()) {
    const int height = NodeHeight(n);
    // A row is selected when it overlaps the band vertically; horizontal position is ignored.
    // Example: a band from y 10 to 30 over 16-pixel rows selects the rows at 0 and 16 but not the
    // one at 32. Rows outside the viewport are not visited and keep their state.
    const bool touched = band.top() < top + height && band.bottom() >= top;
    if (touched != n->Selected()) n->SetSelected(touched);
    top += height;
  }
  // The first pointer move outside the viewport starts the auto-scroll chain at 10 ms;
  // TimerElapsed then rearms it.
  if (m_autoScroll && !client.contains(pos) && !TimerArmed(TreeTimer::AutoScroll)) {
    StartTimer(TreeTimer::AutoScroll, 10);
  }
}

void TDCCustomTreeView::EndRubberBand() {
  // Dropping the band also stops the auto-scroll chain, since that chain checks for a band on each
  // tick.
  m_rubberBand.reset();
  StopTimer(TreeTimer::AutoScroll);
}

void TDCCustomTreeView::wheelEvent(QWheelEvent* event) {
  // Passes the vertical angle delta (120 per wheel notch) and the system's lines per notch to the
  // core.
  Wheel(event->angleDelta().y(), QApplication::wheelScrollLines());
  event->accept();
}

void TDCCustomTreeView::keyPressEvent(QKeyEvent* event) {
  if (m_rubberBand) {
    // While a band is open, every key is swallowed and Escape ends the band.
    if (event->key() == Qt::Key_Escape) EndRubberBand();
    return;
  }
  const Qt::KeyboardModifiers mods = event->modifiers();
  // Keys go to the core first; characters are considered only when it did not handle the key.
  if (KeyDown(event->key(), mods & Qt::ControlModifier, mods & Qt::ShiftModifier,
              mods & Qt::KeypadModifier)) {
    event->accept();
    return;
  }
  const QString text = event->text();
  bool handled = false;
  // Text typed with Ctrl held is not treated as characters.
  if (!text.isEmpty() && !(mods & Qt::ControlModifier)) {
    for (QChar ch : text) {
      // Characters below 0x20 are skipped.
      if (ch.unicode() < 0x20 && ch != QChar(' ')) continue;
      // OnKeyPress may change the character, or null it to swallow it.
      if (OnKeyPress) OnKeyPress(*this, ch);
      if (ch.isNull()) continue;
      handled = KeyChar(ch.unicode()) || handled;
    }
  }
  if (handled) {
    event->accept();
  } else {
    QAbstractScrollArea::keyPressEvent(event);
  }
}

void TDCCustomTreeView::contextMenuEvent(QContextMenuEvent* event) {
  // Mouse menus open on the right button's release; the menu key opens one here.
  if (event->reason() == QContextMenuEvent::Mouse) {
    event->accept();
    return;
  }
  if (!m_popupMenu) return;
  // The menu key's menu opens at the focused node, where the user's eyes are.
  QPoint at = viewport()->mapToGlobal(QPoint(0, 0));
  if (TDCTreeNode* node = Selected()) {
    // The selected node is scrolled into view first, so its text rect is not empty. The menu opens
    // at the text's bottom-left, or at the viewport's top-left when there is no such rect.
    ScrollIntoView(node);
    if (const QRect text = NodeTextRect(node); !text.isEmpty())
      at = viewport()->mapToGlobal(text.bottomLeft());
  }
  m_popupMenu->popup(at);
}

// ---------------------------------------------------------------------------------------------
// Dragging

void TDCCustomTreeView::StartDrag() {
  CancelPendingEdit();
  EndEdit(false);
  SetDragNode(MouseDownNode());
  // The tip is hidden so it does not stay over the rows during the drag.
  if (m_toolTip) m_toolTip->ShowNode(nullptr);
  auto* data = new QMimeData;  // owned by the drag
  // The data names the source tree by its address and the process id. DragSource accepts it only
  // from this process, and only while that address is in the set of live trees.
  data->setData(kDragFormat, QByteArray::number(quintptr(this)) + ' ' +
                                 QByteArray::number(QCoreApplication::applicationPid()));
  QDrag* drag = new QDrag(viewport());  // deleted by Qt when the drag ends
  drag->setMimeData(data);
  // exec blocks until the drop or cancel; afterwards the drag and press nodes are cleared.
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
  SetDragNode(nullptr);
  SetMouseDownNode(nullptr);
}

TDCCustomTreeView* TDCCustomTreeView::DragSource(const QMimeData* data) {
  if (data == nullptr || !data->hasFormat(kDragFormat)) return nullptr;
  const QList<QByteArray> parts = data->data(kDragFormat).split(' ');
  // Other formats, other processes or malformed data give null.
  if (parts.size() != 2 || parts[1].toLongLong() != QCoreApplication::applicationPid()) {
    return nullptr;
  }
  const auto* tree = reinterpret_cast<const TDCCustomTreeView*>(quintptr(parts[0].toULongLong()));
  // The address is looked up in the set of live trees before it is cast back, so a tree destroyed
  // during the drag yields null.
  return LiveTrees().count(tree) != 0 ? const_cast<TDCCustomTreeView*>(tree) : nullptr;
}

bool TDCCustomTreeView::DragOver(QDropEvent* event) {
  TDCCustomTreeView* source = DragSource(event->mimeData());
  const QPoint pos = event->position().toPoint();
  const TDCHitInfo hit = GetHitTestInfoAt(pos.x(), pos.y());
  TDCTreeNode* target = (hit.flags & htOnItem) ? hit.node : nullptr;
  // A change of drop target stops the expand timer and rearms it only for a collapsed node with
  // children.
  if (target != DropTarget()) {
    SetDropTarget(target);
    StopTimer(TreeTimer::DragExpand);
    m_dragExpandNode = nullptr;
    if (m_expandOnDrag && target != nullptr && target->HasChildren() && !target->Expanded()) {
      m_dragExpandNode = target;
      StartTimer(TreeTimer::DragExpand, m_dragExpandDelay);
    }
  }
  // Near the top or bottom edge the view scrolls towards it.
  const int edge = 8;
  // Each drag move within 8 pixels of the top or bottom scrolls one row.
  if (pos.y() < edge) ScrollRows(-1);
  if (pos.y() >= viewport()->height() - edge) ScrollRows(1);
  bool accept = false;
  // Refused unless the source is a live tree and OnDragOver sets accept.
  if (source != nullptr && OnDragOver) OnDragOver(*this, source, target, accept);
  event->setAccepted(accept);
  return accept;
}

void TDCCustomTreeView::dragEnterEvent(QDragEnterEvent* event) {
  // Drags from outside these trees, or with no OnDragOver handler, are refused at entry.
  if (DragSource(event->mimeData()) == nullptr || !OnDragOver) {
    event->ignore();
    return;
  }
  // Entering is accepted so that moves over the rows keep coming; each move decides.
  DragOver(event);
  event->accept();
}

void TDCCustomTreeView::dragMoveEvent(QDragMoveEvent* event) {
  DragOver(event);
}

void TDCCustomTreeView::dragLeaveEvent(QDragLeaveEvent*) {
  // Leaving clears the drop target and any pending drag expand.
  SetDropTarget(nullptr);
  StopTimer(TreeTimer::DragExpand);
  m_dragExpandNode = nullptr;
}

void TDCCustomTreeView::dropEvent(QDropEvent* event) {
  TDCCustomTreeView* source = DragSource(event->mimeData());
  // DragOver runs once more at the drop point, so the handler decides for the final position. The
  // target is read before it is cleared, and OnDragDrop runs only for accepted drops from a live
  // tree.
  const bool accepted = DragOver(event);
  TDCTreeNode* target = DropTarget();
  SetDropTarget(nullptr);
  StopTimer(TreeTimer::DragExpand);
  m_dragExpandNode = nullptr;
  if (!accepted || source == nullptr) return;
  event->acceptProposedAction();
  if (OnDragDrop) OnDragDrop(*this, source, target);
}

// ---------------------------------------------------------------------------------------------
// In-place editing

TDCTreeEditor* TDCCustomTreeView::EditorFor(TDCTreeNode* node) {
  const TDCEditorClass* editorClass =
      TDCTreeCore::MultiLineNodes() ? &TDCTreeMemoEditorClass() : &TDCTreeSimpleEditorClass();
  if (OnGetEditorClass) OnGetEditorClass(*this, node, editorClass);
  if (editorClass == nullptr) return nullptr;
  // There is one editor per class pointer. It is created on first use, hidden and parented to the
  // viewport, and kept until the tree is destroyed.
  std::unique_ptr<TDCTreeEditor>& editor = m_editors[editorClass];
  if (!editor) {
    editor = editorClass->create(*this);
    editor->SetCanvas(&m_canvas);
    editor->Widget()->hide();
    editor->Widget()->setParent(viewport());
  }
  return editor.get();
}

void TDCCustomTreeView::EditText(TDCTreeNode* node) {
  if (node == nullptr) return;
  // A pending delayed edit is dropped even if this edit is then refused.
  StopTimer(TreeTimer::EditStart);
  // No edit starts while the tree is hidden or during a rubber band.
  if (!isVisible() || m_rubberBand) return;
  bool allow = !ReadOnly() && !node->ReadOnly();
  // Editing is allowed by default unless the tree or the node is read-only; OnEditing may override
  // either way.
  if (OnEditing) OnEditing(*this, node, allow);
  if (!allow) return;
  if (m_toolTip) m_toolTip->ShowNode(nullptr);
  if (m_editing) {
    EndEdit(false);
    if (m_editing) return;  // the other edit was kept open
  }
  // Through the selection setter, with its notifications; a refused change edits nothing.
  SetSelected(node);
  if (Selected() != node) return;
  // Made visible before its text rect is taken, so the rect is not empty.
  node->MakeVisible();
  TDCTreeEditor* editor = EditorFor(node);
  if (editor == nullptr) return;
  SetEditNode(node);
  m_editor = editor;
  editor->SetTree(this);
  // The rect and the text are set before m_editing becomes true. StartEditing gets the node's
  // font, the node's colour as background, and the active selection colours.
  editor->SetTextRect(NodeTextRect(node), true);
  editor->SetEditText(node->Text(), true);
  m_editing = true;
  editor->StartEditing(node->FontInUse().ToQFont(), Resolve(node->Color()),
                       Resolve(m_activeSelectedColor), Resolve(m_activeSelectedFontColor));
}

void TDCCustomTreeView::PlaceEditor() {
  if (m_editor != nullptr && EditNode() != nullptr) {
    // Called after scrolling and resizing, so the editor follows its node's text.
    m_editor->SetTextRect(NodeTextRect(EditNode()), true);
  }
}

void TDCCustomTreeView::EndEdit(bool cancel) {
  if (!m_editing || m_editor == nullptr) return;
  TDCTreeNode* node = EditNode();
  TDCTreeEditor* editor = m_editor;
  // The editor's text at this point; OnValidateEditText may change it.
  QString text = editor->EditText();
  if (!cancel) {
    // While the tree is being destroyed, the default verdict is cancel.
    TDCValidateCode code = Destroying() ? vcCancel : vcAccept;
    if (OnValidateEditText) OnValidateEditText(*this, node, text, code);
    // The handler may have ended the edit itself (deleting the node cancels it).
    if (!m_editing || EditNode() != node) return;
    if (code == vcCancel) cancel = true;
    // Retry keeps the edit open and puts the handler's corrected text back into the editor if it
    // changed.
    if (code == vcRetry) {
      if (text != editor->EditText()) editor->SetEditText(text, false);
      return;
    }
  }
  // The edit state is cleared before the handlers run, so a nested EndEdit returns at once and a
  // handler sees no edit open.
  SetEditNode(nullptr);
  // ForgetNode nulls m_endingNode if a handler frees the node; SetText is then skipped and
  // OnAfterEditing gets null.
  m_endingNode = node;
  // When the editor lost focus, hiding it waits for the event loop. EditorRelease then does
  // nothing if a new edit began in between.
  const bool losingFocus = m_postRelease;
  m_postRelease = false;
  m_editing = false;
  if (cancel) {
    editor->SetUnmodified();
    EditCancelled(node);
  } else if (editor->Modified()) {
    if (OnEdited) OnEdited(*this, node, text);
    if (m_endingNode != nullptr) node->SetText(text);
  } else {
    EditCancelled(node);
  }
  if (OnAfterEditing) OnAfterEditing(*this, m_endingNode, cancel);
  m_endingNode = nullptr;
  if (losingFocus) {
    QMetaObject::invokeMethod(
        this, [this] { EditorRelease(); }, Qt::QueuedConnection);
  } else {
    EditorRelease();
    // Focus returns to the tree only when the editor is released at once, not when focus was
    // already leaving.
    if (isVisible()) setFocus(Qt::OtherFocusReason);
  }
  UpdateToolTip();
}

void TDCCustomTreeView::EditorRelease() {
  if (m_editing) return;  // a new edit has begun meanwhile
  if (m_editor != nullptr) m_editor->HideEditor();
  m_editor = nullptr;
}

void TDCCustomTreeView::EditorFocusLost() {
  if (!m_editing) return;
  if (m_toolTip) m_toolTip->ShowNode(nullptr);
  // m_postRelease tells EndEdit that focus is already going elsewhere, so it neither takes focus
  // back nor hides the editor during the focus change; it is reset afterwards.
  m_postRelease = true;
  EndEdit(false);
  m_postRelease = false;
}

bool TDCCustomTreeView::EditorKeyPress(QChar& ch) {
  // Editor keys pass through OnKeyPress too, and a nulled character is dropped.
  if (OnKeyPress) OnKeyPress(*this, ch);
  return !ch.isNull();
}

}  // namespace tolvaren
