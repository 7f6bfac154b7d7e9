/*
 * Keeps a roster's text parameters in a list looked up by name, ignoring ASCII case, and fills it
 * from Pub_MCEXParam for one owner, with the built-in serial number parameter first.
 */
#include "roster/model/TextParams.h"

#include <memory>

#include "foundation/session/DMConn.h"
#include "foundation/session/PublicVars.h"
#include "foundation/utils/QXStrUtils.h"
#include "platform/text/Ascii.h"

namespace tolvaren {

TMCTextParam* TMCTextParamList::Find(std::string_view name) const {
  for (const auto& param : *this)
    if (ascii::EqualsNoCase(param->PName, name)) return param.get();
  return nullptr;
}

// A name already present, in any case, returns that entry, so a name stored twice updates one
// entry.
TMCTextParam& TMCTextParamList::FindOrAdd(std::string_view name) {
  if (TMCTextParam* found = Find(name)) return *found;
  auto param = std::make_unique<TMCTextParam>();
  param->PName = std::string(name);
  return *(*this)[Add(std::move(param))];
}

void LoadTextParams(TMCTextParamList& list, const std::string& owner) {
  list.Clear();
  // Added before the stored rows, so it stays first; a stored row of the same name overwrites its
  // value and description.
  TMCTextParam& serial = list.FindOrAdd(kSerialParamName);
  serial.PDescript = kSerialParamDescript;
  auto rows = DMConn().Connection().Query(
      "Select PName, PValue, PDescript From Pub_MCEXParam Where OwnerUser=" +
      TQXStrUtils().QuotedStr(owner, '\'') + " Order by DispOrder");
  while (rows->Next()) {
    TMCTextParam& param = list.FindOrAdd(rows->Value(0).AsText());
    param.PValue = rows->Value(1).AsText();
    param.PDescript = rows->Value(2).AsText();
  }
}

void LoadDesignerTextParams(TMCTextParamList& list) {
  LoadTextParams(list, Pub().UserName);
}

}  // namespace tolvaren
