#pragma once

#include <string>

namespace tolvaren {

// File operations of the function manager. "Read-only" is a file without write permission for
// its owner.
class TvoFunctionCalc {
 public:
  // True when the file does not exist or was deleted; the read-only mark is cleared first, and
  // when that fails nothing is deleted. A folder is not deleted (false).
  bool DeleteFile(const std::string& fileName) const;
  // False also for a file that does not exist.
  bool IsReadOnly(const std::string& fileName) const;
  // Sets or clears the mark keeping the other permissions; true when written.
  bool SetReadOnly(const std::string& fileName, bool readOnly) const;
  // Opens a document in the desktop's viewer. With params (a program started on a document, as
  // the editor on a report) the document named by params is opened. False when no viewer could
  // be started on it.
  bool ShellOpen(const std::string& fileName, const std::string& params) const;
};

}  // namespace tolvaren
