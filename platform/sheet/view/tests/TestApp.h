#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QString>
#include <QStyle>
#include <QStyleFactory>

#include <QtCore/qtestsupport_core.h>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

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

// Waits for what a window, a window manager or a process does, with no limit of its own: on a
// machine just set up the first windows come slowly. The suite's timeout ends a wait for what
// never comes; what is awaited is said first, so that the timed-out test's output names it.
template <class Ready>
bool WaitUntil(const std::string& what, Ready ready) {
  if (ready()) return true;
  std::fprintf(stderr, "waiting for %s\n", what.c_str());
  return QTest::qWaitFor(ready, std::numeric_limits<int>::max());
}

// Calls found with the next window that match returns, once one is shown (the test then calls
// what opens it). Polls the event loop, so that nested boxes are found as well, for as long as
// the test that asked runs: a window that comes late is still found, and a poll left over
// by a test that never opened one ends with that test.
inline void WhenFound(
    std::function<QWidget*()> match, std::function<void(QWidget*)> found,
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
  QTimer::singleShot(10, [match = std::move(match), found = std::move(found), test]() mutable {
    if (::testing::UnitTest::GetInstance()->current_test_info() != test) return;
    if (QWidget* window = match())
      found(window);
    else
      WhenFound(std::move(match), std::move(found), test);
  });
}

// Runs act on the next modal window once it is shown.
inline void WhenModal(std::function<void(QWidget*)> act) {
  WhenFound(
      [] {
        QWidget* modal = QApplication::activeModalWidget();
        return modal && modal->isVisible() ? modal : nullptr;
      },
      std::move(act));
}

}  // namespace tolvaren::testing
