#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvaren {

class ItemRights;
class TMCConditionItem;
class TvoFields;
class TvoTables;

// The history choices of a field definition, in combo box order.
inline constexpr std::array<const char*, 6> kHisOptionCaptions = {"最初",   "最初第",   "最近",
                                                                  "最近第", "最初从第", "最近从第"};

// The combo index of a HisType (0 for a type of no choice) and back.
int HisIndexOfType(int hisType);
std::uint8_t HisTypeOfIndex(int index);
// "最初从第" and "最近从第" take a range (from, to); the others a count.
bool HisIndexUsesRange(int index);

// What the field page of the cell dialog and the wizard's second page edit.
struct THistoryChoice {
  std::string Expr;
  int HisIndex = 0;
  int Count = 1;
  int From = 1;
  int To = 1;
  std::string Condition;
  bool DescOrder = false;
  // The set the condition was made for.
  std::string ConditionSet;

  // A new expression: a condition made for another set is dropped.
  void SetExpr(const std::string& text);
  // A condition from the one-set search, made for the expression's set.
  void SetCondition(const std::string& condition);
};

THistoryChoice HistoryChoiceOf(const TMCConditionItem& item);
// Writes expression, history type, positions, condition and order into item.
void WriteHistoryChoice(const THistoryChoice& choice, TMCConditionItem& item);

// The set name of every bracketed part (the text before its first "."), in text order. A "["
// without a following "]" sets unclosed and ends the scan.
std::vector<std::string> ReferencedSetNames(const std::string& text, bool& unclosed);
// The set the expression names: the text between its first "[" and the following "."; empty
// when it names none.
std::string FirstSetName(const std::string& text);
// Every reference names the same set (compared without case), and there is at least one.
bool RefersToOneSet(const std::string& text, std::string* setName = nullptr);

// Checks an expression as saving it checks: empty text, an unclosed "[", references to more
// than one set (history mode only), then a test run as the fill translates it (history items
// show code names, formulas do not). The message, or empty when it passes. A failure of the
// test never raises.
std::string ValidateExpression(const std::string& text, TvoTables& tables, TvoFields& fields,
                               bool historyMode);

// The refusal of the first item that the expression, or the condition it is read under (empty
// for none), names outside rights, naming it as "set.item"; empty when they allow every item.
// An expression that does not translate is left to ValidateExpression.
std::string ItemOutsideRights(const std::string& expr, const std::string& condition,
                              TvoTables& tables, TvoFields& fields, const ItemRights& rights);

// The id of the set of that name, for the one-set search; empty when there is none.
std::string SetIDOfName(const std::string& setName);

// The names of the person set A01 and the unit set B01 as SetTable holds them (empty when
// missing), read once per window.
struct TMainSetNames {
  std::string Person;
  std::string Unit;
};
TMainSetNames ReadMainSetNames();

}  // namespace tolvaren
