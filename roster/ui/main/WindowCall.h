#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/session/CommParam.h"

class QWidget;
class QWindow;

namespace tolvaren {

class CallApplication;
class QtChineseTexts;
class SiblingDialogs;
class TF1Book6;
class UiHost;

// Qt's fonts for a data-file export, which shows no window: the host's application object, or
// an offscreen one made for the call when there is none. The sheet measures with them while
// the call lasts, so that it is fitted as the window fits it. With an application object
// without fonts the sheet keeps its approximation (logged).
class QtFontsCall {
 public:
  explicit QtFontsCall(TF1Book6& sheet);
  ~QtFontsCall();
  QtFontsCall(const QtFontsCall&) = delete;
  QtFontsCall& operator=(const QtFontsCall&) = delete;

 private:
  TF1Book6& sheet_;
  std::unique_ptr<CallApplication> application_;
};

// Qt for one call of a window export: the host's application object, or one made for the
// call when there is none; the desktop UiHost, the sibling dialogs and the printers for the
// call, the previous ones back at its end.
class QtWindowCall {
 public:
  explicit QtWindowCall(std::uint64_t hostWindow);
  ~QtWindowCall();
  QtWindowCall(const QtWindowCall&) = delete;
  QtWindowCall& operator=(const QtWindowCall&) = delete;

  // False when no window can be shown: no display, or an application object without widgets.
  // The reason is logged.
  bool Ready() const { return ready_; }
  // Makes a top-level window transient for the host's window (when the host gave one).
  void Own(QWidget& window);

 private:
  std::uint64_t hostWindow_;
  bool ready_ = false;
  std::unique_ptr<CallApplication> application_;
  std::unique_ptr<QtChineseTexts> chinese_;
  std::unique_ptr<QWindow> hostHandle_;
  std::shared_ptr<UiHost> previousHost_;
  std::shared_ptr<SiblingDialogs> previousDialogs_;
};

// ShowTolvarenMainForm2 after connecting: the main window over the record, modal until closed.
void RunMainWindow(const TolvarenParam& param, bool personSourceIsParam, QtWindowCall& call);
// The designer exports after connecting: the designer over roster mcid (a new roster, which the
// wizard would start, when below 0), the catalogue with every selection flag and the operator's
// text parameters; new rosters belong to ",人员管理,". When mcid was below 1 it becomes the id
// the designer ended with.
void RunDesignerWindow(int& mcid, QtWindowCall& call);
// ShowTolvarenRefreshForm after connecting: true and the new text on OK.
bool RunRefreshDialog(std::string& personSource, QtWindowCall& call);

}  // namespace tolvaren
