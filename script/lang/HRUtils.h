#pragma once

#include <string>
#include <string_view>

#include "script/lang/HRTokens.h"

// Small functions shared by the stages of the script engine.
namespace tolvaren {

// A non-empty ASCII identifier: a letter or "_", then letters, digits or "_".
bool IsIdentifier(std::string_view s);

// The data type of an arithmetic result: Date before Float before Integer.
THRTokenType NumericResultType(THRTokenType a, THRTokenType b);

std::string_view BoolToText(bool b);
// Only "T" (any case) reads as true.
bool TextToBool(std::string_view s);

// Parts of an item reference "[Set.Item]" (brackets optional): the set before the first ".",
// the item after it, and the reference without its brackets. A reference without "." has an
// empty set part and is all item part.
std::string FieldSetPart(std::string_view ref);
std::string FieldItemPart(std::string_view ref);
std::string FieldRefText(std::string_view ref);

// One of the ten aggregate names, without case.
bool IsAggregateName(std::string_view name);
// Longer than four characters and ending in "Curr", without case.
bool IsCurrAggregate(std::string_view name);
// "Sum", "Avg", "Max", "Min" or "Count" for that word with or without "Curr"; any other name
// raises THRException "Invalid Function " + name.
std::string_view AggregateBaseName(std::string_view name);

}  // namespace tolvaren
