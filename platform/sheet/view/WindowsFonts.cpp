#include "platform/sheet/view/WindowsFonts.h"

#include <QFontDatabase>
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

QFont SheetFont(const QString& windowsName, double points, bool bold, bool italic, int logicalDpi) {
  InstallWindowsFontSubstitutes();
  QFont font(windowsName.isEmpty() ? QString::fromUtf8("宋体") : windowsName);
  font.setStyleStrategy(QFont::PreferAntialias);
  const double dpi = logicalDpi > 0 ? logicalDpi : 96;
  font.setPointSizeF(std::max(1.0, points) * 96.0 / dpi);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

}  // namespace tolvaren
