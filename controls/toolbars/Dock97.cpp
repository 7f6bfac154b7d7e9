/*
 * Lays out tool windows in docks and moves them between docks and floating windows. A TDock97
 * keeps its bars in m_dockList, turns their sizes into slots for ArrangeDock, writes the resulting
 * rows, positions and rectangles back, and fixes its own thickness to the result. A
 * TCustomToolWindow97 is docked (m_dock set), floating inside a frameless wrapper it owns
 * (m_floatingParent), or placed directly on a form; DockInto and FloatAt move it between these
 * states. Mouse presses start one of three loops held in m_track (drag, resize or close), which
 * end on release, a second press, Escape or a double click.
 */
#include "controls/toolbars/Dock97.h"
#include "controls/Lines.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScreen>

#include "controls/ControlError.h"
#include "controls/edits/FramePainter.h"
#include "controls/toolbars/ApplicationActivity.h"

namespace tolvaren {
namespace {

// Caption colours are fixed: there are no system caption colours to follow here.
const QColor kActiveCaption(10, 36, 106);
const QColor kCaptionText(255, 255, 255);
const QColor kInactiveCaption(128, 128, 128);
const QColor kInactiveCaptionText(212, 208, 200);

bool IsVerticalPosition(TDockPosition p) {
  return p == TDockPosition::dpLeft || p == TDockPosition::dpRight;
}

}  // namespace

// Example: "Toolbox" too wide becomes "Toolbox...", then the character before the dots is removed
// each round ("Toolbo...", "Toolb...") until it fits. It stops at four characters such as "T..."
// even if that is still too wide.
QString EllipsizeCaption(QString text, const std::function<int(const QString&)>& width,
                         int available) {
  if (width(text) <= available) return text;
  text += QStringLiteral("...");
  while (width(text) > available && text.size() > 4) text.remove(text.size() - 4, 1);
  return text;
}

// ---------------------------------------------------------------------------------------------
// TDock97

TDock97::TDock97(QWidget* parent, TDockPosition position) : QWidget(parent), m_position(position) {
  // Every ancestor is checked, not just the parent.
  for (QWidget* p = parent; p; p = p->parentWidget())
    if (qobject_cast<TDock97*>(p) || qobject_cast<TCustomToolWindow97*>(p))
      throw ControlError(
          "A TDock97 control cannot be placed inside a tool window or another TDock97");
  setAutoFillBackground(false);
  // The first layout, with no bars, fixes the thickness at 0, or at 1 with FixAlign.
  UpdateMargins();
  LayoutRows();
}

TDock97::~TDock97() {
  // Tool windows still docked here go with the dock; they must not call back into it.
  for (TCustomToolWindow97* bar : m_dockList) bar->m_dock = nullptr;
}

bool TDock97::Vertical() const {
  return IsVerticalPosition(m_position);
}

// Only an empty dock can turn. LayoutRows fixes only the thickness dimension, so the fixed size of
// the old orientation is released first.
void TDock97::SetPosition(TDockPosition position) {
  if (position == m_position) return;
  if (!m_dockList.isEmpty())
    throw ControlError("Cannot change Position of a TDock97 if it already contains controls");
  m_position = position;
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  LayoutRows();
}

void TDock97::SetBoundLines(TDockBoundLines lines) {
  m_boundLines = lines;
  UpdateMargins();
  LayoutRows();
}

void TDock97::SetAllowDrag(bool value) {
  // Bar margins include the drag handle, which depends on AllowDrag, so they are recomputed before
  // the layout.
  m_allowDrag = value;
  for (TCustomToolWindow97* bar : m_dockList) bar->ApplyMargins();
  LayoutRows();
}

void TDock97::SetLimitToOneRow(bool value) {
  m_limitToOneRow = value;
  LayoutRows();
}

void TDock97::SetFixAlign(bool value) {
  m_fixAlign = value;
  LayoutRows();
}

void TDock97::SetBackground(const QImage& image) {
  m_background = image;
  BackgroundChanged();
}

void TDock97::SetBackgroundOnToolbars(bool value) {
  m_backgroundOnToolbars = value;
  for (TCustomToolWindow97* bar : m_dockList) bar->update();
}

void TDock97::SetBackgroundTransparent(bool value) {
  if (value == m_backgroundTransparent) return;
  m_backgroundTransparent = value;
  BackgroundChanged();
}

void TDock97::BackgroundChanged() {
  m_transparentCopy = QImage();
  update();
  for (TCustomToolWindow97* bar : m_dockList) bar->update();
}

// The transparent copy is built lazily: every pixel equal to the bottom-left pixel becomes the
// Button colour. It stays cached until BackgroundChanged, which a palette change also calls.
const QImage& TDock97::TiledBackground() const {
  if (!m_backgroundTransparent || m_background.isNull()) return m_background;
  if (m_transparentCopy.isNull()) {
    m_transparentCopy = m_background.convertToFormat(QImage::Format_RGB32);
    const QRgb key = m_transparentCopy.pixel(0, m_transparentCopy.height() - 1);
    const QRgb color = palette().color(QPalette::Button).rgb();
    for (int y = 0; y < m_transparentCopy.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(m_transparentCopy.scanLine(y));
      for (int x = 0; x < m_transparentCopy.width(); ++x)
        if (line[x] == key) line[x] = color;
    }
  }
  return m_transparentCopy;
}

void TDock97::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) BackgroundChanged();
}

void TDock97::UpdateMargins() {
  // Each bound line takes one pixel of contents margin on its side.
  setContentsMargins((m_boundLines & blLeft) ? 1 : 0, (m_boundLines & blTop) ? 1 : 0,
                     (m_boundLines & blRight) ? 1 : 0, (m_boundLines & blBottom) ? 1 : 0);
}

