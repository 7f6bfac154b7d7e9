/*
 * Checks, compares and displays roster names. CheckRosterName applies its tests in a fixed order:
 * blank, then control characters, then length. RosterNameRefusal turns the first failing test into
 * a message. RosterNameKey gives the form, with letter case and trailing blanks ignored, that
 * SameRosterName compares.
 */
#include "roster/model/RosterName.h"

#include "platform/Error.h"
#include "platform/text/Ascii.h"
#include "platform/text/Cp936.h"
#include "platform/text/Utf.h"
#include "roster/sql/SqlText.h"

namespace tolvaren {

namespace {

// A byte that is no UTF-8 (a received name) counts as a control character: it cannot be shown.
bool HasControlCharacter(std::string_view name) {
  try {
    // NextChar advances pos itself; a decoding error ends the scan and counts as a control
    // character.
    for (std::size_t pos = 0; pos < name.size();)
      if (IsNameControlCharacter(utf::NextChar(name, pos))) return true;
  } catch (const TextError&) {
    return true;
  }
  return false;
}

// Only blanks, the full-width blank "　" among them.
bool OnlyBlanks(std::string_view name) {
  std::string_view rest = TrimBlanks(name);
  while (rest.starts_with("\u3000")) rest = TrimBlanks(rest.substr(3));
  return rest.empty();
}

}  // namespace

std::string RosterNameKey(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return ascii::Lower(name);
}

bool SameRosterName(std::string_view a, std::string_view b) {
  return RosterNameKey(a) == RosterNameKey(b);
}

bool IsNameControlCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

std::string RosterNameShown(std::string_view name) {
  std::string shown;
  for (std::size_t pos = 0; pos < name.size();) {
    const std::size_t start = pos;
    char32_t c = U'\uFFFD';
    try {
      c = utf::NextChar(name, pos);
    } catch (const TextError&) {
      // A byte that does not decode is skipped on its own and c stays U+FFFD, so it is shown as
      // one replacement character. Valid characters keep their original bytes.
      pos = start + 1;
    }
    if (IsNameControlCharacter(c))
      shown += ' ';
    else if (c == U'\uFFFD')
      utf::AppendChar(shown, c);
    else
      shown.append(name.substr(start, pos - start));
  }
  return shown;
}

RosterNameFault CheckRosterName(std::string_view name) {
  if (OnlyBlanks(name)) return RosterNameFault::Blank;
  if (HasControlCharacter(name)) return RosterNameFault::ControlCharacter;
  // Length is counted in code page 936 bytes, where the limit of 100 holds 50 two-byte Chinese
  // characters.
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
