/*
 * Builds a tree of THRParseNode from script text by recursive descent over the tokens THRParse
 * supplies. Statements of one list are chained as siblings. IF and Case keep their condition or
 * selector, branch list and Else list in children 0 to 2, and binary operators keep their operands
 * in children 0 and 1. Every step returns its node together with its subtree's height, and both
 * that height (Over) and the nesting count (NestGuard) stop at kMaxNesting. Parent links are set
 * in one pass once the whole text has parsed.
 */
#include "script/lang/HRParseTree.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "script/lang/HRException.h"

namespace tolvaren {

namespace {

bool EndsStatementList(THRTokenType kind) {
  // These tokens close a statement list; each is left for the caller that opened the list to
  // consume or refuse.
  return kind == ttEOF || kind == ttThen || kind == ttElse || kind == ttEndIf || kind == ttWhen ||
         kind == ttEndCase;
}

bool IsLogicalOperator(THRTokenType kind) {
  return kind == ttAnd || kind == ttOR;
}

bool IsComparisonOperator(THRTokenType kind) {
  switch (kind) {
    case ttEQ:
    case ttNE:
    case ttLT:
    case ttGT:
    case ttLE:
    case ttGE:
    case ttIS:
    case ttLike:
      return true;
    default:
      return false;
  }
}

bool IsAdditiveOperator(THRTokenType kind) {
  return kind == ttAdd || kind == ttSub;
}

bool IsMultiplicativeOperator(THRTokenType kind) {
  return kind == ttMul || kind == ttDiv || kind == ttMod;
}

}  // namespace

// Counts the nested lists and expressions being parsed. Each of them lies under at least one
// more node of the finished tree, so the count never exceeds the tree's height and refusing
// past kMaxNesting keeps the parser's own recursion bounded before the height is known.
class THRParseTree::NestGuard {
 public:
  explicit NestGuard(THRParseTree& tree) : tree_(tree) {
    // When this throws the destructor does not run, and Parse resets depth_ for the next text.
    if (++tree_.depth_ > kMaxNesting) tree_.FailTooDeep();
  }
  ~NestGuard() { --tree_.depth_; }
  NestGuard(const NestGuard&) = delete;
  NestGuard& operator=(const NestGuard&) = delete;

