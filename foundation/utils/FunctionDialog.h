#pragma once

#include <string>

#include "foundation/utils/MessageBox.h"

namespace tolvaren {

// Message boxes with the suite's caption "提示". The UiHost decides which window owns them.
class TvoFunctionDialog {
 public:
  static constexpr const char* kCaption = "提示";

  MsgResult ShowAppMsg(const std::string& text, MsgFlags flags) const;
  MsgResult ShowMsg(const std::string& text, MsgFlags flags) const;
  // Yes and No; callers test for Yes.
  MsgResult AskYesNo(const std::string& text) const;
  MsgResult AskYesNoCancel(const std::string& text) const;
};

}  // namespace tolvaren
