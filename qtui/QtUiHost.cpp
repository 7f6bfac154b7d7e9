/*
 * Implements UiHost on Qt widgets. Message boxes and questions go through RunBox, which gives them
 * Chinese buttons, a width that fits the caption, a transient parent and an arrow cursor over any
 * hourglass. SetBusy keeps a nesting count so that only the outermost pair pushes and pops the
 * wait cursor, and the destructor unwinds whatever is left. One progress window lives in
 * m_progress from BeginProgress to EndProgress, while KeepAlive pumps events for it; OpenInViewer
 * hands a file to xdg-open, or to QDesktopServices when xdg-open is not on the PATH.
 */
#include "qtui/QtUiHost.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QWindow>

#include "platform/text/QtText.h"

namespace tolvaren {

namespace {
QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Information:
      break;
  }
  return QMessageBox::Information;
}

// The suite's button texts, whatever translations are installed.
void ChineseButtons(QMessageBox& box) {
  if (auto* b = box.button(QMessageBox::Ok)) b->setText(QStringLiteral("确定"));
  if (auto* b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("是(&Y)"));
  if (auto* b = box.button(QMessageBox::No)) b->setText(QStringLiteral("否(&N)"));
  if (auto* b = box.button(QMessageBox::Cancel)) b->setText(QStringLiteral("取消"));
}

// A short text makes a box narrower than its title bar needs, and the window manager cuts the
// caption to "…": the box is made as wide as the caption with the bar's icon and buttons.
void FitCaption(QMessageBox& box) {
  // The width is the larger of 260 and the caption's advance plus 160: a caption 40 px wide gives
  // 260, one 200 px wide gives 360.
  constexpr int kTitleBarExtras = 160;
  constexpr int kLeast = 260;
  const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
  const int width = std::max(
      kLeast, QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarExtras);
  // A zero-height spacer on a new row spanning every column forces that minimum width; a box whose
  // layout is not a grid is left as it is.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// A box on top of what is shown; the hourglass does not cover it.
int RunBox(QMessageBox& box, const QtUiHost& host) {
  ChineseButtons(box);
  FitCaption(box);
  host.OwnByHost(box);
  // An override cursor means the hourglass is up: an arrow is pushed over it for the box and
  // popped afterwards, leaving the busy stack as it was.
  const bool busy = QApplication::overrideCursor() != nullptr;
  if (busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
  const int result = box.exec();
  if (busy) QApplication::restoreOverrideCursor();
  return result;
}
}  // namespace

QtUiHost::QtUiHost() = default;

QtUiHost::~QtUiHost() {
  while (m_busyDepth > 0) SetBusy(false);
}

QWidget* QtUiHost::Owner() const {
  // A modal window comes first so a box raised from inside a dialog sits over that dialog; m_owner
  // is a QPointer and reads null once its widget is gone.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return m_owner;
}

void QtUiHost::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), ToQString(caption), ToQString(text), QMessageBox::Ok, Owner());
  RunBox(box, *this);
}

bool QtUiHost::AskYesNo(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Question, ToQString(caption), ToQString(text),
                  QMessageBox::Yes | QMessageBox::No, Owner());
  box.setDefaultButton(QMessageBox::Yes);
  return RunBox(box, *this) == QMessageBox::Yes;
}

Answer QtUiHost::AskYesNoCancel(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Question, ToQString(caption), ToQString(text),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Owner());
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (RunBox(box, *this)) {
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    default:
      return Answer::Cancel;  // closing the box counts as cancel
  }
}

void QtUiHost::OwnByHost(QWidget& window) const {
  // A window that already has a parent is owned by it, and without a host window there is nothing
  // to attach to.
  if (!m_hostWindow || window.parentWidget()) return;
  // Creating the native window first makes windowHandle non-null so the transient parent can be
  // set.
  window.winId();
  if (QWindow* handle = window.windowHandle()) handle->setTransientParent(m_hostWindow);
}

void QtUiHost::SetBusy(bool busy) {
  if (busy) {
    // Only the first of nested true calls sets the wait cursor, and only the matching last false
    // restores it; a false at depth zero does nothing.
    if (m_busyDepth++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (m_busyDepth > 0) {
    if (--m_busyDepth == 0) QApplication::restoreOverrideCursor();
  }
}

void QtUiHost::BeginProgress(const std::string& caption, int total) {
  // Any previous progress window is destroyed here and replaced; a negative total below gives the
  // range 0..0.
  m_progress = std::make_unique<QProgressDialog>(Owner());
  m_progress->setWindowTitle(ToQString(caption));
  m_progress->setLabelText(ToQString(caption));
  m_progress->setCancelButton(nullptr);  // the work decides when it ends
  m_progress->setRange(0, std::max(0, total));
  // Shown at once, and neither hidden nor reset when the value reaches the maximum, so only
  // EndProgress removes it.
  m_progress->setMinimumDuration(0);
  m_progress->setAutoClose(false);
  m_progress->setAutoReset(false);
  m_progress->setWindowModality(Qt::ApplicationModal);
  m_progress->setValue(0);
  OwnByHost(*m_progress);
  m_progress->show();
  QApplication::processEvents();
}

void QtUiHost::StepProgress(int position, const std::string& text) {
  if (!m_progress) return;
  if (!text.empty()) m_progress->setLabelText(ToQString(text));
  // Positions outside the range are clamped: 2000000 against a total of 1000000 shows 1000000.
  m_progress->setValue(std::clamp(position, m_progress->minimum(), m_progress->maximum()));
  QApplication::processEvents();  // lets the desktop repaint
}

void QtUiHost::EndProgress() {
  m_progress.reset();
}

void QtUiHost::KeepAlive() {
  // Repaints and timers run, but user input stays queued and is not delivered while the work goes
  // on.
  if (m_progress) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QProgressDialog* QtUiHost::Progress() const {
  return m_progress.get();
}

bool QtUiHost::OpenInViewer(const std::string& path) {
  const QFileInfo file(ToQString(path));
  if (!file.exists()) return false;
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty())
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
  // xdg-open starting is not the viewer starting: it fails later when, say, the viewer needs a
  // terminal there is none of. Its exit status says so; a viewer it keeps running is open.
  auto* run = new QProcess;
  run->setProgram(opener);
  run->setArguments({file.absoluteFilePath()});
  run->setStandardOutputFile(QProcess::nullDevice());
  run->setStandardErrorFile(QProcess::nullDevice());
  run->start();
  if (!run->waitForStarted()) {
    delete run;
    return false;
  }
  if (run->waitForFinished(3000)) {
    const bool opened = run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0;
    delete run;
    return opened;
  }
  QObject::connect(run, &QProcess::finished, run, &QObject::deleteLater);
  // Still running after three seconds counts as opened.
  return true;
}

}  // namespace tolvaren
