#pragma once

#include <string>
#include <string_view>

namespace tolvaren {

class THRFunctionList;

// Adds every function of the script language to list, with its parameter types, result type
// and, where the SQL is a plain rewrite of the arguments, its translator.
void RegisterFunctions(THRFunctionList& list);

// The date unit of DateAdd, DateDiff and DatePart as the first argument's SQL text gives it:
// a text longer than two code page 936 bytes loses its first and last characters (the quotes
// of a literal) and surrounding blanks.
std::string DateUnitText(std::string_view arg);

}  // namespace tolvaren
