#pragma once

#include <string>

#include "foundation/utils/MessageBox.h"

namespace tolvaren {

// Message boxes of the utilities manager; callers give caption and flags ("错误" with the error
// icon, "提示" with the information icon).
class TQXDialogUtils {
 public:
  MsgResult ShowError(const std::string& text, const std::string& caption, MsgFlags flags) const {
    return ShowMessageBox(text, caption, flags);
  }
  MsgResult ShowInfo(const std::string& text, const std::string& caption, MsgFlags flags) const {
    return ShowMessageBox(text, caption, flags);
  }
};

}  // namespace tolvaren
