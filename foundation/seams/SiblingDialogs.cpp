#include "foundation/seams/SiblingDialogs.h"

namespace tolvaren {

namespace {

std::shared_ptr<SiblingDialogs>& Slot() {
  static std::shared_ptr<SiblingDialogs> dialogs = std::make_shared<HeadlessSiblingDialogs>();
  return dialogs;
}

}  // namespace

SiblingDialogs& CurrentSiblingDialogs() {
  return *Slot();
}

std::shared_ptr<SiblingDialogs> SetCurrentSiblingDialogs(std::shared_ptr<SiblingDialogs> dialogs) {
  if (!dialogs) dialogs = std::make_shared<HeadlessSiblingDialogs>();
  std::swap(Slot(), dialogs);
  return dialogs;
}

}  // namespace tolvaren
