/*
 * Keeps the script language's function catalogue as a vector of owned items sorted by name without
 * ASCII case, so lookup and insertion share one binary search in Locate. AddOrFind and Add place
 * or reuse an item and reset its shape, while IndexOfFunction and Find look a word up by name and
 * then fall back to a linear scan of Description. FunctionList builds one catalogue on its first
 * call through RegisterFunctions and hands out only a const reference to it.
 */
#include "script/lang/HRFunctionList.h"

#include "platform/Error.h"
#include "platform/text/Ascii.h"
#include "script/lang/HRException.h"
#include "script/lang/HRFuncDefine.h"
#include "script/lang/HRUtils.h"

namespace tolvaren {

std::string THRFunctionItem::Translate(const std::vector<std::string>& args) const {
  if (!Translator) throw Error("No SQL translator for function " + Name);
  // The count is checked before the translator runs, so a translator always receives exactly
  // ParamCount texts and may take them by position.
  if (static_cast<int>(args.size()) != ParamCount) {
    RaiseHRError(-1, HRErrorMessage(HRError::ParamCount, {Name, std::to_string(ParamCount)}));
  }
  return Translator(args);
}

std::pair<std::size_t, bool> THRFunctionList::Locate(std::string_view name) const {
  std::size_t low = 0;
  std::size_t high = items_.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const int order = ascii::CompareNoCase(items_[mid]->Name, name);
    if (order == 0) return {mid, true};
    if (order < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  // low is the place that keeps the order: with items Abs and Len and the name Day, mid 1 compares
  // Len (greater, high becomes 1), then mid 0 compares Abs (less, low becomes 1), so the answer is
  // {1, false}.
  return {low, false};
}

THRFunctionItem& THRFunctionList::AddOrFind(std::string_view name, int paramCount) {
  if (!IsIdentifier(name)) {
    RaiseHRError(-1, HRErrorMessage(HRError::FunctionNameInvalid, {name}));
  }
  if (paramCount < 0) throw Error("Invalid parameter count for function " + std::string(name));
  const auto [index, found] = Locate(name);
  if (!found) {
    // Items are held through unique_ptr, so inserting shifts only the pointers; references handed
    // out earlier keep pointing at their items, though their indices move.
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index),
                  std::make_unique<THRFunctionItem>());
  }
  THRFunctionItem& item = *items_[index];
  // A found item takes the spelling of the latest call, since the search ignored case.
  item.Name = std::string(name);
  item.ParamCount = paramCount;
  // For a found item, resize keeps the existing parameter types up to the new count and fills only
  // new slots with ttEOF; Description, ResultFromParam and Translator are left as they were.
  item.ParamTypes.resize(static_cast<std::size_t>(paramCount), ttEOF);
  item.ResultType = tttString;
  return item;
}

THRFunctionItem& THRFunctionList::Add(std::string_view name, int paramCount,
                                      THRTokenType resultType) {
  THRFunctionItem& item = AddOrFind(name, paramCount);
  item.ResultType = resultType;
  return item;
}

int THRFunctionList::IndexOfFunction(std::string_view word) const {
  if (word.empty()) return -1;
  if (const auto [index, found] = Locate(word); found) return static_cast<int>(index);
  // Description is not the sort key, so it needs a scan in list order, and here the match is
  // exact, with case.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->Description == word) return static_cast<int>(i);
  }
  return -1;
}

const THRFunctionItem* THRFunctionList::Find(std::string_view word) const {
  const int index = IndexOfFunction(word);
  return index < 0 ? nullptr : items_[static_cast<std::size_t>(index)].get();
}

const THRFunctionList& FunctionList() {
  // Both statics are initialised once, so RegisterFunctions runs only on the first call, even when
  // calls come from several threads.
  static const THRFunctionList& list = []() -> const THRFunctionList& {
    static THRFunctionList made;
    RegisterFunctions(made);
    return made;
  }();
  return list;
}

}  // namespace tolvaren
