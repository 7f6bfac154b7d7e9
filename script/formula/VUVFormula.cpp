/*
 * Translates a roster formula into one SQL Server expression. TranslateFormula first cuts "//"
 * line comments and trims the text. It then replaces each bracketed "[set.item]" with a column
 * expression resolved against the Tables and Fields catalogues, and hands the result to a fresh
 * TvoStringCalc. Each translation refills ItemList and ErrorText, and GetItemList, GetFieldList
 * and ItemJoins all read that list, so they describe the last translation only. TestFormula
 * translates a copy, then runs it through the session connection under a false condition, giving
 * the store's depth and chain-length faults their own messages.
 */
#include "script/formula/VUVFormula.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "foundation/catalogue/VoFields.h"
#include "foundation/join/CreateJoinSQL.h"
#include "foundation/session/DMConn.h"
#include "foundation/utils/Function.h"
#include "platform/db/DbError.h"
#include "platform/db/dialect/Parser.h"
#include "platform/text/Ascii.h"
#include "script/calc/VoStringCalc.h"

namespace tolvaren {

namespace {

constexpr const char* kExpressionError = "表达式错误";
constexpr const char* kTooDeep = "表达式嵌套层数太多";

// The store's bound on a chain of operators, as the test says it.
std::string TooLong() {
  // Built from the dialect's constant, so the message always states the bound the parser enforces.
  return "表达式中连续运算的项数超过 " + std::to_string(db::dialect::kMaxChainTerms) + " 项";
}

bool IsBlank(char c) {
  return static_cast<unsigned char>(c) < 33;
}

// Whether the bracketed reference from open to close is the whole first argument of a
// Distinct call, which reads its set and item from the bare reference.
bool IsDistinctArgument(std::string_view s, std::size_t open, std::size_t close) {
  // Example: for "Distinct( [P.A] , 1)" the text before "[" trims to "Distinct(", which ends with
  // "distinct(" without case, and the text after "]" trims to ", 1)", which starts with ",", so
  // the reference is bare.
  std::string_view before = s.substr(0, open);
  while (!before.empty() && IsBlank(before.back())) before.remove_suffix(1);
  constexpr std::string_view kCall = "distinct(";
  if (before.size() < kCall.size() ||
      !ascii::EqualsNoCase(before.substr(before.size() - kCall.size()), kCall)) {
    return false;
  }
  // close + 1 may equal the length, which gives an empty view and so false.
  std::string_view after = s.substr(close + 1);
  while (!after.empty() && IsBlank(after.front())) after.remove_prefix(1);
  return !after.empty() && (after.front() == ')' || after.front() == ',');
}

// Runs a query to its first row; any failure raises.
void OpenQuery(const std::string& sql) {
  // The row itself is never read; only whether the statement runs without raising matters.
  auto cursor = DMConn().Connection().Query(sql);
  cursor->Next();
}

}  // namespace

TvoVUVFormula::TvoVUVFormula(TvoTables& tables, TvoFields& fields)
    : Fields(fields), Tables(tables) {}

// r is the text between the brackets, split at its first dot. For "Pay.Base" the set part is "Pay"
// and the item part is "Base". A missing dot, or a dot in front, fails before any lookup.
std::string TvoVUVFormula::ResolveReference(std::string_view r, bool bare) {
  const std::size_t dot = r.find('.');
  if (dot == std::string_view::npos || dot == 0) {
    ErrorText = "指标描述不正确，使用[指标集.指标] 格式";
    return {};
  }
  const std::string_view setName = r.substr(0, dot);
  const std::string_view itemName = r.substr(dot + 1);

  std::string setID;
  // Sets are matched by SetName without case, and the first match wins. Its SetID is upper-cased
  // so the item search and ItemList use one spelling.
  for (int i = 0; i < Tables.Count(); ++i) {
    if (ascii::EqualsNoCase(Tables.Items(i)->SetName, setName)) {
      setID = ascii::Upper(Tables.Items(i)->SetID);
      break;
    }
  }
  if (setID.empty()) {
    ErrorText = "指标集 " + std::string(setName) + " 不存在";
    return {};
  }
  const TvoField* field = nullptr;
  for (int i = 0; i < Fields.Count() && !field; ++i) {
    const TvoField* f = Fields.Items(i);
    if (ascii::EqualsNoCase(f->SetID, setID) && ascii::EqualsNoCase(f->ItemName, itemName)) {
      field = f;
    }
  }
  if (!field) {
    ErrorText = "指标 " + std::string(r) + " 不存在";
    return {};
  }
  const std::string itemID = ascii::Upper(field->ItemID);
  const std::string itemType = ascii::Upper(field->ItemType);
  // Repeats are kept here in text order; GetItemList sorts the list and removes them.
  ItemList.push_back(setID + "." + itemID);
  if (bare) return setID + "." + itemID;

  std::string column = itemID;
  // Text, memo and code items default to '' and numbers to 0. Any other type stays bare, so its
  // NULL reaches the calculation. Example: numeric item A0105 becomes "IsNull(A0105,0)".
  if (itemType == "S" || itemType == "M" || itemType == "C") {
    column = "IsNull(" + itemID + ",'')";
  } else if (itemType == "N") {
    column = "IsNull(" + itemID + ",0)";
  }
  // The name lookup wraps the IsNull form, so a code item X with code CC becomes
  // "DBO.QX_CodeItemIDToName('CC',IsNull(X,''))".
  if (CodeToName && itemType == "C") {
    column = "DBO.QX_CodeItemIDToName('" + ascii::Upper(field->CodeID) + "'," + column + ")";
  }
  return column;
}

bool TvoVUVFormula::TranslateFormula(std::string& text) {
  ErrorText.clear();
  ItemList.clear();
  Text = text;

  // Comments are cut before trimming, so a formula ending in a comment loses its trailing blanks
  // too.
  std::string s(TrimFormulaText(FunManger().Str.CutLinesAt(text, "//")));
  bool ok = true;
  for (std::size_t open = s.find('['); open != std::string::npos;) {
    const std::size_t close = s.find(']', open + 1);
    // A "[" without a later "]" fails the whole translation; a lone "]" is copied as it stands.
    if (close == std::string::npos) {
      ErrorText = "没有找到匹配的 ]";
      ok = false;
      break;
    }
    const std::string column = ResolveReference(
        std::string_view(s).substr(open + 1, close - open - 1), IsDistinctArgument(s, open, close));
    if (column.empty()) {
      ok = false;
      break;
    }
    s.replace(open, close - open + 1, column);
    // The search resumes after the inserted column, so the replacement text is never scanned
    // again.
    open = s.find('[', open + column.size());
  }

  if (ok) {
    text = s;
    try {
      // A new calculator holds no function items, so only its built-in functions translate.
      TvoStringCalc calc;
      text = calc.Calculate(text);
    } catch (const CalcLimitError& e) {
      ErrorText = e.what();
      ok = false;
    } catch (const std::exception&) {
      ErrorText = kExpressionError;
      ok = false;
    }
  }
  // This keeps ErrorText non-empty on every failure, even when an exception carried no text.
  if (!ok && ErrorText.empty()) ErrorText = kExpressionError;
  return ok;
}

std::vector<std::string>& TvoVUVFormula::GetItemList() {
  // The list is sorted in place, so a later GetFieldList follows the sorted order.
  FunManger().Str.SortUnique(ItemList);
  return ItemList;
}

std::vector<std::string>& TvoVUVFormula::GetFieldList() {
  FieldList.clear();
  // Example: "A01.A0101" gives "A0101"; an entry without a dot is taken whole.
  for (const std::string& entry : ItemList) {
    const std::size_t dot = entry.find('.');
    FieldList.push_back(dot == std::string::npos ? entry : entry.substr(dot + 1));
  }
  return FieldList;
}

bool TvoVUVFormula::TestFormula(std::string_view text) {
  std::string sql(text);
  if (!TranslateFormula(sql)) return false;

  const std::vector<std::string>& items = GetItemList();
  // With no item references there is nothing to join, so the expression is checked against
  // SetItems alone.
  if (items.empty()) {
    try {
      OpenQuery("Select " + sql + " From SetItems where 1=2");
    } catch (const db::DbTooDeep&) {
      ErrorText = kTooDeep;
      return false;
    } catch (const db::DbTooLong&) {
      ErrorText = TooLong();
      return false;
    } catch (const std::exception&) {
      ErrorText = kExpressionError;
      return false;
    }
    return true;
  }

  // Each item code must still be in the field catalogue, or the join built below could not name
  // it.
  for (const std::string& entry : items) {
    const std::size_t dot = entry.find('.');
    if (!Fields.FindByID(dot == std::string::npos ? entry : entry.substr(dot + 1))) {
      ErrorText = entry + "指标不存在";
      return false;
    }
  }
  try {
    OpenQuery("Select (" + sql + ") As ExprItem " + ItemJoins() + " Where 1=2");
  } catch (const db::DbTooDeep&) {
    ErrorText = kTooDeep;
    return false;
  } catch (const db::DbTooLong&) {
    ErrorText = TooLong();
    return false;
  } catch (const std::exception&) {
    ErrorText = kExpressionError;
    return false;
  }
  return true;
}

std::string TvoVUVFormula::ItemJoins() {
  // The codes follow ItemList as it stands and may repeat unless GetItemList ran first, as
  // TestFormula does.
  std::vector<std::string> ids = GetFieldList();
  // The person set always takes part: the fill selects A01.PersonID.
  if (std::find(ids.begin(), ids.end(), "A01") == ids.end()) ids.push_back("A01");
  return CreateJoinSQLByIDs(ids, Fields, Tables.GetUnitSetIDs(), /*latestOnly=*/true);
}

}  // namespace tolvaren
