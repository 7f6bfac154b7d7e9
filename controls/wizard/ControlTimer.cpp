/*
 * Provides the two timer sources behind ControlTimer. One wraps a QTimer whose timeout calls
 * onTimeout. The other is a manual clock whose timers register with their source and fire only
 * inside Advance. If the source is destroyed first, each remaining timer's back pointer is nulled,
 * so it can still unregister safely.
 */
#include "controls/wizard/ControlTimer.h"

#include <algorithm>

#include <QTimer>

namespace tolvaren {
namespace {

class QtTimer : public ControlTimer {
 public:
  QtTimer() {
    // A timer without a handler still runs, but its timeouts do nothing.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (onTimeout) onTimeout();
    });
  }
  void Start() override { timer_.start(); }
  void Stop() override { timer_.stop(); }
  bool IsActive() const override { return timer_.isActive(); }
  void SetInterval(int ms) override { timer_.setInterval(ms); }
  int Interval() const override { return timer_.interval(); }

 private:
  QTimer timer_;
};

class QtSource : public TimerSource {
 public:
  std::unique_ptr<ControlTimer> CreateTimer() override { return std::make_unique<QtTimer>(); }
};

}  // namespace

TimerSource& QtTimerSource() {
  // Created on first call and shared by every caller for the rest of the program.
  static QtSource source;
  return source;
}

class ManualTimerSource::Timer : public ControlTimer {
 public:
  explicit Timer(ManualTimerSource* source) : source_(source) { source_->timers_.push_back(this); }
  ~Timer() override {
    if (source_) std::erase(source_->timers_, this);
  }
  void Start() override {
    active_ = true;
    // Once the source is gone, time counts from zero.
    deadline_ = (source_ ? source_->now_ : 0) + interval_;
  }
  void Stop() override { active_ = false; }
  bool IsActive() const override { return active_; }
  void SetInterval(int ms) override {
    // Negative intervals are clamped to zero.
    interval_ = std::max(ms, 0);
    if (active_) Start();
  }
  int Interval() const override { return interval_; }

  ManualTimerSource* source_;
  bool active_ = false;
  int interval_ = 0;
  long long deadline_ = 0;
};

ManualTimerSource::~ManualTimerSource() {
  for (Timer* t : timers_) t->source_ = nullptr;
}

std::unique_ptr<ControlTimer> ManualTimerSource::CreateTimer() {
  return std::make_unique<Timer>(this);
}

void ManualTimerSource::Advance(int ms) {
  const long long end = now_ + ms;
  for (;;) {
    Timer* next = nullptr;
    for (Timer* t : timers_)
      if (t->active_ && t->deadline_ <= end && (!next || t->deadline_ < next->deadline_)) next = t;
    if (!next) break;
    // For example, an interval of 30 started at 0 and then Advance(100) fires at 30, 60 and 90,
    // with the next deadline at 120. The scan starts again after each firing, so handlers may
    // start or stop timers.
    now_ = next->deadline_;
    // A zero interval would never let time pass; it fires once per advance.
    next->deadline_ = next->interval_ > 0 ? now_ + next->interval_ : end + 1;
    if (next->onTimeout) next->onTimeout();
  }
  now_ = end;
}

}  // namespace tolvaren