int TDock97::UsableLength() const {
  const QRect c = contentsRect();
  return std::max(Vertical() ? c.height() : c.width(), 0);
}

// Calls nest and the count never drops below zero; a layout runs at the end only if one was asked
// for in the meantime.
void TDock97::EndUpdate() {
  if (m_updateCount > 0) --m_updateCount;
  if (m_updateCount == 0 && m_pending) LayoutRows();
}

void TDock97::InsertBar(TCustomToolWindow97* bar) {
  // A bar already listed is not added twice, but the callback and the layout still run.
  if (!m_dockList.contains(bar)) m_dockList.append(bar);
  if (OnInsertRemoveBar) OnInsertRemoveBar(true, bar);
  LayoutRows();
}

void TDock97::RemoveBar(TCustomToolWindow97* bar) {
  if (!m_dockList.removeOne(bar)) return;
  if (OnInsertRemoveBar) OnInsertRemoveBar(false, bar);
  LayoutRows();
}

void TDock97::LayoutRows() {
  // While updating, or when reached again from inside a layout (setFixedHeight resizes the dock,
  // whose resizeEvent calls back here), the request is only noted. A request made during arranging
  // is absorbed, since m_pending is cleared when this pass ends.
  if (m_updateCount > 0 || m_arranging) {
    m_pending = true;
    return;
  }
  m_arranging = true;
  // raise puts the dock at the top of its siblings' stacking order.
  raise();
  const bool vertical = Vertical();
  const auto mode = vertical ? TCustomToolWindow97::Mode::DockedVertical
                             : TCustomToolWindow97::Mode::DockedHorizontal;
  std::vector<DockSlot> dockSlots;
  for (TCustomToolWindow97* bar : m_dockList) {
    const QSize client = bar->ClientSizeFor(mode);
    const QMargins nc = bar->NonClientFor(mode, this);
    DockSlot s;
    s.dockRow = bar->m_dockRow;
    s.dockPos = bar->m_dockPos;
    s.visible = !bar->isHidden();
    s.fullSize = bar->m_fullSize;
    // Length along the dock counts the bar's frame and drag handle; thickness across it is the
    // client extent only.
    s.length = vertical ? client.height() + nc.top() + nc.bottom()
                        : client.width() + nc.left() + nc.right();
    s.thickness = vertical ? client.width() : client.height();
    dockSlots.push_back(s);
  }
  // ArrangeDock may change rows and positions. They are copied back to every bar, hidden ones
  // included, so hidden bars keep their places.
  m_arrangement = ArrangeDock(dockSlots, {UsableLength(), m_limitToOneRow, false});
  const QPoint origin = contentsRect().topLeft();
  bool anyVisible = false;
  for (int i = 0; i < m_dockList.size(); ++i) {
    TCustomToolWindow97* bar = m_dockList[i];
    const DockSlot& s = dockSlots[i];
    bar->m_dockRow = s.dockRow;
    bar->m_dockPos = s.dockPos;
    if (!s.visible) continue;
    anyVisible = true;
    const QRect r = vertical
                        ? QRect(s.placedOffset, s.placedPos, s.placedThickness, s.placedLength)
                        : QRect(s.placedPos, s.placedOffset, s.placedLength, s.placedThickness);
    bar->setGeometry(r.translated(origin));
    bar->ArrangeChildren();
  }
  const QMargins m = contentsMargins();
  int thickness =
      m_arrangement.thickness + (vertical ? m.left() + m.right() : m.top() + m.bottom());
  // A dock without visible bars collapses to 0 pixels, or 1 with FixAlign, dropping the bound-line
  // margins.
  if (!anyVisible) thickness = m_fixAlign ? 1 : 0;
  if (vertical)
    setFixedWidth(thickness);
  else
    setFixedHeight(thickness);
  m_pending = false;
  m_arranging = false;
  update();
}

// The background tiles from BackgroundOrigin over the contents only; bound lines are drawn only
// while some bar is visible.
void TDock97::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  if (!m_background.isNull()) {
    p.setBrushOrigin(BackgroundOrigin());
    p.fillRect(contentsRect(), QBrush(TiledBackground()));
  }
  const bool anyVisible = std::any_of(m_dockList.begin(), m_dockList.end(),
                                      [](const TCustomToolWindow97* b) { return !b->isHidden(); });
  if (!anyVisible) return;
  // Bound lines: top and left in shadow, bottom and right in highlight.
  const QColor shadow = palette().color(QPalette::Dark), light = palette().color(QPalette::Light);
  const int w = width(), h = height();
  if (m_boundLines & blTop) DrawLine(p, 0, 0, w, 0, shadow);
  if (m_boundLines & blLeft) DrawLine(p, 0, 0, 0, h, shadow);
  if (m_boundLines & blBottom) DrawLine(p, 0, h - 1, w, h - 1, light);
  if (m_boundLines & blRight) DrawLine(p, w - 1, 0, w - 1, h, light);
}

// A new size changes the usable length, so the rows are rearranged.
void TDock97::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutRows();
}

// ---------------------------------------------------------------------------------------------
// TCustomToolWindow97

