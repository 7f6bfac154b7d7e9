/*
 * Moves workbook bytes to and from a scratch file, raising Error when either direction fails.
 */
#include "roster/model/LayoutFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/Error.h"

namespace tolvaren {

void WriteLayoutFile(const std::string& path, const db::Blob& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // A stream that failed to open skips the write, and its flush then fails too, so both cases
  // raise.
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out.flush()) throw Error("cannot write the workbook file " + path);
}

db::Blob ReadLayoutFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("cannot read the workbook file " + path);
  db::Blob bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Reading to the end sets only eof, so bad alone marks a failed read.
  if (in.bad()) throw Error("cannot read the workbook file " + path);
  return bytes;
}

}  // namespace tolvaren
