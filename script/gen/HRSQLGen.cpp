/*
 * Generates the SQL statements that run a parsed HR script. Generate creates a per-user variable
 * table with one row per person and one PRE_ column per declared variable. It walks the tree
 * children first, so every node's text is already SQL when its parent reads it, and emits
 * statements for assignments, Exec and history, aggregate and batch functions, finally dropping
 * the variable table. History and aggregate calls become temporary Spc_ columns on the variable
 * table; these are dropped after each parentless assignment. The conditions of enclosing IF and
 * CASE branches become WHERE clauses. Work table names come from a user tag, so SetLoginName must
 * run before Generate, and the field and table catalogues must be set.
 */
#include "script/gen/HRSQLGen.h"

#include <charconv>

#include "foundation/catalogue/QXFields.h"
#include "foundation/session/Log.h"
#include "foundation/utils/QXIniUtils.h"
#include "foundation/utils/QXStrUtils.h"
#include "foundation/utils/QXSysInfoUtils.h"
#include "platform/Error.h"
#include "platform/text/Ascii.h"
#include "platform/text/Cp936.h"
#include "script/gen/HRCreateJoinSQL.h"
#include "script/lang/HRAnalyze.h"
#include "script/lang/HRException.h"
#include "script/lang/HRFunctionList.h"
#include "script/lang/HRTreeWalk.h"
#include "script/lang/HRUtils.h"

