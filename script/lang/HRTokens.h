#pragma once

#include <array>
#include <string_view>

namespace tolvaren {

// Token kinds of the script language. They also serve as data types of expressions
// (ttString .. ttBoolean), declared types (tttString .. tttFloat) and parameter kinds of the
// function catalogue (ttField, ttIgnore). The ordinals are part of the vocabulary of every
// stage and never change.
enum THRTokenType : int {
  ttEOF = 0,
  ttID,
  ttString,
  ttInteger,
  ttFloat,
  ttDate,
  ttBoolean,
  ttSemiColon,  // reserved: the language has no statement separator
  ttComma,
  ttOpenRound,
  ttCloseRound,
  ttAssign,
  ttEQ,
  ttNE,
  ttLT,
  ttGT,
  ttLE,
  ttGE,
  ttAdd,
  ttSub,
  ttMul,
  ttDiv,
  ttMod,
  ttField,
  ttFunc,
  ttNotNull,
  ttIS,
  ttNull,
  ttLike,
  ttAnd,
  ttOR,
  ttNot,
  ttDeclare,
  ttIF,
  ttThen,
  ttElse,
  ttEndIf,
  ttCase,
  ttWhen,
  ttEndCase,
  ttTrue,
  ttFalse,
  tttString,
  tttDate,
  tttBoolean,
  tttInteger,
  tttFloat,
  ttSearchResult,
  ttExec,
  ttIgnore,
};

constexpr int kHRTokenTypeCount = ttIgnore + 1;

// The keyword kinds run from ttIS to ttExec; both tables are indexed by kind - ttIS.
constexpr THRTokenType kFirstKeyword = ttIS;
constexpr THRTokenType kLastKeyword = ttExec;
constexpr int kKeywordCount = kLastKeyword - kFirstKeyword + 1;

inline constexpr std::array<std::string_view, kKeywordCount> kEnglishKeywords = {
    "IS",     "Null", "Like",    "And",     "OR",    "Not",      "Declare", "IF",
    "Then",   "Else", "Endif",   "Case",    "When",  "EndCase",  "True",    "False",
    "String", "Date", "Boolean", "Integer", "Float", "查询条件", "Exec"};

inline constexpr std::array<std::string_view, kKeywordCount> kChineseKeywords = {
    "是",     "空值", "包含", "并且", "或者", "非",       "变量", "如果",
    "那么",   "否则", "结束", "判断", "符合", "判断结束", "真",   "假",
    "字符串", "日期", "布尔", "整数", "数字", "查询条件", "执行"};

inline constexpr bool IsKeywordKind(THRTokenType kind) {
  return kind >= kFirstKeyword && kind <= kLastKeyword;
}

// The English keyword of a keyword kind, empty for other kinds.
inline constexpr std::string_view EnglishKeyword(THRTokenType kind) {
  return IsKeywordKind(kind) ? kEnglishKeywords[kind - kFirstKeyword] : std::string_view();
}

// Aggregates over an item of a history set; the "Curr" form works on the current record.
inline constexpr std::array<std::string_view, 10> kAggregateNames = {
    "SUM", "SUMCurr", "Avg", "AvgCurr", "Min", "MinCurr", "Max", "MaxCurr", "Count", "CountCurr"};

inline constexpr std::string_view kTrueText = "T";
inline constexpr std::string_view kFalseText = "F";

// The enumerator's name ("ttEOF", "tttString"), for diagnostics and printed trees.
std::string_view TokenTypeName(THRTokenType kind);

}  // namespace tolvaren
