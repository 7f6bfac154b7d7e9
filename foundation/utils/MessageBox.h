#pragma once

#include <string>

#include "foundation/seams/UiHost.h"

namespace tolvaren {

// What a caller asks of a message box: its buttons and its icon.
enum class MsgButtons { Ok, YesNo, YesNoCancel };

struct MsgFlags {
  MsgButtons buttons = MsgButtons::Ok;
  MessageIcon icon = MessageIcon::Information;
};

// The button pressed.
enum class MsgResult { Ok, Yes, No, Cancel };

// Shows the box through the current call's UiHost.
MsgResult ShowMessageBox(const std::string& text, const std::string& caption, MsgFlags flags);

}  // namespace tolvaren
