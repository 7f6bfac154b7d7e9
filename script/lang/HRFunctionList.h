#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/lang/HRTokens.h"

namespace tolvaren {

// Turns the SQL texts of a call's arguments, in order, into the SQL text of the call.
using THRTranslator = std::function<std::string(const std::vector<std::string>& args)>;

// One function of the script language.
struct THRFunctionItem {
  // An identifier; scripts may write Description in its place.
  std::string Name;
  std::string Description;
  int ParamCount = 0;
  // Per parameter: a data type, ttField (an item reference) or ttIgnore (any type).
  std::vector<THRTokenType> ParamTypes;
  THRTokenType ResultType = tttString;
  // When 0 or more, the result has the type of that argument (counted from 0).
  int ResultFromParam = -1;
  // Empty for the functions whose SQL the generator writes itself.
  THRTranslator Translator;

  bool HasResultParam() const { return ResultFromParam >= 0; }
  // The SQL text of a call with these argument texts. A count other than ParamCount raises
  // THRException (line -1); a row without translator raises Error.
  std::string Translate(const std::vector<std::string>& args) const;
};

// The function catalogue: items kept in order of their names without case.
class THRFunctionList {
 public:
  THRFunctionList() = default;
  THRFunctionList(const THRFunctionList&) = delete;
  THRFunctionList& operator=(const THRFunctionList&) = delete;

  // The item of that name (without case), made when absent; then name and count are set, the
  // parameter list takes ParamCount entries and the result type becomes tttString. A name that
  // is no identifier raises THRException 65084 at line -1.
  THRFunctionItem& AddOrFind(std::string_view name, int paramCount);
  // AddOrFind, then the result type.
  THRFunctionItem& Add(std::string_view name, int paramCount, THRTokenType resultType);

  // The index of the item named word (without case), else of the first item in list order
  // whose Description is word exactly; -1 when none.
  int IndexOfFunction(std::string_view word) const;
  // The item of IndexOfFunction; null when none.
  const THRFunctionItem* Find(std::string_view word) const;

  std::size_t Count() const { return items_.size(); }
  const THRFunctionItem& Items(std::size_t index) const { return *items_.at(index); }
  void Clear() { items_.clear(); }

 private:
  // Index of the item named name, or where it would go, and whether it is there.
  std::pair<std::size_t, bool> Locate(std::string_view name) const;

  std::vector<std::unique_ptr<THRFunctionItem>> items_;
};

// The module's catalogue, filled once by RegisterFunctions on first use and never changed.
const THRFunctionList& FunctionList();

}  // namespace tolvaren
