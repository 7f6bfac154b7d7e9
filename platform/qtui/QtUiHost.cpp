/*
 * Shows message boxes, yes/no questions, a nesting wait cursor and a modal progress dialog, and
 * opens files in the desktop viewer, all through Qt. Every box is parented to Owner(), which picks
 * the active modal widget, then the active window, then m_owner. Each box runs through RunBox,
 * which relabels its buttons and shows an arrow cursor while a wait cursor is up. SetBusy counts
 * nested calls in m_busyDepth so that only one override cursor is pushed. Progress follows
 * BeginProgress, StepProgress, EndProgress; StepProgress before BeginProgress or after EndProgress
 * does nothing.
 */
#include "platform/qtui/QtUiHost.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>

namespace tolvaren {

namespace {
// The size is passed explicitly, so no terminating NUL is needed and embedded NULs are kept.
QString Qs(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// Information, and any value the switch does not name, becomes QMessageBox::Information.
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

// A box on top of what is shown; the hourglass does not cover it.
int RunBox(QMessageBox& box) {
  ChineseButtons(box);
  // The arrow is pushed onto the existing cursor stack and popped after exec, so the previous wait
  // cursor comes back and the stack stays balanced.
  const bool busy = QApplication::overrideCursor() != nullptr;
  if (busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
  const int result = box.exec();
  if (busy) QApplication::restoreOverrideCursor();
  return result;
}
}  // namespace

QtUiHost::QtUiHost() = default;

// Pops each wait cursor this host still holds, so it leaves nothing on the application's cursor
// stack.
QtUiHost::~QtUiHost() {
  while (m_busyDepth > 0) SetBusy(false);
}

QWidget* QtUiHost::Owner() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return m_owner;
}

void QtUiHost::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), Qs(caption), Qs(text), QMessageBox::Ok, Owner());
  RunBox(box);
}

bool QtUiHost::AskYesNo(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Question, Qs(caption), Qs(text), QMessageBox::Yes | QMessageBox::No,
                  Owner());
  // Enter answers Yes.
  box.setDefaultButton(QMessageBox::Yes);
  return RunBox(box) == QMessageBox::Yes;
}

Answer QtUiHost::AskYesNoCancel(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Question, Qs(caption), Qs(text),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Owner());
  box.setDefaultButton(QMessageBox::Yes);
  // Escape gives Cancel; a close by the title bar also returns a value that is neither Yes nor No,
  // and the switch maps it to Cancel.
  box.setEscapeButton(QMessageBox::Cancel);
  switch (RunBox(box)) {
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    default:
      return Answer::Cancel;  // closing the box counts as cancel
  }
}

void QtUiHost::SetBusy(bool busy) {
  if (busy) {
    // Only the step from 0 to 1 pushes and only the step from 1 to 0 pops: true, true, false
    // leaves the wait cursor up at depth 1, and false at depth 0 changes nothing.
    if (m_busyDepth++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (m_busyDepth > 0) {
    if (--m_busyDepth == 0) QApplication::restoreOverrideCursor();
  }
}

void QtUiHost::BeginProgress(const std::string& caption, int total) {
  // A second BeginProgress replaces, and so destroys, any dialog still open.
  m_progress = std::make_unique<QProgressDialog>(Owner());
  m_progress->setWindowTitle(Qs(caption));
  m_progress->setLabelText(Qs(caption));
  m_progress->setCancelButton(nullptr);  // the work decides when it ends
  // A negative total becomes 0, giving the range 0..0.
  m_progress->setRange(0, std::max(0, total));
  m_progress->setMinimumDuration(0);
  m_progress->setAutoClose(false);
  // Without auto close and auto reset the dialog stays up showing its maximum when that is
  // reached, until EndProgress destroys it.
  m_progress->setAutoReset(false);
  m_progress->setWindowModality(Qt::ApplicationModal);
  m_progress->setValue(0);
  m_progress->show();
  // Lets the dialog paint before the caller's work blocks the event loop.
  QApplication::processEvents();
}

void QtUiHost::StepProgress(int position, const std::string& text) {
  if (!m_progress) return;
  // An empty text keeps the previous label.
  if (!text.empty()) m_progress->setLabelText(Qs(text));
  // With a range of 0..1000000, a position of 2000000 is shown as 1000000.
  m_progress->setValue(std::clamp(position, m_progress->minimum(), m_progress->maximum()));
  QApplication::processEvents();  // lets the desktop repaint
}

void QtUiHost::EndProgress() {
  m_progress.reset();
}

QProgressDialog* QtUiHost::Progress() const {
  return m_progress.get();
}

bool QtUiHost::OpenInViewer(const std::string& path) {
  const QFileInfo file(Qs(path));
  // A missing file returns false without asking the desktop; the absolute path makes a relative
  // one resolve against the current directory.
  if (!file.exists()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

}  // namespace tolvaren
