#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "script/lang/HRParseNode.h"
#include "script/lang/HRTokens.h"

namespace tolvaren {

class THRParseTree;
class TQXFields;
class TQXTables;
struct TQXField;

// A script variable: its data type (ttString .. ttBoolean) and the line of its declaration.
struct THRDeclareItem {
  THRTokenType DataType = ttEOF;
  int Line = 0;
};

// The variables of a script, in order of their names without case (code page 936 order for
// the other characters).
class THRDeclareList {
 public:
  // -1 when absent.
  int IndexOf(std::string_view name) const;
  // The index of the new entry; the caller has checked that the name is new.
  std::size_t Add(std::string_view name, THRDeclareItem item);

  std::size_t Count() const { return entries_.size(); }
  const std::string& Names(std::size_t index) const { return entries_.at(index).name; }
  const THRDeclareItem& Items(std::size_t index) const { return entries_.at(index).item; }

 private:
  struct Entry {
    std::string name;
    THRDeclareItem item;
  };
  std::vector<Entry> entries_;
};

// Checks and annotates a parsed script: declares its variables, rewrites item references to
// "[SetID.ItemID]" and function names to their catalogue names, enforces the rules of the
// search condition, then gives every expression a data type. The first fault raises
// THRException with the line of its node; the tree keeps the rewriting done before it.
class THRAnalyze {
 public:
  explicit THRAnalyze(const THRParseTree& tree);

  // The item catalogue; neither is owned. Without them every item reference is unknown.
  void SetFields(const TQXFields* fields) { fields_ = fields; }
  void SetTables(const TQXTables* tables) { tables_ = tables; }

  // Declarations, item references, function names and the search condition.
  void Analyze();
  // Data types, after Analyze.
  void CheckTypes();

  // True when the script assigns 查询条件.
  bool HasSearchCondition() const { return hasSearchCondition_; }
  const THRDeclareList& DeclareList() const { return declareList_; }

  // Adds a variable of a declared type (tttString .. tttFloat); raises 65085 for a name
  // already declared.
  void DeclareVariable(std::string_view name, int line, THRTokenType typeToken);
  bool IsDeclared(std::string_view name) const { return declareList_.IndexOf(name) >= 0; }

  struct ResolvedField {
    std::string text;  // SetID.ItemID
    THRTokenType dataType = ttEOF;
  };
  // The item of a reference written with names or codes ("[Set.Item]", brackets included);
  // raises 65102 for an unknown set and 65103 for an unknown item.
  ResolvedField ResolveFieldReference(const THRParseNode& node) const;

 private:
  void CheckSearchCondition(const THRParseNode& node);
  void AnalyzeNode(THRParseNode& node);
  void CheckNode(THRParseNode& node);
  void CheckFunction(THRParseNode& node);
  [[noreturn]] void Mismatch(const THRParseNode& node) const;

  const THRParseTree& tree_;
  const TQXFields* fields_ = nullptr;
  const TQXTables* tables_ = nullptr;
  THRDeclareList declareList_;
  bool hasSearchCondition_ = false;
};

// The data type of a field: Date, Float (a number with decimals), Integer or String.
THRTokenType FieldDataType(const TQXField& field);

}  // namespace tolvaren
