/*
 * Shows a tooltip window for rectangular tools inside a parent widget and for tree nodes whose
 * text is cut off. TDCToolTip watches the parent's mouse moves through an event filter, finds the
 * tool under the cursor, and pops up its text at once or after a single-shot delay. TDCTipWindow
 * sizes itself to the text, paints it, and reports its show, hide and mouse events back to its
 * owner. TDCTreeToolTip registers one tool over the visible part of a clipped node text, places
 * the tip exactly over that text, and hands mouse input on the tip back to the tree's client
 * widget.
 */
#include "controls/tree/TreeToolTip.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "controls/ControlError.h"
#include "controls/Lines.h"
#include "controls/tree/TreeNode.h"

namespace tolvaren {

namespace {

constexpr int kToolId = 1;

// Prefix characters are never interpreted: "&" shows as it is.
int TextFlags(bool multiLine) {
  return (multiLine ? 0 : int(Qt::TextSingleLine)) | Qt::AlignLeft | Qt::AlignTop;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TDCTipWindow

TDCTipWindow::TDCTipWindow(TDCToolTip& owner)
    : QWidget(owner.Parent(), Qt::ToolTip | Qt::FramelessWindowHint), owner_(owner) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
}

void TDCTipWindow::SetTip(const QString& text, const QFont& font, int maxWidth) {
  m_text = text;
  m_flags = TextFlags(text.contains('\n'));
  setFont(font);
  const QFontMetrics metrics(font);
  // A maxWidth of 0 or less leaves the width practically unbounded (1 << 20 pixels).
  const int limit = maxWidth > 0 ? maxWidth : 1 << 20;
  const QRect bounds = metrics.boundingRect(QRect(0, 0, limit, 1 << 20), m_flags, text);
  // The margin is added on both sides: text of 120 by 16 with margin m gives a window of 120+2m by
  // 16+2m.
  resize(bounds.width() + 2 * kTextMargin, bounds.height() + 2 * kTextMargin);
  update();
}

void TDCTipWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& pal = palette();
  painter.fillRect(rect(), pal.color(QPalette::ToolTipBase));
  DrawFrame(painter, rect(), pal.color(QPalette::ToolTipText));
  painter.setPen(pal.color(QPalette::ToolTipText));
  painter.setFont(font());
  // Only the left and top are inset, because the window was already sized to the text plus
  // margins.
  painter.drawText(rect().adjusted(kTextMargin, kTextMargin, 0, 0), m_flags, m_text);
}

void TDCTipWindow::showEvent(QShowEvent*) {
  owner_.WindowShown();
}

void TDCTipWindow::hideEvent(QHideEvent*) {
  owner_.WindowHidden();
}

void TDCTipWindow::mousePressEvent(QMouseEvent* event) {
  owner_.TipMouse(event);
}

void TDCTipWindow::mouseReleaseEvent(QMouseEvent* event) {
  owner_.TipMouse(event);
}

void TDCTipWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  owner_.TipMouse(event);
}

void TDCTipWindow::mouseMoveEvent(QMouseEvent* event) {
  owner_.TipMouse(event);
}

void TDCTipWindow::leaveEvent(QEvent*) {
  // Off the tip and off its tool: the tip has nothing to show.
  QWidget* parent = owner_.Parent();
  if (parent == nullptr || !parent->rect().contains(parent->mapFromGlobal(QCursor::pos()))) {
    owner_.Hide();
  }
}

// ---------------------------------------------------------------------------------------------
// TDCToolTip

TDCToolTip::TDCToolTip(QObject* owner) : QObject(owner) {
  m_timer.setSingleShot(true);
  // Fires only while a tool is still current; Hide clears m_current and stops the timer, so a
  // stale timeout shows nothing.
  connect(&m_timer, &QTimer::timeout, this, [this] {
    if (m_current >= 0) PopUp(m_current, m_cursor);
  });
}

TDCToolTip::~TDCToolTip() {
  // Cleared first, so that if the tip window reports a hide while members are destroyed,
  // WindowHidden calls no callback.
  OnShow = nullptr;
  OnHide = nullptr;
  if (m_parent) m_parent->removeEventFilter(this);
}

void TDCToolTip::SetParent(QWidget* parent) {
  if (m_parent) m_parent->removeEventFilter(this);
  // The tip window was created as a child of the old parent, so it is discarded and
  // CreateTipWindow must build a new one.
  DestroyTipWindow();
  m_parent = parent;
  if (parent != nullptr) parent->installEventFilter(this);
}

void TDCToolTip::CreateTipWindow() {
  // A second call keeps the first window; with no parent there is nothing to attach a window to.
  if (m_window) return;
  if (!m_parent) throw ControlError::ErrorCreatingWindow();
  m_window = std::make_unique<TDCTipWindow>(*this);
}

void TDCToolTip::DestroyTipWindow() {
  if (!m_window) return;
  Hide();
  m_window.reset();
}

void TDCToolTip::Activate(bool active) {
  m_active = active;
  if (!active) Hide();
}

void TDCToolTip::AddTool(int id, const QRect& rect, const QString& text) {
  // Adding with an existing id replaces that tool.
  m_tools[id] = Tool{rect, text};
}

void TDCToolTip::RemoveTool(int id) {
  m_tools.erase(id);
  if (m_current == id) Hide();
}

void TDCToolTip::Hide() {
  m_timer.stop();
  m_current = -1;
  if (m_window && m_window->isVisible()) m_window->hide();
}

QPoint TDCToolTip::TipPosition(const Tool&, const QPoint& cursor) const {
  return cursor + QPoint(0, 20);
}

QFont TDCToolTip::TipFont() const {
  return m_parent ? m_parent->font() : QFont();
}

