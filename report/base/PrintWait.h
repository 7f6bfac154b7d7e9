#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tolvaren {

// The wait window shown while pages are sent to a printer: one line of text and a cancel
// button. Windows install the Qt one; tests and headless runs use HeadlessPrintWait.
class PrintWait {
 public:
  virtual ~PrintWait() = default;
  virtual void ShowWait(const std::string& text) = 0;
  // Sets the text and lets the desktop repaint and handle the cancel button.
  virtual void UpdateWait(const std::string& text) = 0;
  virtual bool Cancelled() = 0;
  virtual void HideWait() = 0;
};

// Records what the window would show; Cancelled answers true from its cancelAtCheck-th call
// on (0: never), standing for a user pressing cancel between two pages.
class HeadlessPrintWait : public PrintWait {
 public:
  int cancelAtCheck = 0;
  std::vector<std::string> texts;
  bool shown = false;

  void ShowWait(const std::string& text) override {
    shown = true;
    checks_ = 0;
    texts.push_back(text);
  }
  void UpdateWait(const std::string& text) override { texts.push_back(text); }
  bool Cancelled() override { return cancelAtCheck > 0 && ++checks_ >= cancelAtCheck; }
  void HideWait() override { shown = false; }

 private:
  int checks_ = 0;
};

PrintWait& CurrentPrintWait();
// Installs wait (null restores the headless default) and returns the previous one.
std::shared_ptr<PrintWait> SetCurrentPrintWait(std::shared_ptr<PrintWait> wait);

// Shows the wait window for a scope and hides it also when the scope ends by an exception.
class PrintWaitScope {
 public:
  PrintWaitScope(PrintWait* wait, const std::string& text) : wait_(wait) {
    if (wait_) wait_->ShowWait(text);
  }
  ~PrintWaitScope() {
    if (wait_) wait_->HideWait();
  }
  PrintWaitScope(const PrintWaitScope&) = delete;
  PrintWaitScope& operator=(const PrintWaitScope&) = delete;

  void Update(const std::string& text) {
    if (wait_) wait_->UpdateWait(text);
  }
  bool Cancelled() { return wait_ && wait_->Cancelled(); }

 private:
  PrintWait* wait_;
};

}  // namespace tolvaren
