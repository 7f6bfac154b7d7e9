#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvaren {

// Bytes of Pub_MCExInfo.MCName in code page 936.
inline constexpr std::size_t kRosterNameMaxBytes = 100;

// The one rule for a roster's name, wherever a name is given or made (save-as, the property
// dialog, the wizard, a received roster and its "(id)" rename): not blank, and within the name
// column. The name column would cut a longer one, so it is refused instead.
enum class RosterNameFault { None, Blank, TooLong };
RosterNameFault CheckRosterName(std::string_view name);

// what + "太长，不能超过 100 个字节（50 个汉字）".
std::string RosterNameTooLongText(std::string_view what = "花名册名称");

// The refusal of name, or empty: blankText for a blank name, the text above for a long one.
std::string RosterNameRefusal(std::string_view name, std::string_view blankText,
                              std::string_view what = "花名册名称");

}  // namespace tolvaren
