/*
 * Backs the cell definition dialog. Load reads the cell's stored item from info_.Items into one of
 * four page states: field expression with history choice, formula, total, or parameter. The dialog
 * then edits the public fields, and Save checks the current page, builds an item of that page's
 * kind and replaces whatever the cell held. Load and Save both record loaded_ and loadedItems_.
 * These let CellChanged notice edits made elsewhere, and let Save skip the rights check when the
 * named items are as loaded. Controls reads the main set names from the database on first need and
 * keeps them for the model's lifetime.
 */
#include "roster/celldef/CondDef.h"

#include <memory>

#include "foundation/seams/UiHost.h"
#include "foundation/session/DMConn.h"
#include "foundation/texts/QXParamStringList.h"
#include "platform/db/Connection.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/text/Ascii.h"
#include "roster/model/MCExInfo.h"
#include "roster/model/TextParams.h"
#include "roster/sql/SqlText.h"

namespace tolvaren {

namespace {

void Inform(const std::string& text) {
  CurrentUiHost().ShowMessage(text, "提示", MessageIcon::Information);
}

}  // namespace

TCondDefModel::TCondDefModel(TMCExInfo& info, TvoTables& tables, TvoFields& fields,
                             const TMCTextParamList& textParams, const ItemRights& rights)
    : info_(info), tables_(tables), fields_(fields), textParams_(textParams), rights_(rights) {}

std::string TCondDefModel::Caption() const {
  return "定义条件 " + std::to_string(row_) + " 行, " + std::to_string(col_) + " 列";
}

// Every page field is reset first, so a cell with no item, or of an unknown MemoryType, opens as
// an empty field page rather than keeping the previous cell's contents.
void TCondDefModel::Load(int row, int col) {
  row_ = row;
  col_ = col;
  Page = TCondDefPage::FieldExpr;
  Field = THistoryChoice{};
  Formula.clear();
  TotalIndex = -1;
  IsRMB = false;
  ParamString.clear();
  loaded_ = CellDefinition();
  const TMCMemoryItem* item = info_.Items.Find(row, col);
  switch (item ? item->MemoryType() : -1) {
    case 0:
      Field = HistoryChoiceOf(static_cast<const TMCConditionItem&>(*item));
      break;
    case 1:
      Page = TCondDefPage::Formula;
      Formula = static_cast<const TMCCalcExprItem&>(*item).CalcExpr;
      break;
    case 2: {
      const auto& total = static_cast<const TMCTotalItem&>(*item);
      Page = TCondDefPage::Total;
      // Only the analysis kinds 0 to 4 select an entry; a stored type such as 7 loads as -1, and
      // CheckPage then refuses to save until a kind is chosen.
      TotalIndex = total.TotalType <= 4 ? total.TotalType : -1;
      IsRMB = TQXParamStringList(total.TotalExpr).GetBoolean("IsRMB", false);
      break;
    }
    case 3:
      Page = TCondDefPage::Param;
      ParamString = static_cast<const TMCParamItem&>(*item).ParamString;
      break;
    default:
      break;
  }
  // Recorded after the page fields are filled, so an unedited definition compares equal in Save
  // and is kept without a rights check.
  loadedItems_ = NamedItems();
}

TCondDefControls TCondDefModel::Controls() {
  TCondDefControls controls;
  controls.TreeVisible = Page == TCondDefPage::FieldExpr || Page == TCondDefPage::Formula;
  // The range, condition label and history controls only apply to the field page; on other pages
  // they keep their defaults.
  if (Page != TCondDefPage::FieldExpr) return controls;
  controls.RangeVisible = HisIndexUsesRange(Field.HisIndex);
  controls.ConditionLabel = Field.Condition.empty() ? "" : "已定义查询条件";
  std::string set;
  // History stays disabled unless every reference names one set; the set names are read at most
  // once per model, and only when an expression needs them.
  if (RefersToOneSet(Field.Expr, &set)) {
    if (!mainSetsRead_) {
      mainSets_ = ReadMainSetNames();
      mainSetsRead_ = true;
    }
    // Person set items have no history.
    controls.HistoryEnabled = !ascii::EqualsNoCase(set, mainSets_.Person);
  }
  return controls;
}

std::string TCondDefModel::ReferenceText(const std::string& setName, const std::string& itemName) {
  return "[" + setName + "." + itemName + "]";
}

bool TCondDefModel::MayAddReference(const std::string& setName) const {
  // Only the field page limits references to one set. On that page, any earlier reference to a
  // different set refuses; an unclosed bracket is ignored here and caught by CheckPage.
  if (Page != TCondDefPage::FieldExpr) return true;
  bool unclosed = false;
  for (const std::string& name : ReferencedSetNames(Field.Expr, unclosed)) {
    if (!ascii::EqualsNoCase(name, setName)) {
      Inform("只能处理同一个指标集的指标");
      return false;
    }
  }
  return true;
}

std::string TCondDefModel::ParamInsertText(int index) const {
  if (index < 0 || index >= static_cast<int>(textParams_.Count())) {
    Inform("请选择需要添加的参数");
    return {};
  }
  const std::string& name = textParams_[index]->PName;
  // The serial parameter is inserted as a plain bracketed reference; every other parameter gets
  // the "&" prefix.
  if (ascii::EqualsNoCase(name, kSerialParamName)) return "[" + name + "]";
  return "&[" + name + "]";
}

std::string TCondDefModel::ConditionSetID() const {
  return SetIDOfName(FirstSetName(Field.Expr));
}

std::string TCondDefModel::CheckPage() {
  switch (Page) {
    case TCondDefPage::FieldExpr:
      return ValidateExpression(Field.Expr, tables_, fields_, /*historyMode=*/true);
    case TCondDefPage::Formula:
      return ValidateExpression(Formula, tables_, fields_, /*historyMode=*/false);
    case TCondDefPage::Total:
      return TotalIndex < 0 || TotalIndex > 4 ? "请选择分析类别" : "";
    case TCondDefPage::Param:
      return IsBlank(ParamString) ? "参数不能为空" : "";
  }
  // Reached only for a Page value outside the four enumerators, which is treated as passing.
  return {};
}

bool TCondDefModel::Save() {
  if (const std::string refusal = CheckPage(); !refusal.empty()) {
    Inform(refusal);
    return false;
  }
  // The items of the definition as loaded are used as they were stored (an operator keeps the
  // owner's definition); items named anew must be within the operator's rights.
  if (NamedItems() != loadedItems_) {
    std::string refusal;
    if (Page == TCondDefPage::FieldExpr)
      refusal = ItemOutsideRights(Field.Expr, Field.Condition, tables_, fields_, rights_);
    else if (Page == TCondDefPage::Formula)
      refusal = ItemOutsideRights(Formula, {}, tables_, fields_, rights_);
    if (!refusal.empty()) {
      Inform(refusal);
      return false;
    }
  }
  std::unique_ptr<TMCMemoryItem> item = PageItem();
  item->Row = row_;
  item->Col = col_;
  // Delete is repeated until it reports nothing left, so every item stored for this cell goes, not
  // just the first.
  while (info_.Items.Delete(row_, col_)) {
  }
  // The sheet is optional; without it only the item list changes.
  if (info_.Sheet) info_.Sheet->SetText(row_, col_, MemoryItemDisplayText(*item));
  info_.Items.Add(std::move(item));
  info_.Modified = true;
  // Re-recording after the save makes CellChanged false and makes the saved items the new baseline
  // for the next rights comparison.
  loaded_ = CellDefinition();
  loadedItems_ = NamedItems();
  return true;
}

std::string TCondDefModel::NamedItems() const {
  switch (Page) {
    case TCondDefPage::FieldExpr:
      // The page prefix keeps a formula from matching a field expression of the same text. The NUL
      // separator keeps expr "ab" with condition "c" apart from expr "a" with condition "bc".
      return "0" + Field.Expr + '\0' + Field.Condition;
    case TCondDefPage::Formula:
      return "1" + Formula;
    default:
      return {};
  }
}

std::unique_ptr<TMCMemoryItem> TCondDefModel::PageItem() const {
  std::unique_ptr<TMCMemoryItem> item;
  switch (Page) {
    case TCondDefPage::FieldExpr: {
      auto field = std::make_unique<TMCConditionItem>();
      WriteHistoryChoice(Field, *field);
      item = std::move(field);
      break;
    }
    case TCondDefPage::Formula: {
      auto formula = std::make_unique<TMCCalcExprItem>();
      formula->CalcExpr = Formula;
      item = std::move(formula);
      break;
    }
    case TCondDefPage::Total: {
      auto total = std::make_unique<TMCTotalItem>();
      // CheckPage has already limited TotalIndex to 0..4, so the narrowing cast keeps the value.
      total->TotalType = static_cast<std::uint8_t>(TotalIndex);
      TQXParamStringList expr;
      expr.SetBoolean("IsRMB", IsRMB);
      total->TotalExpr = expr.GetText();
      item = std::move(total);
      break;
    }
    case TCondDefPage::Param: {
      auto param = std::make_unique<TMCParamItem>();
      param->ParamString = ParamString;
      item = std::move(param);
      break;
    }
  }
  return item;
}

// Compared as MemoryItemToText, so a replacement item with identical content does not count as a
// change.
std::string TCondDefModel::CellDefinition() const {
  const TMCMemoryItem* item = info_.Items.Find(row_, col_);
  return item ? MemoryItemToText(*item) : std::string();
}

bool TCondDefModel::CellChanged() const {
  return CellDefinition() != loaded_;
}

}  // namespace tolvaren
