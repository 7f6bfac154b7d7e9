/*
 * Converts between the stored condition item and the THistoryChoice edited by the dialogs, and
 * checks bracketed "[set.item]" expressions. The combo index and the stored history type map
 * through kHisTypes; indices 4 and 5 use the From/To pair, the others Count. ValidateExpression
 * and ItemOutsideRights run the expression through TvoVUVFormula against the given tables and
 * fields. SetIDOfName and ReadMainSetNames query SetTable over the session connection.
 */
#include "roster/cellitems/HistoryChoice.h"

#include <exception>

#include "foundation/catalogue/VoFields.h"
#include "foundation/rights/Privilege.h"
#include "foundation/session/DMConn.h"
#include "platform/db/Connection.h"
#include "platform/text/Ascii.h"
#include "roster/model/MemoryItems.h"
#include "roster/sql/ConditionError.h"
#include "roster/sql/SearchCond.h"
#include "roster/sql/SqlText.h"
#include "script/formula/VUVFormula.h"

namespace tolvaren {

namespace {

// Position in this array is the combo index, so its order must match kHisOptionCaptions.
constexpr std::array<std::uint8_t, 6> kHisTypes = {
    kHisFirstN, kHisFirstPosN, kHisLastN, kHisLastPosN, kHisFirstFromNToN, kHisLastFromNToN};

}  // namespace

int HisIndexOfType(int hisType) {
  for (std::size_t i = 0; i < kHisTypes.size(); ++i)
    if (kHisTypes[i] == hisType) return static_cast<int>(i);
  // An unknown type falls back to index 0, so saving such an item writes kHisFirstN.
  return 0;
}

std::uint8_t HisTypeOfIndex(int index) {
  return index >= 0 && index < static_cast<int>(kHisTypes.size()) ? kHisTypes[index] : kHisTypes[0];
}

bool HisIndexUsesRange(int index) {
  return index == 4 || index == 5;
}

THistoryChoice HistoryChoiceOf(const TMCConditionItem& item) {
  THistoryChoice choice;
  choice.Expr = item.FieldExpr;
  choice.HisIndex = HisIndexOfType(item.HisType);
  // Only the fields of the item's kind are taken; the others keep their default 1.
  if (HisIndexUsesRange(choice.HisIndex)) {
    choice.From = item.HisPosValue;
    choice.To = item.HisPosValue2;
  } else {
    choice.Count = item.HisPosValue;
  }
  choice.Condition = item.HisCondition;
  choice.ConditionSet = FirstSetName(item.FieldExpr);
  choice.DescOrder = item.IsDescOrder;
  return choice;
}

void THistoryChoice::SetExpr(const std::string& text) {
  Expr = text;
  // A condition is dropped when the first set changes. With ConditionSet "X", the text "[Y.a]"
  // clears it, while "[x.b]" keeps it because the comparison ignores case.
  if (!Condition.empty() && !ascii::EqualsNoCase(FirstSetName(text), ConditionSet))
    Condition.clear();
}

void THistoryChoice::SetCondition(const std::string& condition) {
  Condition = condition;
  ConditionSet = FirstSetName(Expr);
}

void WriteHistoryChoice(const THistoryChoice& choice, TMCConditionItem& item) {
  item.FieldExpr = choice.Expr;
  item.HisType = HisTypeOfIndex(choice.HisIndex);
  const bool range = HisIndexUsesRange(choice.HisIndex);
  item.HisPosValue = range ? choice.From : choice.Count;
  // Count kinds store 0 as the second position.
  item.HisPosValue2 = range ? choice.To : 0;
  item.HisCondition = choice.Condition;
  item.IsDescOrder = choice.DescOrder;
}

std::vector<std::string> ReferencedSetNames(const std::string& text, bool& unclosed) {
  unclosed = false;
  std::vector<std::string> names;
  std::size_t open = text.find('[');
  while (open != std::string::npos) {
    const std::size_t close = text.find(']', open + 1);
    if (close == std::string::npos) {
      unclosed = true;
      break;
    }
    const std::string part = text.substr(open + 1, close - open - 1);
    // A part without a dot is taken whole. For "[A.b]+[C", the result is {"A"} and unclosed is
    // true.
    names.push_back(part.substr(0, part.find('.')));
    open = text.find('[', close + 1);
  }
  return names;
}

std::string FirstSetName(const std::string& text) {
  const std::size_t open = text.find('[');
  if (open == std::string::npos) return {};
  const std::size_t dot = text.find('.', open + 1);
  const std::size_t close = text.find(']', open + 1);
  // The dot must lie inside the first bracket. For "[n]+[A.b]" the dot found comes after the first
  // "]", so the result is empty. For "[A.b" with no "]", the result is "A".
  if (dot == std::string::npos || (close != std::string::npos && close < dot)) return {};
  return text.substr(open + 1, dot - open - 1);
}

bool RefersToOneSet(const std::string& text, std::string* setName) {
  bool unclosed = false;
  const std::vector<std::string> names = ReferencedSetNames(text, unclosed);
  if (unclosed || names.empty()) return false;
  for (const std::string& name : names)
    if (!ascii::EqualsNoCase(name, names.front())) return false;
  if (setName) *setName = names.front();
  return true;
}

std::string ValidateExpression(const std::string& text, TvoTables& tables, TvoFields& fields,
                               bool historyMode) {
  if (IsBlank(text)) return "表达式不能为空";
  bool unclosed = false;
  const std::vector<std::string> names = ReferencedSetNames(text, unclosed);
  if (unclosed) return "语法错误";
  if (historyMode) {
    // The loop only reads names.front() when names is non-empty; text without brackets skips the
    // set check.
    for (const std::string& name : names)
      if (!ascii::EqualsNoCase(name, names.front())) return "只能处理同一指标集的指标";
  }
  try {
    TvoVUVFormula formula(tables, fields);
    formula.CodeToName = historyMode;
    if (!formula.TestFormula(text))
      return formula.ErrorText.empty() ? "语法错误" : formula.ErrorText;
  } catch (const std::exception&) {
    // Any standard exception from constructing or testing the formula becomes a syntax error, so
    // the caller always receives a message rather than an exception.
    return "语法错误";
  }
  return {};
}

std::string ItemOutsideRights(const std::string& expr, const std::string& condition,
                              TvoTables& tables, TvoFields& fields, const ItemRights& rights) {
  std::vector<std::string> ids;
  TvoVUVFormula formula(tables, fields);
  std::string text = expr;
  formula.TranslateFormula(text);
  // "SETID.ITEMID" per reference resolved, in text order.
  for (const std::string& entry : formula.ItemList) ids.push_back(entry.substr(entry.find('.') + 1));
  try {
    std::vector<std::string> conditionIDs;
    GetConditionFieldIDs(condition, conditionIDs, true);
    ids.insert(ids.end(), conditionIDs.begin(), conditionIDs.end());
  } catch (const ConditionError&) {
    // A condition that cannot be read is refused where it is read.
  }
  for (const std::string& id : ids) {
    const TvoField* field = fields.FindByID(id);
    // Ids that match no field are skipped; the first known field the rights deny ends the scan.
    if (!field || rights.MayPickItem(field->SetID, field->ItemID)) continue;
    const TvoTable* set = tables.FindByID(field->SetID);
    // Falls back to the set id when no table with that id is found.
    return ItemOutsideRightsText((set ? set->SetName : field->SetID) + "." + field->ItemName);
  }
  return {};
}

std::string SetIDOfName(const std::string& setName) {
  // An empty name returns without querying the database.
  if (setName.empty()) return {};
  const db::QueryResult rows =
      db::QueryAll(DMConn().Connection(), "Select SetID from SetTable Where SetName = :SetName",
                   {db::DbValue(setName)});
  return rows.rows.empty() ? std::string() : rows.rows.front()[0].AsText();
}

TMainSetNames ReadMainSetNames() {
  TMainSetNames names;
  for (const auto& row :
       db::QueryAll(DMConn().Connection(),
                    "SELECT SetID, SetName FROM SetTable WHERE SetID in ('A01','B01') Order by "
                    "SetID")
           .rows)
    (row[0].AsText() == "A01" ? names.Person : names.Unit) = row[1].AsText();
  return names;
}

}  // namespace tolvaren
