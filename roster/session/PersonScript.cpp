#include "roster/session/PersonScript.h"

#include <utility>

namespace tolvaren {

namespace {

std::shared_ptr<TPersonScriptSearch>& Slot() {
  static std::shared_ptr<TPersonScriptSearch> search;
  return search;
}

}  // namespace

TPersonScriptSearch* CurrentPersonScriptSearch() {
  return Slot().get();
}

std::shared_ptr<TPersonScriptSearch> SetPersonScriptSearch(
    std::shared_ptr<TPersonScriptSearch> search) {
  std::swap(Slot(), search);
  return search;
}

}  // namespace tolvaren