void TDCToolTip::PopUp(int id, const QPoint& cursor) {
  const auto found = m_tools.find(id);
  // Does nothing while inactive, before CreateTipWindow, or for an id that has no tool.
  if (!m_active || !m_window || found == m_tools.end()) return;
  m_current = id;
  // The window is resized to the text before it is moved and shown.
  m_window->SetTip(found->second.text, TipFont(), m_maxWidth);
  m_window->move(TipPosition(found->second, cursor));
  if (!m_window->isVisible()) m_window->show();
}

bool TDCToolTip::eventFilter(QObject* watched, QEvent* event) {
  // Only the parent's events count, and only while the tip is active and tracking the mouse.
  if (watched != m_parent || !m_active || !m_tracksMouse) return false;
  if (event->type() == QEvent::MouseMove) {
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    int hit = -1;
    // When rects overlap, the last matching tool in iteration order wins.
    for (const auto& [id, tool] : m_tools) {
      if (tool.rect.contains(pos)) hit = id;
    }
    // Moving within the same tool leaves the tip alone; reaching a new tool, or no tool, hides the
    // current tip first.
    if (hit != m_current || hit < 0) {
      Hide();
      if (hit >= 0) {
        m_current = hit;
        m_cursor = m_parent->mapToGlobal(pos);
        // A delay of zero or less shows the tip at once; otherwise the timer pops it up at the
        // stored global cursor.
        if (m_delay <= 0) {
          PopUp(hit, m_cursor);
        } else {
          m_timer.start(m_delay);
        }
      }
    }
  } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
    // Leaving the parent onto the visible tip keeps it up; the tip's own leaveEvent handles the
    // cursor moving off it.
    const bool overTip =
        m_window && m_window->isVisible() && m_window->geometry().contains(QCursor::pos());
    if (!overTip) Hide();
  }
  // Never consumes the event, so the parent handles it as usual.
  return false;
}

void TDCToolTip::WindowShown() {
  // The m_shown guard turns repeated show or hide events into one notification each, with TipShown
  // or TipHidden running before the callback.
  if (m_shown) return;
  m_shown = true;
  TipShown();
  if (OnShow) OnShow(*this);
}

void TDCToolTip::WindowHidden() {
  if (!m_shown) return;
  m_shown = false;
  m_current = -1;
  TipHidden();
  if (OnHide) OnHide(*this);
}

// ---------------------------------------------------------------------------------------------
// TDCTreeToolTip

TDCTreeToolTip::TDCTreeToolTip(TreeToolTipHost& host, QObject* owner)
    : TDCToolTip(owner), m_host(host) {
  // Starts inactive; ShowNode activates it only when a node's text does not fit.
  Activate(false);
}

void TDCTreeToolTip::ShowNode(TDCTreeNode* node) {
  if (node == m_node) return;
  Hide();
  m_node = node;
  // m_node is recorded even when no tip follows, so repeating the call for the same node returns
  // at once.
  if (node == nullptr || node == m_host.EditingNode() || TipWindow() == nullptr) return;
  QWidget* client = m_host.ClientWidget();
  const QRect clientRect = client->rect();
  const QRect part = m_host.NodeTextPart(node);
  // m_node is cleared below so that a later call for this node is checked again.
  if (clientRect.contains(part)) {
    m_node = nullptr;  // the text fits: no tip
    return;
  }
  // The tool covers only the visible part: a client of 200 by 100 and a text part of
  // (150,10,120,16) give (150,10,50,16).
  m_toolRect =
      part.intersected(QRect(part.x(), part.y(), std::max(0, clientRect.width() - part.x()),
                             std::max(0, clientRect.height() - part.y())));
  m_font = m_host.NodeFont(node);
  // Offset by the margin so that the tip's text lands exactly on top of the node's text.
  m_tipPosition = client->mapToGlobal(m_host.NodeTextOrigin(node)) -
                  QPoint(TDCTipWindow::kTextMargin, TDCTipWindow::kTextMargin);
  const QScreen* screen = client->screen();
  // The screen width caps the tip; with no screen, 0 means no cap.
  SetMaxTipWidth(screen != nullptr ? screen->geometry().width() : 0);
  AddTool(kToolId, m_toolRect, node->Text());
  m_toolAdded = true;
  Activate(true);
  PopUp(kToolId, m_tipPosition);
}

void TDCTreeToolTip::Forget(TDCTreeNode* node) {
  // Forgetting any other node leaves the current tip alone.
  if (node != nullptr && node == m_node) {
    Hide();
    m_node = nullptr;
  }
}

QPoint TDCTreeToolTip::TipPosition(const Tool&, const QPoint&) const {
  return m_tipPosition;
}

void TDCTreeToolTip::TipMouse(QMouseEvent* event) {
  QWidget* client = m_host.ClientWidget();
  const QPointF global = event->globalPosition();
  const QPointF local = client->mapFromGlobal(global);
  // A move inside the tool keeps the tip up; anything else, clicks included, is re-sent to the
  // client in its own coordinates so it acts on the tree beneath.
  if (event->type() == QEvent::MouseMove && m_toolRect.contains(local.toPoint())) return;
  QMouseEvent forwarded(event->type(), local, global, event->button(), event->buttons(),
                        event->modifiers());
  QCoreApplication::sendEvent(client, &forwarded);
}

void TDCTreeToolTip::TipHidden() {
  // Removing the tool and forgetting the node lets the next ShowNode for the same node show its
  // tip again.
  if (m_toolAdded) RemoveTool(kToolId);
  m_toolAdded = false;
  m_node = nullptr;
}

}  // namespace tolvaren
