#pragma once

#include <array>
#include <memory>
#include <string>

class QGuiApplication;

namespace tolvaren {

// The Qt application object made for one call when its caller has none (a caller's own stays
// the caller's, and is used): widgets on the display for a window, or fonts offscreen, which
// need no display, for measuring and printing. It goes with the call, so that a later call, or
// the caller, finds none of ours.
class CallApplication {
 public:
  enum class Kind { Widgets, OffscreenFonts };
  CallApplication(Kind kind, std::string name);
  ~CallApplication();
  CallApplication(const CallApplication&) = delete;
  CallApplication& operator=(const CallApplication&) = delete;

 private:
  // Qt keeps the arguments for the object's life, and takes out those it reads.
  std::string name_;
  char platformOption_[10] = "-platform";
  char platform_[10] = "offscreen";
  std::array<char*, 4> argv_{};
  int argc_ = 0;
  std::unique_ptr<QGuiApplication> application_;
};

}  // namespace tolvaren
