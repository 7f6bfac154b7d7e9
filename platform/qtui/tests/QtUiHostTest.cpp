/*
 * Google tests that drive QtUiHost against real Qt widgets. Each message box is caught by a
 * callback armed through testing::WhenModal before the call that opens it. The callback records
 * the box in a SeenBox and presses the button with a given text, or closes the box. The tests
 * check captions, icons and button labels, the answers mapped from each button, the nesting of the
 * wait cursor, how progress values are clamped, and that opening a file reaches a URL handler.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QUrl>

#include "platform/qtui/QtUiHost.h"
#include "platform/sheet/view/tests/TestApp.h"

namespace tolvaren {
namespace {

// What the callback read from a box, compared after the host call returns.
struct SeenBox {
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
};

// Records the next message box and presses the button with the given text (or closes it).
void AnswerBox(SeenBox& seen, const QString& press) {
  testing::WhenModal([&seen, press](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    seen.caption = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    // The texts of all the buttons are collected before any is pressed, so a test sees the whole
    // button set.
    for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
    for (QAbstractButton* b : box->buttons())
      if (b->text() == press) {
        b->click();
        return;
      }
    // When no button text matches, for example with an empty QString, the box is closed as if from
    // its title bar.
    box->close();
  });
}

TEST(QtUiHost, MessageBoxesCarryCaptionIconAndChineseButtons) {
  testing::TestApp();
  QtUiHost host;
  struct Case {
    MessageIcon icon;
    const char* caption;
    QMessageBox::Icon expected;
  } cases[] = {{MessageIcon::Information, "提示", QMessageBox::Information},
               {MessageIcon::Warning, "警告", QMessageBox::Warning},
               {MessageIcon::Error, "错误", QMessageBox::Critical}};
  // Each icon must map to its Qt icon, and the box must hold exactly one button with the OK text.
  for (const auto& c : cases) {
    SeenBox seen;
    AnswerBox(seen, QStringLiteral("确定"));
    host.ShowMessage("请选择花名册", c.caption, c.icon);
    EXPECT_EQ(seen.caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(seen.text, QStringLiteral("请选择花名册"));
    EXPECT_EQ(seen.icon, c.expected);
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("确定")});
  }
}

TEST(QtUiHost, QuestionsAnswerYesNoAndCancel) {
  testing::TestApp();
  QtUiHost host;
  SeenBox seen;
  // Each AnswerBox call arms the callback for the next box only. seen is reused and its button
  // list grows with every box, so only the caption is checked.
  AnswerBox(seen, QStringLiteral("是(&Y)"));
  EXPECT_TRUE(host.AskYesNo("删除名册?", "提示"));
  EXPECT_EQ(seen.caption, QStringLiteral("提示"));
  AnswerBox(seen, QStringLiteral("否(&N)"));
  EXPECT_FALSE(host.AskYesNo("删除名册?", "提示"));
  AnswerBox(seen, QStringLiteral("否(&N)"));
  EXPECT_EQ(host.AskYesNoCancel("保存修改?", "提示"), Answer::No);
  AnswerBox(seen, QStringLiteral("取消"));
  EXPECT_EQ(host.AskYesNoCancel("保存修改?", "提示"), Answer::Cancel);
  AnswerBox(seen, QString());  // closed with the title bar
  EXPECT_EQ(host.AskYesNoCancel("保存修改?", "提示"), Answer::Cancel);
}

TEST(QtUiHost, HourglassNestsAndProgressFollowsTheSteps) {
  testing::TestApp();
  QtUiHost host;
  host.SetBusy(true);
  // Two true calls followed by one false must leave the cursor up; only the second false removes
  // it.
  host.SetBusy(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  host.SetBusy(false);
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  host.SetBusy(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  host.SetBusy(false);  // one too many does not underflow
  EXPECT_EQ(host.BusyDepth(), 0);

  host.BeginProgress("正在刷新数据，请稍候...", 1000000);
  ASSERT_NE(host.Progress(), nullptr);
  EXPECT_TRUE(host.Progress()->isVisible());
  // An empty text keeps the caption as the label.
  host.StepProgress(300000, "");
  EXPECT_EQ(host.Progress()->value(), 300000);
  EXPECT_EQ(host.Progress()->labelText(), QStringLiteral("正在刷新数据，请稍候..."));
  // A position beyond the total is clamped to the maximum, and a non-empty text replaces the
  // label.
  host.StepProgress(2000000, "完成");
  EXPECT_EQ(host.Progress()->value(), 1000000);
  EXPECT_EQ(host.Progress()->labelText(), QStringLiteral("完成"));
  host.EndProgress();
  EXPECT_EQ(host.Progress(), nullptr);
}

// Registered as the handler for the file scheme, so openUrl hands the URL to Open instead of
// launching a viewer.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void Open(const QUrl& url) { urls << url; }
};

TEST(QtUiHost, OpensExistingFilesInTheDesktopViewer) {
  testing::TestApp();
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("名册.xlsx"));
  // Creates an empty file so that the exists() check in OpenInViewer passes.
  QFile(path).open(QIODevice::WriteOnly);
  QtUiHost host;
  EXPECT_TRUE(host.OpenInViewer(path.toStdString()));
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0].toLocalFile(), path);
  // A missing file must return false without reaching the handler, so the count stays at 1.
  EXPECT_FALSE(host.OpenInViewer(dir.filePath(QStringLiteral("missing.htm")).toStdString()));
  EXPECT_EQ(catcher.urls.size(), 1);
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

}  // namespace
}  // namespace tolvaren

#include "QtUiHostTest.moc"
