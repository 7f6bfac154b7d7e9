#pragma once

#include <string>
#include <string_view>

#include "foundation/texts/QXObjectList.h"

namespace tolvaren {

// A named text that roster cells insert through "&[name]".
struct TMCTextParam {
  std::string PName;
  std::string PValue;
  std::string PDescript;
};

class TMCTextParamList : public TQXObjectList<TMCTextParam> {
 public:
  // The first entry whose name equals name without regard to case, or null.
  TMCTextParam* Find(std::string_view name) const;
  // The found entry, else a new one with that name, appended.
  TMCTextParam& FindOrAdd(std::string_view name);
};

// The built-in serial-number parameter, always first in a loaded list and never stored.
inline constexpr const char* kSerialParamName = "序号";
inline constexpr const char* kSerialParamDescript = "人员序号";

// Clears list, puts the built-in entry first, then finds or adds one entry per stored row of
// owner's parameters in their display order.
void LoadTextParams(TMCTextParamList& list, const std::string& owner);
// The designer's list: always the operator's own parameters, also in the PX and ZP modes.
void LoadDesignerTextParams(TMCTextParamList& list);

}  // namespace tolvaren
