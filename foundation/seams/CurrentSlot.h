#pragma once

#include <memory>
#include <utility>

namespace tolvaren {

// The process-wide current implementation of a seam, Default until something else is
// installed. Install returns the previous one so that a test can put it back.
template <class Interface, class Default>
class CurrentSlot {
 public:
  static Interface& Get() { return *Slot(); }
  static std::shared_ptr<Interface> Install(std::shared_ptr<Interface> next) {
    if (!next) next = std::make_shared<Default>();
    std::swap(Slot(), next);
    return next;
  }

 private:
  static std::shared_ptr<Interface>& Slot() {
    static std::shared_ptr<Interface> current = std::make_shared<Default>();
    return current;
  }
};

}  // namespace tolvaren
