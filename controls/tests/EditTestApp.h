#pragma once
// Shared by the widget tests of the edits, wizard bars and toolbars: one QApplication with the
// Fusion style and a fixed palette, and direct mouse events (no cursor, no window manager).

#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace tolvaren::testing {

inline QPalette FixedPalette() {
  QPalette p;
  p.setColor(QPalette::Base, QColor(255, 255, 255));
  p.setColor(QPalette::Text, QColor(0, 0, 0));
  p.setColor(QPalette::Window, QColor(212, 208, 200));
  p.setColor(QPalette::WindowText, QColor(0, 0, 0));
  p.setColor(QPalette::Button, QColor(212, 208, 200));
  p.setColor(QPalette::ButtonText, QColor(0, 0, 0));
  p.setColor(QPalette::Dark, QColor(128, 128, 128));
  p.setColor(QPalette::Light, QColor(255, 255, 255));
  p.setColor(QPalette::Midlight, QColor(224, 224, 224));
  p.setColor(QPalette::Shadow, QColor(64, 64, 64));
  p.setColor(QPalette::Highlight, QColor(10, 36, 106));
  p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
  return p;
}

// Owns the application of the test program; it goes before static destruction, after the last
// test.
class QtAppEnvironment : public ::testing::Environment {
 public:
  static QtAppEnvironment& Instance() {
    static QtAppEnvironment* env = static_cast<QtAppEnvironment*>(
        ::testing::AddGlobalTestEnvironment(new QtAppEnvironment));  // gtest owns it
    return *env;
  }
  void Ensure() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "tolvaren_controls_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

inline void EnsureQtApp() {
  QtAppEnvironment::Instance().Ensure();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(FixedPalette());
}

// A first member of a fixture that holds widgets as members.
struct QtAppGuard {
  QtAppGuard() { EnsureQtApp(); }
};

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint pos,
                      Qt::MouseButton button = Qt::LeftButton,
                      Qt::MouseButtons buttons = Qt::LeftButton,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
  QApplication::sendEvent(w, &e);
}

inline QColor PixelAt(const QImage& image, int x, int y) {
  return QColor(image.pixel(x, y));
}

}  // namespace tolvaren::testing
