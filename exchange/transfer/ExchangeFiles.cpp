#include "exchange/transfer/ExchangeFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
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

std::filesystem::path ReserveUniqueFile(const std::filesystem::path& folder, std::string_view stem,
                                        std::string_view extension) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "-%08llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFu));
    const std::filesystem::path path =
        folder / (std::string(stem) + suffix + std::string(extension));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST)
      throw Error("cannot create a file in " + folder.string() + ": " + std::strerror(errno));
  }
  throw Error("cannot create a file in " + folder.string() + ": every name tried exists");
}

}  // namespace tolvaren::exchange
