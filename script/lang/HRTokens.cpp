/*
 * Maps each token kind to the spelled name of its enumerator through a table indexed by ordinal. A
 * kind below zero or at or past kHRTokenTypeCount reads as "tt?" instead of indexing out of the
 * table.
 */
#include "script/lang/HRTokens.h"

namespace tolvaren {

namespace {

// Entry n names ordinal n, so the order here must follow the enum exactly; a new kind needs its
// name at the same position.
constexpr std::array<std::string_view, kHRTokenTypeCount> kNames = {
    "ttEOF",     "ttID",        "ttString",   "ttInteger",   "ttFloat",      "ttDate",
    "ttBoolean", "ttSemiColon", "ttComma",    "ttOpenRound", "ttCloseRound", "ttAssign",
    "ttEQ",      "ttNE",        "ttLT",       "ttGT",        "ttLE",         "ttGE",
    "ttAdd",     "ttSub",       "ttMul",      "ttDiv",       "ttMod",        "ttField",
    "ttFunc",    "ttNotNull",   "ttIS",       "ttNull",      "ttLike",       "ttAnd",
    "ttOR",      "ttNot",       "ttDeclare",  "ttIF",        "ttThen",       "ttElse",
    "ttEndIf",   "ttCase",      "ttWhen",     "ttEndCase",   "ttTrue",       "ttFalse",
    "tttString", "tttDate",     "tttBoolean", "tttInteger",  "tttFloat",     "ttSearchResult",
    "ttExec",    "ttIgnore"};

}  // namespace

std::string_view TokenTypeName(THRTokenType kind) {
  if (kind < 0 || kind >= kHRTokenTypeCount) return "tt?";
  return kNames[kind];
}

}  // namespace tolvaren