namespace tolvaren {

namespace {

constexpr int kDefaultStringLength = 200;
constexpr int kMaxStringLength = 8000;
// The user tag is cut to this many bytes in code page 936, keeping the table names derived from it
// bounded.
constexpr std::size_t kUserTagBytes = 100;

// Bytes of 0x80 and above count as word characters, so a multibyte name is never split at one of
// its bytes.
bool IsWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         u >= 0x80;
}

bool Is(const THRParseNode* node, THRTokenType kind) {
  return node && node->GetKind() == kind;
}

// A static empty string lets a missing child still yield a reference that stays valid.
const std::string& TextOf(const HRParseNodePtr& node) {
  static const std::string empty;
  return node ? node->GetText() : empty;
}

// The column type of a variable (CREATE TABLE, with a leading blank) and of a temporary column
// (ALTER TABLE ADD).
std::string ColumnType(THRTokenType type, bool variable) {
  switch (type) {
    case ttString:
      return std::string(variable ? " " : "") + "VARCHAR(" +
             std::to_string(StringFieldMaxLength()) + ")";
    case ttInteger:
      return variable ? " INT" : "INT";
    case ttFloat:
      return variable ? " FLOAT" : "FLOAT";
    case ttDate:
      return variable ? " DateTime" : "DATETIME";
    default:
      return variable ? " BIT" : "BIT";
  }
}

// Dates start as NULL. Integers, booleans and every other type not listed start at 0.
std::string InitialValue(THRTokenType type) {
  switch (type) {
    case ttString:
      return "''";
    case ttFloat:
      return "0.0";
    case ttDate:
      return "NULL";
    default:
      return "0";
  }
}

// Whether node stands in a list (statements of a branch) that starts at first.
bool InList(const HRParseNodePtr& first, const THRParseNode* node) {
  // Only direct members of the list match; a node nested deeper below a member does not.
  for (const THRParseNode* n = first.get(); n; n = n->GetSibling().get())
    if (n == node) return true;
  return false;
}

// True for every person for whom condition is not true, NULL included: "NOT (c)" would drop
// the persons whose c is NULL from both branches.
std::string NotTrue(const std::string& condition) {
  // Example: the condition "a>1" becomes "(CASE WHEN a>1 THEN 1 ELSE 0 END)=0".
  return "(CASE WHEN " + condition + " THEN 1 ELSE 0 END)=0";
}

// Calls the text of "[...]" references outside string literals.
template <class OnReference>
std::string ForEachReference(std::string_view sql, OnReference onReference) {
  // Each quote flips the literal state, so a doubled quote inside a literal flips twice and leaves
  // it unchanged. The callback gets the reference with its brackets plus the text after it, and
  // returns the replacement. A "[" with no later "]" is copied as it stands.
  std::string out;
  bool inLiteral = false;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'') inLiteral = !inLiteral;
    if (c == '[' && !inLiteral) {
      const std::size_t close = sql.find(']', i + 1);
      if (close != std::string_view::npos) {
        out += onReference(sql.substr(i, close - i + 1), sql.substr(close + 1));
        i = close + 1;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

// The item references "[Set.Item]" of sql, outside string literals.
std::vector<std::string> ItemReferences(std::string_view sql) {
  std::vector<std::string> refs;
  ForEachReference(sql, [&](std::string_view ref, std::string_view) {
    // Only dotted references count as items; a bracketed table or column name has no dot. The
    // returned text is discarded.
    if (ref.find('.') != std::string_view::npos) refs.emplace_back(ref);
    return std::string(ref);
  });
  return refs;
}

// The set of the first item reference of sql; fallback when there is none.
std::string FirstReferenceSet(std::string_view sql, const std::string& fallback) {
  const std::vector<std::string> refs = ItemReferences(sql);
  return refs.empty() ? fallback : FieldSetPart(refs.front());
}

// Replaces every whole word "A01" (not a part of a longer name such as "A015").
std::string ReplacePersonSet(const std::string& sql, const std::string& replacement) {
  std::string out;
  std::size_t i = 0;
  while (i < sql.size()) {
    // Example: with replacement R, "A01.PersonID" becomes "R.PersonID", while "A015", "XA01" and
    // "_A01" are left alone, because '_' is a word byte.
    const bool starts = sql.compare(i, 3, "A01") == 0 && (i == 0 || !IsWordByte(sql[i - 1])) &&
                        (i + 3 >= sql.size() || !IsWordByte(sql[i + 3]));
    if (starts) {
      out += replacement;
      i += 3;
    } else {
      out += sql[i++];
    }
  }
  return out;
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (ascii::EqualsNoCase(name, n)) return true;
  return false;
}

// Argument index of a history function's arguments (counted from 0), -1 where it has none.
struct HistoryArgs {
  int condition;
  int secondCondition;
  int kind;
};

// Example: SelectEx reads its condition from argument 2, its second condition from argument 1 and
// its kind from argument 3.
HistoryArgs HistoryArgsOf(std::string_view name) {
  if (ascii::EqualsNoCase(name, "SelectEx")) return {2, 1, 3};
  if (ascii::EqualsNoCase(name, "GetEx")) return {3, -1, -1};
  if (ascii::EqualsNoCase(name, "Select")) return {1, -1, 2};
  return {1, -1, -1};  // SelectCount
}

}  // namespace

// A read fault, text that is not wholly a number, or a value outside 1 to 8000 is logged and gives
// 200. Example: "300" gives 300, while "300a" and "0" give 200.
int ReadStringFieldMaxLength(const std::string& iniFile) {
  std::string text;
  try {
    text = TQXIniUtils().ReadString(iniFile, "HRScript", "StringFieldMaxLength",
                                    std::to_string(kDefaultStringLength));
  } catch (const Error& e) {
    LogMessage(std::string("StringFieldMaxLength: ") + e.what() + "; 200 is used");
    return kDefaultStringLength;
  }
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < 1 || value > kMaxStringLength) {
    LogMessage("StringFieldMaxLength \"" + text + "\" in " + iniFile +
               " is no length from 1 to 8000; 200 is used");
    return kDefaultStringLength;
  }
  return value;
}

int StringFieldMaxLength() {
  // The file is read once, on first use, from QXHRcfg.ini in the executable's directory; later
  // edits are not seen until the process restarts.
  static const int length = ReadStringFieldMaxLength(TQXStrUtils().GetExeDir() + "QXHRcfg.ini");
  return length;
}

THRSQLGen::THRSQLGen() = default;

// The cached tag and calculation table are reset so both follow the new login. The variable table
// becomes "[Script_<tag>_VarTbl]" and its index "[I_<tag>_Index]".
void THRSQLGen::SetLoginName(std::string login) {
  loginName_ = std::move(login);
  hasUserTag_ = false;
  calcTable_.clear();
  const std::string& tag = GetUserTag();
  declareTbl_ = "[Script_" + tag + "_VarTbl]";
  declareIndex_ = "[I_" + tag + "_Index]";
}

std::string THRSQLGen::GetResultTableName() const {
  return resultTableName_.empty() ? "SearchResult_Tbl" : resultTableName_;
}

const std::string& THRSQLGen::GetUserTag() {
  if (!hasUserTag_) {
    const std::string raw = TQXSysInfoUtils().GetComputerName() + "_" + loginName_;
    // The computer name and login are filtered to name characters first, then cut to
    // kUserTagBytes.
    userTag_ =
        std::string(cp936::CutToBytes(cp936::FilterNameCharacters(raw, true), kUserTagBytes));
    hasUserTag_ = true;
  }
  return userTag_;
}

const std::string& THRSQLGen::CalcTable() {
  // A leading "#" makes it a SQL Server temporary table in tempdb, which is why CreateDeclareTable
  // checks tempdb for a leftover.
  if (calcTable_.empty()) calcTable_ = "[#Script_" + GetUserTag() + "_CVR]";
  return calcTable_;
}

std::string THRSQLGen::HistoryTable(const std::string& column) {
  std::string table = "[Script_" + GetUserTag() + "_" + column + "]";
  // Each name is recorded so WorkTables can list it.
  historyTables_.push_back(table);
  return table;
}

std::string THRSQLGen::TempColumn(const std::string& function) {
  // Example: after a reset, two Sum calls get "Spc_Sum_1" and "Spc_Sum_2". Names repeat after each
  // DropTempColumns, which resets the counter.
  std::string column = "Spc_" + function + "_" + std::to_string(counter_++);
  tempColumns_.push_back(column);
  return column;
}

std::vector<std::string> THRSQLGen::WorkTables() const {
  // calcTable_ is filled once CreateDeclareTable has called CalcTable, so after Generate no entry
  // is empty.
  std::vector<std::string> tables{declareTbl_, calcTable_};
  tables.insert(tables.end(), historyTables_.begin(), historyTables_.end());
  tables.push_back(GetResultTableName());
  return tables;
}

const std::vector<std::string>& THRSQLGen::GetUsedFields(const HRParseNodePtr& root) {
  usedFields_.clear();
  auto collect = [this](THRParseNode& node) {
    // Only the item part of each field node is kept, so the same item reached under two spellings
    // counts once after RemoveDuplicates.
    if (node.GetKind() == ttField) usedFields_.push_back(FieldItemPart(node.GetText()));
  };
  WalkNodeFirst(root, collect);
  TQXStrUtils().RemoveDuplicates(usedFields_, true);
  return usedFields_;
}

std::string THRSQLGen::WrapFieldRefs(std::string_view sql) const {
  // Only dotted references whose item is in the catalogue and belongs to the named set are
  // rewritten; the rest keep their brackets. Example: a string item gives "[A01.A0107]='x'" →
  // "ISNULL(A01.A0107,'')='x'", but "[A01.A0107] IS NULL" → "A01.A0107 IS NULL", so the test sees
  // the real NULL. Numbers with decimals default to 0.0, other numbers to 0.
  return ForEachReference(sql, [this](std::string_view ref, std::string_view rest) {
    const std::string set = FieldSetPart(ref);
    const std::string item = FieldItemPart(ref);
    const TQXField* field = fields_ && !item.empty() ? fields_->FindByID(item) : nullptr;
    if (ref.find('.') == std::string_view::npos || !field ||
        !ascii::EqualsNoCase(field->SetID, set))
      return std::string(ref);
    const std::string column = set + "." + item;
    std::size_t i = 0;
    // A literal is never the keyword.
    while (i < rest.size() && !IsWordByte(rest[i]) && rest[i] != '\'') ++i;
    std::size_t end = i;
    while (end < rest.size() && IsWordByte(rest[end])) ++end;
    if (ascii::EqualsNoCase(rest.substr(i, end - i), "IS")) return column;
    if (field->IsString() || field->IsCode() || field->IsMemo()) return "ISNULL(" + column + ",'')";
    if (field->IsNumber()) return "ISNULL(" + column + (field->ItemDecimal >= 1 ? ",0.0)" : ",0)");
    return column;
  });
}

std::string THRSQLGen::JoinOf(const std::string& sqlText) const {
  return CreateScriptJoinSQL(*fields_, *tables_, declareTbl_, ItemReferences(sqlText));
}

// The variable table holds A01's persons, one row each, until something changes data. While
// that holds, an assignment that reads no column of the variable table gets the same rows from
// A01 alone, which spares a lookup into A01 for every person. Any mention of a variable, a
// temporary column, PersonID or the table itself keeps the variable table.
std::string THRSQLGen::AssignmentPersons(const std::string& sqlText) const {
  if (changesData_ || !ascii::EqualsNoCase(personTable_, "A01")) return declareTbl_;
  // The tests are substring matches without case, so a longer word that contains a watched name
  // also keeps the variable table; that only gives up the shortcut.
  const std::string text = ascii::Lower(sqlText);
  const auto mentions = [&text](std::string_view word) {
    return text.find(ascii::Lower(word)) != std::string::npos;
  };
  std::string bareTable = declareTbl_;
  // The brackets are stripped so the table is found also where the text names it without them.
  std::erase(bareTable, '[');
  std::erase(bareTable, ']');
  if (mentions("PRE_") || mentions("PersonID") || mentions(bareTable)) return declareTbl_;
  for (const auto& column : tempColumns_)
    if (mentions(column)) return declareTbl_;
  return personTable_;
}

void THRSQLGen::Generate(const HRParseNodePtr& root, const THRDeclareList& declareList) {
  // All per-run state is reset here, so one generator can be reused. The statements always run in
  // this order: variable table, script body, then dropping the table.
  if (!fields_ || !tables_) throw Error("THRSQLGen: the item catalogue is not set");
  statements_.clear();
  tempColumns_.clear();
  historyTables_.clear();
  counter_ = 1;
  changesData_ = false;
  CreateDeclareTable(declareList);
  Walk(root);
  Emit("DROP TABLE " + declareTbl_);
}

void THRSQLGen::CreateDeclareTable(const THRDeclareList& declareList) {
  const std::string& v = declareTbl_;
  if (ascii::EqualsNoCase(loginName_, "SA")) Emit("EXEC sp_NoWantTraceMe");
  Emit("EXEC sp_CheckDropTable '" + v + "'");
  // Each declared variable becomes a column PRE_<name> next to PersonID.
  std::string create = "CREATE TABLE " + v + " (PersonID VARCHAR(10)";
  for (std::size_t i = 0; i < declareList.Count(); ++i)
    create += ",PRE_" + declareList.Names(i) + ColumnType(declareList.Items(i).DataType, true);
  Emit(create + ")");
  // The index comes before the rows: a person table keyed on PersonID (A01) hands its persons
  // over in key order, each lands at the index's end, and the embedded store spends about half
  // of what sorting them all afterwards costs (the result is the same either way).
  Emit("CREATE UNIQUE INDEX " + declareIndex_ + " ON " + v + " (PersonID)");
  Emit("INSERT INTO " + v + " (PersonID) SELECT PersonID FROM " + personTable_);
  std::string init;
  for (std::size_t i = 0; i < declareList.Count(); ++i) {
    const THRTokenType type = declareList.Items(i).DataType;
    // Date variables are skipped and stay NULL; all the others are set in one UPDATE, and the
    // trailing comma is removed below.
    if (type == ttDate) continue;
    init += "PRE_" + declareList.Names(i) + "=" + InitialValue(type) + ",";
  }
  if (!init.empty()) {
    init.pop_back();
    Emit("UPDATE " + v + " SET " + init);
  }
  const std::string cvr = CalcTable();
  // Drops a calculation table left in tempdb by an earlier run, so the first SELECT INTO can
  // create it.
  Emit("if exists (select * from Tempdb.dbo.sysobjects where id=object_id(N'tempdb.." + cvr +
       "')) " + " drop table " + cvr);
}

void THRSQLGen::Walk(const HRParseNodePtr& first) {
  auto handle = [this](THRParseNode& node) { Handle(node); };
  // Children first: operands get their SQL text before the operator node joins them.
  WalkChildrenFirst(first, handle);
}

namespace {

// Inside an Exec text: the first ancestor that is no "+" is the Exec.
bool InsideExec(const THRParseNode& node) {
  // Pieces of an Exec text are concatenated without " + " and strings stay unquoted, so together
  // they form the raw statement the Exec emits.
  HRParseNodePtr p = node.GetParent();
  while (p && p->GetKind() == ttAdd) p = p->GetParent();
  return p && p->GetKind() == ttExec;
}

std::string_view OperatorText(THRTokenType kind) {
  switch (kind) {
    case ttEQ:
      return "=";
    case ttNE:
      return "<>";
    case ttLT:
      return "<";
    case ttGT:
      return ">";
    case ttLE:
      return "<=";
    case ttGE:
      return ">=";
    case ttSub:
      return "-";
    case ttMul:
      return "*";
    case ttDiv:
      return "/";
    case ttIS:
      return "IS";
    case ttLike:
      return "LIKE";
    case ttAnd:
      return "AND";
    case ttOR:
      return "OR";
    default:
      // An empty result means the node keeps its text; "+" is handled apart because Exec needs it.
      return {};
  }
}

}  // namespace

void THRSQLGen::Handle(THRParseNode& node) {
  const HRParseNodePtr& left = node.GetChild(0);
  const HRParseNodePtr& right = node.GetChild(1);
  switch (node.GetKind()) {
    case ttMod:
      // The server refuses "%" on a float; this is the calculator's Mod.
      if ((left && left->GetDataType() == ttFloat) || (right && right->GetDataType() == ttFloat)) {
        const std::string a = "(" + TextOf(left) + ")";
        const std::string b = "(" + TextOf(right) + ")";
        node.SetText("(" + a + "-" + b + "*FLOOR(" + a + "/" + b + "))");
        break;
      }
      node.SetText(TextOf(left) + " % " + TextOf(right));
      break;
    case ttAdd:
      node.SetText(InsideExec(node) ? TextOf(left) + TextOf(right)
                                    : TextOf(left) + " + " + TextOf(right));
      break;
    case ttOpenRound:
      node.SetText("(" + TextOf(left) + ")");
      break;
    case ttNull:
      node.SetText(" NULL ");
      break;
    case ttNotNull:
      node.SetText(" NOT NULL ");
      break;
    case ttNot:
      node.SetText(" NOT " + TextOf(left));
      break;
    case ttTrue:
      node.SetText("1=1");
      break;
    case ttFalse:
      node.SetText("1=2");
      break;
    case ttID: {
      const HRParseNodePtr parent = node.GetParent();
      // The target of an assignment keeps its bare name; HandleAssign adds the PRE_ prefix and the
      // brackets itself.
      if (Is(parent.get(), ttAssign) && parent->GetChild(0).get() == &node) break;
      // A boolean variable reads as "PRE_x = 1", so it can stand as a condition.
      node.SetText("PRE_" + node.GetText() + (node.GetDataType() == ttBoolean ? " = 1" : ""));
      break;
    }
    case ttString: {
      std::string text = node.GetText();
      // A double-quoted literal is dequoted and then single-quoted for SQL, unless it is part of
      // an Exec text. Example: "abc" becomes 'abc'.
      if (!text.empty() && text.front() == '"') text = TQXStrUtils().DequotedStr(text, '"');
      node.SetText(InsideExec(node) ? text : TQXStrUtils().QuotedStr(text, '\''));
      break;
    }
    case ttFunc:
      HandleFunction(node);
      break;
    case ttAssign:
      HandleAssign(node);
      break;
    case ttExec:
      // Marking data as changed makes later assignments read through the variable table instead of
      // A01.
      changesData_ = true;
      Emit(TextOf(left));
      break;
    default:
      // The binary operators; numbers, dates and item references keep their text.
      if (const std::string_view op = OperatorText(node.GetKind()); !op.empty())
        node.SetText(TextOf(left) + " " + std::string(op) + " " + TextOf(right));
      break;
  }
}

std::string THRSQLGen::BranchCondition(const THRParseNode& node) const {
  std::string condition;
  const THRParseNode* current = &node;
  // The loop climbs the ancestors, and current is the last IF or CASE passed, or the node itself;
  // a branch is picked by whether current stands directly in its list. An IF gives its condition
  // in the THEN list and NotTrue of it otherwise. Outer conditions go in front, so IF a THEN IF b
  // THEN x gives "(a) And (b)".
  for (HRParseNodePtr p = node.GetParent(); p; p = p->GetParent()) {
    std::string piece;
    if (p->GetKind() == ttIF) {
      const std::string& c = TextOf(p->GetChild(0));
      piece = InList(p->GetChild(1), current) ? c : NotTrue(c);
    } else if (p->GetKind() == ttCase) {
      const HRParseNodePtr& selector = p->GetChild(0);
      auto whenValue = [&](const THRParseNode& when) {
        const std::string& value = TextOf(when.GetChild(0));
        // With a selector, a When value is compared to it, as in "PRE_k=1"; without one, the value
        // is itself the condition.
        return selector ? selector->GetText() + "=" + value : value;
      };
      if (!InList(p->GetChild(2), current)) {
        for (const THRParseNode* when = p->GetChild(1).get(); when;
             when = when->GetSibling().get()) {
          if (InList(when->GetChild(1), current)) {
            piece = whenValue(*when);
            break;
          }
        }
      } else {
        // The ELSE branch holds where no When is true, so NULL comparisons also fall into it.
        std::string any;
        for (const THRParseNode* when = p->GetChild(1).get(); when; when = when->GetSibling().get())
          any += (any.empty() ? "(" : " OR (") + whenValue(*when) + ")";
        piece = NotTrue(any);
      }
    } else {
      continue;
    }
    current = p.get();
    // A CASE part that lies in no branch, such as the selector or a When value, adds nothing.
    if (piece.empty()) continue;
    condition = condition.empty() ? piece : "(" + piece + ") And (" + condition + ")";
  }
  return condition;
}

std::string THRSQLGen::BranchPersons(const THRParseNode& exec) const {
  const std::string condition = BranchCondition(exec);
  if (condition.empty()) return "SELECT PersonID FROM " + declareTbl_;
  const std::string wrapped = WrapFieldRefs(condition);
  // A branch over items reads them through the same join as an assignment.
  if (!ItemReferences(condition).empty())
    return "SELECT " + declareTbl_ + ".PersonID" + JoinOf(condition) + " WHERE " + wrapped;
  return "SELECT PersonID FROM " + declareTbl_ + " WHERE " + wrapped;
}

void THRSQLGen::HandleAssign(THRParseNode& node) {
  const HRParseNodePtr& target = node.GetChild(0);
  const HRParseNodePtr& valueNode = node.GetChild(1);
  const std::string rawCondition = BranchCondition(node);
  // The join is built over the value and the branch condition together, so the sets of both are
  // joined.
  const std::string read = TextOf(valueNode) + " " + rawCondition;
  const std::string join =
      CreateScriptJoinSQL(*fields_, *tables_, AssignmentPersons(read), ItemReferences(read));
  std::string value = WrapFieldRefs(TextOf(valueNode));
  const std::string condition = WrapFieldRefs(rawCondition);
  const std::string cvr = CalcTable();
  const std::string& v = declareTbl_;

  if (target->GetKind() == ttField) {
    // An empty text clears a stored item.
    if (target->GetDataType() == ttString && value == "''") value = "NULL";
    changesData_ = true;
    const std::string set = FieldSetPart(target->GetText());
    const std::string item = FieldItemPart(target->GetText());
    // The value is first collected per person with B0001 into the calculation table. In the update
    // the calculation table then stands in for A01: ReplacePersonSet swaps it into the join
    // conditions of the target's set.
    Emit("Select A01.PersonID,A01.B0001,(" + value + ") AS CalcValue INTO " + cvr + " " + join +
         (condition.empty() ? "" : " WHERE " + condition));
    std::string where = ReplacePersonSet(BuildWhereJoinSQL({item}, *fields_, *tables_), cvr);
    // Example: for [A01.A0101] the WHERE join adds no set, so this gives "UPDATE A01 SET
    // A01.A0101=CalcValue FROM <cvr> WHERE 1=1 AND <cvr>.PersonID=A01.PersonID".
    if (ascii::EqualsNoCase(set, "A01")) where += " AND " + cvr + ".PersonID=" + set + ".PersonID";
    Emit("UPDATE " + set + " SET " + set + "." + item + "=CalcValue " + where);
    Emit("Drop Table " + cvr);
  } else {
    const bool search = target->GetKind() == ttSearchResult;
    // A search needs a condition, so a NULL value raises a type mismatch before anything is
    // emitted.
    if (search && Is(valueNode.get(), ttNull))
      RaiseHRError(node.GetLine(), HRErrorText(HRError::TypeMismatch), "查询条件");
    const bool boolean = search || target->GetDataType() == ttBoolean;
    // A boolean or search value becomes 1 or 0 through CASE; any other value is stored as it is.
    Emit((boolean ? "SELECT A01.PersonID, (CASE WHEN " + value + " THEN 1 ELSE 0 END) AS CalcValue "
                  : "SELECT A01.PersonID, (" + value + ") AS CalcValue ") +
         "INTO " + cvr + " " + join + (condition.empty() ? "" : " Where " + condition));
    if (search) {
      const std::string r = GetResultTableName();
      Emit("EXEC sp_CheckDropTable '" + r + "'");
      Emit("Select PersonID Into " + r + " From " + cvr + " Where CalcValue = 1");
    } else {
      // Only persons inside the branch have calculation rows, so everyone else keeps their
      // variable value.
      Emit("Update " + v + " Set [PRE_" + target->GetText() + "]=CalcValue From " + cvr +
           " Where " + cvr + ".PersonID=" + v + ".PersonID");
    }
    Emit("Drop Table " + cvr);
  }
  // Only an assignment without a parent node drops the temporary columns; one inside a branch
  // leaves them in place.
  if (!node.GetParent()) DropTempColumns();
}

void THRSQLGen::DropTempColumns() {
  if (tempColumns_.empty()) return;
  std::string columns;
  // All columns go in a single ALTER TABLE, and the counter restarts so the next names begin at 1.
  for (const auto& c : tempColumns_) columns += (columns.empty() ? "" : ",") + c;
  Emit("ALTER TABLE " + declareTbl_ + " DROP COLUMN " + columns);
  tempColumns_.clear();
  counter_ = 1;
}

void THRSQLGen::HandleFunction(THRParseNode& node) {
  std::vector<HRParseNodePtr> args;
  std::vector<std::string> texts;
  for (HRParseNodePtr arg = node.GetChild(0); arg; arg = arg->GetSibling()) {
    args.push_back(arg);
    texts.push_back(arg->GetText());
  }
  const std::string name = node.GetText();
  const THRFunctionItem* item = FunctionList().Find(name);
  // Translators from the function list come first; then the history, aggregate and batch groups,
  // matched without case. Any other function keeps its text.
  if (item && item->Translator) {
    node.SetText(item->Translate(texts));
  } else if (IsOneOf(name, {"Get", "GetEx", "Select", "SelectEx", "SelectCount", "Where"})) {
    HistoryFunction(node, args);
  } else if (IsAggregateName(name)) {
    AggregateFunction(node, args);
  } else if (IsOneOf(name, {"BatAddRecord", "BatCopyRecord", "EnsureTableData", "ChangePersonDB",
                            "CurrentPerson", "DataTableName"})) {
    BatchFunction(node, args);
  }
}

namespace {

// An argument that the statement text takes as a whole number: an integer literal only.
int IntegerArgument(const THRParseNode& call, const std::vector<HRParseNodePtr>& args,
                    std::size_t index) {
  // Only an integer literal passes. A variable, an expression or a missing argument raises, naming
  // the 1-based position; for example a missing third argument is reported as number 3.
  const std::string& text = index < args.size() ? args[index]->GetText() : std::string();
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (index >= args.size() || args[index]->GetKind() != ttInteger || ec != std::errc() ||
      ptr != end) {
    RaiseHRError(call.GetLine(), "函数 " + call.GetText() + " 的第 " + std::to_string(index + 1) +
                                     " 个参数必须是整数常量");
  }
  return value;
}

}  // namespace

void THRSQLGen::HistoryFunction(THRParseNode& node, const std::vector<HRParseNodePtr>& args) {
  const std::string name = node.GetText();
  const std::string& v = declareTbl_;
  const THRTokenType type = node.GetDataType();
  const bool isWhere = ascii::EqualsNoCase(name, "Where");
  // Literal arguments are read before anything is emitted, so that a fault adds nothing.
  int count = 0;
  int mode = 0;
  if (ascii::EqualsNoCase(name, "Get") || ascii::EqualsNoCase(name, "GetEx")) {
    count = IntegerArgument(node, args, 1);
    mode = IntegerArgument(node, args, 2);
  }
  const std::string column = TempColumn(name);
  // The call's text becomes the temporary column, and Where becomes "(col=1)" so it can stand as a
  // condition.
  node.SetText(isWhere ? "(" + column + "=1)" : column);
  Emit("ALTER TABLE " + v + " ADD " + column + " " + ColumnType(type, false));
  Emit("UPDATE " + v + " SET " + column + "=" + InitialValue(type));
  const std::string h = HistoryTable(column);
  Emit("EXEC sp_CheckDropTable '" + h + "'");

  if (isWhere) {
    const std::string condition = TextOf(args.at(0));
    // The set of the first reference in the condition decides the shape. A person set gives its
    // PersonIDs directly; any other set gives the persons whose unit code B0001 is among its
    // matching UnitIDs.
    const std::string x = FirstReferenceSet(condition, "A01");
    const TQXTable* table = tables_->FindByID(x);
    const std::string wrapped = WrapFieldRefs(condition);
    const std::string persons =
        table && table->IsPersonSet()
            ? "Select PersonID From " + x + " Where " + wrapped
            : "Select PersonID From A01 Where B0001 IN (Select UnitID From " + x + " Where " +
                  wrapped + ")";
    Emit("Update " + v + " Set " + column + "= CASE When PersonID in (" + persons +
         ") Then 1 Else 0 End");
  } else {
    const std::string& ref = TextOf(args.at(0));
    const std::string s = FieldSetPart(ref);
    const std::string i = FieldItemPart(ref);
    if (ascii::EqualsNoCase(name, "Get")) {
      // Mode 2 is passed as 2 and every other mode as 1; a count below 1 becomes 1. Example: a
      // count of 0 with mode 2 passes 2,1.
      Emit("EXEC sp_GetItemHistory '" + s + "'," + "'" + i + "'," + (mode == 2 ? "2" : "1") + "," +
           std::to_string(std::max(count, 1)) + "," + "'A01.PersonID IN (Select PersonID From " +
           v + ")'," + "'" + h + "','',0,0");
    } else {
      // The indexes pick the arguments; args.at raises std::out_of_range when the call has too
      // few.
      const HistoryArgs at = HistoryArgsOf(name);
      const TQXStrUtils str;
      const std::string condition =
          str.QuotedStr(WrapFieldRefs(TextOf(args.at(at.condition))), '\'');
      const std::string second = str.QuotedStr(
          at.secondCondition < 0 ? "" : WrapFieldRefs(TextOf(args.at(at.secondCondition))), '\'');
      std::string kind;
      if (ascii::EqualsNoCase(name, "SelectCount")) {
        kind = "Count";
      } else if (ascii::EqualsNoCase(name, "GetEx")) {
        kind = mode == 1 ? "FirstN" : "LastN";
      } else {
        // A quoted kind loses its quotes, and an unknown kind becomes First. Example: 'Sum' gives
        // Sum, and 'Median' gives First.
        kind = TextOf(args.at(at.kind));
        if (!kind.empty() && kind.front() == '\'')
          kind = kind.size() >= 2 ? kind.substr(1, kind.size() - 2) : std::string();
        if (!IsOneOf(kind, {"First", "Last", "Sum", "Avg", "Max", "Min", "Count"})) kind = "First";
      }
      const std::string n = ascii::EqualsNoCase(name, "GetEx") ? std::to_string(count) : "0";
      Emit("EXEC sp_SelectItemHistoryEx '" + s + "'," + "'" + i + "'," + "'" + kind + "'," + n +
           "," + "'" + s + ".PersonID IN (Select PersonID From " + v + ")'," + "'" + h + "'," +
           condition + ",'" + v + "'" + "," + second + ",0");
    }
    // The fetched item column of the history table is copied into the temporary column by
    // PersonID.
    Emit("UPDATE " + v + " SET " + column + " = " + i + " FROM " + v + " t1," + h +
         " t2 Where t1.PersonID=t2.PersonID");
  }
  Emit("EXEC sp_CheckDropTable '" + h + "'");
  // Persons who have no history row get the type's initial value instead of NULL.
  Emit("UPDATE " + v + " SET " + column + "=" + InitialValue(type) + " WHERE " + column +
       " IS NULL");
}

void THRSQLGen::AggregateFunction(THRParseNode& node, const std::vector<HRParseNodePtr>& args) {
  const std::string name = node.GetText();
  const std::string& v = declareTbl_;
  const THRTokenType type = node.GetDataType();
  const std::string column = TempColumn(name);
  node.SetText(column);
  Emit("ALTER TABLE " + v + " ADD " + column + " " + ColumnType(type, false));
  Emit("UPDATE " + v + " SET " + column + "=" + InitialValue(type));

  const std::string& argument = TextOf(args.at(0));
  const std::string x = FirstReferenceSet(argument, "A01");
  const bool curr = IsCurrAggregate(name);
  // Count counts rows of the set; the other aggregates apply their base function to the wrapped
  // argument. The set of the first reference in the argument decides the FROM and the WHERE shape.
  std::string q = ascii::EqualsNoCase(name, "Count")
                      ? "SELECT COUNT(*) FROM " + x
                      : "SELECT " + std::string(AggregateBaseName(name)) + "(" +
                            WrapFieldRefs(argument) + ")" + " FROM " + x;
  const std::string persons = "(SELECT PersonID FROM " + v + ")";
  const TQXTable* table = tables_->FindByID(x);
  if (ascii::EqualsNoCase(x, "A01")) {
    q += "," + v + " T2 WHERE A01.PersonID=T2.PersonID AND A01.PersonID IN " + persons;
  } else if (ascii::EqualsNoCase(x, "B01")) {
    q += " WHERE B01.UnitID IN (SELECT B0001 FROM A01 WHERE PersonID IN " + persons + ")";
  } else if (!table || !table->IsUnitSet()) {
    q += "," + v + " T2 WHERE " + x + ".PersonID=T2.PersonID AND " + x + ".PersonID IN " + persons;
    // The current-record aggregates keep only each person's row with the largest DispOrder; unit
    // sets do the same per unit below.
    if (curr)
      q += " AND DispOrder = (SELECT MAX(DispOrder) FROM " + x + " t2 WHERE " + x +
           ".PersonID=t2.PersonID)";
  } else {
    q += " WHERE " + x + ".UnitID IN (SELECT B0001 FROM A01 WHERE PersonID IN " + persons + ")";
    if (curr)
      q += " AND DispOrder = (SELECT MAX(DispOrder) FROM " + x + " t2 WHERE " + x +
           ".UnitID=t2.UnitID)";
  }
  // A non-empty second argument is added to the query as an extra condition.
  if (args.size() > 1 && !TextOf(args[1]).empty())
    q += " AND (" + WrapFieldRefs(TextOf(args[1])) + ")";
  Emit("UPDATE " + v + " SET " + column + "=(" + q + ")");
  Emit("UPDATE " + v + " SET " + column + "=" + InitialValue(type) + " WHERE " + column +
       " IS NULL");
}

void THRSQLGen::BatchFunction(THRParseNode& node, const std::vector<HRParseNodePtr>& args) {
  const std::string name = node.GetText();
  changesData_ = changesData_ || !IsOneOf(name, {"CurrentPerson", "DataTableName"});
  // CurrentPerson and DataTableName change no data and may sit anywhere under an Exec.
  // CurrentPerson becomes the SELECT of that Exec's branch persons, and DataTableName becomes
  // empty text.
  if (IsOneOf(name, {"CurrentPerson", "DataTableName"})) {
    HRParseNodePtr exec = node.GetParent();
    while (exec && exec->GetKind() != ttExec) exec = exec->GetParent();
    if (!exec) RaiseHRError(node.GetLine(), HRErrorMessage(HRError::ExecOnly, {name}));
    node.SetText(ascii::EqualsNoCase(name, "CurrentPerson") ? BranchPersons(*exec) : "");
    return;
  }
  const HRParseNodePtr parent = node.GetParent();
  // The record functions must be the Exec's direct child, since their text is the whole statement.
  if (!Is(parent.get(), ttExec))
    RaiseHRError(node.GetLine(), HRErrorMessage(HRError::ExecCallSyntax, {name, name}));
  const std::string persons = BranchPersons(*parent);
  const std::string& raw = TextOf(args.at(0));
  const std::size_t first = raw.find_first_not_of(' ');
  // Only spaces are trimmed from the first argument before it goes into the statement.
  const std::string a =
      first == std::string::npos ? "" : raw.substr(first, raw.find_last_not_of(' ') - first + 1);
  if (ascii::EqualsNoCase(name, "ChangePersonDB")) {
    node.SetText("Update A01 Set PClassID=" + a + " Where PersonID IN (" + persons + ")");
    return;
  }
  // The kind passed to the procedure is 1 for BatAddRecord, 2 for BatCopyRecord and 3 for
  // EnsureTableData.
  const char* kind = ascii::EqualsNoCase(name, "BatAddRecord")    ? "1"
                     : ascii::EqualsNoCase(name, "BatCopyRecord") ? "2"
                                                                  : "3";
  node.SetText("EXEC sp_QXBatProcessRecord " + a + "," + TQXStrUtils().QuotedStr(persons, '\'') +
               "," + kind);
}

}  // namespace tolvaren
