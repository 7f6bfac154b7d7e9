#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"

namespace tolvaren {

// A fault of an expansion: a missing argument, an unknown unit or type, a missing function.
// Some carry an empty message, as callers replace every text with their own.
class CalcError : public Error {
 public:
  using Error::Error;
};

// An argument past a limit the calculator sets (repeat counts, the expanded length); its text is
// meant for the user.
class CalcLimitError : public CalcError {
 public:
  using CalcError::CalcError;
};

// Characters below 33 (blanks, line breaks, control characters) cut at both ends: how a formula
// and each of its arguments are trimmed.
std::string_view TrimFormulaText(std::string_view text);

// The expanded arguments of a call, in order.
using CalcOperands = std::vector<std::string>;

class TvoStringCalc;
using TCalculateEvent = std::function<void(TvoStringCalc& sender, const CalcOperands& operands,
                                           std::string& returnValue)>;

class TFunctions;

// A function added to a calculator. Items are made only by their collection.
class TFunction {
 public:
  const std::string& Name() const { return name_; }
  // A name that another item of the collection has (without case) raises CalcError.
  void SetName(std::string name);

  // ReturnValue starts as the number 0 ("0"), then OnCalculate runs when assigned.
  std::string Calculate(TvoStringCalc& sender, const CalcOperands& operands) const;

  TCalculateEvent OnCalculate;

 private:
  friend class TFunctions;
  explicit TFunction(TFunctions& owner) : owner_(owner) {}

  TFunctions& owner_;
  std::string name_;
};

class TFunctions {
 public:
  // True: the built-in functions take part in recognition and translation besides the items.
  bool DefaultCalculate = true;

  TFunction& Add();
  int Count() const { return static_cast<int>(items_.size()); }
  TFunction& Items(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
  // Without case; null when none.
  TFunction* Find(std::string_view name) const;

 private:
  std::vector<std::unique_ptr<TFunction>> items_;
};

// Expands the function calls of a formula into SQL Server text. Item references have already
// become column expressions; everything that is not a recognised call "Name(" is copied as it
// stands. Nothing is evaluated and no database is touched.
class TvoStringCalc {
 public:
  TvoStringCalc() = default;
  TvoStringCalc(const TvoStringCalc&) = delete;
  TvoStringCalc& operator=(const TvoStringCalc&) = delete;

  // The SQL text of expression. Translators raise CalcError (and its kinds).
  std::string Calculate(std::string_view expression);

  // Calls the function of that exact name: a built-in one (unless an item of the same name
  // overrides it) or an item; CalcError with an empty message when there is none.
  std::string CallFunction(const std::string& name, const CalcOperands& operands);

  TFunctions Functions;

  // The names of the built-in functions, in the table's order (Year first).
  static std::vector<std::string_view> BuiltInNames();

 private:
  std::string Expand(std::string_view expression, int depth);
  // The recognised name at the front of rest, as spelled in its table or item; empty when none.
  std::string MatchName(std::string_view rest) const;
  // Longest first; among names of one length the earlier one.
  std::vector<std::string> RecognisableNames() const;

  std::vector<std::string> names_;  // of the running expansion
};

}  // namespace tolvaren
