/*
 * Turns the stored text of a search dialog into SQL. LoadConditionText reads the rows and
 * FilterExpr. SequentialConditionToSQL then joins the rows by their own connectives, or
 * ConditionExprToSQL combines them by row number; both build each row through RowPredicate, and
 * date items through DateConditionToSQL. ConditionTextToWhere picks the mode from SearchType, and
 * ConditionTextToPersonSQL wraps the result in a statement that joins the sets of the items used.
 * Values enter the SQL only as quoted literals, checked numbers or known operators; anything else
 * raises ConditionError before any SQL is returned.
 */
#include "roster/sql/SearchCond.h"

#include <chrono>
#include <ctime>
#include <set>

#include "foundation/catalogue/SearchValue.h"
#include "foundation/catalogue/VoFields.h"
#include "foundation/join/CreateJoinSQL.h"
#include "foundation/seams/SysInfo.h"
#include "foundation/texts/MarkerText.h"
#include "foundation/texts/StringVar.h"
#include "foundation/utils/Function.h"
#include "platform/text/Ascii.h"
#include "platform/text/Utf.h"
#include "roster/sql/ConditionError.h"
#include "roster/sql/SqlText.h"
#include "roster/sql/UnitSets.h"

namespace tolvaren {

namespace {

// More rows than any search dialog writes; a larger count is a damaged text, not a condition.
constexpr std::int64_t kMaxRows = 10000;
// The same cap for sort order texts, checked by SortRowCount. GetConditionFieldIDs uses kMaxRows
// as a loop bound instead of as an error.
constexpr std::int64_t kMaxSortRows = 10000;

// This is spliced into the SQL text as it is. Age, current-year and current-month forms therefore
// use the server's current date, while 数字开始日期 and 数字截止日期 use StartDate and EndDate from the
// session clock.
constexpr const char* kNow = "GetDate()";

// The comparison of a row, trimmed and lower-cased; ConditionError unless it is one of the set
// the search dialogs write.
std::string CheckedCompare(std::string_view compare) {
  // Trimming and lower-casing lets " like " and "LIKE" pass. RowPredicate still writes the stored
  // Compare, which is why " like " gives doubled blanks in its SQL.
  const std::string c = ascii::Lower(TrimBlanks(compare));
  static const std::set<std::string> known = {"=", ">", "<", ">=", "<=", "<>", "like"};
  if (!known.contains(c))
    throw ConditionError("查询条件中的比较符“" + std::string(compare) + "”无法识别");
  return c;
}

// Gives the local calendar date of the session's clock (CurrentSysInfo), not the server's.
// localtime_r fills a caller-owned tm instead of a shared static buffer.
DateTime Today() {
  const std::time_t now = std::chrono::system_clock::to_time_t(CurrentSysInfo().Now());
  std::tm local{};
  localtime_r(&now, &local);
  return MakeDateTime(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday));
}

// Wraps a column in an SQL function call: Field("A0111", "Year") gives "Year(A0111)".
std::string Field(const std::string& column, const char* fn) {
  return std::string(fn) + "(" + column + ")";
}

}  // namespace

// Delegates with today's date, so StartDate and EndDate start equal until a caller sets them.
TSearchCond::TSearchCond(const TvoFields& fields) : TSearchCond(fields, Today()) {}

TSearchCond::TSearchCond(const TvoFields& fields, DateTime today)
    : Fields(fields), EndDate(today), StartDate(today) {}

// Only the first offending parameter is named. An empty result means the text can be read back as
// stored.
std::string CheckStoredText(std::string_view text, std::string_view what) {
  const auto names = marker::UnstorableNames(text);
  if (names.empty()) return {};
  return std::string(what) + "中参数 " + names.front() + " 的值含有 <~ 或 ~>，无法使用";
}

// A negative count is returned as it is, and readers read no rows for it; only the upper bound
// raises.
std::int64_t SortRowCount(const TvoStringVar& text) {
  const std::int64_t count = text.GetInt64("CondRowCount", 0);
  if (count > kMaxSortRows)
    throw ConditionError("排序条件的行数 " + std::to_string(count) + " 不正确");
  return count;
}

