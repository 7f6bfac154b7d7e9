#include "roster/model/RosterName.h"

#include "platform/text/Cp936.h"
#include "roster/sql/SqlText.h"

namespace tolvaren {

RosterNameFault CheckRosterName(std::string_view name) {
  if (IsBlank(name)) return RosterNameFault::Blank;
  if (cp936::ByteLength(name) > kRosterNameMaxBytes) return RosterNameFault::TooLong;
  return RosterNameFault::None;
}

std::string RosterNameTooLongText(std::string_view what) {
  return std::string(what) + "太长，不能超过 " + std::to_string(kRosterNameMaxBytes) + " 个字节（" +
         std::to_string(kRosterNameMaxBytes / 2) + " 个汉字）";
}

std::string RosterNameRefusal(std::string_view name, std::string_view blankText,
                              std::string_view what) {
  switch (CheckRosterName(name)) {
    case RosterNameFault::Blank:
      return std::string(blankText);
    case RosterNameFault::TooLong:
      return RosterNameTooLongText(what);
    case RosterNameFault::None:
      break;
  }
  return {};
}

}  // namespace tolvaren
