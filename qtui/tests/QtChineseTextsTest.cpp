/*
 * Checks that while a QtChineseTexts lives, Qt's own file dialog labels and line-edit context menu
 * are Chinese, and that they are English again once it is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>

#include "platform/sheet/view/tests/TestApp.h"
#include "qtui/QtChineseTexts.h"

namespace tolvaren {
namespace {

QStringList MenuTexts(QLineEdit& edit) {
  // The caller owns the menu that createStandardContextMenu returns, so it is deleted on return;
  // separators are skipped because they carry no text.
  std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  QStringList texts;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) texts << action->text();
  return texts;
}

// Qt's own file chooser and an edit box's context menu, with the translations and after.
TEST(QtChineseTexts, QtsOwnDialogsAndMenusSpeakChineseWhileLoaded) {
  testing::TestApp();
  QLineEdit edit;
  {
    const QtChineseTexts chinese;
    // Fails with a hint when the Chinese catalogue cannot be loaded.
    ASSERT_TRUE(chinese.Loaded()) << "qt6-translations-l10n is not installed";
    QFileDialog dialog(nullptr, QStringLiteral("输出为 Excel 格式"));
    // Qt's own widget dialog rather than the desktop's, so the labels checked come from Qt's
    // translations.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.resize(640, 420);
    dialog.show();
    QApplication::processEvents();
    testing::SaveScreenshot(dialog.grab().toImage(), "file-dialog-zh.png");
    EXPECT_TRUE(dialog.labelText(QFileDialog::FileName).contains(QStringLiteral("文件名")))
        << dialog.labelText(QFileDialog::FileName).toStdString();
    EXPECT_TRUE(dialog.labelText(QFileDialog::LookIn).contains(QStringLiteral("查找范围")))
        << dialog.labelText(QFileDialog::LookIn).toStdString();
    EXPECT_TRUE(dialog.labelText(QFileDialog::Accept).contains(QStringLiteral("保存")))
        << dialog.labelText(QFileDialog::Accept).toStdString();
    EXPECT_TRUE(dialog.labelText(QFileDialog::Reject).contains(QStringLiteral("取消")))
        << dialog.labelText(QFileDialog::Reject).toStdString();
    const QStringList menu = MenuTexts(edit);
    EXPECT_TRUE(menu.join(' ').contains(QStringLiteral("复制"))) << menu.join(' ').toStdString();
    EXPECT_TRUE(menu.join(' ').contains(QStringLiteral("粘贴"))) << menu.join(' ').toStdString();
  }
  // Removed again: a host that has its own translations keeps them.
  EXPECT_TRUE(MenuTexts(edit).join(' ').contains(QStringLiteral("Copy")));
}

}  // namespace
}  // namespace tolvaren
