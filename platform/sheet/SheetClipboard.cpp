/*
 * Holds the one process-wide clipboard content as a shared pointer to const behind a mutex, so a
 * reader keeps the content it got across a later Set or Clear.
 */
#include "platform/sheet/SheetClipboard.h"

namespace tolvaren {

SheetClipboard& SheetClipboard::Instance() {
  static SheetClipboard instance;
  return instance;
}

void SheetClipboard::Set(Content content) {
  // The content is wrapped before locking, so the lock covers only the pointer swap.
  auto shared = std::make_shared<const Content>(std::move(content));
  std::lock_guard lock(mutex_);
  content_ = std::move(shared);
}

std::shared_ptr<const SheetClipboard::Content> SheetClipboard::Get() const {
  std::lock_guard lock(mutex_);
  return content_;
}

void SheetClipboard::Clear() {
  std::lock_guard lock(mutex_);
  content_.reset();
}

}  // namespace tolvaren
