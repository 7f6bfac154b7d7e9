/*
 * Builds and raises the script engine's faults. Create composes the shown message from a reason,
 * an optional token and the line, and RaiseHRError throws it. HRErrorText and HRFormat turn an
 * HRError id and its arguments into a message text. Every stage that raises through these
 * functions gets the same line suffix and the same split between message and Reason.
 */
#include "script/lang/HRException.h"

namespace tolvaren {

THRException THRException::Create(int line, std::string_view msg, std::string_view token) {
  std::string text(msg);
  if (!token.empty()) {
    text += "：";
    text += token;
  }
  // Captured before the line suffix is appended, so Reason holds only the message and the optional
  // token.
  const std::string reason = text;
  text += "\r\n\r\n位于第 ";
  text += std::to_string(line);
  text += " 行";
  THRException e(text);
  // A zero or negative line is stored as 0, the value Line gives for a fault without a line,
  // although the text still shows the number that was passed.
  e.line_ = line > 0 ? line : 0;
  e.reason_ = reason;
  return e;
}

void RaiseHRError(int line, std::string_view msg, std::string_view token) {
  throw THRException::Create(line, msg, token);
}

std::string_view HRErrorText(HRError id) {
  switch (id) {
    case HRError::ParamCount:
      return "函数 %s 的参数个数不正确，应该为 %d 个参数";
    case HRError::TypeMismatch:
      return "数据类型不匹配";
    case HRError::IsNeedsNull:
      return "Is 后 必须为 Null, 或 Not Null";
    case HRError::MissingStatement:
      return "缺少语句 %s ";
    case HRError::StatementError:
      return "程序语句错误";
    case HRError::SearchInCondition:
      return "查询条件 不能在 IF, Case 等条件判断语句中使用";
    case HRError::SearchTwice:
      return "查询条件 只能定义一个";
    case HRError::SearchWithItemAssign:
      return "定义了查询条件，就不能对指标赋值";
    case HRError::ExecCallSyntax:
      return "函数 %s 只支持 Exec(%s(\"A04\")) 语法";
    case HRError::ExecOnly:
      return "函数 %s 只支持在 Exec 中使用";
    case HRError::StringCrossesLine:
      return "字符串不能跨行";
    case HRError::DateInvalid:
      return "日期常量无效, 正确的例子 #2002-10-01#";
    case HRError::DateValueInvalid:
      return "日期常量 %s 无效, 正确的例子 #2002-10-01#";
    case HRError::AssignInvalid:
      return "赋值语句无效";
    case HRError::CommentInvalid:
      return "注释标识符无效";
    case HRError::FieldInvalid:
      return "指标无效, 正确的例子 [指标集.指标项], 指标不能跨行";
    case HRError::FieldMarkInvalid:
      return "指标标识符号无效";
    case HRError::OperatorInvalid:
      return "缺少操作符或操作符无效";
    case HRError::IntegerInvalid:
      return "%s 是无效的整数";
    case HRError::FloatInvalid:
      return "%s 是无效的浮点数";
    case HRError::HexInvalid:
      return "$ 是无效的16进制数";
    case HRError::TypeInvalid:
      return "%s 是无效的数据类型\r\n\r\n 可用数据类型有 String, Integer, Float, Date, Boolean";
    case HRError::FunctionNameInvalid:
      return "%s 是无效的函数名称";
    case HRError::VariableRedefined:
      return "变量 %s 不能重复定义";
    case HRError::VariableUndefined:
      return "变量 %s 未定义, 在程序开始位置定义变量";
    case HRError::FunctionMissing:
      return "函数 %s 不存在";
    case HRError::ItemSetMissing:
      return "指标集 %s 不存在";
    case HRError::ItemMissing:
      return "指标 %s 不存在";
  }
  // Reached only for a value outside the listed ids; the empty text then makes HRErrorMessage
  // return an empty message.
  return {};
}

std::string HRFormat(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(text.size());
  auto next = args.begin();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A %s or a %d takes the next argument as text, whichever letter it uses, and any other % is
    // copied. Example: "%s of %d" with {"x"} gives "x of ", because the second place has no
    // argument left.
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd')) {
      if (next != args.end()) out += *next++;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string HRErrorMessage(HRError id, std::initializer_list<std::string_view> args) {
  return HRFormat(HRErrorText(id), args);
}

}  // namespace tolvaren
