#pragma once

#include <string_view>

#include "script/lang/HRParse.h"
#include "script/lang/HRParseNode.h"
#include "script/lang/HRTokens.h"

namespace tolvaren {

// The recursive-descent parser of the script language. Parse builds the whole tree or raises
// THRException at the first fault; the later stages walk Root.
//
// Binary operators of one level nest to the right (a - b - c is a - (b - c)) and the tree
// keeps every bracket of the source as a ttOpenRound node: the SQL generation writes operands
// in tree order and adds no brackets of its own.
class THRParseTree {
 public:
  // Deepest tree accepted, counted in nodes from a top-level statement down to a leaf through
  // child links. The later stages walk children recursively; this keeps them on the stack.
  static constexpr int kMaxNesting = 500;

  void Parse(std::string_view text);
  // The first statement of the top-level list; the others follow through siblings.
  const HRParseNodePtr& Root() const { return root_; }

 private:
  // A parsed node or list with the height of the tallest tree in it.
  struct Parsed {
    HRParseNodePtr node;
    int height = 0;
  };
  class NestGuard;

  Parsed StatementList();
  Parsed Statement();
  Parsed Assignment();
  Parsed IfStatement();
  Parsed CaseStatement();
  Parsed WhenList(bool hasSelector);
  int ElseList(THRParseNode& node);
  Parsed ExecStatement();
  Parsed Declaration();

  Parsed Expression();
  Parsed NotOperand();
  Parsed Comparison();
  Parsed Additive();
  Parsed Multiplicative();
  Parsed Primary();
  Parsed Chain(Parsed (THRParseTree::*operand)(), bool (*isOperator)(THRTokenType));

  HRParseNodePtr MakeNode(THRTokenType kind, std::string text = {}, THRTokenType dataType = ttEOF);
  // The height of a node over children of the given heights; raises past kMaxNesting.
  int Over(int childHeight);
  [[noreturn]] void Fail(std::string_view message) const;
  [[noreturn]] void FailTooDeep() const;
  static void SetParents(const HRParseNodePtr& first);

  THRParse parse_;
  HRParseNodePtr root_;
  int depth_ = 0;
};

}  // namespace tolvaren
