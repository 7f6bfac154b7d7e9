#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <QString>

#include "controls/Colors.h"
#include "controls/tree/TreeTypes.h"

namespace tolvaren {

class TDCTreeCore;
class TreeDataReader;
class TreeDataWriter;

// A node class: its stored name and its factory. Classes are registered by name so that the
// "Data" stream can name them; TDCTreeNode's is registered from the start.
struct TDCNodeClass {
  std::string name;
  std::function<std::unique_ptr<TDCTreeNode>(TDCTreeNodes& owner)> create;
};

const TDCNodeClass& TDCTreeNodeClass();
void RegisterNodeClass(const TDCNodeClass& nodeClass);
const TDCNodeClass* FindNodeClass(std::string_view name);

// The parts of a node's row that a change repaints.
enum class TreeNodePart { Button, CheckBox, StateImage, Image, Text, Row };

// Cached measurements of a node's row; the view fills them.
struct TDCNodeMetrics {
  bool heightValid = false;
  bool widthValid = false;
  int height = 0;
  int textWidth = 0;
};

class TDCTreeNode {
 public:
  explicit TDCTreeNode(TDCTreeNodes& owner);
  virtual ~TDCTreeNode();
  TDCTreeNode(const TDCTreeNode&) = delete;
  TDCTreeNode& operator=(const TDCTreeNode&) = delete;

  virtual const TDCNodeClass& ClassType() const { return TDCTreeNodeClass(); }

  TDCTreeNodes& Owner() const { return owner_; }
  TDCTreeCore& Tree() const;

  // Links. Parent is nil for a top-level node.
  TDCTreeNode* Parent() const;
  TDCTreeNode* GetFirstChild() const { return firstChild_; }
  TDCTreeNode* GetLastChild() const { return lastChild_; }
  TDCTreeNode* GetNextSibling() const { return next_; }
  TDCTreeNode* GetPrevSibling() const { return prev_; }
  int Count() const { return childCount_; }
  int TotalCount() const { return totalCount_; }
  int VisibleCount() const { return visibleCount_; }
  int Level() const;
  bool IsHiddenRoot() const { return parent_ == nullptr; }
  // True when ancestor is a (strict) ancestor of this node.
  bool HasAsParent(const TDCTreeNode* ancestor) const;

  TDCTreeNode* GetNext() const;
  TDCTreeNode* GetPrev() const;
  TDCTreeNode* GetNextVisible() const;
  TDCTreeNode* GetPrevVisible() const;
  bool IsVisible() const;

