#pragma once

#include <string>

#include "script/lang/HRParseNode.h"

namespace tolvaren {

// A parse tree in one line, for tests and diagnostics. A node is its kind without "tt", then
// {text} when it has text, :DataType when that is set and differs from the kind, then its
// children in brackets, "-" for a missing child before a present one. A list of more than one
// node is written [a; b; c].
//   x := a - 1   ->  Assign(ID{x} Sub(ID{a} Integer{1}))
std::string ParseTreeText(const HRParseNodePtr& first);

}  // namespace tolvaren