void TSearchCond::LoadConditionText(std::string_view text) {
  // The checks run before Rows is cleared, so a refused text leaves the previous rows and
  // FilterExpr in place.
  if (const std::string problem = CheckStoredText(text, "查询条件"); !problem.empty())
    throw ConditionError(problem);
  const TvoStringVar var(text);
  const std::int64_t count = var.GetInt64("CondRowCount", 0);
  if (count < 0 || count > kMaxRows)
    throw ConditionError("查询条件的行数 " + std::to_string(count) + " 不正确");
  Rows.clear();
  for (std::int64_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    TFilterRow row;
    row.Compare = var.GetStr("Compare" + n, "");
    row.Value = var.GetStr("Value" + n, "");
    const std::int64_t flag = var.GetInt64("Flag" + n, 0);
    // A flag outside int range becomes 0, which DateConditionToSQL treats as a plain date form
    // rather than an age.
    row.Flag = flag < INT32_MIN || flag > INT32_MAX ? 0 : static_cast<int>(flag);
    row.Field = var.GetStr("Field" + n, "");
    // A missing connective reads "and".
    row.Relative = var.GetStr("Relative" + n, "and");
    Rows.push_back(std::move(row));
  }
  FilterExpr = var.GetStr("FilterExpr", "");
}

// Builds one row's predicate without brackets. It is empty for an item not in the catalogue, and
// CheckedCompare, SearchValueProblem or DateConditionToSQL may throw ConditionError. namesToCodes
// is true only from ConditionRowToSQL, so code names are looked up in expression mode alone.
std::string TSearchCond::RowPredicate(const TFilterRow& row, bool namesToCodes) const {
  const TvoField* field = Fields.FindByID(row.Field);
  if (!field) return {};
  const std::string x = SqlName(field->ItemID);
  const std::string c = CheckedCompare(row.Compare);
  const std::string& v = row.Value;
  const std::string type = ascii::Upper(field->ItemType);

  // An empty value never reaches a literal: each operator has a fixed form. One with no sensible
  // meaning, such as "<", becomes "1=2", which matches no row. Numbers and dates take these forms
  // as well, before their own checks.
  if (v.empty()) {
    if (c == "<>") return x + " is not null AND " + x + " <> ''";
    if (c == "=" || c == "like" || c == "<=") return x + " is null OR " + x + " = ''";
    if (c == ">=") return x + " is null OR " + x + " >= ''";
    if (c == ">") return x + " > ''";
    return "1=2";
  }
  // Date items pass the raw Compare; DateConditionToSQL checks and normalises it itself.
  if (type == "D") return DateConditionToSQL(*field, row.Compare, v, row.Flag);

  // The operator as the dialog stored it, blanks included: it is known to be one of the set.
  const std::string& op = row.Compare;
  std::string predicate;
  if (type == "N") {
    if (const std::string problem = SearchValueProblem(*field, v, row.Flag); !problem.empty())
      throw ConditionError(problem);
    // Once SearchValueProblem finds nothing, the number goes in trimmed but otherwise as written:
    // " 1.5e3 " with "=" gives "A0105 = 1.5e3".
    predicate = x + " " + op + " " + std::string(TrimBlanks(v));
  } else {
    std::string column = x;
    // A code item with a double-byte value is taken as a code name, so the column is replaced by
    // the server function that maps code to name. "女" on A0107 gives
    // "dbo.QX_CodeItemIDToName('AX',A0107) = '女'".
    if (namesToCodes && type == "C" && FunManger().Str.HasDoubleByte(v))
      column = "dbo.QX_CodeItemIDToName(" + SqlQuote(field->CodeID) + "," + x + ")";
    // Only an exact "like" is wrapped in % to match anywhere, so "三" becomes '%三%'. " like " fails
    // that test, so its value, such as "王%", keeps the user's own wildcards unwrapped.
    predicate = op == "like" ? column + " " + op + " " + SqlQuote("%" + v + "%")
                             : column + " " + op + " " + SqlQuote(v);
  }
  // For <>, < and <=, rows with no value are also selected: "<" with 100 gives "A0105 < 100 OR
  // A0105 is null".
  if (c == "<>" || c == "<" || c == "<=") predicate += " OR " + x + " is null";
  return predicate;
}

