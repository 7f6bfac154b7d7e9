/*
 * Builds the application-modal wait dialog and the PrintWait that drives it. ShowWait creates the
 * dialog on first use, under the active window. It then clears the cancel flag and pumps events so
 * the dialog paints. UpdateWait repaints new text, Cancelled reads the flag, and HideWait deletes
 * the dialog.
 */
#include "report/ui/PrintWaitForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/text/QtText.h"

namespace tolvaren {

namespace {}  // namespace

T_frm_PrintWait::T_frm_PrintWait(QWidget* parent) : QDialog(parent) {
  setObjectName("_frm_PrintWait");
  setWindowTitle("提示");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  m_label = new QLabel(this);
  m_label->setMinimumWidth(320);
  layout->addWidget(m_label);
  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton("取消(&C)", this);
  cancel->setObjectName("btnCancel");
  // The button only sets the flag; the dialog stays open until HideWait deletes it.
  connect(cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addStretch();
  layout->addLayout(buttons);
}

void T_frm_PrintWait::SetText(const QString& text) {
  m_label->setText(text);
}

QtPrintWait::~QtPrintWait() {
  delete m_window;
}

void QtPrintWait::ShowWait(const std::string& text) {
  if (!m_window) m_window = new T_frm_PrintWait(QApplication::activeWindow());
  m_window->SetText(ToQString(text));
  m_window->ClearCancelled();
  m_window->show();
  // Processing events here lets the dialog appear before the caller starts its blocking work.
  QApplication::processEvents();
}

void QtPrintWait::UpdateWait(const std::string& text) {
  if (!m_window) return;
  m_window->SetText(ToQString(text));
  m_window->repaint();
  QApplication::processEvents();
}

bool QtPrintWait::Cancelled() {
  // Without a window, there is nothing to cancel, so the result is false.
  return m_window && m_window->Cancelled();
}

void QtPrintWait::HideWait() {
  delete m_window;
  m_window = nullptr;
}

}  // namespace tolvaren
