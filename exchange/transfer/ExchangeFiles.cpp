#include "exchange/transfer/ExchangeFiles.h"

#include <string>
#include <vector>

#include "exchange/archive/ArchiveIo.h"

namespace tolvaren::exchange {

void CopyFileWhole(const std::filesystem::path& source, const std::filesystem::path& target) {
  archive::InputFile input(source, archive::ArchiveErrorCode::ReadFile);
  archive::OutputFile output(target, archive::ArchiveErrorCode::WriteArchive);
  std::vector<char> buffer(1 << 16);
  while (const std::size_t n = input.ReadUpTo(buffer.data(), buffer.size()))
    output.Write(buffer.data(), n);
  output.Commit();
}

}  // namespace tolvaren::exchange
