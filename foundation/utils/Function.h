#pragma once

#include "foundation/session/OtherFun.h"
#include "foundation/utils/FunSQLScript.h"
#include "foundation/utils/FunctionCalc.h"
#include "foundation/utils/FunctionDialog.h"
#include "foundation/utils/FunctionStr.h"
#include "foundation/utils/VoSysInfo.h"

namespace tolvaren {

// The function manager: small stateless services every part of the module reaches through
// FunManger().
class TvoFunction {
 public:
  TvoFunctionDialog Dialog;
  TvoFunctionStr Str;
  TvoSysInfo SysInfo;
  TvoFunctionCalc Calc;  // file operations
  TvoFunSQLScript SQLScript;
  TvoOtherFun OtherFun;  // record copy, table drop, catalogue loaders
};

// The module's one function manager, alive from first use to the module's end.
TvoFunction& FunManger();

}  // namespace tolvaren
