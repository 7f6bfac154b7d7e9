/*
 * Lays out a toolbar's child controls: it keeps its own list of children in the order they were
 * added and turns them into ToolbarItem records. LayoutToolbar places those records, using an
 * orientation taken from the mode and a wrap width only while floating. ArrangeChildren applies
 * the placement, and PaintClientExtras draws etched lines between wrapped rows. A child being
 * added or removed, resized, shown or hidden leads to UpdateSize. A floating resize runs through a
 * ToolbarSizer: BeginSizing creates it, SizeTrack queries it, and EndSizing keeps its wrap width.
 * TToolbarSep97 is a separator accepted only on a TToolbar97, and it asks the toolbar to resize
 * when its sizes change.
 */
#include "controls/toolbars/Toolbar97.h"
#include "controls/Lines.h"

#include <QChildEvent>
#include <QPainter>

#include "controls/ControlError.h"
#include "controls/edits/FramePainter.h"

namespace tolvaren {

TToolbar97::TToolbar97(QWidget* parent) : TCustomToolWindow97(parent) {}

ToolbarOrientation TToolbar97::Orientation(Mode mode) const {
  switch (mode) {
    case Mode::DockedHorizontal:
      return ToolbarOrientation::Horizontal;
    case Mode::DockedVertical:
      return ToolbarOrientation::Vertical;
    case Mode::Floating:
      break;
  }
  return ToolbarOrientation::Floating;
}

void TToolbar97::SetFloatRightX(int value) {
  if (value == m_floatRightX) return;
  m_floatRightX = value;
  // A docked layout ignores the wrap width, so only a floating toolbar needs a new size.
  if (!Docked()) UpdateSize();
}

// Destroyed children read null through QPointer and are skipped; Items builds from this same list,
// so the two line up index for index.
QList<QWidget*> TToolbar97::OrderedControls() const {
  QList<QWidget*> out;
  for (const QPointer<QWidget>& w : m_order)
    if (w) out.append(w);
  return out;
}

// Hidden controls stay in the list, marked invisible. Separators report their two configured sizes
// instead of their widget size, because the layout sets that size itself.
std::vector<ToolbarItem> TToolbar97::Items() const {
  std::vector<ToolbarItem> items;
  for (QWidget* w : OrderedControls()) {
    ToolbarItem it;
    it.visible = !w->isHidden();
    if (auto* sep = qobject_cast<TToolbarSep97*>(w)) {
      it.separator = true;
      it.sizeHorz = sep->SizeHorz();
      it.sizeVert = sep->SizeVert();
    } else {
      it.size = w->size();
    }
    items.push_back(it);
  }
  return items;
}

QSize TToolbar97::ClientSizeFor(Mode mode) const {
  const std::vector<ToolbarItem> items = Items();
  const int wrap = mode == Mode::Floating ? FloatWrapWidth(items, m_floatRightX) : 0;
  return LayoutToolbar(items, Orientation(mode), wrap).clientSize;
}

void TToolbar97::ArrangeChildren() {
  // Moving children raises Resize events that eventFilter would turn into UpdateSize; the flag
  // blocks that re-entry while placing.
  if (m_arranging) return;
  m_arranging = true;
  const std::vector<ToolbarItem> items = Items();
  const Mode mode = CurrentMode();
  const int wrap = mode == Mode::Floating ? FloatWrapWidth(items, m_floatRightX) : 0;
  const ToolbarPlacement placement = LayoutToolbar(items, Orientation(mode), wrap);
  const QPoint origin = contentsRect().topLeft();
  const QList<QWidget*> controls = OrderedControls();
  for (int i = 0; i < controls.size(); ++i) {
    // A null rectangle from the layout leaves that control where it is.
    if (placement.rects[i].isNull()) continue;
    const QRect r = placement.rects[i].translated(origin);
    // Separators take the size the layout gives them; other controls keep their own size and are
    // only moved.
    if (items[i].separator)
      controls[i]->setGeometry(r);
    else
      controls[i]->move(r.topLeft());
  }
  m_arranging = false;
  update();
}

void TToolbar97::PaintClientExtras(QPainter& p) {
  if (Docked()) return;
  const std::vector<ToolbarItem> items = Items();
  const ToolbarPlacement placement =
      LayoutToolbar(items, ToolbarOrientation::Floating, FloatWrapWidth(items, m_floatRightX));
  const QRect client = contentsRect();
  // Etched lines between the rows of a wrapped toolbar.
  for (size_t row = 1; row < placement.rowTops.size(); ++row) {
    const int y = client.top() + placement.rowTops[row];
    DrawLine(p, client.left(), y - 4, client.right() + 1, y - 4, palette().color(QPalette::Dark));
    DrawLine(p, client.left(), y - 3, client.right() + 1, y - 3, palette().color(QPalette::Light));
  }
}

void TToolbar97::childEvent(QChildEvent* event) {
  TCustomToolWindow97::childEvent(event);
  if (event->added()) {
    // Only non-window children take part in the layout. The filter lets eventFilter see their
    // resize and show/hide events.
    if (auto* w = qobject_cast<QWidget*>(event->child()); w && !w->isWindow()) {
      m_order.append(w);
      w->installEventFilter(this);
      // Queued, so the size is measured after the code creating the child has finished setting it
      // up.
      QMetaObject::invokeMethod(
          this, [this] { UpdateSize(); }, Qt::QueuedConnection);
    }
  } else if (event->removed()) {
    // A child being destroyed is no QWidget any more (its pointer reads null by now), so it is
    // never cast to one.
    QObject* child = event->child();
    // Drops both the removed child and any entry already nulled by destruction.
    m_order.removeIf([child](const QPointer<QWidget>& w) { return w.isNull() || w == child; });
    QMetaObject::invokeMethod(
        this, [this] { UpdateSize(); }, Qt::QueuedConnection);
  }
}

bool TToolbar97::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if (!m_arranging &&
      (t == QEvent::Resize || t == QEvent::ShowToParent || t == QEvent::HideToParent)) {
    // A child's size or visibility changes the toolbar's size.
    UpdateSize();
  }
  return TCustomToolWindow97::eventFilter(watched, event);
}

