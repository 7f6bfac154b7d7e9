#pragma once

#include <QFont>
#include <QString>

namespace tolvaren {

// The installed font that stands in for the Windows font names stored in sheets and forms
// ("宋体", "黑体", "Arial", ...).
inline constexpr const char* kChineseFontFamily = "WenQuanYi Micro Hei";

// Registers the Windows font names as substitutes of the installed Chinese font, once per
// process. Safe to call again.
void InstallWindowsFontSubstitutes();

// A font of the given Windows name and size in points, sized for a device of logicalDpi so that
// one point is 96/72 pixels whatever the screen says: sheet sizes are twips at 96 pixels per
// inch, and text must fit them the same on every screen.
QFont SheetFont(const QString& windowsName, double points, bool bold, bool italic, int logicalDpi);

}  // namespace tolvaren
