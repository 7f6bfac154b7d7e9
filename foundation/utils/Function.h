#pragma once

#include "foundation/utils/FunSQLScript.h"
#include "foundation/utils/FunctionCalc.h"
#include "foundation/utils/FunctionDialog.h"
#include "foundation/utils/FunctionStr.h"
#include "foundation/utils/VoSysInfo.h"

namespace tolvaren {

// The function manager: small stateless services every part of the module reaches through
// FunManger(). The connection-record copy (OtherFun) lives with the session.
class TvoFunction {
 public:
  TvoFunctionDialog Dialog;
  TvoFunctionStr Str;
  TvoSysInfo SysInfo;
  TvoFunctionCalc Calc;  // file operations
  TvoFunSQLScript SQLScript;
};

// The module's one function manager, alive from first use to the module's end.
TvoFunction& FunManger();

}  // namespace tolvaren
