#pragma once

#include <optional>
#include <string>

#include "foundation/session/CommParam.h"
#include "foundation/session/DMConn.h"

namespace tolvaren {

// Steps 3 to 6 and 8 of every export: apply the host's connection record, create the call's
// data module, test the connection, load the operator's rights; free it all when the call ends,
// also after an exception.
class CallFrame {
 public:
  CallFrame() = default;
  CallFrame(const CallFrame&) = delete;
  CallFrame& operator=(const CallFrame&) = delete;

  // False when the connection test failed: the call then does nothing more, silently.
  // Otherwise the operator's rights are loaded; they stay until the next call replaces them.
  bool Connect(const CommParam& comm);

 private:
  std::optional<DMConnScope> connection_;
};

// Runs an export's body; anything it throws is logged with the export's name and swallowed,
// so that no exception crosses into the host.
template <class Body>
void Guarded(const char* exportName, Body&& body) noexcept;

void LogExportFailure(const char* exportName, const char* what) noexcept;

template <class Body>
void Guarded(const char* exportName, Body&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    LogExportFailure(exportName, e.what());
  } catch (...) {
    LogExportFailure(exportName, "unknown exception");
  }
}

}  // namespace tolvaren