 private:
  THRParseTree& tree_;
};

void THRParseTree::Parse(std::string_view text) {
  // Cleared first, so a failed parse leaves no tree behind.
  root_.reset();
  depth_ = 0;
  parse_.SetSource(text);
  // Every step expects the current token to be the first of its construct and leaves the lexer on
  // the token just after it.
  parse_.NextToken();
  Parsed list = StatementList();
  // A closing keyword at the top level ends the list early and fails here: "a := 1 EndIf" stops at
  // EndIf.
  if (parse_.Token() != ttEOF) Fail(HRErrorText(HRError::StatementError));
  SetParents(list.node);
  root_ = std::move(list.node);
}

HRParseNodePtr THRParseTree::MakeNode(THRTokenType kind, std::string text, THRTokenType dataType) {
  // The line is where the lexer stands after the current token, not TokenLine.
  return std::make_shared<THRParseNode>(kind, std::move(text), parse_.Line(), dataType);
}

int THRParseTree::Over(int childHeight) {
  // A child at kMaxNesting - 1 still gives kMaxNesting; a child already at kMaxNesting fails.
  if (childHeight >= kMaxNesting) FailTooDeep();
  return childHeight + 1;
}

void THRParseTree::Fail(std::string_view message) const {
  RaiseHRError(parse_.Line(), message);
}

void THRParseTree::FailTooDeep() const {
  Fail(HRFormat(kHRNestingTooDeepText, {std::to_string(kMaxNesting)}));
}

void THRParseTree::SetParents(const HRParseNodePtr& first) {
  // An explicit stack instead of recursion, so trees as deep as kMaxNesting cost no call depth.
  std::vector<HRParseNodePtr> pending;
  for (auto node = first; node; node = node->GetSibling()) {
    // Top-level statements get an empty parent.
    node->SetParent(nullptr);
    pending.push_back(node);
  }
  while (!pending.empty()) {
    HRParseNodePtr parent = std::move(pending.back());
    pending.pop_back();
    for (int i = 0; i < THRParseNode::kChildCount; ++i) {
      // Each node in a child's sibling chain gets the same parent: every argument of a call points
      // at the call node.
      for (auto node = parent->GetChild(i); node; node = node->GetSibling()) {
        node->SetParent(parent);
        pending.push_back(node);
      }
    }
  }
}

THRParseTree::Parsed THRParseTree::StatementList() {
  NestGuard guard(*this);
  // A list needs at least one statement, so an empty script or an empty Then branch reaches
  // Statement with a closing token and fails there.
  Parsed list = Statement();
  HRParseNodePtr last = list.node;
  while (!EndsStatementList(parse_.Token())) {
    Parsed next = Statement();
    last->SetSibling(next.node);
    last = std::move(next.node);
    // Siblings add no height: a list is as tall as its tallest statement.
    list.height = std::max(list.height, next.height);
  }
  return list;
}

THRParseTree::Parsed THRParseTree::Statement() {
  switch (parse_.Token()) {
    case ttCase:
      return CaseStatement();
    case ttID:
    case ttField:
    case ttSearchResult:
      return Assignment();
    case ttExec:
      return ExecStatement();
    case ttIF:
      return IfStatement();
    case ttDeclare:
      return Declaration();
    default:
      Fail(HRErrorText(HRError::OperatorInvalid));
  }
}

THRParseTree::Parsed THRParseTree::Assignment() {
  HRParseNodePtr assign = MakeNode(ttAssign);
  // The target is a leaf of the token's own kind and text; Statement admits only ttID, ttField and
  // ttSearchResult here.
  assign->SetChild(0, MakeNode(parse_.Token(), parse_.TokenText()));
  parse_.NextToken();
  parse_.ExpectToken(ttAssign);
  Parsed value = Expression();
  assign->SetChild(1, std::move(value.node));
  // The target leaf counts as height 1 below the assignment.
  return {assign, Over(std::max(1, value.height))};
}

THRParseTree::Parsed THRParseTree::IfStatement() {
  HRParseNodePtr node = MakeNode(ttIF);
  parse_.NextToken();
  Parsed condition = Expression();
  parse_.ExpectToken(ttThen);
  Parsed thenList = StatementList();
  int height = std::max(condition.height, thenList.height);
  node->SetChild(0, std::move(condition.node));
  node->SetChild(1, std::move(thenList.node));
  height = std::max(height, ElseList(*node));
  parse_.ExpectToken(ttEndIf);
  return {node, Over(height)};
}

THRParseTree::Parsed THRParseTree::CaseStatement() {
  HRParseNodePtr node = MakeNode(ttCase);
  parse_.NextToken();
  Parsed selector;
  // The selector is optional: a Case followed directly by When has no selector expression.
  if (parse_.Token() != ttWhen) selector = Expression();
  if (parse_.Token() != ttWhen) {
    Fail(HRErrorMessage(HRError::MissingStatement, {EnglishKeyword(ttWhen)}));
  }
  // hasSelector sets each When's text to "T" or "F", marking which form of Case it belongs to.
  const bool hasSelector = selector.node != nullptr;
  Parsed whens = WhenList(hasSelector);
  int height = std::max(selector.height, whens.height);
  node->SetChild(0, std::move(selector.node));
  node->SetChild(1, std::move(whens.node));
  height = std::max(height, ElseList(*node));
  parse_.ExpectToken(ttEndCase);
  return {node, Over(height)};
}

// The optional Else part of IF and Case as child 2; answers its height.
int THRParseTree::ElseList(THRParseNode& node) {
  // Without Else, child 2 stays empty and the height is 0.
  if (parse_.Token() != ttElse) return 0;
  parse_.NextToken();
  Parsed list = StatementList();
  node.SetChild(2, std::move(list.node));
  return list.height;
}

THRParseTree::Parsed THRParseTree::WhenList(bool hasSelector) {
  Parsed list;
  HRParseNodePtr last;
  while (parse_.Token() == ttWhen) {
    HRParseNodePtr when = MakeNode(ttWhen, hasSelector ? "T" : "F");
    parse_.NextToken();
    Parsed value = Expression();
    parse_.ExpectToken(ttThen);
    Parsed body = StatementList();
    // Each When stands one level above its value and body; since branches are siblings, the list
    // takes the tallest.
    list.height = std::max(list.height, Over(std::max(value.height, body.height)));
    when->SetChild(0, std::move(value.node));
    when->SetChild(1, std::move(body.node));
    if (last) {
      last->SetSibling(when);
    } else {
      list.node = when;
    }
    last = std::move(when);
  }
  return list;
}

THRParseTree::Parsed THRParseTree::ExecStatement() {
  // Exec nodes always carry tttString as their data type.
  HRParseNodePtr node = MakeNode(ttExec, {}, tttString);
  parse_.NextToken();
  parse_.ExpectToken(ttOpenRound);
  Parsed value = Expression();
  parse_.ExpectToken(ttCloseRound);
  node->SetChild(0, std::move(value.node));
  return {node, Over(value.height)};
}

THRParseTree::Parsed THRParseTree::Declaration() {
  HRParseNodePtr node = MakeNode(ttDeclare);
  parse_.NextToken();
  if (parse_.Token() != ttID) Fail(HRErrorText(HRError::OperatorInvalid));
  node->SetText(parse_.TokenText());
  parse_.NextToken();
  const THRTokenType type = parse_.Token();
  // The range check relies on the type keywords lying consecutively from tttString to tttFloat in
  // THRTokenType.
  if (type < tttString || type > tttFloat) {
    Fail(HRErrorMessage(HRError::TypeInvalid, {parse_.TokenText()}));
  }
  node->SetDataType(type);
  parse_.NextToken();
  // A declaration has no children, so its height is 1.
  return {node, 1};
}

THRParseTree::Parsed THRParseTree::Expression() {
  NestGuard guard(*this);
  // Parentheses and call arguments come back through here, so each level of expression nesting
  // costs one count.
  return Chain(&THRParseTree::NotOperand, IsLogicalOperator);
}

// Operands of one level joined by its operators, nested to the right. The chain is read in a
// loop so that its length costs no recursion.
THRParseTree::Parsed THRParseTree::Chain(Parsed (THRParseTree::*operand)(),
                                         bool (*isOperator)(THRTokenType)) {
  Parsed first = (this->*operand)();
  // A lone operand is returned without building the vectors.
  if (!isOperator(parse_.Token())) return first;
  std::vector<Parsed> operands;
  std::vector<HRParseNodePtr> operators;
  operands.push_back(std::move(first));
  while (isOperator(parse_.Token())) {
    operators.push_back(MakeNode(parse_.Token()));
    parse_.NextToken();
    operands.push_back((this->*operand)());
  }
  Parsed result = std::move(operands.back());
  // Folding from the last operator makes the chain right-nested: a - b - c becomes a - (b - c).
  for (std::size_t i = operators.size(); i-- > 0;) {
    HRParseNodePtr& op = operators[i];
    // Each operator stands one above its taller operand, so a chain of n operators over leaves is
    // n + 1 high, and a long enough chain is refused by Over even though it is read in a loop.
    const int height = Over(std::max(operands[i].height, result.height));
    op->SetChild(0, std::move(operands[i].node));
    op->SetChild(1, std::move(result.node));
    result = {std::move(op), height};
  }
  return result;
}

THRParseTree::Parsed THRParseTree::NotOperand() {
  std::vector<HRParseNodePtr> nots;
  while (parse_.Token() == ttNot) {
    nots.push_back(MakeNode(ttNot));
    parse_.NextToken();
  }
  Parsed result = Comparison();
  // The first Not read becomes the outermost: "Not Not x" gives Not(Not(x)); "Not Null" never
  // comes here because the lexer merges it.
  for (std::size_t i = nots.size(); i-- > 0;) {
    const int height = Over(result.height);
    nots[i]->SetChild(0, std::move(result.node));
    result = {std::move(nots[i]), height};
  }
  return result;
}

THRParseTree::Parsed THRParseTree::Comparison() {
  return Chain(&THRParseTree::Additive, IsComparisonOperator);
}

THRParseTree::Parsed THRParseTree::Additive() {
  return Chain(&THRParseTree::Multiplicative, IsAdditiveOperator);
}

THRParseTree::Parsed THRParseTree::Multiplicative() {
  return Chain(&THRParseTree::Primary, IsMultiplicativeOperator);
}

THRParseTree::Parsed THRParseTree::Primary() {
  const THRTokenType kind = parse_.Token();
  switch (kind) {
    case ttString:
    case ttInteger:
    case ttFloat:
    case ttDate:
    case ttTrue:
    case ttFalse:
    case ttNull:
    case ttNotNull:
    case ttField: {
      // Literals and fields take their own kind as data type.
      HRParseNodePtr leaf = MakeNode(kind, parse_.TokenText(), kind);
      parse_.NextToken();
      return {leaf, 1};
    }
    case ttID: {
      // A bare name is given ttID as its data type.
      HRParseNodePtr node = MakeNode(ttID, parse_.TokenText(), ttID);
      parse_.NextToken();
      if (parse_.Token() != ttOpenRound) return {node, 1};
      // A name directly followed by '(' becomes a call node whose arguments hang as a sibling
      // chain under child 0.
      node->SetKind(ttFunc);
      parse_.NextToken();
      if (parse_.Token() == ttCloseRound) {
        parse_.NextToken();
        // "f()" has no child and height 1.
        return {node, 1};
      }
      int height = 0;
      HRParseNodePtr last;
      for (;;) {
        Parsed argument = Expression();
        height = std::max(height, argument.height);
        if (last) {
          last->SetSibling(argument.node);
        } else {
          node->SetChild(0, argument.node);
        }
        last = std::move(argument.node);
        if (parse_.Token() != ttComma) break;
        parse_.NextToken();
      }
      // The argument list must end in ')', so a missing comma or bracket fails here.
      parse_.ExpectToken(ttCloseRound);
      return {node, Over(height)};
    }
    case ttOpenRound: {
      // Parentheses stay in the tree as a node of their own, one level above the inner expression.
      HRParseNodePtr node = MakeNode(ttOpenRound);
      parse_.NextToken();
      Parsed inner = Expression();
      parse_.ExpectToken(ttCloseRound);
      node->SetChild(0, std::move(inner.node));
      return {node, Over(inner.height)};
    }
    default:
      Fail(HRErrorText(HRError::OperatorInvalid));
  }
}

}  // namespace tolvaren
