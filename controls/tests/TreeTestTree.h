#pragma once

#include <string>
#include <vector>

#include "controls/ControlError.h"
#include "controls/tree/TreeCore.h"

namespace tolvaren::test {

// A headless tree that opens the view's references for tests and records what the nodes ask
// the view to do.
class TestTree : public TDCTreeCore {
 public:
  using TDCTreeCore::SetDragNode;
  using TDCTreeCore::SetHotNode;
  using TDCTreeCore::SetMouseDownNode;
  using TDCTreeCore::SetRightClickNode;

  std::vector<std::string> log;
  int editsEnded = 0;
  int editsCancelled = 0;
  std::vector<TDCTreeNode*> forgotten;

 protected:
  void EndEditing(bool cancel) override { cancel ? ++editsCancelled : ++editsEnded; }
  void ForgetNode(TDCTreeNode* node) override { forgotten.push_back(node); }
};

// The message of the ControlError that f raises, or "" when it raises none.
template <typename F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const ControlError& e) {
    return e.what();
  }
  return "";
}

// "a(b,c(d)),e": a readable picture of the nodes, for compact expectations.
inline std::string Shape(const TDCTreeNode* parent) {
  std::string out;
  for (const TDCTreeNode* n = parent->GetFirstChild(); n != nullptr; n = n->GetNextSibling()) {
    if (!out.empty()) out += ",";
    out += n->Text().toStdString();
    if (n->GetFirstChild() != nullptr) out += "(" + Shape(n) + ")";
  }
  return out;
}

}  // namespace tolvaren::test
