#pragma once

#include <memory>
#include <string>

#include "foundation/rights/Privilege.h"
#include "roster/cellitems/HistoryChoice.h"

namespace tolvaren {

class TMCExInfo;
class TMCMemoryItem;
class TMCTextParamList;
class TvoFields;
class TvoTables;

// The pages of the cell definition dialog, one per kind of cell definition.
enum class TCondDefPage { FieldExpr = 0, Formula = 1, Total = 2, Param = 3 };

// Which controls show and work.
struct TCondDefControls {
  bool TreeVisible = true;
  bool RangeVisible = false;    // the from/to boxes
  bool HistoryEnabled = false;  // choice, counts, condition button and label, order box
  std::string ConditionLabel;   // "已定义查询条件" or empty
  bool operator==(const TCondDefControls&) const = default;
};

// The cell definition dialog without its widgets: the definition of one cell of the roster
// being designed, loaded into the four pages' contents, checked and saved back.
class TCondDefModel {
 public:
  // 保存 takes a changed definition only when it names items rights allow; a definition loaded
  // and saved unchanged is kept as stored.
  TCondDefModel(TMCExInfo& info, TvoTables& tables, TvoFields& fields,
                const TMCTextParamList& textParams, const ItemRights& rights);

  // Loads the cell: the page of its definition's kind filled from it, else the empty field page.
  void Load(int row, int col);
  int Row() const { return row_; }
  int Col() const { return col_; }
  // The cell's definition is no longer the one loaded or saved here: something else (a paste,
  // a clear) changed it.
  bool CellChanged() const;
  // "定义条件 3 行, 2 列".
  std::string Caption() const;
  TMCExInfo& Info() { return info_; }
  const TMCTextParamList& TextParams() const { return textParams_; }

  TCondDefPage Page = TCondDefPage::FieldExpr;
  THistoryChoice Field;
  std::string Formula;
  int TotalIndex = -1;  // the analysis kind, -1 for none chosen
  bool IsRMB = false;
  std::string ParamString;

  TCondDefControls Controls();

  // "[set.item]".
  static std::string ReferenceText(const std::string& setName, const std::string& itemName);
  // "添加指标" on the field page: refused with a message when the expression refers to another
  // set already.
  bool MayAddReference(const std::string& setName) const;
  // The text a parameter of the list inserts: "[序号]" for the built-in one, "&[name]" for the
  // others; empty with a message when none is chosen (index -1).
  std::string ParamInsertText(int index) const;
  // The set id of the expression's set for the one-set search; empty when it has none.
  std::string ConditionSetID() const;

  // "保存": checks the page; on success the cell's definition is replaced by one of the page's
  // kind, the cell shows its text and the roster is modified. A failed check shows its message
  // and changes nothing.
  bool Save();

 private:
  std::string CheckPage();
  std::unique_ptr<TMCMemoryItem> PageItem() const;
  // What names items on the page: the expression and its condition, or the formula.
  std::string NamedItems() const;
  // The stored form of the cell's definition; empty when it has none.
  std::string CellDefinition() const;

  TMCExInfo& info_;
  TvoTables& tables_;
  TvoFields& fields_;
  const TMCTextParamList& textParams_;
  ItemRights rights_;
  int row_ = 0;
  int col_ = 0;
  std::string loaded_;  // CellDefinition() as loaded or saved
  std::string loadedItems_;  // NamedItems() as loaded or saved
  bool mainSetsRead_ = false;
  TMainSetNames mainSets_;
};

}  // namespace tolvaren
