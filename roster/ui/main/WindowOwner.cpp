#include "roster/ui/main/WindowOwner.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace tolvaren {

namespace {

// Qt writes WM_TRANSIENT_FOR only for dialogs and other transient kinds, and deletes it at
// every showing of a main window (Qt::Window): the owner, when activated, would then come
// above our modal window. So it is written again once the window is shown.
class TransientForOwner : public QObject {
 public:
  TransientForOwner(QWindow& window, WId owner) : QObject(&window), owner_(owner) {
    window.installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) pending_ = true;
    if (event->type() == QEvent::Expose && pending_) {
      pending_ = false;
      Write(static_cast<QWindow&>(*watched));
    }
    return false;
  }

 private:
  void Write(QWindow& window) const {
    // Other platforms (offscreen among them) may answer for X without a connection to it.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    const auto owner = static_cast<xcb_window_t>(owner_);
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window.winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &owner);
    xcb_flush(x11->connection());
  }

  WId owner_;
  bool pending_ = false;
};

}  // namespace

void OwnWindow(QWidget& window, QWindow& owner) {
  window.winId();  // the native window, so that it can have a transient parent
  QWindow* handle = window.windowHandle();
  if (!handle) return;
  handle->setTransientParent(&owner);
  if (handle->type() == Qt::Window) new TransientForOwner(*handle, owner.winId());
}

}  // namespace tolvaren
