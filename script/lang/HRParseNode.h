#pragma once

#include <array>
#include <memory>
#include <string>

#include "script/lang/HRTokens.h"

namespace tolvaren {

class THRParseNode;
using HRParseNodePtr = std::shared_ptr<THRParseNode>;

// A node of a parsed script. Children and siblings are shared references, so a stage may keep
// a node beyond the tree; the parent link is weak, so a tree never keeps itself alive.
class THRParseNode {
 public:
  static constexpr int kChildCount = 3;

  THRParseNode(THRTokenType kind, std::string text, int line, THRTokenType dataType = ttEOF);
  // Releases long sibling lists and deep trees without recursion.
  ~THRParseNode();
  THRParseNode(const THRParseNode&) = delete;
  THRParseNode& operator=(const THRParseNode&) = delete;

  // index 0 to 2; an empty pointer where there is no child.
  const HRParseNodePtr& GetChild(int index) const { return children_.at(index); }
  void SetChild(int index, HRParseNodePtr node) { children_.at(index) = std::move(node); }
  // The next node of the same list (statements, arguments, When branches).
  const HRParseNodePtr& GetSibling() const { return sibling_; }
  void SetSibling(HRParseNodePtr node) { sibling_ = std::move(node); }
  // The node whose child list holds this one; empty at the top level.
  HRParseNodePtr GetParent() const { return parent_.lock(); }
  void SetParent(const HRParseNodePtr& node) { parent_ = node; }

  THRTokenType GetKind() const { return kind_; }
  void SetKind(THRTokenType kind) { kind_ = kind; }
  THRTokenType GetDataType() const { return dataType_; }
  void SetDataType(THRTokenType dataType) { dataType_ = dataType; }
  const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  int GetLine() const { return line_; }
  void SetLine(int line) { line_ = line; }

 private:
  std::array<HRParseNodePtr, kChildCount> children_;
  HRParseNodePtr sibling_;
  std::weak_ptr<THRParseNode> parent_;
  THRTokenType kind_;
  THRTokenType dataType_;
  std::string text_;
  int line_;
};

}  // namespace tolvaren
