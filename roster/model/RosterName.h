#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvaren {

// Bytes of Pub_MCExInfo.MCName in code page 936.
inline constexpr std::size_t kRosterNameMaxBytes = 100;

// The characters a roster name may not hold: the C0 and C1 controls, DEL, and the line and
// paragraph separators U+2028 and U+2029 (Qt breaks lines at them as at a line feed).
bool IsNameControlCharacter(char32_t c);

// A name as the lists show it: each of those characters a blank, so that a name stored before
// the rule stays on one line.
std::string RosterNameShown(std::string_view name);

// The one rule for a roster's name, wherever a name is given or made (save-as, the property
// dialog, the wizard, a received roster and its "(id)" rename): not blank (full-width blanks
// count as blanks), no control characters or line separators (they split the lists that show
// the name, and the receive of another installation refuses them), and within the name column,
// which would cut a longer one.
enum class RosterNameFault { None, Blank, ControlCharacter, TooLong };
RosterNameFault CheckRosterName(std::string_view name);

// Two names are the same roster name as the store compares them: letters without case, blanks
// at the end not counted. The lists, the save questions and the receive all decide by it.
bool SameRosterName(std::string_view a, std::string_view b);
// The form of a name that SameRosterName compares.
std::string RosterNameKey(std::string_view name);

// what + "太长，不能超过 100 个字节（50 个汉字）".
std::string RosterNameTooLongText(std::string_view what = "花名册名称");

// The refusal of name, or empty: blankText for a blank name, the texts of the rule for the
// others.
std::string RosterNameRefusal(std::string_view name, std::string_view blankText,
                              std::string_view what = "花名册名称");

}  // namespace tolvaren
