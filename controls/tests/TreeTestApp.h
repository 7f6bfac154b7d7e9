#pragma once

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace tolvaren::test {

// The one QApplication of the controls' test program, with the Fusion style and a fixed
// palette so that pixel checks do not depend on the desktop.
inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "tolvaren_controls_tests";
  static char* argv[] = {name, nullptr};
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  QPalette palette;
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
  palette.setColor(QPalette::Button, QColor(0xF0, 0xF0, 0xF0));
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::ButtonText, Qt::black);
  palette.setColor(QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Dark, QColor(0xA0, 0xA0, 0xA0));
  palette.setColor(QPalette::Light, Qt::white);
  palette.setColor(QPalette::Midlight, QColor(0xE3, 0xE3, 0xE3));
  palette.setColor(QPalette::Shadow, QColor(0x69, 0x69, 0x69));
  QApplication::setPalette(palette);
  return app;
}

}  // namespace tolvaren::test