TCustomToolWindow97::TCustomToolWindow97(QWidget* parent) : QWidget(parent) {
  // A null parent is allowed; otherwise the parent must be a dock or a top-level window.
  if (parent && !qobject_cast<TDock97*>(parent) && !parent->isWindow())
    throw ControlError("A tool window can only be placed on a TDock97 or directly on the form");
  setFocusPolicy(Qt::NoFocus);
  // Floating visibility and the caption colour follow the application's activity for the whole
  // life of the window.
  connect(&ApplicationActivity::Instance(), &ApplicationActivity::ActiveChanged, this, [this] {
    UpdateFloatingVisibility();
    UpdateCaptionInactive();
  });
  if (auto* dock = qobject_cast<TDock97*>(parent)) {
    m_dock = dock;
    m_lastDock = dock;
    // Margins are set before InsertBar so the dock's first layout measures the final non-client
    // area.
    ApplyMargins();
    dock->InsertBar(this);
  }
}

TCustomToolWindow97::~TCustomToolWindow97() {
  if (m_dock) m_dock->RemoveBar(this);
  // The floating window may be what is deleting this window right now: it goes later.
  if (m_floatingParent) m_floatingParent->deleteLater();
}

TCustomToolWindow97::Mode TCustomToolWindow97::CurrentMode() const {
  if (!m_dock) return Mode::Floating;
  return m_dock->Vertical() ? Mode::DockedVertical : Mode::DockedHorizontal;
}

// The mode is unused: every mode gets the current contents size.
QSize TCustomToolWindow97::ClientSizeFor(Mode) const {
  return contentsRect().size();
}

// Floating: the frame on all sides, plus the small caption on top when shown. Docked: the frame,
// plus the drag handle on the leading side (top in a vertical dock, left in a horizontal one), but
// only when the dock allows dragging.
QMargins TCustomToolWindow97::NonClientFor(Mode mode, const TDock97* dock) const {
  if (mode == Mode::Floating)
    return {kFloatFrame, kFloatFrame + (m_showCaption ? kSmallCaption : 0), kFloatFrame,
            kFloatFrame};
  QMargins m(kDockedFrame, kDockedFrame, kDockedFrame, kDockedFrame);
  if (dock && dock->AllowDrag()) {
    const int handle = DragHandleSize(m_dragHandleStyle, m_closeButtonWhenDocked);
    if (mode == Mode::DockedVertical)
      m.setTop(m.top() + handle);
    else
      m.setLeft(m.left() + handle);
  }
  return m;
}

void TCustomToolWindow97::ApplyMargins() {
  setContentsMargins(NonClientFor(CurrentMode(), m_dock));
}

// Docked, the dock relayouts. Floating, the wrapper is resized to client size plus floating frame,
// and this window fills it from 0, 0.
void TCustomToolWindow97::UpdateSize() {
  ApplyMargins();
  if (m_dock) {
    m_dock->LayoutRows();
  } else if (m_floatingParent) {
    const QMargins nc = NonClientFor(Mode::Floating, nullptr);
    const QSize size = ClientSizeFor(Mode::Floating).grownBy(nc);
    m_floatingParent->resize(size);
    setGeometry(0, 0, size.width(), size.height());
    ArrangeChildren();
  }
  update();
}

void TCustomToolWindow97::SetDockRow(int row) {
  if (row == m_dockRow) return;
  m_dockRow = row;
  if (m_dock) m_dock->LayoutRows();
}

void TCustomToolWindow97::SetDockPos(int pos) {
  if (pos == m_dockPos) return;
  m_dockPos = pos;
  if (m_dock) m_dock->LayoutRows();
}

void TCustomToolWindow97::SetDragHandleStyle(TDragHandleStyle style) {
  if (style == m_dragHandleStyle) return;
  m_dragHandleStyle = style;
  // Only the docked non-client area includes the handle.
  if (m_dock) UpdateSize();
}

void TCustomToolWindow97::SetFullSize(bool value) {
  if (value == m_fullSize) return;
  m_fullSize = value;
  UpdateSize();
}

void TCustomToolWindow97::SetCloseButton(bool value) {
  m_closeButton = value;
  update();
}

void TCustomToolWindow97::SetCloseButtonWhenDocked(bool value) {
  if (value == m_closeButtonWhenDocked) return;
  m_closeButtonWhenDocked = value;
  if (m_dock) UpdateSize();
}

void TCustomToolWindow97::SetShowCaption(bool value) {
  if (value == m_showCaption) return;
  m_showCaption = value;
  // The caption affects only the floating frame.
  if (!m_dock) UpdateSize();
}

void TCustomToolWindow97::SetBorderSingle(bool value) {
  m_borderSingle = value;
  update();
}

// Only a real change is reported: the dock hears it through OnInsertRemoveBar and relayouts, and
// the floating wrapper follows.
void TCustomToolWindow97::setVisible(bool visible) {
  const bool wasHidden = isHidden();
  QWidget::setVisible(visible);
  if (wasHidden == isHidden()) return;
  UpdateFloatingVisibility();
  if (m_dock) {
    if (m_dock->OnInsertRemoveBar) m_dock->OnInsertRemoveBar(visible, this);
    m_dock->LayoutRows();
  }
  if (OnVisibleChanged) OnVisibleChanged();
}

// Docked: the dock's window. Floating: the window of the wrapper's parent. Otherwise: the window
// of the parent. Null when there is none.
QWidget* TCustomToolWindow97::Form() const {
  if (m_dock) return m_dock->window();
  QWidget* owner = m_floatingParent ? m_floatingParent->parentWidget() : parentWidget();
  return owner ? owner->window() : nullptr;
}

// While UseLastDock is on and the window is docked, its current dock wins over the argument; the
// call also turns UseLastDock on.
void TCustomToolWindow97::SetLastDock(TDock97* dock) {
  if (m_useLastDock && m_dock) dock = m_dock;
  m_lastDock = dock;
  m_useLastDock = true;
}

