/*
 * Gives the suite a process-wide SiblingDialogs seam: CurrentSlot hands out the installed dialogs,
 * falls back to HeadlessSiblingDialogs, and Install swaps them.
 */
#include "foundation/seams/SiblingDialogs.h"

#include "foundation/seams/CurrentSlot.h"

namespace tolvaren {

using SiblingDialogsSlot = CurrentSlot<SiblingDialogs, HeadlessSiblingDialogs>;

SiblingDialogs& CurrentSiblingDialogs() {
  return SiblingDialogsSlot::Get();
}

std::shared_ptr<SiblingDialogs> SetCurrentSiblingDialogs(std::shared_ptr<SiblingDialogs> dialogs) {
  return SiblingDialogsSlot::Install(std::move(dialogs));
}

}  // namespace tolvaren
