/*
 * The manager is a function-local static, built on the first call and destroyed when the program
 * ends.
 */
#include "foundation/utils/Function.h"

namespace tolvaren {

TvoFunction& FunManger() {
  static TvoFunction manager;
  return manager;
}

}  // namespace tolvaren