void TCustomToolWindow97::SetUseLastDock(bool value) {
  m_useLastDock = value;
  m_lastDock = value ? m_dock.data() : nullptr;
}

Qt::WindowFlags TCustomToolWindow97::FloatingFlags() const {
  Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
  // Above every window while enabled; otherwise only above the form (a tool window of it).
  if (m_floatingMode == TToolWindowFloatingMode::fmOnTopOfAllForms && isEnabled())
    flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

void TCustomToolWindow97::SetFloatingMode(TToolWindowFloatingMode mode) {
  if (mode == m_floatingMode) return;
  m_floatingMode = mode;
  // Nothing to do when not floating or when the flags already match.
  if (!m_floatingParent || m_floatingParent->windowFlags() == FloatingFlags()) return;
  m_floatingParent->setWindowFlags(FloatingFlags());  // hides the window
  UpdateFloatingVisibility();
}

void TCustomToolWindow97::SetHideWhenInactive(bool value) {
  if (value == m_hideWhenInactive) return;
  m_hideWhenInactive = value;
  UpdateFloatingVisibility();
  UpdateCaptionInactive();
}

// Only a floating window in a wrapper is managed here. It shows when it is not hidden itself, its
// form is visible and not minimised (or it has no form), and, with HideWhenInactive, the
// application is active.
void TCustomToolWindow97::UpdateFloatingVisibility() {
  if (m_dock || !m_floatingParent) return;
  const QWidget* form = Form();
  const bool formShown = !form || (form->isVisible() && !form->isMinimized());
  const bool show =
      !isHidden() && formShown && (!m_hideWhenInactive || ApplicationActivity::Instance().Active());
  if (show == m_floatingParent->isVisible()) return;
  // Before the active floating window is hidden, the form is activated, so activation returns to
  // the form.
  if (!show && m_floatingParent->isActiveWindow() && form)
    const_cast<QWidget*>(form)->activateWindow();
  m_floatingParent->setVisible(show);
}

void TCustomToolWindow97::UpdateCaptionInactive() {
  // The caption greys only for a floating window that stays shown while inactive; with
  // HideWhenInactive the window is hidden instead.
  const bool inactive = !m_dock && m_floatingParent && !m_hideWhenInactive &&
                        !ApplicationActivity::Instance().Active();
  if (inactive == m_captionInactive) return;
  m_captionInactive = inactive;
  update();
}

// At most one form is watched at a time; the filter moves with each call.
void TCustomToolWindow97::WatchForm(QWidget* form) {
  if (form == m_watchedForm) return;
  if (m_watchedForm) m_watchedForm->removeEventFilter(this);
  m_watchedForm = form;
  if (form) form->installEventFilter(this);
}

bool TCustomToolWindow97::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  // Form show, hide and window-state changes can hide or reveal the floating wrapper.
  if (watched == m_watchedForm &&
      (t == QEvent::Show || t == QEvent::Hide || t == QEvent::WindowStateChange)) {
    UpdateFloatingVisibility();
  } else if (watched == m_floatingParent) {
    // Moves of the wrapper made during DockInto or FloatAt are not reported.
    if (t == QEvent::Move && !m_changingParent && OnMove) OnMove();
    if (t == QEvent::Close) {
      // The floating window closes only along with its form.
      event->setAccepted(ForwardClose());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TCustomToolWindow97::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // A floating window moves as a whole; its floating window reports that.
  if (!m_changingParent && !m_floatingParent && OnMove) OnMove();
}

// The tool window itself never closes; the request goes to its form.
void TCustomToolWindow97::closeEvent(QCloseEvent* event) {
  event->ignore();
  ForwardClose();
}

bool TCustomToolWindow97::ForwardClose() {
  QWidget* form = Form();
  // The flag stops a close that comes back here from the form's own close from recursing; without
  // a form, nothing closes.
  if (!form || m_forwardingClose) return false;
  m_forwardingClose = true;
  const bool closed = form->close();
  m_forwardingClose = false;
  return closed;
}

void TCustomToolWindow97::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The enabled state decides the stay-on-top flag, and setting flags hides the wrapper, so
  // visibility is re-evaluated.
  if (event->type() == QEvent::EnabledChange && m_floatingParent &&
      m_floatingParent->windowFlags() != FloatingFlags()) {
    m_floatingParent->setWindowFlags(FloatingFlags());
    UpdateFloatingVisibility();
  }
}

// A null dock floats the window at the last floating position, unless it already floats in a
// wrapper.
void TCustomToolWindow97::SetDockedTo(TDock97* dock) {
  if (dock) {
    DockInto(dock, {m_dockRow, false}, m_dockPos);
  } else if (m_dock || !m_floatingParent) {
    FloatAt(m_floatingPos);
  }
}

void TCustomToolWindow97::DockInto(TDock97* dock, RowTarget target, int pos) {
  TDock97* old = m_dock;
  // A new row shifts every other bar in row target.row or later down by one in that dock.
  if (target.newRow)
    for (TCustomToolWindow97* other : dock->m_dockList)
      if (other != this && other->m_dockRow >= target.row) ++other->m_dockRow;
  m_dockRow = target.row;
  m_dockPos = pos;
  // Within the same dock, only row and position change.
  if (old == dock) {
    dock->LayoutRows();
    return;
  }
  if (OnDockChanging) OnDockChanging(dock);
  const bool wasVisible = !isHidden();
  // m_changingParent suppresses OnMove for the move events the reparenting causes; OnMove is sent
  // once at the end.
  m_changingParent = true;
  if (old) old->RemoveBar(this);
  QWidget::setVisible(false);  // hidden for the move
  if (OnDockChangingHidden) OnDockChangingHidden(dock);
  QPointer<QWidget> floating = m_floatingParent;
  m_dock = dock;
  if (m_useLastDock) m_lastDock = dock;
  // Reparenting comes before deleting the wrapper, which would otherwise delete this window along
  // with its children.
  setParent(dock);
  ApplyMargins();
  if (floating) {
    m_floatingPos = floating->pos();
    m_floatingParent = nullptr;
    delete floating.data();
  }
  // A docked window no longer follows its form's show and hide events.
  WatchForm(nullptr);
  QWidget::setVisible(wasVisible);
  dock->InsertBar(this);
  m_changingParent = false;
  UpdateCaptionInactive();
  if (OnMove) OnMove();
  if (OnDockChanged) OnDockChanged();
}

void TCustomToolWindow97::FloatAt(QPoint topLeft) {
  TDock97* old = m_dock;
  if (!old && m_floatingParent) {
    // Already floating: only the floating window moves.
    m_floatingParent->move(topLeft);
    m_floatingPos = topLeft;
    return;
  }
  if (OnDockChanging) OnDockChanging(nullptr);
  // Form is read while the window is still docked, so it is found through the dock.
  QWidget* form = Form();
  const bool wasVisible = !isHidden();
  m_changingParent = true;
  m_dock = nullptr;
  if (old) old->RemoveBar(this);
  QWidget::setVisible(false);  // hidden for the move
  if (OnDockChangingHidden) OnDockChangingHidden(nullptr);
  // A tool window of the form: no task-bar entry, kept above the form (or above all windows).
  m_floatingParent = new QWidget(form, FloatingFlags());
  // Showing the wrapper does not take activation from the form.
  m_floatingParent->setAttribute(Qt::WA_ShowWithoutActivating);
  // The filter reports the wrapper's moves and forwards its close to the form.
  m_floatingParent->installEventFilter(this);
  setParent(m_floatingParent);
  ApplyMargins();
  // The wrapper is exactly client size plus floating frame, and this window fills it.
  const QSize size = ClientSizeFor(Mode::Floating).grownBy(NonClientFor(Mode::Floating, nullptr));
  setGeometry(0, 0, size.width(), size.height());
  ArrangeChildren();
  m_floatingParent->setGeometry(QRect(topLeft, size));
  m_floatingPos = topLeft;
  WatchForm(form);
  QWidget::setVisible(wasVisible);
  UpdateFloatingVisibility();
  m_changingParent = false;
  UpdateCaptionInactive();
  if (OnMove) OnMove();
  // OnDockChanged fires only when leaving a dock, not when a window placed on the form gets its
  // first wrapper.
  if (old && OnDockChanged) OnDockChanged();
}

// ---- painting

QRect TCustomToolWindow97::FloatingCaptionRect() const {
  // Sits inside the frame and is one pixel shorter than the caption height; the line under it is
  // drawn at bottom + 1.
  return {kFloatFrame, kFloatFrame, width() - 2 * kFloatFrame, kSmallCaption - 1};
}

QRect TCustomToolWindow97::FloatingCloseRect() const {
  // A square of caption height minus one, at the caption's right end.
  const QRect bar = FloatingCaptionRect();
  const int side = kSmallCaption - 1;
  return {bar.left() + bar.width() - side, bar.top(), side, side};
}

QRect TCustomToolWindow97::DockedCloseRect() const {
  // With a docked close button the square is 11 pixels. In a vertical dock it sits at the right
  // end of the top handle; otherwise it sits at the top of the left handle.
  const int side =
      m_closeButtonWhenDocked ? 11 : DragHandleSize(m_dragHandleStyle, m_closeButtonWhenDocked) - 3;
  if (m_dock && m_dock->Vertical()) return {contentsRect().width() + 2 - side, 3, side, side};
  return {3, 2, side, side};
}

void TCustomToolWindow97::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  // Docked and floating frames differ; PaintClientExtras draws last, over either.
  if (m_dock)
    PaintDocked(p);
  else
    PaintFloating(p);
  PaintClientExtras(p);
}

