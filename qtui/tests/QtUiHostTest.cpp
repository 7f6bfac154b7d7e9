/*
 * Drives QtUiHost through real modal boxes answered by a WhenModal callback. It checks the
 * buttons, icons and caption widths, the answers, the nesting busy cursor and the clamped
 * progress. It also checks OpenInViewer against a shell-script xdg-open placed first on the PATH.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>

#include "platform/sheet/view/tests/TestApp.h"
#include "qtui/QtUiHost.h"

namespace tolvaren {
namespace {

struct SeenBox {
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
};

// Records the next message box and presses the button with the given text (or closes it).
void AnswerBox(SeenBox& seen, const QString& press) {
  // Buttons are matched by their visible text, so press must be one of the Chinese labels; any
  // other text, such as an empty one, closes the box as the title bar would.
  testing::WhenModal([&seen, press](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    seen.caption = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
    for (QAbstractButton* b : box->buttons())
      if (b->text() == press) {
        b->click();
        return;
      }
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
  for (const auto& c : cases) {
    SeenBox seen;
    AnswerBox(seen, QStringLiteral("确定"));
    host.ShowMessage("请选择花名册", c.caption, c.icon);
    EXPECT_EQ(seen.caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(seen.text, QStringLiteral("请选择花名册"));
    EXPECT_EQ(seen.icon, c.expected);
    // An information, warning or error box alike has a single OK button.
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("确定")});
  }
}

// A short text still makes a box wide enough for its caption on the title bar, with the bar's
// icon and buttons; the screenshot shows "保存完毕".
TEST(QtUiHost, ShortMessagesMakeBoxesWideEnoughForTheirCaption) {
  testing::TestApp();
  QtUiHost host;
  // One short caption, where the 260 px floor decides, and one long one, where the caption width
  // plus 160 decides.
  for (const char* caption : {"提示", "这是一个相当长的标题，用来检查标题栏"}) {
    int width = 0;
    testing::WhenModal([&](QWidget* w) {
      width = w->width();
      testing::SaveScreenshot(w->grab().toImage(), "message-box.png");
      w->close();
    });
    host.ShowMessage("保存完毕", caption, MessageIcon::Information);
    const int caption_width = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
                                  .horizontalAdvance(QString::fromUtf8(caption));
    // These bounds sit 10 px under the 160 and 260 that FitCaption uses.
    EXPECT_GE(width, caption_width + 150) << caption;
    EXPECT_GE(width, 250) << caption;
  }
}

TEST(QtUiHost, QuestionsAnswerYesNoAndCancel) {
  testing::TestApp();
  QtUiHost host;
  SeenBox seen;
  AnswerBox(seen, QStringLiteral("是(&Y)"));
  EXPECT_TRUE(host.AskYesNo("删除名册?", "提示"));
  EXPECT_EQ(seen.caption, QStringLiteral("提示"));
  AnswerBox(seen, QStringLiteral("否(&N)"));
  EXPECT_FALSE(host.AskYesNo("删除名册?", "提示"));
  AnswerBox(seen, QStringLiteral("否(&N)"));
  EXPECT_EQ(host.AskYesNoCancel("保存修改?", "提示"), Answer::No);
  AnswerBox(seen, QStringLiteral("取消"));
  // Both the Cancel button and closing the box give Answer::Cancel.
  EXPECT_EQ(host.AskYesNoCancel("保存修改?", "提示"), Answer::Cancel);
  AnswerBox(seen, QString());  // closed with the title bar
  EXPECT_EQ(host.AskYesNoCancel("保存修改?", "提示"), Answer::Cancel);
}

TEST(QtUiHost, HourglassNestsAndProgressFollowsTheSteps) {
  testing::TestApp();
  QtUiHost host;
  host.SetBusy(true);
  host.SetBusy(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  host.SetBusy(false);
  // Still set after one false: the count is back to 1, not 0.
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
  host.StepProgress(2000000, "完成");
  // 2000000 is clamped to the total of 1000000.
  EXPECT_EQ(host.Progress()->value(), 1000000);
  EXPECT_EQ(host.Progress()->labelText(), QStringLiteral("完成"));
  host.EndProgress();
  EXPECT_EQ(host.Progress(), nullptr);
}

// The desktop's opener is xdg-open from the PATH; here one that notes what it was asked to open
// and ends as the case says.
TEST(QtUiHost, OpensExistingFilesInTheDesktopViewerAndSaysWhenItFailed) {
  testing::TestApp();
  QTemporaryDir dir;
  const QString opened = dir.filePath(QStringLiteral("opened"));
  const QString status = dir.filePath(QStringLiteral("status"));
  {
    QFile opener(dir.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    // The script writes its first argument to the opened file and exits with the code read from
    // the status file, so each case sets the outcome before calling.
    opener.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit $(cat '%2')\n")
                     .arg(opened, status)
                     .toUtf8());
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  const QByteArray path = qgetenv("PATH");
  // Putting the directory first makes QStandardPaths::findExecutable find this xdg-open before any
  // other.
  qputenv("PATH", dir.path().toUtf8() + ":" + path);
  const QString file = dir.filePath(QStringLiteral("名册.xlsx"));
  // An empty file is enough, since OpenInViewer only checks that the path exists.
  QFile(file).open(QIODevice::WriteOnly);
  auto readOpened = [&] {
    QFile f(opened);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
  };
  auto setStatus = [&](const char* code) {
    QFile f(status);
    f.open(QIODevice::WriteOnly);
    f.write(code);
  };
  QtUiHost host;
  setStatus("0");
  EXPECT_TRUE(host.OpenInViewer(file.toStdString()));
  EXPECT_EQ(readOpened(), file);
  // The viewer it would start cannot run (no terminal, no program): xdg-open fails.
  setStatus("4");
  QFile::remove(opened);
  // Exit code 4 arrives within the three seconds that OpenInViewer waits, so the result is false
  // even though the script did run.
  EXPECT_FALSE(host.OpenInViewer(file.toStdString()));
  EXPECT_EQ(readOpened(), file);
  QFile::remove(opened);
  EXPECT_FALSE(host.OpenInViewer(dir.filePath(QStringLiteral("missing.htm")).toStdString()));
  // No opened file shows that a missing path is refused before any process starts.
  EXPECT_FALSE(QFile::exists(opened));
  // PATH is restored so that later tests find the usual programs.
  qputenv("PATH", path);
}

}  // namespace
}  // namespace tolvaren
