#pragma once

#include <QObject>

namespace tolvaren {

// Whether the application has an active window, for the reactions of floating tool windows
// (hidden or greyed while the application is inactive) and of toolbar buttons (no hover look
// then). One per process, owned by the application object; it follows the application's
// state-change signal, so it needs no event filter on every window.
class ApplicationActivity : public QObject {
  Q_OBJECT
 public:
  // Created with the first caller; requires the application object.
  static ApplicationActivity& Instance();
  bool Active() const { return m_active; }

 signals:
  void ActiveChanged(bool active);

 private:
  explicit ApplicationActivity(QObject* parent);
  void StateChanged(Qt::ApplicationState state);

  bool m_active = false;
};

}  // namespace tolvaren