namespace {

// A small caption close control: a raised (or pushed) square with a cross.
void DrawCloseControl(QPainter& p, QRect r, bool pushed, const QPalette& pal) {
  // Example, an 11 x 11 square: the cross area is 3 wide and 4 high. Each row draws two 2-pixel
  // dots stepping i * 3 / 4 = 0, 0, 1, 2 in from opposite sides. Pushed shifts the cross one pixel
  // right and down.
  p.fillRect(r, pal.color(QPalette::Button));
  DrawButtonFrame(p, {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, pushed,
                  kAllSides, pal);
  const int shift = pushed ? 1 : 0;
  const QRect c = r.adjusted(4 + shift, 3 + shift, -4 + shift, -4 + shift);
  for (int i = 0; i < c.height(); ++i) {
    const int x = c.left() + i * c.width() / std::max(c.height(), 1);
    p.fillRect(x, c.top() + i, 2, 1, pal.color(QPalette::ButtonText));
    p.fillRect(c.right() - (x - c.left()) - 1, c.top() + i, 2, 1, pal.color(QPalette::ButtonText));
  }
}

}  // namespace

void TCustomToolWindow97::PaintDocked(QPainter& p) {
  const QPalette& pal = palette();
  const QColor face = pal.color(QPalette::Button), light = pal.color(QPalette::Light),
               shadow = pal.color(QPalette::Dark);
  if (!m_dock->Background().isNull() && m_dock->BackgroundOnToolbars()) {
    // Aligned with the dock's own tiling.
    p.setBrushOrigin(m_dock->BackgroundOrigin() - pos());
    p.fillRect(rect().adjusted(1, 1, -1, -1), QBrush(m_dock->TiledBackground()));
    p.setBrushOrigin(0, 0);
  }
  const FrameRect outer{0, 0, width(), height()};
  // A single border gets a light-and-shadow edge; otherwise the edge is painted in the face
  // colour.
  if (m_borderSingle)
    DrawFrameLines(p, outer, light, shadow, kAllSides);
  else
    DrawFrameLines(p, outer, face, face, kAllSides);
  if (!m_dock->AllowDrag()) return;
  const bool vertical = m_dock->Vertical();
  const int handle = DragHandleSize(m_dragHandleStyle, m_closeButtonWhenDocked);
  const QRect client = contentsRect();
  if (vertical)
    p.fillRect(2, 2, client.width(), handle, face);
  else
    p.fillRect(2, 2, handle, client.height(), face);
  if (m_closeButtonWhenDocked) DrawCloseControl(p, DockedCloseRect(), m_closePressed, pal);
  // A double handle draws two grip strips, a single one draws one strip, and other styles draw
  // none. The strips start 3 pixels below a docked close button when there is one.
  const int strips = m_dragHandleStyle == TDragHandleStyle::dhDouble   ? 2
                     : m_dragHandleStyle == TDragHandleStyle::dhSingle ? 1
                                                                       : 0;
  const int first = DragHandleOffset(m_dragHandleStyle, m_closeButtonWhenDocked) + 2;
  const int start = m_closeButtonWhenDocked ? DockedCloseRect().bottom() + 3 : 2;
  for (int i = 0; i < strips; ++i) {
    const int at = first + 3 * i;
    // A raised grip strip, 3 pixels wide, its end pixel in highlight.
    FrameRect strip = vertical ? FrameRect{start, at, client.width() + 2, at + 3}
                               : FrameRect{at, start, at + 3, client.height() + 2};
    DrawFrameLines(p, strip, light, shadow, kAllSides);
    if (vertical)
      p.fillRect(strip.left, strip.bottom - 1, 1, 1, light);
    else
      p.fillRect(strip.left, strip.bottom - 1, 1, 1, light);
  }
}

void TCustomToolWindow97::PaintFloating(QPainter& p) {
  const QPalette& pal = palette();
  // Raised edge round the window.
  FrameRect r{0, 0, width(), height()};
  // Two frame rings give the raised edge; the second is drawn inside the rectangle the first
  // returns.
  r = DrawFrameLines(p, r, pal.color(QPalette::Midlight), pal.color(QPalette::Shadow), kAllSides);
  DrawFrameLines(p, r, pal.color(QPalette::Light), pal.color(QPalette::Dark), kAllSides);
  if (!m_showCaption) return;
  const QRect bar = FloatingCaptionRect();
  QRect textRect = bar;
  // With a close button, the caption band stops where the button begins.
  if (m_closeButton) textRect.setWidth(bar.width() - FloatingCloseRect().width());
  const QColor captionColor = m_captionInactive ? kInactiveCaption : kActiveCaption;
  p.fillRect(textRect, captionColor);
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  const QFontMetrics fm(f);
  const QRect inner = textRect.adjusted(1, 0, -1, 0);
  const QString caption = EllipsizeCaption(
      windowTitle(), [&fm](const QString& t) { return fm.horizontalAdvance(t); }, inner.width());
  p.setPen(m_captionInactive ? kInactiveCaptionText : kCaptionText);
  p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
  // A line in the face colour separates the caption from the client.
  DrawLine(p, bar.left(), bar.bottom() + 1, bar.left() + bar.width(), bar.bottom() + 1,
           pal.color(QPalette::Button));
  if (m_closeButton) {
    const QRect close = FloatingCloseRect();
    p.fillRect(close, captionColor);
    DrawCloseControl(p, close.adjusted(1, 1, -1, -1), m_closePressed, pal);
  }
}

// ---- mouse loops

int TCustomToolWindow97::HitEdge(QPoint pos) const {
  // Codes: 0 left, 1 right, 2 top, 5 bottom, 3 and 4 the top-left and top-right corners, 6 and 7
  // the bottom ones; -1 off the frame or while docked. With AllowCornerResize, a frame pixel
  // within a caption height of a corner counts as that corner.
  if (m_dock) return -1;
  const int f = kFloatFrame, c = kSmallCaption;
  const bool left = pos.x() < f, right = pos.x() >= width() - f, top = pos.y() < f,
             bottom = pos.y() >= height() - f;
  if (!(left || right || top || bottom)) return -1;
  if (AllowCornerResize()) {
    const bool nearLeft = pos.x() < c, nearRight = pos.x() >= width() - c, nearTop = pos.y() < c,
               nearBottom = pos.y() >= height() - c;
    if ((top || left) && nearTop && nearLeft) return 3;
    if ((top || right) && nearTop && nearRight) return 4;
    if ((bottom || left) && nearBottom && nearLeft) return 6;
    if ((bottom || right) && nearBottom && nearRight) return 7;
  }
  if (left) return 0;
  if (right) return 1;
  if (top) return 2;
  return 5;
}

// A press on the floating window: its close button or a sizing edge starts that loop (true).
bool TCustomToolWindow97::PressFloating(QPoint pos, QPoint global) {
  // Any press raises the wrapper. With ActivateParent in on-top-of-form mode, the form is raised
  // and activated first, then the wrapper is raised above it again.
  m_floatingParent->raise();
  if (m_activateParent && m_floatingMode == TToolWindowFloatingMode::fmOnTopOfParentForm)
    if (QWidget* form = Form()) {
      form->raise();
      form->activateWindow();
      m_floatingParent->raise();
    }
  if (m_showCaption && m_closeButton && FloatingCloseRect().contains(pos)) {
    m_track = Track::Close;
    m_closePressed = true;
    update();
    return true;
  }
  if (const int edge = HitEdge(pos); edge >= 0) {
    m_track = Track::Resize;
    m_sizingEdge = edge;
    m_pressGlobal = global;
    m_origRect = m_floatingParent->geometry();
    m_outline = m_origRect;
    BeginSizing(edge);
    m_band = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
    m_band->setGeometry(m_outline);
    m_band->show();
    // The keyboard is grabbed so Escape can cancel the resize.
    grabKeyboard();
    return true;
  }
  return false;
}

void TCustomToolWindow97::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const QPoint global = event->globalPosition().toPoint();
  if (m_track != Track::None) {
    // A second left press ends a loop without accepting it; other buttons are swallowed.
    if (event->button() == Qt::LeftButton) CancelLoop();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // Not docked: a floating press may start the close or resize loop. Anything else, including a
  // press on a window placed on the form, starts a drag.
  if (!m_dock) {
    // A tool window placed on the form without a dock can only be dragged.
    if (m_floatingParent && PressFloating(pos, global)) return;
    StartDrag(global, pos);
    return;
  }
  if (m_closeButtonWhenDocked && DockedCloseRect().contains(pos)) {
    m_track = Track::Close;
    m_closePressed = true;
    update();
    return;
  }
  // Docked, dragging starts only where the dock allows it.
  if (m_dock->AllowDrag()) StartDrag(global, pos);
}

void TCustomToolWindow97::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const QPoint global = event->globalPosition().toPoint();
  switch (m_track) {
    case Track::Drag:
      UpdateDrag(global, event->modifiers() & Qt::ControlModifier);
      break;
    case Track::Close: {
      // Leaving the close rect unpresses the button and re-entering presses it again; the release
      // acts only while it is pressed.
      const bool in = (m_dock ? DockedCloseRect() : FloatingCloseRect()).contains(pos);
      if (in != m_closePressed) {
        m_closePressed = in;
        update();
      }
      break;
    }
    case Track::Resize: {
      // Edges 2 and 5 move only a horizontal side, and codes 2 and up all move a vertical one.
      // Left, top and their corners move the origin, clamped so the opposite side stays put and
      // the size never drops below the floating minimum. For example, with width 200 and minimum
      // 100, a left edge dragged +150 stops at right + 1 - 100.
      const int e = m_sizingEdge;
      const QPoint d = global - m_pressGlobal;
      QRect r = m_origRect;
      const QSize min = MinimumClientSize().grownBy(NonClientFor(Mode::Floating, nullptr));
      const bool horz = e != 2 && e != 5, vert = e >= 2;
      if (horz) {
        if (e == 0 || e == 3 || e == 6)
          r.setLeft(std::min(r.left() + d.x(), r.right() + 1 - min.width()));
        else
          r.setWidth(std::max(r.width() + d.x(), min.width()));
      }
      if (vert) {
        if (e == 2 || e == 3 || e == 4)
          r.setTop(std::min(r.top() + d.y(), r.bottom() + 1 - min.height()));
        else
          r.setHeight(std::max(r.height() + d.y(), min.height()));
      }
      // SizeTrack may still adjust the rectangle; in this class it does nothing.
      SizeTrack(r, m_origRect, global - m_origRect.topLeft());
      m_outline = r;
      if (m_band) m_band->setGeometry(r);
      break;
    }
    case Track::None:
      break;
  }
}

