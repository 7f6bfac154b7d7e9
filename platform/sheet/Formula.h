#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sheet/SheetTypes.h"

namespace tolvaren {

// The value of a cell as formulas see it.
struct FormulaValue {
  enum class Kind : std::uint8_t { Empty, Number, Text, Error };
  Kind kind = Kind::Empty;
  double number = 0;
  std::string text;  // the text, or the error code ("#DIV/0!", "#VALUE!", "#REF!", "#CYCLE!")

  static FormulaValue Num(double v) { return {Kind::Number, v, {}}; }
  static FormulaValue Str(std::string s) { return {Kind::Text, 0, std::move(s)}; }
  static FormulaValue Err(std::string code) { return {Kind::Error, 0, std::move(code)}; }
};

// What a formula reads of its sheet.
class FormulaContext {
 public:
  virtual ~FormulaContext() = default;
  virtual FormulaValue CellValue(int row, int col) = 0;
  // Calls visit for every non-empty cell of the range, in any order.
  virtual void ForEachInRange(const CellRange& range,
                              const std::function<void(const FormulaValue&)>& visit) = 0;
};

// A parsed formula. The language: numbers, "texts", cell references (A1, $A$1, columns A to
// IV), ranges (A1:B5) as function arguments, + - * / ^ & and comparisons, parentheses, and the
// functions SUM, AVERAGE, MAX, MIN, COUNT (any case). Unknown functions and syntax errors are
// refused when the formula is parsed.
class Formula {
 public:
  struct Node;

  // source is the text after "=". Throws SheetError with the reason.
  static std::shared_ptr<const Formula> Parse(std::string_view source);

  const std::string& Source() const { return source_; }
  FormulaValue Evaluate(FormulaContext& context) const;

  ~Formula();
  Formula(const Formula&) = delete;
  Formula& operator=(const Formula&) = delete;

 private:
  Formula() = default;
  std::string source_;
  std::unique_ptr<Node> root_;
};

namespace formula {

// The source with every relative reference moved by (dRow, dCol); a reference that leaves the
// sheet becomes #REF!.
std::string MoveRelative(std::string_view source, int dRow, int dCol);

// The source after `count` rows (or columns) were inserted before `at`: every reference at or
// after it moves, absolute ones too.
std::string AdjustForInsert(std::string_view source, bool rows, int at, int count);

// The source after rows (or columns) at..at+count-1 were deleted: references below move up,
// references into the deleted span become #REF!, ranges shrink.
std::string AdjustForDelete(std::string_view source, bool rows, int at, int count);

// Column letters: 1 "A", 26 "Z", 27 "AA".
std::string ColumnLetters(int col);

// Reads numeric text by the sheet's entry rule, without the keep-as-text exceptions.
bool ParseNumber(std::string_view text, double& value);

}  // namespace formula
}  // namespace tolvaren
