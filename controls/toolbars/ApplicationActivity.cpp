/*
 * Tracks whether the application is active, seeding that state from the application at
 * construction and emitting ActiveChanged only when it actually changes.
 */
#include "controls/toolbars/ApplicationActivity.h"

#include <QGuiApplication>
#include <QPointer>

namespace tolvaren {

ApplicationActivity& ApplicationActivity::Instance() {
  // QPointer turns null if the application object deletes the instance, so a later call creates a
  // new one.
  static QPointer<ApplicationActivity> instance;
  if (!instance) instance = new ApplicationActivity(QCoreApplication::instance());
  return *instance;
}

ApplicationActivity::ApplicationActivity(QObject* parent)
    : QObject(parent), m_active(QGuiApplication::applicationState() == Qt::ApplicationActive) {
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
          &ApplicationActivity::StateChanged);
}

void ApplicationActivity::StateChanged(Qt::ApplicationState state) {
  const bool active = state == Qt::ApplicationActive;
  // Repeated signals with the same activity are dropped.
  if (active == m_active) return;
  m_active = active;
  emit ActiveChanged(active);
}

}  // namespace tolvaren
