/*
 * Keeps the current print wait window in a slot whose default is a HeadlessPrintWait.
 */
#include "report/base/PrintWait.h"

#include "foundation/seams/CurrentSlot.h"

namespace tolvaren {

using PrintWaitSlot = CurrentSlot<PrintWait, HeadlessPrintWait>;

PrintWait& CurrentPrintWait() {
  return PrintWaitSlot::Get();
}

std::shared_ptr<PrintWait> SetCurrentPrintWait(std::shared_ptr<PrintWait> wait) {
  return PrintWaitSlot::Install(std::move(wait));
}

}  // namespace tolvaren