std::string TSearchCond::ConditionRowToSQL(int rowNo) const {
  // rowNo counts from 1; a number out of range gives an empty text.
  if (rowNo < 1 || rowNo > static_cast<int>(Rows.size())) return {};
  const TFilterRow& row = Rows[rowNo - 1];
  if (!Fields.FindByID(row.Field)) return {};
  return "(" + RowPredicate(row, true) + ")";
}

std::string TSearchCond::DateConditionToSQL(const TvoField& field, std::string_view compare,
                                            std::string_view value, int flag) const {
  // An item of another type returns empty before any check runs.
  if (ascii::Upper(field.ItemType) != "D") return {};
  std::string c = CheckedCompare(compare);
  // like on a date means equality: "2002" with like gives Year(A0111)=2002.
  if (c == "like") c = "=";
  const std::string x = SqlName(field.ItemID);
  const std::string v(value);
  const std::string n = kNow;
  if (const std::string problem = SearchValueProblem(field, v, flag); !problem.empty())
    throw ConditionError(problem);
  // What the check above lets through and the forms below do not read.
  auto unreadable = [&] {
    return ConditionError("查询条件中日期指标 " + field.ItemName + " 的值“" + v + "”无法识别");
  };

  std::string p;
  // Flags 8, 9 and 10 compare an age in years. Flag 8 is the difference of calendar years, 9 that
  // plus one, and 10 full years counted in months. With the server at 2002-10 and a date in
  // 1980-11, flag 10 gives (24024+10-11-23760)/12.0 = 263/12.0, floored to 21.
  if (flag == 8 || flag == 9 || flag == 10) {
    // IsDigits keeps the value a plain number, since it is spliced in unquoted.
    if (!IsDigits(v)) throw unreadable();
    if (flag == 8) {
      p = "(Year(" + n + ")-Year(" + x + ")" + c + v + ")";
    } else if (flag == 9) {
      p = "(Year(" + n + ")-Year(" + x + ")+1" + c + v + ")";
    } else {
      p = "(FLOOR((Year(" + n + ")*12+Month(" + n + ")-Month(" + x + ") - Year(" + x +
          ")*12)/12.0)" + c + v + ")";
    }
  } else if (v == "当年") {
    p = "(" + Field(x, "Year") + c + "Year(" + n + "))";
  } else if (v == "当月") {
    p = "(" + Field(x, "Year") + c + "Year(" + n + ") and " + Field(x, "month") + c + "month(" + n +
        "))";
  } else if (v == "数字开始日期") {
    p = x + c + "'" + DateToStr(StartDate) + "'";
  } else if (v == "数字截止日期") {
    p = x + c + "'" + DateToStr(EndDate) + "'";
  } else if (v.size() == 4 && IsDigits(v)) {
    p = "(" + Field(x, "Year") + c + v + ")";
  } else if (v.size() == 7 && v[4] == '-') {
    const std::string y = v.substr(0, 4);
    const std::string m = v.substr(5, 2);
    const std::string year = Field(x, "Year");
    const std::string month = Field(x, "Month");
    if (IsDigits(y) && DigitsBelow(m, 13)) {
      if (c == "=") {
        p = "(" + year + "=" + y + " and " + month + "=" + m + ")";
      } else if (c == "<>") {
        p = "((" + year + "=" + y + " and " + month + "<>" + m + ") or (" + year + "<>" + y +
            ") or " + x + " is null)";
      } else {
        // For ordering operators the month decides within the same year, and the strict form of
        // the operator (its first character, ">=" giving ">") decides other years. "2002-10" with
        // ">=" gives year 2002 with month >= 10, or year > 2002.
        const std::string strict = c.substr(0, 1);
        p = "((" + year + "=" + y + " and " + month + c + m + ") or (" + year + strict + y + "))";
      }
    } else if (y == "????" && DigitsBelow(m, 13)) {
      p = "(" + month + c + m + ")";
    } else {
      throw unreadable();
    }
  } else if (v.size() == 10 && v[4] == '-' && v[7] == '-') {
    const std::string y = v.substr(0, 4);
    const std::string m = v.substr(5, 2);
    const std::string d = v.substr(8, 2);
    const std::string month = Field(x, "Month");
    const std::string day = Field(x, "Day");
    if (y == "????" && m == "??" && DigitsBelow(d, 32)) {
      p = "(" + day + c + d + ")";
    } else if (y == "????" && DigitsBelow(m, 13) && DigitsBelow(d, 32)) {
      if (c == "=") {
        p = "(" + month + "=" + m + " and " + day + "=" + d + ")";
      } else if (c == "<>") {
        p = "((" + month + "=" + m + " and " + day + "<>" + d + ") or " + month + "<>" + m +
            " or " + x + " is null)";
      } else {
        const std::string strict = c.substr(0, 1);
        p = "((" + month + "=" + m + " and " + day + c + d + ") or " + month + strict + m + ")";
      }
    } else if (IsDigits(y) && DigitsBelow(m, 13) && DigitsBelow(d, 32)) {
      // The parts passed digit checks and the dashes sit at fixed places, so v holds no quote and
      // can go between quotes as it is.
      p = "(" + x + c + "'" + v + "')";
    } else {
      throw unreadable();
    }
  } else {
    throw unreadable();
  }
  // The same null rule as in RowPredicate: <>, < and <= also match rows without a date.
  if (c == "<>" || c == "<" || c == "<=") p += " or (" + x + " is null)";
  return "(" + p + ")";
}

