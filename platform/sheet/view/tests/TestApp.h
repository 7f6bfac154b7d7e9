#pragma once

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QString>
#include <QStyle>
#include <QStyleFactory>

#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace tolvaren::testing {

// The one QApplication of a widget test program: offscreen (CTest sets the platform), Fusion
// style and its standard palette, so that pixels do not depend on the desktop.
inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "tolvaren-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* a = new QApplication(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    return a;
  }();
  return *app;
}

// Keeps a screenshot: always in the test's temporary folder, and also in
// $TOLVAREN_SCREENSHOT_DIR when that is set (how the pictures in docs/ are made).
inline std::filesystem::path SaveScreenshot(const QImage& image, const std::string& fileName) {
  const auto dir = std::filesystem::temp_directory_path() / "tolvaren-screenshots";
  std::filesystem::create_directories(dir);
  const auto path = dir / fileName;
  image.save(QString::fromStdString(path.string()));
  if (const char* keep = std::getenv("TOLVAREN_SCREENSHOT_DIR"); keep && *keep)
    image.save(QString::fromStdString((std::filesystem::path(keep) / fileName).string()));
  return path;
}

// Runs act on the next modal window once it is shown (the test then calls what opens it).
// Polls the event loop, so that nested boxes are found as well; gives up after about 5 s.
inline void WhenModal(std::function<void(QWidget*)> act, int triesLeft = 500) {
  QTimer::singleShot(10, [act = std::move(act), triesLeft]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible()) {
      act(modal);
    } else if (triesLeft > 0) {
      WhenModal(std::move(act), triesLeft - 1);
    }
  });
}

}  // namespace tolvaren::testing
