#pragma once

#include <QPointer>
#include <QString>
#include <QWindow>

#include <memory>

#include "foundation/seams/UiHost.h"

class QProgressDialog;
class QWidget;

namespace tolvaren {

// The desktop's UiHost: modal message boxes owned by the active window (or the owner given),
// the hourglass as an override cursor, a progress window, and the desktop's viewer.
class QtUiHost : public UiHost {
 public:
  QtUiHost();
  ~QtUiHost() override;

  // The window that owns boxes and progress when no window of ours is active.
  void SetOwner(QWidget* owner) { m_owner = owner; }
  // The host's window (not ours): what no window of ours owns is made transient for it.
  void SetHostWindow(QWindow* window) { m_hostWindow = window; }
  // Makes a top-level window without a parent transient for the host's window, if any.
  void OwnByHost(QWidget& window) const;

  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  Answer AskYesNoCancel(const std::string& text, const std::string& caption) override;
  void SetBusy(bool busy) override;
  void BeginProgress(const std::string& caption, int total) override;
  void StepProgress(int position, const std::string& text) override;
  void EndProgress() override;
  void KeepAlive() override;
  bool OpenInViewer(const std::string& path) override;

  int BusyDepth() const { return m_busyDepth; }
  QProgressDialog* Progress() const;

 private:
  QWidget* Owner() const;

  QPointer<QWidget> m_owner;
  QPointer<QWindow> m_hostWindow;
  int m_busyDepth = 0;
  std::unique_ptr<QProgressDialog> m_progress;
};

}  // namespace tolvaren
