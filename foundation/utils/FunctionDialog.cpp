/*
 * Shows every message box through ShowMessageBox with the caption kCaption. ShowAppMsg and ShowMsg
 * pass the caller's flags unchanged, while the Ask methods fix the buttons and use the information
 * icon.
 */
#include "foundation/utils/FunctionDialog.h"

namespace tolvaren {

MsgResult TvoFunctionDialog::ShowAppMsg(const std::string& text, MsgFlags flags) const {
  return ShowMessageBox(text, kCaption, flags);
}

MsgResult TvoFunctionDialog::ShowMsg(const std::string& text, MsgFlags flags) const {
  return ShowMessageBox(text, kCaption, flags);
}

MsgResult TvoFunctionDialog::AskYesNo(const std::string& text) const {
  // ShowMessageBox maps the host's yes/no answer onto Yes or No, so this method never returns
  // Cancel or Ok.
  return ShowMessageBox(text, kCaption, {MsgButtons::YesNo, MessageIcon::Information});
}

MsgResult TvoFunctionDialog::AskYesNoCancel(const std::string& text) const {
  return ShowMessageBox(text, kCaption, {MsgButtons::YesNoCancel, MessageIcon::Information});
}

}  // namespace tolvaren
