#pragma once

#include "script/lang/HRParseNode.h"

namespace tolvaren {

// Walks of a parse tree. Sibling lists (statements, arguments) are followed in a loop so that
// their length costs no stack; only nesting, which the parser bounds, recurses.

// Every node of the list from first, each before its children.
template <class Visit>
void WalkNodeFirst(const HRParseNodePtr& first, Visit& visit) {
  for (THRParseNode* node = first.get(); node; node = node->GetSibling().get()) {
    visit(*node);
    for (int i = 0; i < THRParseNode::kChildCount; ++i) {
      if (node->GetChild(i)) WalkNodeFirst(node->GetChild(i), visit);
    }
  }
}

// As above with the children before their node, so that operands are handled first.
template <class Visit>
void WalkChildrenFirst(const HRParseNodePtr& first, Visit& visit) {
  for (THRParseNode* node = first.get(); node; node = node->GetSibling().get()) {
    for (int i = 0; i < THRParseNode::kChildCount; ++i) {
      if (node->GetChild(i)) WalkChildrenFirst(node->GetChild(i), visit);
    }
    visit(*node);
  }
}

}  // namespace tolvaren
