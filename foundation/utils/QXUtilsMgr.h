#pragma once

#include "foundation/utils/QXDialogUtils.h"
#include "foundation/utils/QXIniUtils.h"
#include "foundation/utils/QXStrUtils.h"
#include "foundation/utils/QXSysInfoUtils.h"

namespace tolvaren {

// The utilities manager: stateless utility objects every part of the module reaches through
// UtilsMgr().
class TQXUtilsMgr {
 public:
  TQXStrUtils StrUtils;
  TQXDialogUtils DialogUtils;
  TQXIniUtils IniUtils;
  TQXSysInfoUtils SysInfoUtils;
};

// The module's one utilities manager, alive from first use to the module's end.
TQXUtilsMgr& UtilsMgr();

}  // namespace tolvaren
