/*
 * Renders a parse tree as one line through two functions that call each other. AppendList walks a
 * sibling chain in a loop and brackets it when it holds more than one node. AppendNode writes one
 * node and hands each child's list back to AppendList. The call depth therefore follows the
 * nesting of the tree, not the length of any list.
 */
#include "script/lang/HRTreeText.h"

#include "script/lang/HRTokens.h"

namespace tolvaren {

namespace {

std::string_view ShortName(THRTokenType kind) {
  std::string_view name = TokenTypeName(kind);
  // Every name in the table starts with "tt", so "tttString" prints as "tString" and "ttEOF" as
  // "EOF".
  if (name.substr(0, 2) == "tt") name.remove_prefix(2);
  return name;
}

void AppendList(std::string& out, const HRParseNodePtr& first);

void AppendNode(std::string& out, const THRParseNode& node) {
  out += ShortName(node.GetKind());
  if (!node.GetText().empty()) {
    out += '{';
    out += node.GetText();
    out += '}';
  }
  // A type equal to the kind, as on a literal Integer{1}, is not repeated.
  if (node.GetDataType() != ttEOF && node.GetDataType() != node.GetKind()) {
    out += ':';
    out += ShortName(node.GetDataType());
  }
  // Trailing empty children print nothing; a node with only child 1 set prints "(- x)".
  int last = THRParseNode::kChildCount - 1;
  while (last >= 0 && !node.GetChild(last)) --last;
  if (last < 0) return;
  out += '(';
  for (int i = 0; i <= last; ++i) {
    if (i > 0) out += ' ';
    if (node.GetChild(i)) {
      AppendList(out, node.GetChild(i));
    } else {
      out += '-';
    }
  }
  out += ')';
}

void AppendList(std::string& out, const HRParseNodePtr& first) {
  if (!first) return;
  const bool many = first->GetSibling() != nullptr;
  if (many) out += '[';
  for (const THRParseNode* node = first.get(); node; node = node->GetSibling().get()) {
    if (node != first.get()) out += "; ";
    AppendNode(out, *node);
  }
  if (many) out += ']';
}

}  // namespace

std::string ParseTreeText(const HRParseNodePtr& first) {
  std::string out;
  AppendList(out, first);
  return out;
}

}  // namespace tolvaren
