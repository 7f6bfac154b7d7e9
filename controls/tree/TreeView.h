/*
 * Declares the owner-drawn tree control as a Qt scroll area that is at once the tree core and the
 * host of its tool tip. The core keeps the tree logic and calls back through the protected hooks
 * to repaint, move the scroll bars, run named timers and end edits. The view turns Qt's widget
 * events into calls on the core and paints each row through replaceable steps. Looks and behaviour
 * sit in plain fields with getters and setters, and the handlers are std::function fields. TDCTree
 * and TvoDCTree only inherit their constructors.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QAbstractScrollArea>
#include <QMenu>
#include <QMimeData>
#include <QPoint>
#include <QPointer>
#include <QRubberBand>
#include <QTimer>

#include "controls/Colors.h"
#include "controls/tree/TreeCanvas.h"
#include "controls/tree/TreeCore.h"
#include "controls/tree/TreeEditors.h"
#include "controls/tree/TreeToolTip.h"

namespace tolvaren {

class TImageList;

// OnRightClickNode gets this by reference, so its handler can change the action taken for the
// clicked node.
enum TRightClickAction : std::uint8_t { rcaHighlight = 0, rcaSelect = 1, rcaNone = 2 };
// OnValidateEditText gets this by reference along with the text, so the handler picks the outcome
// of an edit.
enum TDCValidateCode : std::uint8_t { vcAccept = 0, vcCancel = 1, vcRetry = 2 };
enum TDCDropTargetKind : std::uint8_t { tkStandard, tkUp, tkDown };
enum TBorderStyle : std::uint8_t { bsNone, bsSingle };
enum TScrollBarStyle : std::uint8_t { ssRegular, ssFlat, ssHotTrack };

// The owner-drawn tree view: the logic of TDCTreeCore in a scroll area whose viewport is the
// tree's client area. It paints the rows, turns mouse, keyboard, wheel and focus events into
// calls on the core, runs the timers, shows the tool tip and the in-place editors.
class TDCCustomTreeView : public QAbstractScrollArea, public TDCTreeCore, public TreeToolTipHost {
  Q_OBJECT

 public:
  explicit TDCCustomTreeView(QWidget* parent = nullptr);
  ~TDCCustomTreeView() override;

  // Colours and looks.
  TColor ActiveSelectedColor() const { return m_activeSelectedColor; }
  // Each look setter stores the value and then calls Repaint, so the next paint uses it; the same
  // value set again still repaints.
  void SetActiveSelectedColor(TColor value) {
    m_activeSelectedColor = value;
    Repaint();
  }
  TColor ActiveSelectedFontColor() const { return m_activeSelectedFontColor; }
  void SetActiveSelectedFontColor(TColor value) {
    m_activeSelectedFontColor = value;
    Repaint();
  }
  TColor InactiveSelectedColor() const { return m_inactiveSelectedColor; }
  void SetInactiveSelectedColor(TColor value) {
    m_inactiveSelectedColor = value;
    Repaint();
  }
  TColor InactiveSelectedFontColor() const { return m_inactiveSelectedFontColor; }
  void SetInactiveSelectedFontColor(TColor value) {
    m_inactiveSelectedFontColor = value;
    Repaint();
  }
  TColor LinesColor() const { return m_linesColor; }
  void SetLinesColor(TColor value) {
    m_linesColor = value;
    Repaint();
  }
  bool HideSelection() const { return m_hideSelection; }
  void SetHideSelection(bool value) {
    m_hideSelection = value;
    Repaint();
  }
  bool HotTrack() const { return m_hotTrack; }
  void SetHotTrack(bool value);
  bool FlatChecks() const { return m_flatChecks; }
  void SetFlatChecks(bool value) {
    m_flatChecks = value;
    Repaint();
  }
  TBorderStyle BorderStyle() const { return m_borderStyle; }
  void SetBorderStyle(TBorderStyle value);
  bool FlatBorder() const { return m_flatBorder; }
  void SetFlatBorder(bool value);
  TScrollBarStyle ScrollBarsStyle() const { return m_scrollBarsStyle; }
  // Only stores the value; unlike the look setters above it does not repaint.
  void SetScrollBarsStyle(TScrollBarStyle value) { m_scrollBarsStyle = value; }

  // Behaviour.
  bool AllowMultiDrag() const { return m_allowMultiDrag; }
  // The behaviour setters only store their values and call nothing else.
  void SetAllowMultiDrag(bool value) { m_allowMultiDrag = value; }
  bool AutoExpand() const { return m_autoExpand; }
  void SetAutoExpand(bool value) { m_autoExpand = value; }
  bool AutoScroll() const { return m_autoScroll; }
  void SetAutoScroll(bool value) { m_autoScroll = value; }
  bool RightClickSelect() const { return m_rightClickSelect; }
  void SetRightClickSelect(bool value) { m_rightClickSelect = value; }
  bool ToolTips() const { return m_toolTips; }
  void SetToolTips(bool value);
  int DragExpandDelay() const { return m_dragExpandDelay; }
  void SetDragExpandDelay(int value);
  bool ExpandOnDrag() const { return m_expandOnDrag; }
  void SetExpandOnDrag(bool value) { m_expandOnDrag = value; }
  TDCDropTargetKind DropTargetKind() const { return m_dropTargetKind; }
  void SetDropTargetKind(TDCDropTargetKind value) {
    m_dropTargetKind = value;
    Repaint();
  }
  void SetImages(TImageList* images) override;
  void SetStateImages(TImageList* images) override;
  // Dragging nodes with the mouse (the platform's automatic drag mode); off by default.
  bool DragEnabled() const { return m_dragEnabled; }
  void SetDragEnabled(bool value) { m_dragEnabled = value; }
  // The menu is held through a QPointer, so this returns null once the menu has been destroyed.
  QMenu* PopupMenu() const { return m_popupMenu; }
  void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }

  TDCCanvas& Canvas() { return m_canvas; }
  // The tool tip stays owned by m_toolTip, so callers must not keep this pointer past the view's
  // life.
  TDCTreeToolTip* ToolTip() const { return m_toolTip.get(); }
  // The node's text part in client coordinates (empty when the row is not shown).
  QRect NodeTextRect(TDCTreeNode* node);
  // The right-click highlight in effect (nil when none).
  TDCTreeNode* RightClickHighlight() const { return m_rightHighlight; }
  // Whether a node is drawn in selection colours now.
  bool DrawnSelected(TDCTreeNode* node) const;

  // In-place editing.
  void EditText(TDCTreeNode* node);
  void EndEdit(bool cancel);
  bool IsEditing() const { return m_editing; }
  TDCTreeEditor* Editor() const { return m_editor; }
  TDCTreeEditor* EditorFor(TDCTreeNode* node);
  // From the editors.
  void EditorRelease();
  // Both editor callbacks and the core's EndEditing hook go through EndEdit and differ only in the
  // cancel flag.
  void EditorCancel() { EndEdit(true); }
  void EditorAccept() { EndEdit(false); }
  void EditorFocusLost();
  // The tree's key-press handling of a character typed in an editor; false swallows it.
  bool EditorKeyPress(QChar& ch);

  using ViewEvent = std::function<void(TDCCustomTreeView& sender)>;
  std::function<void(TDCCustomTreeView& sender, TDCTreeNode* node, TRightClickAction& action)>
      OnRightClickNode;
  NodeEvent OnGetImageIndex, OnGetSelectedIndex;
  // The handler can replace editorClass through the reference. m_editors is keyed by the editor
  // class, so it holds at most one editor per class.
  std::function<void(TDCCustomTreeView& sender, TDCTreeNode* node,
                     const TDCEditorClass*& editorClass)>
      OnGetEditorClass;
  AllowEvent OnEditing;
  // Text and code are both references: the handler can rewrite the text and return vcAccept,
  // vcCancel or vcRetry.
  std::function<void(TDCCustomTreeView& sender, TDCTreeNode* node, QString& text,
                     TDCValidateCode& code)>
      OnValidateEditText;
  // newText is a reference, so the handler can change the text before it is taken.
  std::function<void(TDCCustomTreeView& sender, TDCTreeNode* node, QString& newText)> OnEdited;
  std::function<void(TDCCustomTreeView& sender, TDCTreeNode* node, bool cancelled)> OnAfterEditing;
  ViewEvent OnDblClick;
  std::function<void(TDCCustomTreeView& sender, QMouseEvent* event)> OnMouseUp;
  std::function<void(TDCCustomTreeView& sender, QChar& key)> OnKeyPress;
  // Nodes dragged from source (a tree of this process) over or onto target (nil: no node).
  // A drop is accepted only when OnDragOver accepts it.
  std::function<void(TDCCustomTreeView& sender, TDCCustomTreeView* source, TDCTreeNode* target,
                     bool& accept)>
      OnDragOver;
  std::function<void(TDCCustomTreeView& sender, TDCCustomTreeView* source, TDCTreeNode* target)>
      OnDragDrop;
  // The MIME type used for tree-node drags.
  static constexpr const char* kDragFormat = "application/x-tolvaren-tree-nodes";

  // TreeToolTipHost
  QWidget* ClientWidget() override { return viewport(); }
  QRect NodeTextPart(TDCTreeNode* node) override;
  QPoint NodeTextOrigin(TDCTreeNode* node) override;
  QFont NodeFont(TDCTreeNode* node) override;
  // A base declares this as virtual. The override answers the tool-tip host interface with the
  // core's own value.
  bool MultiLineNodes() const override { return TDCTreeCore::MultiLineNodes(); }
  // Forwards to the core's EditNode, so the tool tip can tell which node is being edited.
  TDCTreeNode* EditingNode() const override { return EditNode(); }

 protected:
  // Painting steps; subclasses may replace them.
  virtual void PaintIndent(QPainter& painter, TDCTreeNode* node, const TDCRowLayout& row);
  virtual void PaintButton(QPainter& painter, TDCTreeNode* node, const TDCRowLayout& row);
  virtual void PaintCheckBox(QPainter& painter, TDCTreeNode* node, const TDCRowLayout& row);
  virtual void PaintStateImage(QPainter& painter, TDCTreeNode* node, const TDCRowLayout& row);
  virtual void PaintImage(QPainter& painter, TDCTreeNode* node, const TDCRowLayout& row);
  virtual void PaintText(QPainter& painter, TDCTreeNode* node, const TDCRowLayout& row);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Left empty so the scroll area never shifts the viewport's pixels itself. Scrolling reaches the
  // view through the core's Scrolled hook.
  void scrollContentsBy(int dx, int dy) override {}
  bool viewportEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool focusNextPrevChild(bool next) override;

  // TDCTreeCore hooks.
  void InvalidateNode(TDCTreeNode* node, TreeNodePart part) override;
  void InvalidateFrom(TDCTreeNode* node) override;
  void InvalidateAll() override;
  void ScrollBarsChanged() override;
  void Scrolled(int rowsDown, int pixelsRight) override;
  std::optional<int> EditorMeasure(TDCTreeNode* node, int mode) override;
  // Routes the core's request into the same EndEdit path that the editors use.
  void EndEditing(bool cancel) override { EndEdit(cancel); }
  void ForgetNode(TDCTreeNode* node) override;
  // The core names its timers by TreeTimer id. These hooks map each id to a QTimer kept in
  // m_timers.
  void TimerStarted(TreeTimer id, int ms) override;
  void TimerStopped(TreeTimer id) override;
  void TimerElapsed(TreeTimer id) override;
  void UpdateToolTip() override;
  // Nothing happens when an edit is cancelled; subclasses may act.
  virtual void EditCancelled(TDCTreeNode* node) {}

 private:
  void Repaint();
  void ApplyFrame();
  QColor Resolve(TColor color) const;
  void LeftButtonDown(QMouseEvent* event);
  void RightButtonDown(QMouseEvent* event);
  void TrackToolTip(const QPoint& pos);
  void UpdateRubberBand(const QPoint& pos);
  void EndRubberBand();
  void PlaceEditor();
  // Gives the QTimer that m_timers keeps for id.
  QTimer& Timer(TreeTimer id);
  void StartDrag();
  // The tree a drag comes from, when it is a live tree of this process.
  static TDCCustomTreeView* DragSource(const QMimeData* data);
  bool DragOver(QDropEvent* event);

  // Defaults of a new tree; the setters above change them.
  TColor m_activeSelectedColor = clHighlight;
  TColor m_activeSelectedFontColor = clHighlightText;
  TColor m_inactiveSelectedColor = clBtnFace;
  TColor m_inactiveSelectedFontColor = clBtnText;
  TColor m_linesColor = clBtnShadow;
  bool m_hideSelection = true;
  bool m_hotTrack = false;
  bool m_flatChecks = false;
  TBorderStyle m_borderStyle = bsSingle;
  bool m_flatBorder = false;
  TScrollBarStyle m_scrollBarsStyle = ssRegular;
  bool m_allowMultiDrag = false;
  bool m_autoExpand = false;
  bool m_autoScroll = true;
  bool m_rightClickSelect = false;
  bool m_toolTips = true;
  int m_dragExpandDelay = 100;
  bool m_expandOnDrag = true;
  bool m_dragEnabled = false;
  // This pointer, m_selectedBeforePress, m_rightHighlight and m_endingNode are raw and do not own
  // their nodes, so a node removed from the tree must not stay referenced in them.
  TDCTreeNode* m_dragExpandNode = nullptr;
  TDCDropTargetKind m_dropTargetKind = tkStandard;
  QPointer<QMenu> m_popupMenu;
  // Kept so that the links to an image list can be dropped when another list is set.
  QMetaObject::Connection m_imagesChanged, m_imagesGone, m_stateChanged, m_stateGone;

  TDCCanvas m_canvas;
  std::unique_ptr<TDCTreeToolTip> m_toolTip;
  // Owned here, with at most one QTimer per id, since the map keys are unique.
  std::map<TreeTimer, std::unique_ptr<QTimer>> m_timers;
  bool m_syncingBars = false;
  QColor m_rowColor;  // the background of the row being painted

  // Mouse state.
  QPoint m_mouseDownPoint;
  bool m_hadFocusAtPress = false;
  TDCTreeNode* m_selectedBeforePress = nullptr;
  bool m_doubleClicked = false;
  TDCTreeNode* m_rightHighlight = nullptr;
  // Owned by the view; m_bandOrigin and m_bandPointer are its two corners.
  std::unique_ptr<QRubberBand> m_rubberBand;
  QPoint m_bandOrigin;
  QPoint m_bandPointer;

  // Editing.
  std::map<const TDCEditorClass*, std::unique_ptr<TDCTreeEditor>> m_editors;
  // Raw, non-owning pointer to the editor in use, or null when there is none.
  TDCTreeEditor* m_editor = nullptr;
  bool m_editing = false;
  bool m_postRelease = false;
  TDCTreeNode* m_endingNode = nullptr;
};

// Adds nothing to TDCCustomTreeView but its inherited constructors.
class TDCTree : public TDCCustomTreeView {
  Q_OBJECT

 public:
  using TDCCustomTreeView::TDCCustomTreeView;
};

// The class the forms place, always under the field name voTree.
class TvoDCTree : public TDCTree {
  Q_OBJECT

 public:
  using TDCTree::TDCTree;
};

}  // namespace tolvaren
