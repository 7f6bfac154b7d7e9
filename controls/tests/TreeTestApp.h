#pragma once

#include <QApplication>

namespace tolvaren::test {

// The QApplication of the controls' test program (made before the first test and destroyed
// after the last), with the Fusion style and a fixed palette so that pixel checks do not
// depend on the desktop.
QApplication& TestApp();

}  // namespace tolvaren::test