  // Stored properties.
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool value);
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool value);
  // Creates the node's own font (a copy of the tree's) when it has none.
  const TDCFont& Font();
  void SetFont(const TDCFont& font);
  // The font the node is drawn in.
  const TDCFont& FontInUse() const;
  bool HasOwnFont() const { return font_ != nullptr; }
  bool HasChildren() const { return hasChildren_; }
  void SetHasChildren(bool value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  TDCNodeType NodeType() const { return nodeType_; }
  void SetNodeType(TDCNodeType value);
  int OverlayIndex() const { return overlayIndex_; }
  void SetOverlayIndex(int value);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int value);
  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState value);
  int StateIndex() const { return stateIndex_; }
  void SetStateIndex(int value);
  const QString& Text() const { return text_; }
  void SetText(const QString& value);
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool value);

  std::intptr_t Data() const { return data_; }
  void SetData(std::intptr_t value);
  bool Checked() const { return state_ == cbChecked; }
  void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
  bool Selected() const { return selected_; }
  void SetSelected(bool value);
  bool Focused() const;
  bool DropTarget() const;
  bool Deleting() const { return deleting_; }

  void Expand(bool recurse);
  void Collapse(bool recurse);
  void ToggleState();
  void MakeVisible();
  bool AlphaSort(const TDCCompareFn& compare = {}, std::intptr_t data = 0);
  virtual void Assign(const TDCTreeNode& source);
  // Called after the node's property records are read or written; nothing here.
  virtual void ReadData(TreeDataReader& reader) {}
  virtual void WriteData(TreeDataWriter& writer) const {}
  // Deletes the node with its subtree.
  void Free();
  void MoveTo(TDCTreeNode* destination, TDCNodeAddMode mode, bool expandTo = false);

  TDCNodeMetrics& Metrics() { return metrics_; }
  const TDCNodeMetrics& Metrics() const { return metrics_; }

 private:
  friend class TDCTreeNodes;
  friend class TDCTreeCore;

  // Sets the state without events (a radio button leaving grayed).
  void Invalidate(TreeNodePart part);
  bool ActsAsRadio() const { return nodeType_ == ntRadioButton; }

  TDCTreeNodes& owner_;
  TDCTreeNode* parent_ = nullptr;  // internal parent: the hidden root for top-level nodes
  TDCTreeNode* firstChild_ = nullptr;
  TDCTreeNode* lastChild_ = nullptr;
  TDCTreeNode* next_ = nullptr;
  TDCTreeNode* prev_ = nullptr;
  TDCTreeNode* checkedRadio_ = nullptr;  // the checked radio button among the children
  int childCount_ = 0;
  int totalCount_ = 0;
  int visibleCount_ = 0;

  QString text_;
  std::intptr_t data_ = 0;
  std::unique_ptr<TDCFont> font_;
  TColor color_;
  int imageIndex_ = 0;
  int selectedIndex_ = 0;
  int overlayIndex_ = -1;
  int stateIndex_ = -1;
  TDCNodeType nodeType_ = ntNone;
  TCheckBoxState state_ = cbUnchecked;
  bool expanded_ = false;
  bool hasChildren_ = false;
  bool allowGrayed_ = false;
  bool readOnly_ = false;
  bool parentColor_ = true;
  bool parentFont_ = true;
  bool selected_ = false;
  bool deleting_ = false;
  TDCNodeMetrics metrics_;
};

// All nodes of a tree, at every depth, in depth-first order.
class TDCTreeNodes {
 public:
  explicit TDCTreeNodes(TDCTreeCore& tree);
  virtual ~TDCTreeNodes();
  TDCTreeNodes(const TDCTreeNodes&) = delete;
  TDCTreeNodes& operator=(const TDCTreeNodes&) = delete;

  TDCTreeCore& Tree() const { return tree_; }
  int Count() const;
  // The node at depth-first position index, collapsed ones included.
  TDCTreeNode* Item(int index);
  TDCTreeNode* operator[](int index) { return Item(index); }

  TDCTreeNode* Add(TDCTreeNode* sibling, const QString& s);
  TDCTreeNode* AddChild(TDCTreeNode* parent, const QString& s);
  virtual TDCTreeNode* AddNode(TDCTreeNode* node, const QString& s, TDCNodeAddMode mode,
                               std::intptr_t data);
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const;
  virtual void Clear();
  void Assign(const TDCTreeNodes& source);

  TDCTreeNode* GetFirstNode() const;
  TDCTreeNode* GetLastNode() const;
  TDCTreeNode* GetLastVisibleNode() const;
  // The node at visible row index.
  TDCTreeNode* GetVisibleNode(int index);

  void ClearCache();

 private:
  friend class TDCTreeNode;
  friend class TDCTreeCore;

  enum class Walk { All, Visible };
  TDCTreeNode* Locate(int index, Walk walk);
  TDCTreeNode* Adopt(std::unique_ptr<TDCTreeNode> node);
  std::unique_ptr<TDCTreeNode> Release(TDCTreeNode* node);
  void AssignChildren(const TDCTreeNode& sourceParent, TDCTreeNode* target);

  TDCTreeCore& tree_;
  std::unordered_map<TDCTreeNode*, std::unique_ptr<TDCTreeNode>> nodes_;
  TDCTreeNode* cacheNode_ = nullptr;
  int cacheIndex_ = -1;
  TDCTreeNode* visibleCacheNode_ = nullptr;
  int visibleCacheIndex_ = -1;
};

}  // namespace tolvaren
