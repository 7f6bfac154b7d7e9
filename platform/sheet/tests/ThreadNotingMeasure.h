#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include "platform/sheet/TextMeasure.h"

namespace tolvaren::testing {

// Measures as base does and notes every thread that measures or takes a font; every fitting
// thread takes its fonts before it takes any rows.
class ThreadNotingMeasure : public TextMeasure {
 public:
  ThreadNotingMeasure(const TextMeasure& base, bool anyThread)
      : base_(base), anyThread_(anyThread) {}

  int TextWidth(std::string_view text, const FontSpec& font) const override {
    Note();
    return base_.TextWidth(text, font);
  }
  int LineHeight(const FontSpec& font) const override {
    Note();
    return base_.LineHeight(font);
  }
  std::unique_ptr<FontMeasure> ForFont(const FontSpec& font) const override {
    Note();
    return anyThread_ ? base_.ForFont(font) : TextMeasure::ForFont(font);
  }
  bool MeasuresOnAnyThread() const override { return anyThread_; }

  std::set<std::thread::id> Threads() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }

 private:
  void Note() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    threads_.insert(std::this_thread::get_id());
  }

  const TextMeasure& base_;
  const bool anyThread_;
  mutable std::mutex mutex_;
  mutable std::set<std::thread::id> threads_;
};

}  // namespace tolvaren::testing