// Only the left button ends a loop.
void TCustomToolWindow97::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  switch (m_track) {
    case Track::Drag:
      EndDrag(true);
      break;
    case Track::Close:
      EndClose(m_closePressed);
      break;
    case Track::Resize:
      EndResize(true);
      break;
    case Track::None:
      break;
  }
}

// Ends whichever loop is running without accepting it.
void TCustomToolWindow97::CancelLoop() {
  if (m_track == Track::Drag) EndDrag(false);
  if (m_track == Track::Resize) EndResize(false);
  if (m_track == Track::Close) EndClose(false);
}

void TCustomToolWindow97::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (m_track != Track::None) {
    CancelLoop();
    return;
  }
  if (!m_dock) {
    // Floating: the window docks into the last dock, or else the default dock, in row 0, and
    // nothing happens when neither is set. Docked: it floats again only in dmCanFloat mode.
    TDock97* target = m_lastDock ? m_lastDock.data() : m_defaultDock.data();
    if (target) DockInto(target, {0, false}, -8);  // first in that row
  } else if (m_dockMode == TToolWindowDockMode::dmCanFloat) {
    FloatAt(m_floatingPos);
  }
}

void TCustomToolWindow97::keyPressEvent(QKeyEvent* event) {
  if (m_track == Track::None) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Keys are swallowed by the loops; Escape cancels a drag or a resize, Ctrl re-evaluates.
  if (event->key() == Qt::Key_Escape) {
    if (m_track == Track::Drag) EndDrag(false);
    if (m_track == Track::Resize) EndResize(false);
  } else if (event->key() == Qt::Key_Control && m_track == Track::Drag) {
    UpdateDrag(QCursor::pos(), true);
  }
  event->accept();
}

