#pragma once

#include <cstdio>
#include <string>

namespace tolvaren::testing {

// What a shell command writes on its standard output: the tests read files with the programs
// users open them with (pdftotext, pdfinfo, a Python reader of workbooks).
inline std::string CommandOutput(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

}  // namespace tolvaren::testing
