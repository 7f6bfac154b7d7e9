#pragma once

#include <deque>
#include <string>
#include <vector>

#include "foundation/seams/UiHost.h"

namespace tolvaren {

// Records every request and answers yes/no questions from a script. Used by the tests and by
// the data-file exports, which run without a display.
class HeadlessUiHost : public UiHost {
 public:
  struct Event {
    enum class Kind { Message, Question, BeginProgress, StepProgress, EndProgress, OpenInViewer };
    Kind kind;
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::Information;
    int number = 0;  // progress total or position
  };

  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  Answer AskYesNoCancel(const std::string& text, const std::string& caption) override;
  void SetBusy(bool busy) override;
  void BeginProgress(const std::string& caption, int total) override;
  void StepProgress(int position, const std::string& text) override;
  void EndProgress() override;
  bool OpenInViewer(const std::string& path) override;

  // Answers for the next questions, in order; when the script is used up, defaultAnswer.
  void ScriptAnswers(std::initializer_list<bool> answers);
  void SetDefaultAnswer(bool answer) { defaultAnswer_ = answer; }
  // Answers for the next yes/no/cancel questions, in order; when used up, Cancel.
  void ScriptYesNoCancel(std::initializer_list<Answer> answers);
  // Result of OpenInViewer.
  void SetViewerResult(bool result) { viewerResult_ = result; }

  const std::vector<Event>& Events() const { return events_; }
  // Message events only.
  std::vector<Event> Messages() const;
  int BusyDepth() const { return busyDepth_; }
  void Clear() { events_.clear(); }

 private:
  std::vector<Event> events_;
  std::deque<bool> answers_;
  std::deque<Answer> threeWayAnswers_;
  bool defaultAnswer_ = false;
  bool viewerResult_ = true;
  int busyDepth_ = 0;
};

}  // namespace tolvaren
