/*
 * Keeps the single manager in a function-local static, built on first call.
 */
#include "foundation/utils/QXUtilsMgr.h"

namespace tolvaren {

TQXUtilsMgr& UtilsMgr() {
  static TQXUtilsMgr manager;
  return manager;
}

}  // namespace tolvaren
