#pragma once

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QString>
#include <QStyle>
#include <QStyleFactory>

#include <cstdlib>
#include <filesystem>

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

}  // namespace tolvaren::testing
