#pragma once

#include "siblings/SmallDialogs.h"

namespace tolvaren {

// The script designer's "检查" for person conditions: the script engine over the item catalogue
// of the call's data module, for the operator; it finds what a refresh would refuse.
ScriptChecker PersonScriptChecker();

}  // namespace tolvaren
