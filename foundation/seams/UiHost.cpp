/*
 * Holds the process-wide UiHost slot, whose default is HeadlessUiHost, and RunGuarded, which
 * windows wrap around event handlers. It also holds HeadlessUiHost's recording behaviour. The
 * headless host appends every message, question, progress call and viewer request to one event
 * list that tests read back. It answers questions from queues filled beforehand by ScriptAnswers
 * and ScriptYesNoCancel, and only counts busy nesting.
 */
#include "foundation/seams/CurrentSlot.h"
#include "foundation/seams/HeadlessUiHost.h"
#include "foundation/session/Log.h"

namespace tolvaren {

using UiHostSlot = CurrentSlot<UiHost, HeadlessUiHost>;

UiHost& CurrentUiHost() {
  return UiHostSlot::Get();
}

std::shared_ptr<UiHost> SetCurrentUiHost(std::shared_ptr<UiHost> host) {
  return UiHostSlot::Install(std::move(host));
}

bool RunGuarded(const std::function<void()>& work, const std::string& failureText) {
  std::string reason;
  try {
    work();
    return true;
  } catch (const std::exception& e) {
    reason = e.what();
  } catch (...) {
    reason = "unknown error";
  }
  // The log line is written first, so the reason survives even when showing the message box
  // throws.
  LogMessage(failureText + ": " + reason);
  // Showing the message must not fail the event either.
  try {
    CurrentUiHost().ShowMessage(failureText + "\n" + reason, "警告", MessageIcon::Warning);
  } catch (...) {
  }
  return false;
}

void HeadlessUiHost::ShowMessage(const std::string& text, const std::string& caption,
                                 MessageIcon icon) {
  events_.push_back({Event::Kind::Message, text, caption, icon, 0});
}

bool HeadlessUiHost::AskYesNo(const std::string& text, const std::string& caption) {
  events_.push_back({Event::Kind::Question, text, caption, MessageIcon::Information, 0});
  // Scripted answers are used first in, first out; once they run out, every further question gets
  // defaultAnswer_.
  if (answers_.empty()) return defaultAnswer_;
  const bool answer = answers_.front();
  answers_.pop_front();
  return answer;
}

Answer HeadlessUiHost::AskYesNoCancel(const std::string& text, const std::string& caption) {
  events_.push_back({Event::Kind::Question, text, caption, MessageIcon::Information, 0});
  // With no scripted answer the three-way question comes back as Cancel, as when the user closes
  // the box.
  if (threeWayAnswers_.empty()) return Answer::Cancel;
  const Answer answer = threeWayAnswers_.front();
  threeWayAnswers_.pop_front();
  return answer;
}

void HeadlessUiHost::SetBusy(bool busy) {
  // Nested BusyCursor scopes raise and lower the depth in pairs, so it returns to its starting
  // value once all of them have ended.
  busyDepth_ += busy ? 1 : -1;
}

void HeadlessUiHost::BeginProgress(const std::string& caption, int total) {
  events_.push_back({Event::Kind::BeginProgress, {}, caption, MessageIcon::Information, total});
}

void HeadlessUiHost::StepProgress(int position, const std::string& text) {
  events_.push_back({Event::Kind::StepProgress, text, {}, MessageIcon::Information, position});
}

void HeadlessUiHost::EndProgress() {
  events_.push_back({Event::Kind::EndProgress, {}, {}, MessageIcon::Information, 0});
}

bool HeadlessUiHost::OpenInViewer(const std::string& path) {
  events_.push_back({Event::Kind::OpenInViewer, path, {}, MessageIcon::Information, 0});
  return viewerResult_;
}

void HeadlessUiHost::ScriptAnswers(std::initializer_list<bool> answers) {
  answers_.insert(answers_.end(), answers.begin(), answers.end());
}

void HeadlessUiHost::ScriptYesNoCancel(std::initializer_list<Answer> answers) {
  threeWayAnswers_.insert(threeWayAnswers_.end(), answers.begin(), answers.end());
}

std::vector<HeadlessUiHost::Event> HeadlessUiHost::Messages() const {
  std::vector<Event> messages;
  // Only message boxes are kept, in the order shown; questions, progress and viewer requests are
  // left out.
  for (const auto& e : events_)
    if (e.kind == Event::Kind::Message) messages.push_back(e);
  return messages;
}

}  // namespace tolvaren
