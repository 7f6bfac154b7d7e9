#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/Error.h"

namespace tolvaren {

// A fault of a script (syntax, types, catalogue). The message carries the line, so that a
// caller shows it as it is.
class THRException : public Error {
 public:
  explicit THRException(const std::string& message) : Error(message), reason_(message) {}

  // Msg + "：" + Token + CR LF CR LF + "位于第 " + Line + " 行"; without "：" + Token when
  // Token is empty.
  static THRException Create(int line, std::string_view msg, std::string_view token);

  // The line of the fault (from 1); 0 when it has none.
  int Line() const { return line_; }
  // The message without its line: Msg, with "：" + Token when there is one.
  const std::string& Reason() const { return reason_; }

 private:
  int line_ = 0;
  std::string reason_;
};

// Every stage of the script engine raises its faults this way.
[[noreturn]] void RaiseHRError(int line, std::string_view msg, std::string_view token = {});

// The error texts of the script engine, by their resource ids.
enum class HRError : int {
  ParamCount = 65056,
  TypeMismatch = 65058,
  IsNeedsNull = 65059,
  MissingStatement = 65060,
  StatementError = 65061,
  SearchInCondition = 65062,
  SearchTwice = 65063,
  SearchWithItemAssign = 65064,
  ExecCallSyntax = 65065,
  ExecOnly = 65066,
  StringCrossesLine = 65072,
  DateInvalid = 65073,
  DateValueInvalid = 65074,
  AssignInvalid = 65075,
  CommentInvalid = 65076,
  FieldInvalid = 65077,
  FieldMarkInvalid = 65078,
  OperatorInvalid = 65079,
  IntegerInvalid = 65080,
  FloatInvalid = 65081,
  HexInvalid = 65082,
  TypeInvalid = 65083,
  FunctionNameInvalid = 65084,
  VariableRedefined = 65085,
  VariableUndefined = 65086,
  FunctionMissing = 65087,
  ItemSetMissing = 65102,
  ItemMissing = 65103,
};

// Every id above, in id order.
inline constexpr HRError kHRErrors[] = {
    HRError::ParamCount,        HRError::TypeMismatch,         HRError::IsNeedsNull,
    HRError::MissingStatement,  HRError::StatementError,       HRError::SearchInCondition,
    HRError::SearchTwice,       HRError::SearchWithItemAssign, HRError::ExecCallSyntax,
    HRError::ExecOnly,          HRError::StringCrossesLine,    HRError::DateInvalid,
    HRError::DateValueInvalid,  HRError::AssignInvalid,        HRError::CommentInvalid,
    HRError::FieldInvalid,      HRError::FieldMarkInvalid,     HRError::OperatorInvalid,
    HRError::IntegerInvalid,    HRError::FloatInvalid,         HRError::HexInvalid,
    HRError::TypeInvalid,       HRError::FunctionNameInvalid,  HRError::VariableRedefined,
    HRError::VariableUndefined, HRError::FunctionMissing,      HRError::ItemSetMissing,
    HRError::ItemMissing};

// The text of an id, with its %s and %d places unfilled.
std::string_view HRErrorText(HRError id);

// A script nested deeper than the stages can walk: not one of the resource texts above.
inline constexpr std::string_view kHRNestingTooDeepText = "程序嵌套层数不能超过 %d 层";

// Fills the %s and %d places of text in order with args; places without an argument become
// empty.
std::string HRFormat(std::string_view text, std::initializer_list<std::string_view> args);

// HRFormat of the id's text.
std::string HRErrorMessage(HRError id, std::initializer_list<std::string_view> args = {});

}  // namespace tolvaren
