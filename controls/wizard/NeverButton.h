#pragma once

#include <functional>
#include <memory>

#include <QAction>
#include <QPointer>
#include <QToolButton>

#include "controls/wizard/ControlTimer.h"

namespace tolvaren {

// A speed button that repeats OnNeverClick while it is held: the first tick asks the handler,
// which keeps the repeat going by setting allowNever (it arrives false). Released before the
// first tick, the event fires once.
class TQXNeverButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TQXNeverButton(QWidget* parent = nullptr, TimerSource& timers = QtTimerSource());

  int ClickInterval() const { return m_timer->Interval(); }
  void SetClickInterval(int ms) { m_timer->SetInterval(ms); }

  // The button's own click event: clicks call this and nothing else.
  std::function<void()> OnClick;
  std::function<void(bool& allowNever)> OnNeverClick;

  // Links an action: its execution replaces OnClick (set OnClick afterwards to keep one), and the
  // button follows the action's caption, hint, picture, enabled state and visibility.
  void SetAction(QAction* action);
  QAction* Action() const { return m_action; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Tick();
  void SyncFromAction();

  std::unique_ptr<ControlTimer> m_timer;
  bool m_mouseInside = false;
  bool m_continue = false;
  // 0 until the first tick after a press.
  int m_tag = 0;
  QPointer<QAction> m_action;
};

}  // namespace tolvaren
