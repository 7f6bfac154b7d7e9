// Reads arbitrary bytes as a workbook file (type 12). A file is refused with a FormatError and
// leaves the sheet as it was, or it loads; a loaded sheet shows every cell, writes to all three
// file types, and writes back and reads again to the same bytes.
//
// The first byte picks the form: odd takes the rest as the whole file; even takes it as the
// payload and adds a header with the right sizes and checksum, so the fuzzer reaches the
// payload's reader past zlib and the CRC.
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Error.h"
#include "platform/sheet/TF1Book6.h"

namespace fs = std::filesystem;

namespace {

void PutLE(std::string& s, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
}

std::string Wrap(const std::uint8_t* payload, std::size_t size) {
  uLongf packedSize = compressBound(size);
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, payload, size, 1) != Z_OK)
    std::abort();
  packed.resize(packedSize);
  std::string file = "TVTS";
  PutLE(file, 1, 2);
  PutLE(file, 0, 2);
  PutLE(file, size, 8);
  PutLE(file, packed.size(), 8);
  PutLE(file, crc32(crc32(0, Z_NULL, 0), payload, static_cast<uInt>(size)), 4);
  return file + packed;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const fs::path dir =
      fs::temp_directory_path() / ("tolvaren-workbook-fuzz-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = data[0] % 2 == 1
                               ? std::string(reinterpret_cast<const char*>(data + 1), size - 1)
                               : Wrap(data + 1, size - 1);
  {
    std::ofstream out(dir / "in.vts", std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }

  tolvaren::TF1Book6 book;
  book.SetText(1, 1, "kept");
  try {
    book.Read((dir / "in.vts").string());
  } catch (const tolvaren::FormatError&) {
    if (book.Text(1, 1) != "kept") std::abort();  // a refused file changes nothing
    return 0;
  }

  book.Recalc();
  const auto& content = book.Content();
  for (std::size_t r = 0; r < content.rows.size(); ++r)
    for (const auto& cell : content.rows[r].cells) {
      (void)book.FormattedText(static_cast<int>(r + 1), cell.col);
      (void)book.FormattedColor(static_cast<int>(r + 1), cell.col);
    }

  book.Write((dir / "out.vts").string(), tolvaren::kFileWorkbook);
  book.Write((dir / "out.html").string(), tolvaren::kFileHtml);
  book.Write((dir / "out.xlsx").string(), tolvaren::kFileExcel);
  tolvaren::TF1Book6 again;
  again.Read((dir / "out.vts").string());
  again.Write((dir / "again.vts").string(), tolvaren::kFileWorkbook);
  if (Slurp(dir / "out.vts") != Slurp(dir / "again.vts")) std::abort();
  return 0;
}
