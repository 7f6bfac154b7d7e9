#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace tolvaren {

// The installed font that stands in for the Windows font names stored in sheets and forms
// ("宋体", "黑体", "Arial", ...).
inline constexpr const char* kChineseFontFamily = "WenQuanYi Micro Hei";

// Registers the Windows font names as substitutes of the installed Chinese font, once per
// process. Safe to call again.
void InstallWindowsFontSubstitutes();

// The families a cell font of the Windows name is drawn with, in order, the same on screen, in
// the fit's measures and on paper: the name itself where a font of that name is installed;
// for bold, a CJK face that has a bold weight where one is installed (Noto Sans CJK SC), whose
// strokes reach paper, unlike the imitated bold of a face without one; for bold and italic,
// DejaVu Sans for the Western letters; then the installed Chinese font. Needs a
// QGuiApplication.
QStringList CellFontFamilies(const QString& windowsName, bool bold, bool italic);

// A font of the given Windows name and size in points, sized for a device of logicalDpi so that
// one point is 96/72 pixels whatever the screen says: sheet sizes are twips at 96 pixels per
// inch, and text must fit them the same on every screen.
// Its families are CellFontFamilies.
QFont SheetFont(const QString& windowsName, double points, bool bold, bool italic, int logicalDpi);

}  // namespace tolvaren