// The rubber band is created now but shown only once UpdateDrag finds a target or a floating
// place.
void TCustomToolWindow97::StartDrag(QPoint globalPos, QPoint localPos) {
  m_track = Track::Drag;
  m_grabOffset = localPos;
  m_pressGlobal = globalPos;
  m_band = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
  // The keyboard grab lets Escape and Ctrl reach the loop.
  grabKeyboard();
  UpdateDrag(globalPos, QApplication::keyboardModifiers() & Qt::ControlModifier);
}

void TCustomToolWindow97::UpdateDrag(QPoint global, bool ctrl) {
  // Every call starts with no target, so the last evaluation is what the release acts on.
  m_targetDock = nullptr;
  m_targetFloat = false;
  QWidget* form =
      m_dock ? m_dock->window() : (m_floatingParent ? m_floatingParent->parentWidget() : nullptr);
  QList<TDock97*> docks;
  // With dmCannotFloatOrChangeDocks, only the current dock is a candidate; otherwise every dock
  // under the form is. A window placed directly on the form has no form here and so no candidate
  // docks.
  if (m_dockMode == TToolWindowDockMode::dmCannotFloatOrChangeDocks) {
    if (m_dock) docks.append(m_dock);
  } else if (form) {
    docks = form->window()->findChildren<TDock97*>();
  }
  // The grab point, kept inside a rectangle of another size.
  const auto grabIn = [this](QSize size) {
    // Example: grab offset (120, 5) and a docked size of 80 x 26 give (79, 5), so the pointer
    // stays on the outline.
    return QPoint(std::clamp(m_grabOffset.x(), 0, std::max(size.width() - 1, 0)),
                  std::clamp(m_grabOffset.y(), 0, std::max(size.height() - 1, 0)));
  };
  // Holding Ctrl skips docking, so the window goes to a floating place, where floating is allowed.
  if (!ctrl) {
    for (TDock97* dock : docks) {
      // m_dockableTo is a bit set indexed by dock position.
      if (!(m_dockableTo & (1u << static_cast<int>(dock->Position())))) continue;
      const bool vertical = dock->Vertical();
      const Mode mode = vertical ? Mode::DockedVertical : Mode::DockedHorizontal;
      const QSize size = ClientSizeFor(mode).grownBy(NonClientFor(mode, dock));
      const QPoint grab = grabIn(size);
      const QRect dragged(global - grab, size);
      if (!DragMeetsDock(QRect(dock->mapToGlobal(QPoint(0, 0)), dock->size()), vertical, dragged,
                         global))
        continue;
      bool accept = true;
      // OnRequestDock can veto this dock; the loop then tries the next one.
      if (dock->OnRequestDock) dock->OnRequestDock(this, accept);
      if (!accept) continue;
      const QPoint local = dock->mapFromGlobal(global) - dock->contentsRect().topLeft();
      m_targetDock = dock;
      m_targetRow = TargetRowAtOffset(dock->Arrangement(), vertical ? local.x() : local.y());
      // The position along the dock is the pointer less the grab point, never below 0.
      m_targetPos = std::max(vertical ? local.y() - grab.y() : local.x() - grab.x(), 0);
      m_outline = dragged;
      break;
    }
  }
  if (!m_targetDock) {
    if (m_dockMode != TToolWindowDockMode::dmCanFloat) {
      // Nowhere to go: the "no" cursor and no outline.
      setCursor(Qt::ForbiddenCursor);
      if (m_band) m_band->hide();
      return;
    }
    const QSize size = ClientSizeFor(Mode::Floating).grownBy(NonClientFor(Mode::Floating, nullptr));
    m_outline = QRect(global - grabIn(size), size);
    QScreen* screen = QGuiApplication::screenAt(global);
    if (!screen) screen = QGuiApplication::primaryScreen();
    // The floating outline is kept inside the available area of the screen under the pointer, or
    // else of the primary screen.
    if (screen) m_outline = KeptInside(m_outline, screen->availableGeometry());
    m_targetFloat = true;
  }
  unsetCursor();
  if (m_band) {
    m_band->setGeometry(m_outline);
    m_band->show();
  }
}

