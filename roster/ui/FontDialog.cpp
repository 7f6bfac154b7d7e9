/*
 * Opens the desktop font dialog preset from a FontChoice and writes the user's pick back into it;
 * on cancel it returns false and the choice is untouched. An empty stored name is preset as "宋体".
 */
#include "roster/ui/FontDialog.h"

#include <QFont>
#include <QFontDialog>
#include <QFontInfo>

#include "platform/sheet/view/WindowsFonts.h"

namespace tolvaren {

bool ExecFontDialog(FontChoice& font, QWidget* parent) {
  InstallWindowsFontSubstitutes();
  const QString stored = QString::fromStdString(font.name.empty() ? "宋体" : font.name);
  QFont preset(stored);
  if (font.size > 0) preset.setPointSize(font.size);
  preset.setBold(font.bold);
  preset.setItalic(font.italic);
  preset.setUnderline(font.underline);
  preset.setStrikeOut(font.strikeOut);
  const QString shownFamily = QFontInfo(preset).family();
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, preset, parent);
  if (!ok) return false;
  // The dialog may report the family it actually resolved rather than the stored name, so a result
  // equal to either one keeps the stored name.
  if (chosen.family() != shownFamily && chosen.family() != stored)
    font.name = chosen.family().toStdString();
  else
    font.name = stored.toStdString();
  // A non-positive point size leaves the stored size in place.
  if (chosen.pointSize() > 0) font.size = chosen.pointSize();
  font.bold = chosen.bold();
  font.italic = chosen.italic();
  font.underline = chosen.underline();
  font.strikeOut = chosen.strikeOut();
  return true;
}

}  // namespace tolvaren
