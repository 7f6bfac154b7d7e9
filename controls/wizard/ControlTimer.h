#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace tolvaren {

// A repeating timer behind an interface, so that the controls' delays (repeat, hover) run on
// Qt's timers in the program and on a hand-driven clock in tests.
class ControlTimer {
 public:
  virtual ~ControlTimer() = default;
  // Starts, or restarts, counting a whole interval from now.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool IsActive() const = 0;
  // A new interval on a running timer restarts it, as QTimer does.
  virtual void SetInterval(int ms) = 0;
  virtual int Interval() const = 0;

  std::function<void()> onTimeout;
};

class TimerSource {
 public:
  virtual ~TimerSource() = default;
  virtual std::unique_ptr<ControlTimer> CreateTimer() = 0;
};

// QTimer-based timers: the default of every control.
TimerSource& QtTimerSource();

// A clock that moves only when told to. Timers created here fire inside Advance, in deadline
// order, as often as their intervals fit into the time advanced.
class ManualTimerSource : public TimerSource {
 public:
  ManualTimerSource() = default;
  ~ManualTimerSource() override;
  ManualTimerSource(const ManualTimerSource&) = delete;
  ManualTimerSource& operator=(const ManualTimerSource&) = delete;

  std::unique_ptr<ControlTimer> CreateTimer() override;
  void Advance(int ms);
  long long Now() const { return now_; }

 private:
  class Timer;
  friend class Timer;
  long long now_ = 0;
  std::vector<Timer*> timers_;
};

}  // namespace tolvaren
