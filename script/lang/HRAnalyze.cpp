/*
 * Checks a parsed script tree against its declarations and the item catalogue, and annotates the
 * nodes in place. Analyze makes two pre-order walks over the tree. The first finds the single
 * top-level 查询条件 assignment. The second records declarations, rewrites item references to
 * "[SetID.ItemID]" with their data type, and checks variable uses and function names. CheckTypes
 * then walks children first, so every operand already has its type when its parent is checked, and
 * each node gets its own result type or raises a fault. Declarations are kept in THRDeclareList,
 * sorted by name without regard to case.
 */
#include "script/lang/HRAnalyze.h"

#include <algorithm>

#include "foundation/catalogue/QXFields.h"
#include "platform/text/Ascii.h"
#include "platform/text/Cp936.h"
#include "script/lang/HRException.h"
#include "script/lang/HRFunctionList.h"
#include "script/lang/HRParseTree.h"
#include "script/lang/HRTreeWalk.h"
#include "script/lang/HRUtils.h"

namespace tolvaren {

namespace {

// Lower-cases the ASCII letters and then compares in code page 936. IndexOf and Add must both use
// this same ordering, or the binary search over the sorted entries fails.
int CompareNames(std::string_view a, std::string_view b) {
  return cp936::Compare(ascii::Lower(a), ascii::Lower(b));
}

// A missing child gives ttEOF, so an absent operand fails the type tests below instead of being
// dereferenced.
THRTokenType TypeOf(const HRParseNodePtr& node) {
  return node ? node->GetDataType() : ttEOF;
}

THRTokenType KindOf(const HRParseNodePtr& node) {
  return node ? node->GetKind() : ttEOF;
}

// Dates count as numeric, so a date can be compared with an integer or used in arithmetic.
bool IsNumeric(THRTokenType type) {
  return type == ttInteger || type == ttFloat || type == ttDate;
}

// Counts every token value from ttString through ttBoolean, in the enum's order, as a data type.
bool IsDataType(THRTokenType type) {
  return type >= ttString && type <= ttBoolean;
}

THRTokenType DeclaredDataType(THRTokenType typeToken) {
  switch (typeToken) {
    case tttString:
      return ttString;
    case tttDate:
      return ttDate;
    case tttBoolean:
      return ttBoolean;
    case tttInteger:
      return ttInteger;
    case tttFloat:
      return ttFloat;
    default:
      return ttEOF;
  }
}

}  // namespace

// Binary search over the entries, which Add keeps sorted by CompareNames. Returns -1 when the name
// is absent.
int THRDeclareList::IndexOf(std::string_view name) const {
  const auto it = std::lower_bound(
      entries_.begin(), entries_.end(), name,
      [](const Entry& entry, std::string_view key) { return CompareNames(entry.name, key) < 0; });
  if (it == entries_.end() || CompareNames(it->name, name) != 0) return -1;
  return static_cast<int>(it - entries_.begin());
}

// Inserts at the lower bound, which keeps the list sorted. Duplicates are not rejected here;
// DeclareVariable checks for them first. Entries after the returned index move up by one.
std::size_t THRDeclareList::Add(std::string_view name, THRDeclareItem item) {
  const auto it = std::lower_bound(
      entries_.begin(), entries_.end(), name,
      [](const Entry& entry, std::string_view key) { return CompareNames(entry.name, key) < 0; });
  const auto at = entries_.insert(it, Entry{std::string(name), item});
  return static_cast<std::size_t>(at - entries_.begin());
}

// The date test comes first. A number with ItemDecimal 2 becomes ttFloat and one with 0 becomes
// ttInteger; every other item becomes ttString.
THRTokenType FieldDataType(const TQXField& field) {
  if (field.IsDate()) return ttDate;
  if (field.IsNumber()) return field.ItemDecimal > 0 ? ttFloat : ttInteger;
  return ttString;
}

THRAnalyze::THRAnalyze(const THRParseTree& tree) : tree_(tree) {
  FunctionList();  // the catalogue is filled before the first analysis
}

void THRAnalyze::Analyze() {
  // A second run starts afresh; references already rewritten to codes resolve again.
  declareList_ = THRDeclareList();
  hasSearchCondition_ = false;
  auto searchCondition = [this](THRParseNode& node) { CheckSearchCondition(node); };
  // The whole tree is searched before AnalyzeNode runs, so an item assignment placed before the
  // 查询条件 assignment is still rejected.
  WalkNodeFirst(tree_.Root(), searchCondition);
  auto analyze = [this](THRParseNode& node) { AnalyzeNode(node); };
  WalkNodeFirst(tree_.Root(), analyze);
}

void THRAnalyze::CheckTypes() {
  auto check = [this](THRParseNode& node) { CheckNode(node); };
  WalkChildrenFirst(tree_.Root(), check);
}

// A 查询条件 node whose parent itself has a parent sits below a nested statement and is rejected. A
// second occurrence anywhere in the tree raises SearchTwice.
void THRAnalyze::CheckSearchCondition(const THRParseNode& node) {
  if (node.GetKind() != ttSearchResult) return;
  const HRParseNodePtr parent = node.GetParent();
  if (parent && parent->GetParent()) {
    RaiseHRError(node.GetLine(), HRErrorText(HRError::SearchInCondition));
  }
  if (hasSearchCondition_) RaiseHRError(node.GetLine(), HRErrorText(HRError::SearchTwice));
  hasSearchCondition_ = true;
}

// The redefinition check compares names without regard to case and runs before the type check.
void THRAnalyze::DeclareVariable(std::string_view name, int line, THRTokenType typeToken) {
  if (IsDeclared(name)) {
    RaiseHRError(line, HRErrorMessage(HRError::VariableRedefined, {name}));
  }
  const THRTokenType dataType = DeclaredDataType(typeToken);
  if (dataType == ttEOF) {
    RaiseHRError(line, HRErrorMessage(HRError::TypeInvalid, {TokenTypeName(typeToken)}));
  }
  declareList_.Add(name, THRDeclareItem{dataType, line});
}

void THRAnalyze::AnalyzeNode(THRParseNode& node) {
  switch (node.GetKind()) {
    case ttDeclare:
      // On a declaration node, the data type holds the type keyword token, which DeclaredDataType
      // maps to a data type.
      DeclareVariable(node.GetText(), node.GetLine(), node.GetDataType());
      break;
    case ttField: {
      ResolvedField field = ResolveFieldReference(node);
      node.SetDataType(field.dataType);
      node.SetText("[" + field.text + "]");
      break;
    }
    case ttID:
      if (!IsDeclared(node.GetText())) {
        RaiseHRError(node.GetLine(), HRErrorMessage(HRError::VariableUndefined, {node.GetText()}));
      }
      break;
    case ttFunc: {
      const THRFunctionItem* item = FunctionList().Find(node.GetText());
      if (!item) {
        RaiseHRError(node.GetLine(), HRErrorMessage(HRError::FunctionMissing, {node.GetText()}));
      }
      // Replaces the spelling used in the script with the catalogue's name for the function.
      node.SetText(item->Name);
      break;
    }
    default:
      if (hasSearchCondition_ && node.GetKind() == ttAssign &&
          KindOf(node.GetChild(0)) == ttField) {
        RaiseHRError(node.GetLine(), HRErrorText(HRError::SearchWithItemAssign));
      }
      break;
  }
}

// The set is looked up first by name and then by ID; the item within that set is looked up the
// same way. An empty set or item part makes the message name the whole reference.
THRAnalyze::ResolvedField THRAnalyze::ResolveFieldReference(const THRParseNode& node) const {
  const std::string& ref = node.GetText();
  const std::string setName = FieldSetPart(ref);
  const std::string itemName = FieldItemPart(ref);
  // A reference without a set or an item names itself in the message.
  const std::string whole = FieldRefText(ref);
  const TQXTable* table = nullptr;
  if (tables_ && !setName.empty()) {
    table = tables_->FindByName(setName);
    if (!table) table = tables_->FindByID(setName);
  }
  if (!table) {
    RaiseHRError(node.GetLine(),
                 HRErrorMessage(HRError::ItemSetMissing, {setName.empty() ? whole : setName}));
  }
  const TQXField* field = nullptr;
  if (fields_ && !itemName.empty()) {
    field = fields_->FindBySetAndName(table->SetID, itemName);
    if (!field) field = fields_->Find(table->SetID, itemName);
  }
  if (!field) {
    RaiseHRError(node.GetLine(),
                 HRErrorMessage(HRError::ItemMissing, {itemName.empty() ? whole : itemName}));
  }
  return {field->SetID + "." + field->ItemID, FieldDataType(*field)};
}

void THRAnalyze::Mismatch(const THRParseNode& node) const {
  RaiseHRError(node.GetLine(), HRErrorText(HRError::TypeMismatch));
}

// Runs children first, so a and b are the already-checked types of the two operands.
void THRAnalyze::CheckNode(THRParseNode& node) {
  const HRParseNodePtr& left = node.GetChild(0);
  const HRParseNodePtr& right = node.GetChild(1);
  const THRTokenType a = TypeOf(left);
  const THRTokenType b = TypeOf(right);
  switch (node.GetKind()) {
    case ttAdd:
    case ttSub:
    case ttMul:
    case ttDiv:
    case ttMod:
      if (IsNumeric(a) && IsNumeric(b)) {
        node.SetDataType(NumericResultType(a, b));
      } else if (node.GetKind() == ttAdd && a == ttString && b == ttString) {
        node.SetDataType(ttString);
      } else {
        Mismatch(node);
      }
      break;
    case ttEQ:
    case ttNE:
    case ttLT:
    case ttGT:
    case ttLE:
    case ttGE:
      if (!((a == ttString && b == ttString) || (IsNumeric(a) && IsNumeric(b)))) Mismatch(node);
      node.SetDataType(ttBoolean);
      break;
    case ttLike:
      if (!(a == ttString && b == ttString)) Mismatch(node);
      node.SetDataType(ttBoolean);
      break;
    // The left side must be a string or a numeric value, and the right side must be a NULL or NOT
    // NULL node; a boolean on the left is rejected.
    case ttIS:
      if (!((a == ttString || IsNumeric(a)) &&
            (KindOf(right) == ttNotNull || KindOf(right) == ttNull))) {
        RaiseHRError(node.GetLine(), HRErrorText(HRError::IsNeedsNull));
      }
      node.SetDataType(ttBoolean);
      break;
    case ttNot:
      if (a != ttBoolean) Mismatch(node);
      node.SetDataType(ttBoolean);
      break;
    case ttAnd:
    case ttOR:
      if (!(a == ttBoolean && b == ttBoolean)) Mismatch(node);
      node.SetDataType(ttBoolean);
      break;
    case ttOpenRound:
      node.SetDataType(a);
      break;
    case ttID: {
      const int index = declareList_.IndexOf(node.GetText());
      if (index < 0) {
        RaiseHRError(node.GetLine(), HRErrorMessage(HRError::VariableUndefined, {node.GetText()}));
      }
      node.SetDataType(declareList_.Items(static_cast<std::size_t>(index)).DataType);
      break;
    }
    case ttTrue:
    case ttFalse:
      node.SetDataType(ttBoolean);
      break;
    case ttFunc:
      CheckFunction(node);
      break;
    case ttIF:
      if (a != ttBoolean) Mismatch(node);
      break;
    case ttCase:
      // With a selector present, a boolean selector is rejected.
      if (left && a == ttBoolean) Mismatch(node);
      break;
    case ttWhen:
      // A When whose text reads as true is checked against the selector, the first child of its
      // parent Case. With a Float selector the value 3 (Integer) passes; with an Integer selector
      // the value 2.5 fails. Otherwise the When value must itself be boolean.
      if (TextToBool(node.GetText())) {
        const HRParseNodePtr parent = node.GetParent();
        const THRTokenType selector = parent ? TypeOf(parent->GetChild(0)) : ttEOF;
        const bool fits = (IsDataType(selector) && a == selector) ||
                          (selector == ttFloat && (a == ttInteger || a == ttFloat));
        if (a == ttBoolean || !fits) Mismatch(node);
      } else if (a != ttBoolean) {
        Mismatch(node);
      }
      break;
    case ttAssign:
      // Allowed assignments are: matching types, an Integer into a Float, a boolean into 查询条件, and
      // NULL into any target that is not boolean. Assigning a Float to an Integer is a mismatch.
      if (!((IsDataType(a) && b == a) || (a == ttFloat && (b == ttInteger || b == ttFloat)) ||
            (KindOf(left) == ttSearchResult && b == ttBoolean) ||
            (a != ttBoolean && KindOf(right) == ttNull))) {
        Mismatch(node);
      }
      break;
    case ttExec:
      if (a != ttString) Mismatch(node);
      break;
    default:
      break;
  }
}

void THRAnalyze::CheckFunction(THRParseNode& node) {
  const THRFunctionItem* item = FunctionList().Find(node.GetText());
  if (!item) {
    RaiseHRError(node.GetLine(), HRErrorMessage(HRError::FunctionMissing, {node.GetText()}));
  }
  std::vector<const THRParseNode*> args;
  // The arguments are the first child and its chain of siblings.
  for (const THRParseNode* arg = node.GetChild(0).get(); arg; arg = arg->GetSibling().get()) {
    args.push_back(arg);
  }
  if (static_cast<int>(args.size()) != item->ParamCount) {
    RaiseHRError(
        node.GetLine(),
        HRErrorMessage(HRError::ParamCount, {node.GetText(), std::to_string(item->ParamCount)}));
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const THRTokenType want = item->ParamTypes[i];
    const THRTokenType type = args[i]->GetDataType();
    // An argument fits when its data type or its node kind equals the wanted token, when an
    // Integer is passed for a Float, or when the parameter is ttIgnore.
    if (!(type == want || args[i]->GetKind() == want || (want == ttFloat && type == ttInteger) ||
          want == ttIgnore)) {
      Mismatch(node);
    }
  }
  const auto from = static_cast<std::size_t>(item->ResultFromParam);
  // With a result parameter of 0 and an Integer first argument, the result is ttInteger. An
  // out-of-range index falls back to ResultType.
  node.SetDataType(item->HasResultParam() && from < args.size() ? args[from]->GetDataType()
                                                                : item->ResultType);
}

}  // namespace tolvaren
