#pragma once

#include <string>
#include <string_view>

#include "script/lang/HRException.h"

namespace tolvaren::testing {

// The message a THRException carries for text raised at line (with token when not empty).
inline std::string Raised(std::string_view text, int line, std::string_view token = {}) {
  return THRException::Create(line, text, token).what();
}

// Runs f and returns the THRException's message, or "(no error)".
template <class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const THRException& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace tolvaren::testing
