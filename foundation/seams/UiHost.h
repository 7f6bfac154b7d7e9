#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tolvaren {

enum class MessageIcon { Information, Warning, Error };
enum class Answer { Yes, No, Cancel };

// Everything the engine asks of a user or a desktop. Windows install the Qt implementation;
// tests and the data-file exports use HeadlessUiHost.
class UiHost {
 public:
  virtual ~UiHost() = default;

  // A message box with caption and icon ("提示" information, "警告" warning).
  virtual void ShowMessage(const std::string& text, const std::string& caption,
                           MessageIcon icon) = 0;
  // A yes/no box; true for yes.
  virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
  // A yes/no/cancel box (closing it counts as cancel).
  virtual Answer AskYesNoCancel(const std::string& text, const std::string& caption) = 0;

  // Hourglass cursor on or off; calls nest (see BusyCursor).
  virtual void SetBusy(bool busy) = 0;

  // Progress of long work: Begin, any number of Step, End. Step lets the desktop repaint.
  virtual void BeginProgress(const std::string& caption, int total) = 0;
  virtual void StepProgress(int position, const std::string& text) = 0;
  virtual void EndProgress() = 0;
  // Between steps, while one piece of the work runs long (a statement of many seconds): lets
  // the desktop repaint and a running bar move. Nothing by default.
  virtual void KeepAlive() {}

  // Opens a document (a workbook, the user guide) in the desktop's viewer; false on failure.
  virtual bool OpenInViewer(const std::string& path) = 0;
};

// The UiHost of the current call: a process-wide seam, headless until a window export or a
// test installs another.
UiHost& CurrentUiHost();
// Installs host (null restores the headless default) and returns the previous one.
std::shared_ptr<UiHost> SetCurrentUiHost(std::shared_ptr<UiHost> host);

// Runs what a window does for one event (an action, a timer, a list change, a dialog button)
// so that no exception reaches the toolkit: a failure is logged and shown as failureText with
// the error below it (caption "警告"), and the window stays usable. False when it failed.
bool RunGuarded(const std::function<void()>& work, const std::string& failureText = "操作失败");

// Hourglass for a scope, restored also when the scope ends by an exception.
class BusyCursor {
 public:
  explicit BusyCursor(UiHost& host) : host_(host) { host_.SetBusy(true); }
  ~BusyCursor() { host_.SetBusy(false); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  UiHost& host_;
};

}  // namespace tolvaren
