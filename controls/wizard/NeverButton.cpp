#include "controls/wizard/NeverButton.h"

#include <QAction>
#include <QMouseEvent>

namespace tolvaren {

TQXNeverButton::TQXNeverButton(QWidget* parent, TimerSource& timers)
    : QToolButton(parent), m_timer(timers.CreateTimer()) {
  setAutoRaise(true);
  m_timer->SetInterval(100);
  m_timer->onTimeout = [this] { Tick(); };
  connect(this, &QToolButton::clicked, this, [this] {
    if (OnClick) OnClick();
  });
}

void TQXNeverButton::SetAction(QAction* action) {
  if (m_action) disconnect(m_action, nullptr, this, nullptr);
  m_action = action;
  if (!action) return;
  // Linking replaces the click; a form that sets OnClick after the action keeps its own.
  OnClick = [this] {
    if (m_action) m_action->trigger();
  };
  connect(action, &QAction::changed, this, &TQXNeverButton::SyncFromAction);
  SyncFromAction();
}

void TQXNeverButton::SyncFromAction() {
  if (!m_action) return;
  setText(m_action->text());
  setToolTip(m_action->toolTip());
  setIcon(m_action->icon());
  setEnabled(m_action->isEnabled());
  setVisible(m_action->isVisible());
}

void TQXNeverButton::mousePressEvent(QMouseEvent* event) {
  QToolButton::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  m_mouseInside = true;
  m_tag = 0;
  m_continue = true;
  m_timer->Start();
}

void TQXNeverButton::mouseMoveEvent(QMouseEvent* event) {
  QToolButton::mouseMoveEvent(event);
  // While the button is held the mouse is grabbed, so leaving shows only in the moves.
  m_mouseInside = rect().contains(event->position().toPoint());
}

void TQXNeverButton::Tick() {
  if (m_mouseInside && OnNeverClick && m_continue) {
    m_continue = false;
    bool allowNever = false;
    OnNeverClick(allowNever);
    if (allowNever) {
      m_continue = true;
    } else {
      m_timer->Stop();
      update();
    }
  }
  m_tag = 1;
}

void TQXNeverButton::mouseReleaseEvent(QMouseEvent* event) {
  QToolButton::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  m_mouseInside = rect().contains(event->position().toPoint());
  // Released before the first tick: one event, but only when released over the button.
  if (m_tag == 0 && OnNeverClick && m_continue && m_mouseInside) {
    bool allowNever = false;
    OnNeverClick(allowNever);
  }
  m_continue = false;
  m_tag = 0;
  m_timer->Stop();
}

void TQXNeverButton::enterEvent(QEnterEvent* event) {
  QToolButton::enterEvent(event);
  m_mouseInside = true;
}

void TQXNeverButton::leaveEvent(QEvent* event) {
  QToolButton::leaveEvent(event);
  m_mouseInside = false;
}

}  // namespace tolvaren
