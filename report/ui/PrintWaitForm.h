#pragma once

#include <QDialog>

#include "report/base/PrintWait.h"

class QLabel;

namespace tolvaren {

// The wait window while pages are sent: one line of text and "取消(&C)". It is application
// modal while shown, so no second print, setup or close starts meanwhile.
class T_frm_PrintWait : public QDialog {
 public:
  explicit T_frm_PrintWait(QWidget* parent = nullptr);
  void SetText(const QString& text);
  bool Cancelled() const { return m_cancelled; }
  void ClearCancelled() { m_cancelled = false; }

 protected:
  void reject() override { m_cancelled = true; }  // Esc and the close box cancel, not close

 private:
  QLabel* m_label;
  bool m_cancelled = false;
};

// The PrintWait of the desktop: creates the window on ShowWait and frees it on HideWait.
class QtPrintWait : public PrintWait {
 public:
  ~QtPrintWait() override;
  void ShowWait(const std::string& text) override;
  void UpdateWait(const std::string& text) override;
  bool Cancelled() override;
  void HideWait() override;
  T_frm_PrintWait* Window() const { return m_window; }

 private:
  T_frm_PrintWait* m_window = nullptr;
};

}  // namespace tolvaren
