/*
 * WriteWhole supplies the temporary path, and the copy overwrites it so a temporary file left from
 * an earlier attempt does not make the copy fail.
 */
#include "exchange/transfer/ExchangeFiles.h"

#include <string>

#include "platform/files/WholeFile.h"

namespace tolvaren::exchange {

void CopyFileWhole(const std::filesystem::path& source, const std::filesystem::path& target) {
  files::WriteWhole(target, [&](const std::string& temporaryPath) {
    std::filesystem::copy_file(source, temporaryPath,
                               std::filesystem::copy_options::overwrite_existing);
  });
}

}  // namespace tolvaren::exchange