void TToolbar97::BeginSizing(int edge) {
  // The sizer compares these with whole-window sizes, so each client size is grown by the floating
  // non-client margins.
  std::vector<QSize> sizes = GetPotentialSizes(Items());
  const QMargins nc = NonClientFor(Mode::Floating, nullptr);
  for (QSize& s : sizes) s = s.grownBy(nc);
  m_sizer.emplace(edge, std::move(sizes), size(), m_floatRightX, kFloatFrame);
}

void TToolbar97::SizeTrack(QRect& newRect, const QRect& origRect, QPoint cursor) {
  if (m_sizer) newRect = m_sizer->Track(cursor, origRect);
}

void TToolbar97::EndSizing(bool accept) {
  // A cancelled sizing keeps the old wrap width, and the sizer is dropped either way.
  if (accept && m_sizer) m_floatRightX = m_sizer->ChosenWrapWidth();
  m_sizer.reset();
}

TToolbarSep97::TToolbarSep97(QWidget* parent) : QWidget(parent) {
  if (!qobject_cast<TToolbar97*>(parent))
    throw ControlError("TToolbarSep97 can only be placed on a TToolbar97");
  // A press goes through to the toolbar, which drags.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Starts at 6 x 8 until the layout gives it its real size.
  resize(m_sizeHorz, 8);
}

void TToolbarSep97::SetBlank(bool value) {
  m_blank = value;
  update();
}

void TToolbarSep97::SetSizeHorz(int value) {
  m_sizeHorz = value;
  if (auto* bar = qobject_cast<TToolbar97*>(parentWidget())) bar->UpdateSize();
}

void TToolbarSep97::SetSizeVert(int value) {
  m_sizeVert = value;
  if (auto* bar = qobject_cast<TToolbar97*>(parentWidget())) bar->UpdateSize();
}

void TToolbarSep97::paintEvent(QPaintEvent*) {
  if (m_blank) return;
  QPainter p(this);
  const auto* bar = qobject_cast<TToolbar97*>(parentWidget());
  // A vertical dock gets a horizontal line; horizontal and floating toolbars get a vertical one.
  // With width 6, the dark line is at x 2 and the light one at x 3.
  const bool vertical = bar && bar->CurrentMode() == TCustomToolWindow97::Mode::DockedVertical;
  const QColor shadow = palette().color(QPalette::Dark), light = palette().color(QPalette::Light);
  if (vertical) {
    DrawLine(p, 0, height() / 2 - 1, width(), height() / 2 - 1, shadow);
    DrawLine(p, 0, height() / 2, width(), height() / 2, light);
  } else {
    DrawLine(p, width() / 2 - 1, 0, width() / 2 - 1, height(), shadow);
    DrawLine(p, width() / 2, 0, width() / 2, height(), light);
  }
}

}  // namespace tolvaren