// Works on decoded code points, so the separators 或 and 且 are matched whole. Only ASCII brackets
// split words; a full-width bracket stays part of its word.
std::string TSearchCond::ConditionExprToSQL() const {
  const std::u32string expr = utf::Decode(FilterExpr);
  std::vector<std::string> tokens;
  std::u32string word;
  auto flush = [&] {
    // Blanks around words are trimmed and empty words dropped, so " 2 或 3 " gives the tokens 2, 或,
    // 3.
    std::string token(TrimBlanks(utf::Encode(word)));
    if (!token.empty()) tokens.push_back(std::move(token));
    word.clear();
  };
  for (char32_t ch : expr) {
    if (ch == U'(' || ch == U')' || ch == U'或' || ch == U'且') {
      flush();
      std::string separator;
      utf::AppendChar(separator, ch);
      tokens.push_back(std::move(separator));
    } else {
      word += ch;
    }
  }
  flush();

  std::string sql = "(";
  bool anyRow = false;
  // Each digit token inserts its row's bracketed predicate, or nothing when the row is out of
  // range. Other words are dropped while the connectives around them stay, as " 2 或 x 或 7 或 3 "
  // shows with its run of ors.
  for (const auto& token : tokens) {
    if (IsDigits(token)) {
      // At most nine digits always fit std::stoi; longer numbers are skipped like unknown words.
      if (token.size() > 9) continue;
      const int rowNo = std::stoi(token);
      if (rowNo >= 1 && rowNo <= static_cast<int>(Rows.size())) {
        sql += " " + ConditionRowToSQL(rowNo) + " ";
        anyRow = true;
      }
    } else if (token == "或") {
      sql += " or ";
    } else if (token == "且") {
      sql += " and ";
    } else if (token == "(" || token == ")") {
      sql += token;
    }
  }
  // Without a row the brackets would select nobody or fail on the server; say so instead.
  if (!anyRow) throw ConditionError("查询条件表达式“" + FilterExpr + "”中没有可用的条件行");
  return sql + ")";
}