// The loop state is reset before DockInto or FloatAt runs, so their events see no loop.
void TCustomToolWindow97::EndDrag(bool accept) {
  m_track = Track::None;
  m_band.reset();
  releaseKeyboard();
  unsetCursor();
  if (!accept) return;
  if (m_targetDock)
    DockInto(m_targetDock, m_targetRow, m_targetPos);
  else if (m_targetFloat)
    FloatAt(m_outline.topLeft());
}

// The accepted outline is applied to the wrapper and to this window and remembered as the floating
// position. UpdateSize then recomputes the wrapper from the new client size.
void TCustomToolWindow97::EndResize(bool accept) {
  m_track = Track::None;
  m_band.reset();
  releaseKeyboard();
  EndSizing(accept);
  if (!accept || !m_floatingParent) return;
  m_floatingParent->setGeometry(m_outline);
  setGeometry(0, 0, m_outline.width(), m_outline.height());
  m_floatingPos = m_outline.topLeft();
  UpdateSize();
}

// The button is released first. OnCloseQuery can veto the close; otherwise the window hides
// through setVisible, which updates the dock, and then OnClose runs.
void TCustomToolWindow97::EndClose(bool accept) {
  m_track = Track::None;
  if (m_closePressed) {
    m_closePressed = false;
    update();
  }
  if (!accept) return;
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(canClose);
  if (!canClose) return;
  setVisible(false);
  if (OnClose) OnClose();
}

// All three sizing hooks are empty in this class.
void TCustomToolWindow97::BeginSizing(int) {}
void TCustomToolWindow97::SizeTrack(QRect&, const QRect&, QPoint) {}
void TCustomToolWindow97::EndSizing(bool) {}

}  // namespace tolvaren
