#include "platform/sheet/view/WindowsFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace tolvaren {

namespace {
// Chinese and Western names that Windows installations carry and this system does not.
const char* const kWindowsNames[] = {
    "宋体",
    "新宋体",
    "黑体",
    "楷体",
    "楷体_GB2312",
    "仿宋",
    "仿宋_GB2312",
    "隶书",
    "幼圆",
    "微软雅黑",
    "华文宋体",
    "华文楷体",
    "华文仿宋",
    "华文细黑",
    "SimSun",
    "NSimSun",
    "SimHei",
    "KaiTi",
    "KaiTi_GB2312",
    "FangSong",
    "FangSong_GB2312",
    "LiSu",
    "YouYuan",
    "Microsoft YaHei",
    "MS Sans Serif",
    "MS Shell Dlg",
    "MS Shell Dlg 2",
    "System",
    "Arial",
    "Tahoma",
    "Times New Roman",
    "Courier New",
    "Verdana",
    "Segoe UI",
};
}  // namespace

void InstallWindowsFontSubstitutes() {
  static const bool installed = [] {
    const QStringList installedFamilies = QFontDatabase::families();
    for (const char* name : kWindowsNames) {
      const QString family = QString::fromUtf8(name);
      // A real font of that name wins; only missing ones are substituted.
      if (installedFamilies.contains(family, Qt::CaseInsensitive)) continue;
      QFont::insertSubstitution(family, QString::fromUtf8(kChineseFontFamily));
    }
    return true;
  }();
  (void)installed;
}

QStringList CellFontFamilies(const QString& windowsName, bool bold, bool italic) {
  const QString name = windowsName.isEmpty() ? QString::fromUtf8("宋体") : windowsName;
  // Without an application there are no fonts to ask about.
  if (!QGuiApplication::instance())
    return {name, QString::fromUtf8(kChineseFontFamily), QStringLiteral("Sans Serif")};
  // The installed families are read once: a process's fonts stay what they were at its start.
  static const QStringList installed = QFontDatabase::families();
  const auto has = [](const char* family) {
    return installed.contains(QString::fromUtf8(family), Qt::CaseInsensitive);
  };
  // A Windows name that is not installed is left out rather than substituted: its substitute
  // would be taken before a face that has the style.
  QStringList families;
  if (installed.contains(name, Qt::CaseInsensitive)) families << name;
  if (bold)
    for (const char* cjk : {"Noto Sans CJK SC", "Source Han Sans SC"})
      if (has(cjk)) families << QString::fromUtf8(cjk);
  if ((bold || italic) && has("DejaVu Sans")) families << QStringLiteral("DejaVu Sans");
  families << QString::fromUtf8(kChineseFontFamily) << QStringLiteral("Sans Serif");
  return families;
}

QFont SheetFont(const QString& windowsName, double points, bool bold, bool italic, int logicalDpi) {
  InstallWindowsFontSubstitutes();
  QFont font;
  font.setFamilies(CellFontFamilies(windowsName, bold, italic));
  font.setStyleStrategy(QFont::PreferAntialias);
  const double dpi = logicalDpi > 0 ? logicalDpi : 96;
  font.setPointSizeF(std::max(1.0, points) * 96.0 / dpi);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

}  // namespace tolvaren