std::string TSearchCond::SequentialConditionToSQL() const {
  if (Rows.empty()) return {};
  std::string sql = "(";
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    const TFilterRow& row = Rows[i];
    std::string text;
    // A row whose item is missing writes only a blank, but the next row still writes its
    // connective, which gives "(  and (A0101 = 'a') )".
    if (!Fields.FindByID(row.Field)) {
      text = " ";
    } else {
      // The first row's connective is never read or checked.
      if (i == 0) {
        text = " ";
      } else {
        // Only and and or may join rows, ignoring case and blanks, so " OR " becomes "or".
        const std::string relative = ascii::Lower(TrimBlanks(row.Relative));
        if (relative != "and" && relative != "or")
          throw ConditionError("查询条件中的连接词“" + row.Relative + "”无法识别");
        text = relative + " ";
      }
      text += "(" + RowPredicate(row, false) + ") ";
    }
    sql += text + " ";
  }
  // Drops the last trailing blank; Rows is non-empty here, so sql is too.
  sql.pop_back();
  return sql + ")";
}

std::string ConditionTextToWhere(std::string_view text, const TvoFields& fields) {
  if (TrimBlanks(text).empty()) return {};
  TSearchCond cond(fields);
  const TvoStringVar var(text);
  // LoadConditionText does not read SearchType, so it is set here. 0 is sequential mode and any
  // other value is expression mode.
  cond.SearchType = static_cast<int>(var.GetInt64("SearchType", 0));
  cond.LoadConditionText(text);
  if (cond.SearchType == 0) return cond.SequentialConditionToSQL();
  // An expression-mode text with neither rows nor expression holds no condition at all.
  if (cond.Rows.empty() && TrimBlanks(cond.FilterExpr).empty()) return {};
  return cond.ConditionExprToSQL();
}

std::string ConditionTextToPersonSQL(std::string_view text, const TvoFields& fields, bool idOnly,
                                     bool searchHistory) {
  // This also validates the text, so a faulty condition throws before the joins are built.
  const std::string where = ConditionTextToWhere(text, fields);
  std::vector<std::string> codes;
  // Only the items the rows name are copied into used, so the joins cover just their sets. Codes
  // missing from the catalogue are skipped here.
  GetConditionFieldIDs(text, codes, true);
  TvoFields used;
  for (const auto& code : codes)
    if (const TvoField* field = fields.FindByID(code)) used.AddNew()->Assign(*field);
  const std::string from = CreateJoinSQL(used, UnitSetIDs(), !searchHistory, fields);
  return std::string(idOnly ? "select A01.PersonID " : "select A01.* ") + from +
         (where.empty() ? " where 1=1" : " where " + where);
}

void CheckConditionItemsOfSet(std::string_view text, const TvoFields& fields,
                              std::string_view setID) {
  TSearchCond cond(fields);
  // Loading first raises the errors of LoadConditionText for a damaged text.
  cond.LoadConditionText(text);
  for (std::size_t i = 0; i < cond.Rows.size(); ++i) {
    const std::string row = "查询条件第 " + std::to_string(i + 1) + " 行";
    const std::string code(TrimBlanks(cond.Rows[i].Field));
    if (code.empty()) throw ConditionError(row + "没有指标");
    const TvoField* field = fields.FindByID(code);
    if (!field) throw ConditionError(row + "的指标 " + code + " 不在指标库中");
    // Set codes are compared without regard to case, and row numbers in the messages count from 1.
    if (!ascii::EqualsNoCase(field->SetID, setID))
      throw ConditionError(row + "的指标“" + field->ItemName + "”（" + field->ItemID +
                           "）不属于单元格指标所在的指标集 " + std::string(setID));
  }
}

// Unlike LoadConditionText, this never throws on a bad count: a negative count reads no rows and a
// large one stops at kMaxRows. Codes are pushed untrimmed, though blank ones are skipped.
void GetConditionFieldIDs(std::string_view text, std::vector<std::string>& list, bool clear) {
  if (clear) list.clear();
  const TvoStringVar var(text);
  const std::int64_t count = var.GetInt64("CondRowCount", 0);
  for (std::int64_t i = 0; i < count && i < kMaxRows; ++i) {
    const std::string field = var.GetStr("Field" + std::to_string(i), "");
    if (!TrimBlanks(field).empty()) list.push_back(field);
  }
  FunManger().Str.SortUnique(list);
}

}  // namespace tolvaren
