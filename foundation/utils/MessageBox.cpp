/*
 * Maps the buttons asked for onto the UiHost's three kinds of prompt and turns each answer into a
 * MsgResult. A plain message always reports Ok.
 */
#include "foundation/utils/MessageBox.h"

namespace tolvaren {

MsgResult ShowMessageBox(const std::string& text, const std::string& caption, MsgFlags flags) {
  UiHost& host = CurrentUiHost();
  switch (flags.buttons) {
    case MsgButtons::YesNo:
      return host.AskYesNo(text, caption) ? MsgResult::Yes : MsgResult::No;
    case MsgButtons::YesNoCancel:
      switch (host.AskYesNoCancel(text, caption)) {
        case Answer::Yes:
          return MsgResult::Yes;
        case Answer::No:
          return MsgResult::No;
        case Answer::Cancel:
          return MsgResult::Cancel;
      }
      // Any answer outside the three handled values is reported as Cancel.
      return MsgResult::Cancel;
    case MsgButtons::Ok:
      break;
  }
  // The icon is used only here, so YesNo and YesNoCancel boxes ignore flags.icon.
  host.ShowMessage(text, caption, flags.icon);
  return MsgResult::Ok;
}

}  // namespace tolvaren
