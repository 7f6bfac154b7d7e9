// Unpacks arbitrary bytes as an archive: it must be refused or restored, never crash, and
// nothing may land outside the destination.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "exchange/archive/BackupFile.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path root =
      fs::temp_directory_path() / ("tolvaren-archive-fuzz-" + std::to_string(::getpid()));
  fs::create_directories(root / "box");
  {
    std::ofstream out(root / "box" / "in.gdt", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  tolvaren::TQXBackupFile unpacker;
  unpacker.SetRestoreFullPath(size % 2 == 1);
  unpacker.SetOnNeedDisk([](int, bool& cont) { cont = false; });
  unpacker.SetOnError([](int, const std::string&) {});
  unpacker.Restore(root / "box" / "in.gdt", root / "box" / "dest");
  // Only the archive and the destination may be in the box.
  for (const auto& entry : fs::directory_iterator(root / "box")) {
    const auto name = entry.path().filename();
    if (name != "in.gdt" && name != "dest") std::abort();
  }
  fs::remove_all(root / "box" / "dest");
  return 0;
}
