#include "roster/model/RosterName.h"

#include "platform/text/Cp936.h"
#include "roster/sql/SqlText.h"

namespace tolvaren {

namespace {

bool HasControlCharacter(std::string_view name) {
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// Only blanks, the full-width blank "　" among them.
bool OnlyBlanks(std::string_view name) {
  std::string_view rest = TrimBlanks(name);
  while (rest.starts_with("\u3000")) rest = TrimBlanks(rest.substr(3));
  return rest.empty();
}

}  // namespace

RosterNameFault CheckRosterName(std::string_view name) {
  if (OnlyBlanks(name)) return RosterNameFault::Blank;
  if (HasControlCharacter(name)) return RosterNameFault::ControlCharacter;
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
    case RosterNameFault::ControlCharacter:
      return std::string(what) + "不能含有制表符、换行等控制字符";
    case RosterNameFault::TooLong:
      return RosterNameTooLongText(what);
    case RosterNameFault::None:
      break;
  }
  return {};
}

}  // namespace tolvaren
