#include "script/lang/HRParseNode.h"

#include <vector>

namespace tolvaren {

THRParseNode::THRParseNode(THRTokenType kind, std::string text, int line, THRTokenType dataType)
    : kind_(kind), dataType_(dataType), text_(std::move(text)), line_(line) {}

THRParseNode::~THRParseNode() {
  // Nodes held only by this subtree are detached first and released one at a time, so that
  // no destructor runs inside another.
  std::vector<HRParseNodePtr> pending;
  auto detach = [&pending](HRParseNodePtr& link) {
    if (link && link.use_count() == 1) pending.push_back(std::move(link));
    link.reset();
  };
  for (auto& child : children_) detach(child);
  detach(sibling_);
  while (!pending.empty()) {
    HRParseNodePtr node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->children_) detach(child);
    detach(node->sibling_);
  }
}

}  // namespace tolvaren
